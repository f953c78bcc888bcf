#!/usr/bin/env bash
# The peak memory of pdstats import against the size of its table: a long
# table of 10,000,000 grains in 10,000 samples (a lab's two U-Pb ages and a
# grain name a row), imported with best ages and a discordance filter. The
# peak is to stay within 3 times the table's size. Also how soon a table
# read from /dev/zero is refused, and with how much memory.
# Usage: bench/import_memory.sh [build-folder]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk 'BEGIN { srand(3)
             print "Sample_ID,Analysis_ID,206Pb/238U age,2s,207Pb/206Pb age,2s"
             for (s = 0; s < 10000; s++) for (g = 0; g < 1000; g++) {
               a = 50 + 3450 * rand(); b = a * (1 + 0.3 * (rand() - 0.2))
               printf "S%05d,Z%03d,%.1f,%.1f,%.1f,%.1f\n", s, g, a,
                 a * 0.04 + 2 + 18 * rand(), b, b * 0.02 + 20 * rand() } }' > big.csv
size=$(stat -c %s big.csv)
mkdir out
/usr/bin/time -f "%M %e" -o peak.txt "$build/pdstats" import big.csv -d out \
  --best-age-cutoff 1000 --max-discordance 20 > /dev/null 2> notes.txt
read -r kb seconds < <(tail -n 1 peak.txt)
awk -v kb="$kb" -v size="$size" -v s="$seconds" 'BEGIN {
  printf "10,000,000 rows, table %.0f MB: peak %.0f MB, %.2f times the table, %s s\n",
         size / 1e6, kb * 1024 / 1e6, kb * 1024 / size, s }'
/usr/bin/time -f "%M %e" -o zero.txt "$build/pdstats" import /dev/zero \
  > /dev/null 2>&1 || true
read -r kb seconds < <(tail -n 1 zero.txt)
echo "/dev/zero refused in $seconds s, peak $((kb / 1024)) MB"
