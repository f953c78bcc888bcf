#!/usr/bin/env bash
# Times pdprofile --range 0:4500 over a global compilation's worth of
# samples: 10,000 generated samples of 250 grains (ages 50 to 3,500 Ma,
# errors of 1 to 5 percent), each profile 16,385 rows, about 6.5 GB of
# profiles in all, on every core and on two (taskset -c 0,1, a laptop's).
# Each time is the least of three runs; the machine's other load only ever
# adds to a time. The first run makes the profiles, the others replace them.
# Usage: bench/time_batch_run.sh [build-folder] [samples]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/machine.sh"
build=$(realpath "${1:-build}")
count=${2:-10000}
[[ -x $build/pdprofile ]] || { echo "$build/pdprofile is missing: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v count="$count" 'BEGIN { srand(3)
  for (s = 0; s < count; s++) {
    f = sprintf("S%05d", s)
    for (g = 0; g < 250; g++) { a = 50 + 3450 * rand()
      printf "%.1f %.1f\n", a, a * (0.01 + 0.04 * rand()) > f }
    close(f) } }'
machine_line

least "pdprofile --range 0:4500, $count samples of 250 grains, every core" \
  "$build/pdprofile" --range 0:4500 S?????
least "pdprofile --range 0:4500, $count samples of 250 grains, two cores" \
  taskset -c 0,1 "$build/pdprofile" --range 0:4500 S?????
# The floor a writer stands on: the same profiles copied into the page
# cache by one thread (cp -r) and by eight at once.
copy_time() {  # copy_time LABEL COMMAND...
  local label=$1
  shift
  rm -rf copy && mkdir copy
  /usr/bin/time -f "%e" -o time.txt "$@" > /dev/null 2>&1
  echo "$label: $(tail -n 1 time.txt) s"
}
copy_time "the profiles copied by one thread (cp)" cp -- *.prob copy/
copy_time "the profiles copied by eight threads (8 cp at once)" \
  sh -c "ls -- *.prob | xargs -P 8 -n $(((count + 7) / 8)) cp -t copy/"
rm -rf copy
machine_load "after the runs"
