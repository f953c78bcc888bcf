#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ straight from the sources and runs
# each for a number of seconds, all at once.
#
#   tests/fuzz/run_fuzzers.sh [build-folder [seconds]]    (build-fuzz, 30)
#
# With 0 seconds the targets are only built.
# Inputs a run finds are kept in <build-folder>/corpus/<target>/ (the seed
# corpus in tests/fuzz/corpus/ is only read); a failing input is written to
# <build-folder>/artifacts/ and the log of each run to <build-folder>/logs/.
# Exits non-zero when any target fails to build or finds a crash, a
# sanitizer report, a property failure, a timeout or an early exit.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build-fuzz}"
seconds="${2:-30}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
cxx="${CXX_FUZZ:-clang++}"

# No fast-math and no contraction: the digits depend on every rounding.
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fno-fast-math
       -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -D_GLIBCXX_ASSERTIONS
       -I"$root" -I"$root/include" -I"$root/textio" -I"$root/runtime")

# The library sources once, instrumented for the fuzzer but without its main.
mkdir -p "$build/obj" "$build/logs" "$build/artifacts"
objects=()
for src in "$root"/textio/*.cpp "$root"/runtime/*.cpp; do
  obj="$build/obj/$(basename "$(dirname "$src")")_$(basename "${src%.cpp}").o"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  objects+=("$obj")
done

targets=(fuzz_numeric fuzz_reader fuzz_render)
declare -A max_len=([fuzz_numeric]=512 [fuzz_reader]=1024 [fuzz_render]=256
                    [fuzz_profile_text]=1024)
for t in "${targets[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/$t.cpp" "${objects[@]}" \
    -lpthread -o "$build/$t"
done

# The companions' reading of profile files, from the profiles library alone.
profile_objects=()
for src in "$root"/profiles/profile_file.cpp "$root"/profiles/field_number.cpp \
           "$root"/suite/*.cpp; do
  obj="$build/obj/profiles_$(basename "${src%.cpp}").o"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  profile_objects+=("$obj")
done
"$cxx" "${flags[@]}" -I"$root/tests/support" -fsanitize=fuzzer \
  "$root/tests/fuzz/fuzz_profile_text.cpp" "${profile_objects[@]}" -o "$build/fuzz_profile_text"
targets+=(fuzz_profile_text)

# The importer of spreadsheet tables and the KDE record, from the libraries
# of samples, profiles and the engine (and libcsv, and FFTW3 for the KDEs'
# bandwidths among the samples), compiled side by side.
# Clang has no pragma for a file's instruction set: the engine's vector
# kernels get theirs on the command line and are linked last, so that no
# inline function shared with other files is taken from them.
sample_objects=()
kernel_objects=()
pids=()
for src in "$root"/samples/*.cpp "$root"/profiles/*.cpp "$root"/suite/*.cpp \
           "$root"/writing/*.cpp "$root"/engine/*.cpp; do
  part="$(basename "$(dirname "$src")")"
  obj="$build/obj/${part}_$(basename "${src%.cpp}").o"
  isa=()
  case "$(basename "$src")" in
    kernels_avx2.cpp) isa=(-mavx2 -mfma) ;;
    kernels_avx512.cpp) isa=(-mavx512f -mavx512dq -mavx512bw -mavx512vl -mfma) ;;
  esac
  "$cxx" "${flags[@]}" "${isa[@]}" -I"$root/engine" -fsanitize=fuzzer-no-link \
    -c "$src" -o "$obj" &
  pids+=($!)
  if [ "${#isa[@]}" -gt 0 ]; then kernel_objects+=("$obj"); else sample_objects+=("$obj"); fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
max_len+=([fuzz_table_import]=2048 [fuzz_kde_record]=1024)
for t in fuzz_table_import fuzz_kde_record; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/$t.cpp" \
    "${sample_objects[@]}" "${objects[@]}" "${kernel_objects[@]}" \
    -lcsv -lfftw3 -lpthread -o "$build/$t"
  targets+=("$t")
done

[ "$seconds" -gt 0 ] || exit 0

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$t]}" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" \
    "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" |
            grep -o '[0-9]*$' || true)"
    echo "$t: passed, ${runs:-?} runs in ${seconds}s"
  else
    echo "$t: FAILED (log: $build/logs/$t.log)"
    tail -n 40 "$build/logs/$t.log"
    failed=1
  fi
done
exit "$failed"
