# Sourced by the timing scripts: says what the times were taken on, the
# processor, the cores the run may use (of those the machine has) and the
# load, before the runs; machine_load again after them.
machine_line() {
  local model
  model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')
  echo "machine: ${model:-$(uname -m)}; cores: $(nproc) usable of $(nproc --all)"
  machine_load "before the runs"
}
machine_load() {  # machine_load WHEN
  echo "load average $1: $(cut -d' ' -f1-3 /proc/loadavg)"
}
