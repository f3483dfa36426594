#!/usr/bin/env bash
# Fuzzes the module's readers and a whole headless report for a bounded time:
# builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (the preset "fuzz", in build/fuzz) and runs each
# from its seed corpus under fuzz/corpus. A crash, a hang (a run over 5
# seconds), a leak, a sanitizer report or a run past its memory limit fails
# the script.
#
#   AFFINITY_FUZZ_SECONDS   time per target (default 30)
#
# New inputs the fuzzer finds collect in build/fuzz/corpus/<target> and are
# used again by the next run; a failing input is kept in
# build/fuzz/artifacts/<target>/ with the target's log beside it, and the
# script says how to run it again and how to keep it. The inputs kept in
# fuzz/corpus/<target> (the seeds, and every input that once found a fault)
# are run by the test fuzz.<target> of every build: this script searches for
# new findings, the tests hold the old ones.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds="${AFFINITY_FUZZ_SECONDS:-30}"
targets=(record_fuzz textbase_fuzz fill_fuzz keys_fuzz report_fuzz explain_fuzz serve_fuzz brand_fuzz)

echo "== fuzzing (${seconds} s a target) =="
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found (scripts/bootstrap.sh installs it)" >&2
  exit 1
fi
# A folder configured with another compiler cannot be switched to clang.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cd "$root"
cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz -j "$(nproc)" --target sample_textbase "${targets[@]}" >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "fuzz: build failed (log: $build/build.log)" >&2
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Runs one target; its status is the fuzzer's.
run_target() {
  local target="$1"
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  # The outer bound only guards against the fuzzer itself not stopping.
  timeout --kill-after=10 $((seconds + 60)) "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" >"$artifacts/log.txt" 2>&1
}

# The targets run side by side when there are cores enough, else one by one.
parallel=0
if [ "$(nproc)" -ge $((2 * ${#targets[@]})) ]; then parallel=1; fi
declare -A pids status
for target in "${targets[@]}"; do
  if [ "$parallel" = 1 ]; then
    run_target "$target" & pids[$target]=$!
  else
    status[$target]=0
    run_target "$target" || status[$target]=$?
  fi
done
if [ "$parallel" = 1 ]; then
  for target in "${targets[@]}"; do
    status[$target]=0
    wait "${pids[$target]}" || status[$target]=$?
  done
fi

failed=0
for target in "${targets[@]}"; do
  log="$build/artifacts/$target/log.txt"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "${status[$target]}" = 0 ]; then
    echo "fuzz $target: ok, ${runs:-?} runs"
  else
    failed=1
    echo "fuzz $target: FAILED (status ${status[$target]}; log $log)"
    grep -E 'ERROR|SUMMARY|Test unit written|runtime error|what\(\)' "$log" | head -n 8 | sed 's/^/  /'
    # The input that found it, how to run it again, and how to keep it.
    found="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)"
    if [ -n "$found" ]; then
      echo "  a new finding: $found"
      echo "  run it again:  $build/fuzz/$target $found"
      echo "  keep it:       cp $found $root/fuzz/corpus/$target/ (the test fuzz.$target then runs it in every build)"
    fi
  fi
done
exit "$failed"
