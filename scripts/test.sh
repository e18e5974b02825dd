#!/usr/bin/env bash
# Runs every test of both builds: shellcheck over the shell scripts, clang-format's check of every
# C++ file, the native Linux tests, the tests of the program's threads under ThreadSanitizer, the
# Windows build's tests under Wine, a release packed and installed with both builds, and the
# extraction fuzz target for a bounded time (TW_FUZZ_SECONDS processor-seconds, default 180). Sets up the machine and builds first (both
# idempotent).
#
# Two lanes share the machine. The walks (the tests that drive windows) run in this one, one build's
# after the other's: the Linux build, its tests, then the Windows tests, then the release's installs.
# A second lane works beside them in the background: it builds the Windows tree (the Windows tests
# wait for it) and the ThreadSanitizer and fuzzing trees at the lowest priority, runs the
# ThreadSanitizer tests, the fuzzing, shellcheck and the formatting check, and packs the release (at the lowest priority
# again). Its output is in build/test-lane/lane.log, shown at the end.
# shellcheck disable=SC2317 # the second lane's steps are functions run through step and background
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
echo "== set up ($SECONDS s)"

status=0
summary=()
# What the second lane leaves for this one: <step>.status (its exit status), <step>.summary (its
# lines for the summary) and its log.
lane=$root/build/test-lane
rm -rf "$lane"
mkdir -p "$lane"

# The test cases a ctest run skipped, one "name: reason" line each, from its log.
skipped_cases() {
  awk '/: Skipped$/ { getline reason; next }
       /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print $4 ": " reason; reason = "" }' "$1" 2>/dev/null | sort -u
}

# run_ctest <tree> [ctest options]: runs a tree's tests; its summary lines go to
# build/test-lane/<tree>.summary. Returns non-zero if a test failed or none ran.
run_ctest() {
  local tree=$1; shift
  local log=$root/build/$tree/test-output.log
  local last=$root/build/$tree/Testing/Temporary/LastTest.log
  local out=$lane/$tree.summary failed=0
  echo "== testing $tree ($SECONDS s)"
  rm -f "$last"
  : >"$out"
  # A run that matches no test is an error, not a pass. A failed test's output is in the log; its
  # steps and failure lines are shown too, since the log does not outlive a CI run.
  (cd "$root/build/$tree" && ctest --no-tests=error --output-on-failure "$@") 2>&1 | tee "$log" \
    | grep --line-buffered -E '^ *[0-9]+/[0-9]+ Test|tests passed|No tests were found|FAILED|Failure|^FAIL: |^== '
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed=1
  local cases skipped
  cases=$(grep -h -E '^\[==========\] [0-9]+ tests? from .* ran' "$last" 2>/dev/null | awk '{s += $2} END {print s + 0}')
  if [ "$cases" -eq 0 ]; then
    echo "$tree: no test case ran" >>"$out"
    failed=1
  fi
  echo "$tree: $cases test cases" >>"$out"

  # Skips are shown by name. Run as root, a skip for want of root's rights ("needs root") means
  # the test could have run and did not: that fails the run.
  skipped=$(skipped_cases "$last")
  if [ -n "$skipped" ]; then
    # shellcheck disable=SC2001 # every line indented, not one replacement in a string
    { echo "$tree: $(echo "$skipped" | wc -l) skipped:"; echo "$skipped" | sed 's/^/  /'; } >>"$out"
    if [ "$(id -u)" -eq 0 ] && echo "$skipped" | grep -q 'needs root'; then
      echo "$tree: skipped for want of root's rights although run as root" >>"$out"
      failed=1
    fi
  fi
  echo "== tested $tree ($SECONDS s)"
  return "$failed"
}

# collect <step>: the step's summary lines into the run's summary, and its failure into the status
# (a step that left no status did not run: a failure too).
collect() {
  [ -f "$lane/$1.summary" ] && mapfile -t -O "${#summary[@]}" summary <"$lane/$1.summary"
  [ "$(cat "$lane/$1.status" 2>/dev/null)" = 0 ] || { summary+=("$1: FAILED"); status=1; }
}

