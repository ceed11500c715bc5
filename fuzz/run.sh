#!/usr/bin/env bash
# Runs every fuzz target of the "fuzz" preset for a bounded time on its seed
# corpus. Usage: fuzz/run.sh [SECONDS_PER_TARGET [TARGET...]] (default 20 s,
# all targets). New inputs go to build/fuzz/corpus/<target>, never into the
# repo; a crash stops the run, and its reproducer is named in the output.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_compile fuzz_search fuzz_damage fuzz_literals fuzz_dfa)

# A slow input is a fault too, but only well past the slowest sound search.
per_input_timeout=25
# ASan and libFuzzer together stay well inside a small CI machine.
rss_limit_mb=2048

mkdir -p fuzz/artifacts
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  binary=build/fuzz/fuzz/$target
  scratch=build/fuzz/corpus/$name
  mkdir -p "$scratch"
  echo "fuzz: $target for ${seconds}s on fuzz/corpus/$name"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
      UBSAN_OPTIONS=print_stacktrace=1 \
      "$binary" -max_total_time="$seconds" -timeout="$per_input_timeout" \
      -rss_limit_mb="$rss_limit_mb" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="fuzz/artifacts/$name-" "$scratch" "fuzz/corpus/$name" \
      >"build/fuzz/$name.log" 2>&1; then
    tail -n 60 "build/fuzz/$name.log"
    echo "fuzz: $target FAILED; reproducer: $(ls -t fuzz/artifacts/$name-* 2>/dev/null | head -1)" >&2
    echo "fuzz: rerun it with: $binary <reproducer>" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build/fuzz/$name.log" | tr '\n' ' '
  echo
done
echo "fuzz: every target ran clean"
