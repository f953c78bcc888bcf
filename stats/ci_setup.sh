#!/usr/bin/env bash
# What pdstats needs to build when it is missing: Debian's Eigen 3 headers,
# libcsv and NLopt with its C++ interface. Chromium for its browser test
# comes from plot/ci_setup.sh. Without any of them the build says pdstats was
# skipped and why.
set -u
cd "$(dirname "$0")/.."
need=()
[ -f /usr/include/eigen3/Eigen/Dense ] || need+=(libeigen3-dev)
[ -f /usr/include/csv.h ] || need+=(libcsv-dev)
[ -f /usr/include/nlopt.hpp ] || need+=(libnlopt-cxx-dev)
[ ${#need[@]} -eq 0 ] || .ci/apt_install pdstats "${need[@]}"
exit 0