# step <name> <command...>: runs a step of the second lane, leaving its status.
step() {
  local name=$1; shift
  "$@"
  echo $? >"$lane/$name.status"
}

# background <command...>: at the lowest processor and disk priority.
background() { nice -n 19 ionice -c 3 -t "$@"; }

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
# The check itself, its findings shown and kept in build/shellcheck.log; its summary line to the
# lane's summary file. Returns non-zero on any finding.
check_shell_scripts() {
  local shell_files shellcheck_status findings log=$root/build/shellcheck.log out=$lane/shellcheck.summary
  echo "== shellcheck ($SECONDS s)"
  mapfile -t shell_files < <(shell_scripts)
  if ! command -v shellcheck >/dev/null; then
    echo "shellcheck: FAILED, not installed" >"$out"
    return 1
  elif [ "${#shell_files[@]}" -eq 0 ]; then
    echo "shellcheck: FAILED, no shell scripts found" >"$out"
    return 1
  else
    (cd "$root" && shellcheck -x -f gcc "${shell_files[@]}") >"$log" 2>&1
    shellcheck_status=$?
    findings=$(grep -cE '\[SC[0-9]+\]$' "$log")
    if [ "$shellcheck_status" -eq 0 ] && [ "$findings" -eq 0 ]; then
      echo "shellcheck: ${#shell_files[@]} scripts, no findings" >"$out"
    else
      cat "$log"
      echo "shellcheck: FAILED, $findings findings in ${#shell_files[@]} scripts (build/shellcheck.log)" >"$out"
      return 1
    fi
  fi
}

