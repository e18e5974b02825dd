#!/usr/bin/env bash
# Fuzzes the extraction path for a bounded time: builds the fuzz tree (clang, libFuzzer), replays
# the kept findings, then runs fuzzers from the kept corpus for the given seconds, one per worker
# (default: one per processor), each in its own log (build/fuzz/fuzz-<n>.log). The workers share
# the corpus they grow, which stays in build/fuzz/corpus; findings land in build/fuzz/findings.
# Usage: fuzz.sh [seconds] [workers]   (default 180 seconds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-180}
workers=${2:-$(nproc)}
"$root/scripts/build.sh" fuzz >/dev/null

tree=$root/build/fuzz
fuzzer=$tree/bin/extraction_fuzz
rm -rf "$tree/findings"
mkdir -p "$tree/corpus" "$tree/findings" "$tree/scratch"
export TW_FUZZ_SCRATCH=$tree/scratch
# The fuzz target refuses a block's buffer above 512 MiB; the SDK's own allocations get the same
# ceiling here (a refused allocation returns null, as on a machine short of memory).
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
options=(-timeout=20 -rss_limit_mb=3072 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1
         -artifact_prefix="$tree/findings/")

status=0
regressions=("$root"/tests/fuzz/regressions/*)
if [ -e "${regressions[0]}" ]; then
  echo "== replaying ${#regressions[@]} kept findings"
  "$fuzzer" "${options[@]}" "${regressions[@]}" > "$tree/replay.log" 2>&1 || { status=1; tail -n 40 "$tree/replay.log"; }
fi
echo "== fuzzing the extraction for $seconds s with $workers workers"
rm -f "$tree"/fuzz*.log
pids=()
for worker in $(seq "$workers"); do
  "$fuzzer" "${options[@]}" -max_total_time="$seconds" "$tree/corpus" "$root/tests/fuzz/corpus" \
    > "$tree/fuzz-$worker.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
grep -h -E '^(==[0-9]+==ERROR|SUMMARY|extraction_fuzz:)|INFO: seed corpus' "$tree"/fuzz-*.log || true
echo "inputs run: $(cat "$tree"/fuzz-*.log | awk '/^stat::number_of_executed_units/ { s += $2 } END { print s + 0 }')"
if [ $status -ne 0 ]; then
  echo "fuzzing found a fault (findings in $tree/findings; logs $tree/fuzz-*.log):"
  grep -A 30 -E '==[0-9]+==ERROR|runtime error|extraction_fuzz:|deadly signal|out-of-memory|timeout' "$tree"/fuzz-*.log | head -n 60
fi
exit $status
