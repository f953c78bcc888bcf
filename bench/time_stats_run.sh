#!/usr/bin/env bash
# Times whole pdstats runs at the scale they are made for: 1,000 samples of
# 300 grains (each a mix of four age populations, errors of 1 to 3 percent)
# profiled by pdprofile over 0 to 4,500 (16,386 rows), then compare and the
# maps of all of them, on every core and on two (a laptop's). Each time is
# the least of three runs, with the peak resident size of that run; the
# machine's other load only ever adds to a time, and is printed before
# each setting. A second argument sets the number of samples (10000 for a
# global compilation: 5.4 GB of profiles in the scratch folder).
# Usage: bench/time_stats_run.sh [build-folder] [samples]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/machine.sh"
build=$(realpath "${1:-build}")
count=${2:-1000}
for tool in pdprofile pdstats; do
  [[ -x $build/$tool ]] || { echo "$build/$tool is missing: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v count="$count" 'BEGIN { srand(7)
  for (s = 0; s < count; s++) {
    f = sprintf("s%05d", s)
    for (k = 0; k < 4; k++) { c[k] = 200 + 4000 * rand(); w[k] = 20 + 150 * rand() }
    for (g = 0; g < 300; g++) {
      k = int(4 * rand()); z = sqrt(-2 * log(rand() + 1e-12)) * cos(6.283185307 * rand())
      v = c[k] + w[k] * z; if (v < 1) v = 1
      printf "%.2f %.2f\n", v, v * (0.01 + 0.02 * rand()) > f
    }
    close(f)
  } }'
for s in s?????; do printf '%s\n0\n4500\n' "$s"; done > answers
echo stop >> answers
"$build/pdprofile" < answers > /dev/null
machine_line

# best PREFIX... -- ARGS...: least elapsed time of three runs of pdstats
# ARGS and the peak resident size of that run.
best() {
  local prefix=()
  while [[ $1 != -- ]]; do prefix+=("$1"); shift; done
  shift
  local least=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" "${prefix[@]}" "$build/pdstats" "$@" > /dev/null 2> time.txt
    read -r seconds kb < <(tail -n 1 time.txt)
    if [[ -z $least ]] || awk -v a="$seconds" -v b="${least% *}" 'BEGIN { exit !(a < b) }'; then
      least="$seconds $kb"
    fi
  done
  echo "${least% *} s, peak RSS $(( ${least#* } / 1024 )) MB"
}
for cores in "every core" "two cores"; do
  prefix=(env)
  [[ $cores == "two cores" ]] && prefix=(taskset -c 0,1)
  echo "== $cores; load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "compare, the long table to a file (with the KS and Kuiper tests): $(best "${prefix[@]}" -- compare -o table.csv s?????.prob)"
  echo "map (classical, likeness), picture and coordinates: $(best "${prefix[@]}" -- map -o map.svg --csv map.csv s?????.prob)"
  echo "map --nonmetric: $(best "${prefix[@]}" -- map --nonmetric -o map.svg --csv map.csv s?????.prob)"
  echo "map --nonmetric --metric ks (tied dissimilarities): $(best "${prefix[@]}" -- map --nonmetric --metric ks -o map.svg --csv map.csv s?????.prob)"
  echo "map --nonmetric with --shepard (every pair, SVG): $(best "${prefix[@]}" -- map --nonmetric -o map.svg --csv map.csv --shepard shepard.svg s?????.prob)"
done
machine_load "after the runs"
