#!/usr/bin/env bash
# Runs every test of both builds: the native Linux tests, the tests of the program's threads under
# ThreadSanitizer, the Windows build's tests under Wine, a release packed and installed with both
# builds, and the extraction fuzz target for a bounded time (TW_FUZZ_SECONDS processor-seconds,
# default 180). Sets up the machine and builds first (both idempotent).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
echo "== set up ($SECONDS s)"
"$root/scripts/build.sh" linux windows tsan || exit 1
echo "== built ($SECONDS s)"

status=0
summary=()

# The test cases a ctest run skipped, one "name: reason" line each, from its log.
skipped_cases() {
  awk '/: Skipped$/ { getline reason; next }
       /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print $4 ": " reason; reason = "" }' "$1" 2>/dev/null | sort -u
}

run_ctest() {
  local tree=$1; shift
  local log=$root/build/$tree/test-output.log
  local last=$root/build/$tree/Testing/Temporary/LastTest.log
  echo "== testing $tree ($SECONDS s)"
  rm -f "$last"
  # A run that matches no test is an error, not a pass. A failed test's output is in the log; its
  # steps and failure lines are shown too, since the log does not outlive a CI run.
  (cd "$root/build/$tree" && ctest --no-tests=error --output-on-failure "$@") 2>&1 | tee "$log" \
    | grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|No tests were found|FAILED|Failure|^FAIL: |^== '
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  local cases skipped
  cases=$(grep -h -E '^\[==========\] [0-9]+ tests? from .* ran' "$last" 2>/dev/null | awk '{s += $2} END {print s + 0}')
  if [ "$cases" -eq 0 ]; then
    echo "$tree: no test case ran"
    status=1
  fi
  summary+=("$tree: $cases test cases")

  # Skips are shown by name. Run as root, a skip for want of root's rights means the test could
  # have run and did not: that fails the run.
  skipped=$(skipped_cases "$last")
  if [ -n "$skipped" ]; then
    summary+=("$tree: $(echo "$skipped" | wc -l) skipped:" "$(echo "$skipped" | sed 's/^/  /')")
    if [ "$(id -u)" -eq 0 ] && echo "$skipped" | grep -q 'root'; then
      summary+=("$tree: skipped for want of root's rights although run as root")
      status=1
    fi
  fi
}

run_ctest linux -j2
# The program's threads under ThreadSanitizer: the foundation library's threads and logger, the
# extraction's decoder threads, the install jobs on the worker, the controller and its window.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run_ctest tsan -j2 -R '^(tw(thread|messageloop|lock|log)_test|extraction_test|solidblockdecoder_test|installer_test|messagethread_test|maincontentcomponent_test)$'
run_ctest windows -j2

# A release of another product version packed twice by scripts/package.sh (signed, the same
# bytes both times), read, and installed with both builds.
echo "== packaging a release ($SECONDS s)"
"$root/tests/release/package_test.sh" 2>&1 | tee "$root/build/release-test.log" \
  | grep -E '^(==|refused:|reproduced:|size:|version block:|manifest:|Signature verification|Timestamp Server|FAIL|release)'
if [ "${PIPESTATUS[0]}" -eq 0 ]; then
  summary+=("release: packed twice, same bytes, installed with both builds")
else
  summary+=("release: FAILED (build/release-test.log)")
  status=1
fi

# The extraction fuzz target for a bounded time (clang, libFuzzer, its own build tree): the
# processor-seconds shared by one worker per processor.
echo "== fuzzing ($SECONDS s)"
fuzz_seconds=${TW_FUZZ_SECONDS:-180}
fuzz_workers=$(nproc)
fuzz_log=$root/build/fuzz-test.log
"$root/scripts/fuzz.sh" $(( (fuzz_seconds + fuzz_workers - 1) / fuzz_workers )) "$fuzz_workers" 2>&1 | tee "$fuzz_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
summary+=("fuzz: $(sed -n 's/^inputs run: //p' "$fuzz_log") inputs in $fuzz_seconds processor-seconds ($fuzz_workers workers)")

summary+=("took $SECONDS s")
printf '%s\n' "${summary[@]}"
[ $status -eq 0 ] && echo "all tests passed" || echo "SOME TESTS FAILED"
exit $status
