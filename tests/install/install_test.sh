#!/usr/bin/env bash
# install_test.sh BUILD SOURCE VERSION TOOL...: the suite of the build folder
# BUILD installed into a scratch prefix as a lab's administrator installs it
# (cmake --install BUILD --prefix DIR). Each TOOL must be in bin/ and say
# VERSION, its --help must name its manual page and the README by no folder
# of this machine, and its page must be in share/man/man1/, say VERSION,
# render without a warning and name every option --help lists (pdstats:
# every command as a subsection); the README, its pictures, the licence,
# the changelog and the citation must be in share/doc/pdprofile/. Prints
# each fault and fails on any.
set -u
build=$1 source=$2 version=$3
shift 3
bad=0
fail() {
  echo "FAIL: $*"
  bad=1
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "FAIL: cmake --install $build --prefix DIR"
  exit 1
fi
rm -f "$prefix.log"
# Run in a folder of their own, away from the tree, as users run them.
cd "$prefix"

renderer=()
if command -v man >/dev/null 2>&1; then
  renderer=(man --warnings -l -Tutf8)
elif command -v groff >/dev/null 2>&1; then
  renderer=(groff -man -ww -Tutf8)
else
  echo "neither man nor groff found (man/ci_setup.sh installs them): the pages are not rendered"
fi

for tool in "$@"; do
  exe=$prefix/bin/$tool
  if [ ! -x "$exe" ]; then
    fail "$tool is not installed in bin/"
    continue
  fi
  # pdprofile's answer is a console record: it opens with a blank.
  expected="$tool $version"
  [ "$tool" = pdprofile ] && expected=" $expected"
  got=$("$exe" --version 2>&1)
  [ "$got" = "$expected" ] || fail "$tool --version says \"$got\", not \"$expected\""

  help=$("$exe" --help 2>&1)
  grep -q "man $tool" <<<"$help" || fail "$tool --help does not name man $tool"
  grep -q "README.md" <<<"$help" || fail "$tool --help does not name README.md"
  for folder in "$source" "$build" "$prefix"; do
    grep -qF "$folder" <<<"$help" && fail "$tool --help names the folder $folder"
  done

  page=$prefix/share/man/man1/$tool.1
  if [ ! -f "$page" ]; then
    fail "$tool has no manual page share/man/man1/$tool.1"
    continue
  fi
  head -n 3 "$page" | grep -q "^\.TH .*\"pdprofile $version\"" ||
    fail "$tool.1 does not say pdprofile $version in its title line"
  if [ ${#renderer[@]} -gt 0 ]; then
    warnings=$(MANWIDTH=80 "${renderer[@]}" "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$tool.1 renders with warnings: $warnings"
  fi
  # An option is written \-\-name in the page, each hyphen escaped.
  for option in $(grep -oE -- '(^|[ ,])--[a-z][a-z0-9-]*' <<<"$help" |
                  sed 's/^[ ,]*//' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" ||
      fail "$tool.1 does not name $option, which $tool --help lists"
  done
  if [ "$tool" = pdstats ]; then
    for verb in $(grep -oE '^ *(Usage: +)?pdstats [a-z]+' <<<"$help" | awk '{print $NF}'); do
      grep -qx "\.SS $verb" "$page" ||
        fail "pdstats.1 has no subsection for the command $verb"
    done
  fi
done

# Nothing but the tools in bin/.
for exe in "$prefix"/bin/*; do
  name=${exe##*/}
  case " $* " in
    *" $name "*) ;;
    *) fail "bin/$name is installed but is not a tool" ;;
  esac
done

docs=$prefix/share/doc/pdprofile
for file in README.md LICENSE CHANGELOG.md CITATION.cff; do
  cmp -s "$source/$file" "$docs/$file" || fail "share/doc/pdprofile/$file is not the tree's $file"
done
# The README's pictures, where its links look for them.
for picture in $(grep -oE '\]\(docs/[^)]+\)' "$source/README.md" | sed -E 's/^\]\(|\)$//g' | sort -u); do
  [ -f "$docs/$picture" ] || fail "share/doc/pdprofile/$picture, which the README shows, is not installed"
done

[ "$bad" -eq 0 ] && echo "installed: $* with their pages and documents"
exit "$bad"
