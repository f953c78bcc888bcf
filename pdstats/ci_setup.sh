#!/usr/bin/env bash
# What pdstats needs to build when it is missing: Debian's Eigen 3 headers,
# libcsv, NLopt with its C++ interface, FFTW3 and Boost.Math (the KDE's
# bandwidth), and for the test that checks Botev's bandwidth against a
# second implementation, numpy and scipy for Debian's own python3. Chromium
# for its browser test comes from pdplot/ci_setup.sh. Without any library the
# build says pdstats was skipped and why. GLPK solves unmix's linear programs.
set -u
cd "$(dirname "$0")/.."
need=()
[ -f /usr/include/eigen3/Eigen/Dense ] || need+=(libeigen3-dev)
[ -f /usr/include/csv.h ] || need+=(libcsv-dev)
[ -f /usr/include/nlopt.hpp ] || need+=(libnlopt-cxx-dev)
[ -f /usr/include/fftw3.h ] || need+=(libfftw3-dev)
[ -f /usr/include/boost/math/tools/toms748_solve.hpp ] || need+=(libboost-math-dev)
[ -f /usr/include/glpk.h ] || need+=(libglpk-dev)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
/usr/bin/python3 -c 'import numpy, scipy' 2>/dev/null || need+=(python3-numpy python3-scipy)
[ ${#need[@]} -eq 0 ] || .ci/apt_install pdstats "${need[@]}"
exit 0
