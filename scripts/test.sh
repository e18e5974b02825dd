#!/usr/bin/env bash
# Runs every test of both builds: shellcheck over the shell scripts, the native Linux tests, the
# tests of the program's threads under ThreadSanitizer, the Windows build's tests under Wine, a
# release packed and installed with both builds, and the extraction fuzz target for a bounded time
# (TW_FUZZ_SECONDS processor-seconds, default 180). Sets up the machine and builds first (both idempotent).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
echo "== set up ($SECONDS s)"
"$root/scripts/build.sh" linux windows tsan fuzz || exit 1
echo "== built ($SECONDS s)"

status=0
summary=()

# The test cases a ctest run skipped, one "name: reason" line each, from its log.
skipped_cases() {
  awk '/: Skipped$/ { getline reason; next }
       /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print $4 ": " reason; reason = "" }' "$1" 2>/dev/null | sort -u
}

# run_ctest <tree> [ctest options]: runs a tree's tests and adds its lines to the summary.
run_ctest() {
  local tree=$1; shift
  local log=$root/build/$tree/test-output.log
  local last=$root/build/$tree/Testing/Temporary/LastTest.log
  echo "== testing $tree ($SECONDS s)"
  rm -f "$last"
  # A run that matches no test is an error, not a pass. A failed test's output is in the log; its
  # steps and failure lines are shown too, since the log does not outlive a CI run.
  (cd "$root/build/$tree" && ctest --no-tests=error --output-on-failure "$@") 2>&1 | tee "$log" \
    | grep --line-buffered -E '^ *[0-9]+/[0-9]+ Test|tests passed|No tests were found|FAILED|Failure|^FAIL: |^== '
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  local cases skipped
  cases=$(grep -h -E '^\[==========\] [0-9]+ tests? from .* ran' "$last" 2>/dev/null | awk '{s += $2} END {print s + 0}')
  if [ "$cases" -eq 0 ]; then
    echo "$tree: no test case ran"
    status=1
  fi
  summary+=("$tree: $cases test cases")

  # Skips are shown by name. Run as root, a skip for want of root's rights ("needs root") means
  # the test could have run and did not: that fails the run.
  skipped=$(skipped_cases "$last")
  if [ -n "$skipped" ]; then
    # shellcheck disable=SC2001 # every line indented, not one replacement in a string
    summary+=("$tree: $(echo "$skipped" | wc -l) skipped:" "$(echo "$skipped" | sed 's/^/  /')")
    if [ "$(id -u)" -eq 0 ] && echo "$skipped" | grep -q 'needs root'; then
      summary+=("$tree: skipped for want of root's rights although run as root")
      status=1
    fi
  fi
  echo "== tested $tree ($SECONDS s)"
}

# Every shell script of the checkout under shellcheck, with the settings in .shellcheckrc: the
# files ending in .sh and those whose first line starts bash or sh, as git tracks them (outside a
# git checkout every file but the build trees and the fetched sources). Any finding fails the run.
shell_scripts() {
  local file
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z
  else
    (cd "$root" && find . \( -path ./build -o -path ./.cache -o -path ./Testing -o -path ./.git \) -prune \
       -o -type f -printf '%P\0')
  fi | while IFS= read -r -d '' file; do
    [ -f "$root/$file" ] || continue
    case $file in
      *.sh) echo "$file" ;;
      *) head -n 1 "$root/$file" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b' && echo "$file" ;;
    esac
  done
}
# The check itself, its findings shown and kept in build/shellcheck.log; one summary line.
check_shell_scripts() {
  local shell_files shellcheck_status findings log=$root/build/shellcheck.log
  echo "== shellcheck ($SECONDS s)"
  mapfile -t shell_files < <(shell_scripts)
  if ! command -v shellcheck >/dev/null; then
    summary+=("shellcheck: FAILED, not installed")
    status=1
  elif [ "${#shell_files[@]}" -eq 0 ]; then
    summary+=("shellcheck: FAILED, no shell scripts found")
    status=1
  else
    (cd "$root" && shellcheck -x -f gcc "${shell_files[@]}") >"$log" 2>&1
    shellcheck_status=$?
    findings=$(grep -cE '\[SC[0-9]+\]$' "$log")
    if [ "$shellcheck_status" -eq 0 ] && [ "$findings" -eq 0 ]; then
      summary+=("shellcheck: ${#shell_files[@]} scripts, no findings")
    else
      cat "$log"
      summary+=("shellcheck: FAILED, $findings findings in ${#shell_files[@]} scripts (build/shellcheck.log)")
      status=1
    fi
  fi
}

# Every shell script under shellcheck first: it takes seconds, and a finding fails the run.
check_shell_scripts

run_ctest linux -j2
# The program's threads under ThreadSanitizer: the foundation library's threads and logger, the
# extraction's decoder threads, the install jobs on the worker, the controller and its window.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run_ctest tsan -j2 -R '^(tw(thread|messageloop|lock|log)_test|extraction_test|solidblockdecoder_test|installer_test|messagethread_test|maincontentcomponent_test)$'
# The Windows tests after the native ones: run beside them the walks of the two builds took 200 s
# less, but under that load windows, popups and message boxes came late often enough to fail
# about one run in two.
run_ctest windows -j2

# The extraction fuzz target for a bounded time (clang, libFuzzer, its own build tree): the
# processor-seconds shared by one worker per processor.
echo "== fuzzing ($SECONDS s)"
fuzz_seconds=${TW_FUZZ_SECONDS:-180}
fuzz_workers=$(nproc)
fuzz_log=$root/build/fuzz-test.log
"$root/scripts/fuzz.sh" $(( (fuzz_seconds + fuzz_workers - 1) / fuzz_workers )) "$fuzz_workers" 2>&1 | tee "$fuzz_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
summary+=("fuzz: $(sed -n 's/^inputs run: //p' "$fuzz_log") inputs in $fuzz_seconds processor-seconds ($fuzz_workers workers)")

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

summary+=("took $SECONDS s")
printf '%s\n' "${summary[@]}"
[ $status -eq 0 ] && echo "all tests passed" || echo "SOME TESTS FAILED"
exit $status