# Every C++ file git tracks (.cpp, .h) under clang-format 14 with the checkout's .clang-format,
# changing nothing: the files it would change are listed (its findings kept in
# build/clang-format.log) and fail the run. Another major version formats differently: it fails too.
check_cpp_format() {
  local files differing format_status formatter=${CLANG_FORMAT:-clang-format}
  local log=$root/build/clang-format.log out=$lane/clang-format.summary
  echo "== clang-format ($SECONDS s)"
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' -t files < <(git -C "$root" ls-files -z -- '*.cpp' '*.h')
  else
    mapfile -d '' -t files < <(cd "$root" && find . \( -path ./build -o -path ./.cache -o -path ./Testing -o -path ./.git \) -prune \
      -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0')
  fi
  if ! command -v "$formatter" >/dev/null; then
    echo "clang-format: FAILED, not installed" >"$out"
    return 1
  elif ! "$formatter" --version | grep -qE 'version 14\.'; then
    echo "clang-format: FAILED, version 14 wanted, found: $("$formatter" --version)" >"$out"
    return 1
  elif [ "${#files[@]}" -eq 0 ]; then
    echo "clang-format: FAILED, no C++ files found" >"$out"
    return 1
  fi
  (cd "$root" && "$formatter" --style=file --dry-run --Werror "${files[@]}") >"$log" 2>&1
  format_status=$?
  mapfile -t differing < <(sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' "$log" | sort -u)
  if [ "$format_status" -eq 0 ] && [ "${#differing[@]}" -eq 0 ]; then
    echo "clang-format: ${#files[@]} files, all formatted" >"$out"
    return 0
  fi
  if [ "${#differing[@]}" -gt 0 ]; then
    printf 'not formatted: %s\n' "${differing[@]}"
    echo "clang-format: FAILED, ${#differing[@]} of ${#files[@]} files differ (build/clang-format.log)" >"$out"
  else
    cat "$log"
    echo "clang-format: FAILED, exit status $format_status (build/clang-format.log)" >"$out"
  fi
  return 1
}

# The extraction fuzz target for a bounded time (clang, libFuzzer, its own build tree): the
# processor-seconds shared by one worker per processor.
fuzz() {
  local fuzz_seconds=${TW_FUZZ_SECONDS:-180} fuzz_workers fuzz_log=$root/build/fuzz-test.log fuzz_status
  fuzz_workers=$(nproc)
  echo "== fuzzing ($SECONDS s)"
  "$root/scripts/fuzz.sh" $(( (fuzz_seconds + fuzz_workers - 1) / fuzz_workers )) "$fuzz_workers" >"$fuzz_log" 2>&1
  fuzz_status=$?
  cat "$fuzz_log"
  echo "fuzz: $(sed -n 's/^inputs run: //p' "$fuzz_log") inputs in $fuzz_seconds processor-seconds ($fuzz_workers workers)" >"$lane/fuzz.summary"
  return "$fuzz_status"
}

# A release of another product version packed twice by scripts/package.sh (signed, the same bytes
# both times) and read; the installs come later, in the walks' lane.
pack_release() {
  echo "== packing a release ($SECONDS s)"
  background "$root/tests/release/package_test.sh" pack >"$root/build/release-test.log" 2>&1
}

# The second lane. The Windows tree first, then the others, so that it is ready when the Linux
# tests end; the tests of the threads and the fuzzing at normal priority, as they measure nothing
# against the clock but are bounded by it.
second_lane() {
  echo "== building windows in the background ($SECONDS s)"
  step build-windows background "$root/scripts/build.sh" windows
  echo "== building tsan and fuzz in the background ($SECONDS s)"
  step build-tsan background "$root/scripts/build.sh" tsan
  step build-fuzz background "$root/scripts/build.sh" fuzz
  # The program's threads under ThreadSanitizer: the foundation library's threads and logger, the
  # extraction's decoder threads, the install jobs on the worker, the controller and its window.
  if [ "$(cat "$lane/build-tsan.status")" = 0 ]; then
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      step tsan run_ctest tsan -j2 -R '^(tw(thread|messageloop|lock|log)_test|extraction_test|solidblockdecoder_test|installer_test|messagethread_test|maincontentcomponent_test)$'
  fi
  [ "$(cat "$lane/build-fuzz.status")" = 0 ] && step fuzz fuzz
  step shellcheck check_shell_scripts
  step clang-format check_cpp_format
  step release-pack pack_release
  echo "== second lane done ($SECONDS s)"
}

# kill_tree <pid>: a process and everything it started (a run stopped early ends the second lane).
kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null
}

"$root/scripts/build.sh" linux || exit 1
echo "== built linux ($SECONDS s)"
second_lane >"$lane/lane.log" 2>&1 &
second=$!
trap 'kill_tree $second' EXIT

run_ctest linux -j2
echo $? >"$lane/linux.status"

# The Windows tests once their tree is built.
while [ ! -f "$lane/build-windows.status" ] && kill -0 "$second" 2>/dev/null; do sleep 2; done
echo "== windows built ($SECONDS s)"
if [ "$(cat "$lane/build-windows.status" 2>/dev/null)" = 0 ]; then
  run_ctest windows -j2
  echo $? >"$lane/windows.status"
fi

echo "== waiting for the second lane ($SECONDS s)"
wait "$second"
trap - EXIT
echo "== the second lane's log (build/test-lane/lane.log)"
# The builds' own lines only where one failed; the rest as it ran.
grep -v -E '^\[[0-9]+/[0-9]+\] ' "$lane/lane.log"

for name in build-windows build-tsan build-fuzz; do
  [ "$(cat "$lane/$name.status" 2>/dev/null)" = 0 ] || { summary+=("${name#build-}: the build FAILED"); status=1; }
done
for name in shellcheck clang-format linux tsan windows fuzz; do collect "$name"; done

# The release's installs, once it is packed.
echo "== installing the release ($SECONDS s)"
release_status=$(cat "$lane/release-pack.status" 2>/dev/null || echo 1)
if [ "$release_status" -eq 0 ]; then
  "$root/tests/release/package_test.sh" install >>"$root/build/release-test.log" 2>&1
  release_status=$?
fi
grep -E '^(==|refused:|reproduced:|unsigned:|size:|version block:|manifest:|Signature verification|Timestamp Server|FAIL|release)' "$root/build/release-test.log"
if [ "$release_status" -eq 0 ]; then
  summary+=("release: packed twice, same bytes, installed with both builds")
else
  summary+=("release: FAILED (build/release-test.log)")
  status=1
fi

summary+=("took $SECONDS s")
printf '%s\n' "${summary[@]}"
[ $status -eq 0 ] && echo "all tests passed" || echo "SOME TESTS FAILED"
exit $status
