#!/usr/bin/env bash
# Installs, with Debian's apt-get, what the tests and the companion tools need
# and this machine lacks: GoogleTest for the tests, then each tool folder's
# own needs (its ci_setup.sh: librsvg and cairo for pdplot's PNG and PDF,
# Eigen, NLopt, libcsv, FFTW3 and Boost.Math for pdstats, numpy and scipy
# for the test of its KDE bandwidth, chromium for the picture tests,
# pybind11, pandas and the notebook's runner for the Python package, man-db
# to render the manual pages).
# pdprofile itself needs
# none of it. What is there already is left alone, so a second run is quick.
set -u
cd "$(dirname "$0")"

need=()
[ -f /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] ||
  [ -f /usr/lib/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ ${#need[@]} -eq 0 ] || .ci/apt_install "the tests" "${need[@]}"

for setup in */ci_setup.sh; do
  [ -e "$setup" ] || continue
  bash "$setup"
done
exit 0
