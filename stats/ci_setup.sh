#!/usr/bin/env bash
# What pdstats needs to build when it is missing: Debian's Eigen 3 headers.
# Chromium for its browser test comes from plot/ci_setup.sh. Without Eigen
# the build says pdstats was skipped and why.
set -u
cd "$(dirname "$0")/.."
[ -f /usr/include/eigen3/Eigen/Dense ] || .ci/apt_install pdstats libeigen3-dev
exit 0
