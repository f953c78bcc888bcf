#!/usr/bin/env bash
# run_under_ctest.sh SOURCE TOOLS TEST_FILE: one file of the Python
# package's tests against the tools built in TOOLS, for ctest. The package
# is the one installed for the Python $PDPROFILE_TEST_PYTHON names, else
# in SOURCE/build-python/venv (as .ci/run installs it) or SOURCE/.venv (as
# the README does). Exits 77, which ctest reports as skipped, where that
# Python has no pdprofile of this tree's or no pytest.
set -u
source=$1 tools=$2 file=$3
skip() {
  echo "skipped: $*"
  exit 77
}

python=${PDPROFILE_TEST_PYTHON:-}
if [ -z "$python" ]; then
  for candidate in "$source/build-python/venv/bin/python" "$source/.venv/bin/python"; do
    if [ -x "$candidate" ]; then
      python=$candidate
      break
    fi
  done
fi
[ -n "$python" ] || skip "no virtual environment with the package (build-python/venv or .venv; or set PDPROFILE_TEST_PYTHON)"

# -P: the installed package, never python/'s sources.
installed=$("$python" -P -c 'import os, pdprofile; print(os.path.dirname(pdprofile.__file__))' 2>/dev/null) ||
  skip "$python has no pdprofile package: install it with $python -m pip install -v --no-build-isolation $source/python"
"$python" -P -c 'import pytest' 2>/dev/null || skip "$python has no pytest (Debian: python3-pytest)"
# An install from an older tree would test old code against new tools:
# its Python files must be this tree's, and its module newer than every C++
# source and CMake file it may be built from (the build folders, the tests
# and the benchmarks left out).
again="install it again with $python -m pip install -v --no-build-isolation $source/python"
for module in "$source"/python/pdprofile/*.py; do
  cmp -s "$module" "$installed/$(basename "$module")" ||
    skip "the package in $installed is not this tree's ($(basename "$module") differs): $again"
done
core=$(find "$installed" -maxdepth 1 -name '_core*.so' -print -quit)
[ -n "$core" ] || skip "the package in $installed has no module: $again"
newer=$(find "$source" \( -path "$source/build*" -o -path "$source/.git" -o -path "$source/tests" \
  -o -path "$source/bench" \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt \) -newer "$core" -print -quit)
[ -z "$newer" ] || skip "the package's module is older than $newer: $again"

# Each file in a scratch folder of its own, as ctest runs several at once.
name=$(basename "$file" .py)
cd "$tools" && mkdir -p python-tests || exit 1
PDPROFILE_TOOLS=$tools exec "$python" -P -m pytest -q -p no:cacheprovider \
  --basetemp="$tools/python-tests/$name" "$file"
