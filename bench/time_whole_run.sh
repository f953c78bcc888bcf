#!/usr/bin/env bash
# Times the whole tool, and its parts, on two generated samples of 500,000
# pairs with 16,384 points: values 0 to 500 with errors 0.5 to 5.5 (range 0
# to 500), and a spread one, values 0 to 4,000 with errors of 1 to 3 percent
# (range 0 to 4,000). Each time is the least of five runs; the machine's
# other load only ever adds to a time.
# The profile work of a one-core run is the whole run less reading alone,
# both on one core. Then the profile computation alone on each path
# (bench/profile_bench), each as a multiple of the plain loop of that run;
# the tool must be configured with -DPDPROFILE_BENCH=ON.
# Usage: bench/time_whole_run.sh [build-folder]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/machine.sh"
build=${1:-build}
if [[ ! -x $build/bench/profile_bench ]]; then
  echo "$build/bench/profile_bench is missing: configure with -DPDPROFILE_BENCH=ON and build" >&2
  exit 1
fi
tool=$(realpath "$build/pdprofile")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk 'BEGIN { srand(1); for (i = 0; i < 500000; i++)
             printf "%.4f %.4f\n", 500 * rand(), 0.5 + 5 * rand() }' > narrow
# No error below 0.0001, which four decimals would write as 0.
awk 'BEGIN { srand(2); for (i = 0; i < 500000; i++) { v = 4000 * rand()
             e = v * (0.01 + 0.02 * rand()); if (e < 0.0001) e = 0.0001
             printf "%.4f %.4f\n", v, e } }' > spread
echo "2000 40" > one
machine_line

# best CONSOLE ANSWERS [COMMAND PREFIX...]: least elapsed time and the peak
# resident size of that run, the console going to the file CONSOLE.
best() {
  local console=$1 answers=$2
  shift 2
  local least=""
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%e %M" "$@" "$tool" < "$answers" > "$console" 2> time.txt
    read -r seconds kb < <(tail -n 1 time.txt)
    if [[ -z $least ]] || awk -v a="$seconds" -v b="${least% *}" 'BEGIN { exit !(a < b) }'; then
      least="$seconds $kb"
    fi
  done
  echo "${least% *} s, peak RSS ${least#* } KB"
}
for sample in narrow spread; do
  top=$([[ $sample == narrow ]] && echo 500 || echo 4000)
  printf '%s\n0\n%s\nstop\n' "$sample" "$top" > whole
  printf '%s\n5\n5\nstop\n' "$sample" > reading
  echo "== $sample sample"
  echo "whole run, console to /dev/null:        $(best /dev/null whole)"
  echo "whole run, console to a file:           $(best console.txt whole)"
  one_core=$(best /dev/null whole taskset -c 0)
  echo "whole run, one core, console /dev/null: $one_core"
  echo "reading and echo alone (one-row profile), /dev/null: $(best /dev/null reading)"
  echo "reading and echo alone (one-row profile), a file:    $(best console.txt reading)"
  reading_one_core=$(best /dev/null reading taskset -c 0)
  echo "reading and echo alone (one-row profile), one core:  $reading_one_core"
  echo "profile work, one core (whole less reading): $(awk -v a="${one_core%% *}" \
       -v b="${reading_one_core%% *}" 'BEGIN { printf "%.2f s", a - b }')"
done
printf 'one\n0\n4000\nstop\n' > rows
echo "== writing 16,384 rows of a one-pair sample: $(best /dev/null rows)"
cd - > /dev/null
"$build/bench/profile_bench"
machine_load "after the runs"
