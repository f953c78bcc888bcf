#!/usr/bin/env bash
# Installs what the pdplot browser test needs when it is missing: Debian's
# chromium, and a font for the labels on a machine that has none. Failure is
# tolerated: the test then says it was skipped and why.
set -u

need=()
command -v chromium >/dev/null 2>&1 || need+=(chromium)
if ! command -v fc-list >/dev/null 2>&1 || [ -z "$(fc-list 2>/dev/null | head -n 1)" ]; then
  need+=(fonts-dejavu-core)
fi
[ ${#need[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  else
    echo "plot/ci_setup.sh: not root, cannot install ${need[*]}; the browser test will be skipped"
    exit 0
  fi
fi
if ! { "${sudo[@]}" apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}"; }; then
  echo "plot/ci_setup.sh: installing ${need[*]} failed; the browser test will be skipped"
fi
exit 0
