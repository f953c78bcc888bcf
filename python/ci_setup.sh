#!/usr/bin/env bash
# What the Python package needs to build, install and be tested, when it is
# missing: pybind11 for its module, Debian's Python with venv, setuptools
# and wheel to install it without the network, numpy and pandas under it,
# openpyxl for workbooks, pytest for its tests (and mypy for the one that
# type-checks a use of it), nbclient and ipykernel to run the example
# notebook. The module also needs pdstats' Eigen and libcsv, which
# pdstats/ci_setup.sh installs.
set -u
cd "$(dirname "$0")/.."
need=()
[ -f /usr/lib/cmake/pybind11/pybind11Config.cmake ] || need+=(pybind11-dev)
for module in pybind11:python3-pybind11 numpy:python3-numpy \
              pandas:python3-pandas openpyxl:python3-openpyxl \
              pytest:python3-pytest mypy:python3-mypy nbclient:python3-nbclient \
              ipykernel:python3-ipykernel setuptools:python3-setuptools \
              wheel:python3-wheel ensurepip:python3-venv; do
  /usr/bin/python3 -c "import ${module%%:*}" >/dev/null 2>&1 || need+=("${module#*:}")
done
[ ${#need[@]} -eq 0 ] || .ci/apt_install "the Python package" "${need[@]}"
exit 0
