#!/usr/bin/env bash
# Times the whole tool on a generated sample of 500,000 pairs (values 0 to
# 500, errors 0.5 to 5.5, profile over 0 to 500 on 16,384 points), on every
# core and on one, then the profile computation alone on each path.
# Usage: bench/time_whole_run.sh [build-folder]
set -euo pipefail
build=${1:-build}
tool=$(realpath "$build/pdprofile")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk 'BEGIN { srand(1); for (i = 0; i < 500000; i++)
             printf "%.4f %.4f\n", 500 * rand(), 0.5 + 5 * rand() }' > big
printf 'big\n0\n500\nstop\n' > answers
echo "cores: $(nproc)"
# run CONSOLE [COMMAND PREFIX...]: the console goes to the file CONSOLE.
run() {
  local console=$1
  shift
  /usr/bin/time -v "$@" "$tool" < answers > "$console" 2> time.txt
  grep -E 'Elapsed|Maximum resident' time.txt
}
echo "== whole run, every core, console to /dev/null"; run /dev/null
echo "== whole run, every core, console to a file"; run console.txt
echo "== whole run, one core, console to /dev/null"; run /dev/null taskset -c 0
printf 'big\n5\n5\nstop\n' > answers
echo "== reading and echoing alone (one-row profile), console to /dev/null"; run /dev/null
echo "== reading and echoing alone (one-row profile), console to a file"; run console.txt
cd - > /dev/null
"$build/bench/profile_bench"
