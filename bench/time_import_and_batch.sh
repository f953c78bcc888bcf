#!/usr/bin/env bash
# Times the way in from a spreadsheet: pdstats import of a compilation of
# 2,500,000 grains in 10,000 samples (a generated long table of a lab's two
# U-Pb ages, as a global compilation would be), each grain's best age chosen
# and its discordance judged, then pdprofile --range over 0 to 4500 for 1,000
# of those samples, and one 500,000-pair sample by --range against the
# dialogue with its console to a pipe. Each time is the least of three runs.
# Then import's peak memory against its table's size, on 10,000,000 grains
# (it is to stay within 3 times the table), and how soon and in how much
# memory a table read from /dev/zero is refused.
# Usage: bench/time_import_and_batch.sh [build-folder]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/machine.sh"
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
lab_table() {  # lab_table GRAINS: 10,000 samples of GRAINS grains each
  awk -v grains="$1" 'BEGIN { srand(1)
    print "Sample_ID,Analysis_ID,206Pb/238U age,2s,207Pb/206Pb age,2s"
    for (s = 0; s < 10000; s++) for (g = 0; g < grains; g++) {
      a = 50 + 3450 * rand(); b = a * (1 + 0.3 * (rand() - 0.2))
      printf "S%05d,S%05d-%03d,%.1f,%.1f,%.1f,%.1f\n", s, s, g, a,
        a * 0.04 + 2 + 18 * rand(), b, b * 0.02 + 20 * rand() } }'
}
lab_table 250 > comp.csv
# No error below 0.0001, which four decimals would write as 0.
awk 'BEGIN { srand(2); for (i = 0; i < 500000; i++) { v = 4000 * rand()
             e = v * (0.01 + 0.02 * rand()); if (e < 0.0001) e = 0.0001
             printf "%.4f %.4f\n", v, e } }' > spread
machine_line

least "import of 2,500,000 grains in 10,000 samples, best age and discordance" \
  sh -c "rm -rf out && mkdir out && '$build/pdstats' import comp.csv -d out \
    --best-age-cutoff 1000 --max-discordance 20 --max-reverse-discordance 5"
mkdir -p some
(cd out && ls | sed -n 1,1000p | xargs cp -t ../some)
least "pdprofile --range 0:4500 of 1,000 samples of 250 grains" \
  sh -c "cd some && '$build/pdprofile' --range 0:4500 S?????"
printf 'spread\n0\n4000\nstop\n' > answers
least "500,000 pairs, the dialogue" sh -c "'$build/pdprofile' < answers | cat"
least "500,000 pairs, --range" sh -c "'$build/pdprofile' --range 0:4000 spread | cat"

lab_table 1000 > big.csv
rm -rf out && mkdir out
/usr/bin/time -f "%M %e" -o peak.txt "$build/pdstats" import big.csv -d out \
  --best-age-cutoff 1000 --max-discordance 20 > /dev/null 2>&1
read -r kb seconds < <(tail -n 1 peak.txt)
awk -v kb="$kb" -v size="$(stat -c %s big.csv)" -v s="$seconds" 'BEGIN {
  printf "import of 10,000,000 grains, a table of %.0f MB: peak %.0f MB, " \
         "%.2f times the table, %s s\n", size / 1e6, kb * 1024 / 1e6,
         kb * 1024 / size, s }'
/usr/bin/time -f "%M %e" -o zero.txt "$build/pdstats" import /dev/zero \
  > /dev/null 2>&1 || true
read -r kb seconds < <(tail -n 1 zero.txt)
echo "import of /dev/zero refused in $seconds s, peak $((kb / 1024)) MB"
machine_load "after the runs"
