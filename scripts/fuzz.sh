#!/usr/bin/env bash
# Fuzzes the extraction path for a bounded time: builds the fuzz tree (clang, libFuzzer), replays
# the kept findings, then runs the fuzzer from the kept corpus for the given seconds.
# Findings land in build/fuzz/findings; the corpus it grows stays in build/fuzz/corpus.
# Usage: fuzz.sh [seconds] (default 180)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-180}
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
echo "== fuzzing the extraction for $seconds s"
"$fuzzer" "${options[@]}" -max_total_time="$seconds" "$tree/corpus" "$root/tests/fuzz/corpus" > "$tree/fuzz.log" 2>&1 || status=1
grep -E '^(stat::|==[0-9]+==ERROR|SUMMARY|extraction_fuzz:)|INFO: seed corpus' "$tree/fuzz.log" || true
if [ $status -ne 0 ]; then
  echo "fuzzing found a fault (findings in $tree/findings; log $tree/fuzz.log):"
  grep -A 30 -E '==[0-9]+==ERROR|runtime error|extraction_fuzz:|deadly signal|out-of-memory|timeout' "$tree/fuzz.log" | head -n 60
fi
exit $status
