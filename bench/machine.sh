# Sourced by the timing scripts: says what the times were taken on, the
# processor, the cores the run may use (of those the machine has) and the
# load, before the runs; machine_load again after them; and least, the
# least elapsed time of three runs (the machine's other load only ever adds
# to a time).
machine_line() {
  local model
  model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')
  local vectors=none
  if grep -qw avx512f /proc/cpuinfo; then vectors=AVX-512
  elif grep -qw avx2 /proc/cpuinfo; then vectors=AVX2; fi
  echo "machine: ${model:-$(uname -m)}, $(grep -m1 'cpu family' /proc/cpuinfo | sed 's/[^0-9]//g' | sed 's/^/family /'), vectors $vectors; cores: $(nproc) usable of $(nproc --all)"
  machine_load "before the runs"
}
machine_load() {  # machine_load WHEN
  echo "load average $1: $(cut -d' ' -f1-3 /proc/loadavg)"
}
least() {  # least LABEL COMMAND...: the least elapsed time of three runs
  local label=$1 best=""
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f "%e" -o time.txt "$@" > /dev/null 2>&1
    local t
    t=$(tail -n 1 time.txt)
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$label: $best s"
}
