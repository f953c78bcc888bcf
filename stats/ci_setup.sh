#!/usr/bin/env bash
# Installs what pdstats needs to build when it is missing: Debian's Eigen 3
# headers. Chromium for its browser test comes from plot/ci_setup.sh.
# Failure is tolerated: the build then says pdstats was skipped and why.
set -u

[ -f /usr/include/eigen3/Eigen/Dense ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  else
    echo "stats/ci_setup.sh: not root, cannot install libeigen3-dev; pdstats will not be built"
    exit 0
  fi
fi
if ! { "${sudo[@]}" apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq libeigen3-dev; }; then
  echo "stats/ci_setup.sh: installing libeigen3-dev failed; pdstats will not be built"
fi
exit 0
