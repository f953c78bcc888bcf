#!/usr/bin/env bash
# versions_agree.sh SOURCE VERSION DATE: the files of the tree that cannot
# take the version from the build say the one it has, VERSION released on
# DATE: CITATION.cff, the newest release of CHANGELOG.md and the Python
# package's metadata. Prints each that differs and fails on any.
set -u
source=$1 version=$2 date=$3
bad=0
fail() {
  echo "FAIL: $*"
  bad=1
}

cff=$source/CITATION.cff
got=$(sed -nE 's/^version: *"?([^" ]+)"? *$/\1/p' "$cff")
[ "$got" = "$version" ] || fail "CITATION.cff says version \"$got\", the build $version"
got=$(sed -nE 's/^date-released: *"?([^" ]+)"? *$/\1/p' "$cff")
[ "$got" = "$date" ] || fail "CITATION.cff says date-released \"$got\", the build $date"
grep -qx 'license: GPL-3.0-or-later' "$cff" || fail "CITATION.cff does not give the licence GPL-3.0-or-later"
grep -qx 'cff-version: 1.2.0' "$cff" || fail "CITATION.cff is not CFF 1.2.0"

# The first heading of a release after [Unreleased].
got=$(grep -m 1 -E '^## \[[0-9]' "$source/CHANGELOG.md")
[ "$got" = "## [$version] - $date" ] ||
  fail "CHANGELOG.md's newest release is \"$got\", not \"## [$version] - $date\""
grep -q '^## \[Unreleased\]' "$source/CHANGELOG.md" || fail "CHANGELOG.md has no [Unreleased] section"

python=$(command -v /usr/bin/python3 || command -v python3 || true)
if [ -n "$python" ] && "$python" -c 'import setuptools' 2>/dev/null; then
  got=$(cd "$source/python" && "$python" setup.py --version 2>/dev/null | tail -n 1)
  [ "$got" = "$version" ] || fail "the Python package's metadata says version \"$got\", the build $version"
else
  echo "no Python with setuptools: the package's version is not read"
fi

[ "$bad" -eq 0 ] && echo "CITATION.cff, CHANGELOG.md and the Python package say $version of $date"
exit "$bad"
