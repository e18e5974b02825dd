# shellcheck shell=bash
# An update killed at exact points (installer_killpoints ends itself at step TW_KILL_AT_STEP), for the
# end-to-end scripts (sourced by lib.sh): the earlier and the new installation, the killed runs,
# and the runs after them that must restore the earlier one and complete the new.
#
# Globals set here: earlier_tree, earlier_digest, new_digest, kill_files, kill_replaced,
# kill_created (e2e_kill_loop_prepare, for e2e_kill_loop and e2e_put_earlier_installation), and
# through e2e_start started and pid.
# Globals read here: work, installed, extraction_parent, pid, E2E_UPDATE_WAIT, E2E_QUIT_WAIT.
# shellcheck disable=SC2034,SC2154 # the globals above pass between these files and the scripts

# A listing of a folder: every folder, and every file with its MD5 sum, sorted.
e2e_tree_digest() {
  (cd "$1" && { find . -mindepth 1 -type d -printf 'folder %p\n'; find . -type f -print0 | xargs -0 -r md5sum; } | sort)
}

# e2e_kill_loop_prepare <payload folder>: the two states an install folder may be restored to or
# end in. The earlier installation: every file of the payload with other content, but for one the
# update adds, and the user's file; the new one: the payload and the user's file. Sets
# earlier_tree, earlier_digest and new_digest, and kill_files, kill_replaced, kill_created (how
# many files the payload has, replaces and adds).
e2e_kill_loop_prepare() {
  local payload=$1 new_tree
  earlier_tree=$work/earlier-installation
  new_tree=$work/new-installation
  rm -rf "$earlier_tree" "$new_tree"
  cp -a "$payload" "$earlier_tree"
  find "$earlier_tree" -type f -exec sh -c 'for f; do printf "earlier release\n" >> "$f"; done' sh {} +
  rm "$(find "$earlier_tree" -type f -name 'res*.dat' | sort | head -n 1)"
  printf 'the user'"'"'s own\n' > "$earlier_tree/user-notes.txt"
  cp -a "$payload" "$new_tree"
  cp "$earlier_tree/user-notes.txt" "$new_tree/"
  earlier_digest=$(e2e_tree_digest "$earlier_tree")
  new_digest=$(e2e_tree_digest "$new_tree")
  rm -rf "$new_tree"
  kill_files=$(find "$payload" -type f | wc -l)
  kill_created=1
  kill_replaced=$(( kill_files - kill_created ))
}

# e2e_run_killed <installer> <step> <what>: an unattended update that ends itself at the step;
# it must have ended that way: killed (SIGKILL, 128 + 9), or under Wine terminated with that code.
e2e_run_killed() {
  TW_KILL_AT_STEP=$2 e2e_start "$1" update
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "$3: the run did not end"
  local code
  wait "$pid"; code=$?
  [ "$code" -eq 137 ] || e2e_fail "$3: the run ended with $code instead of being killed at step $2"
}

# e2e_expect_restored <installer> <earlier|new> <what>: the next run, interactive, restores the
# install folder before anything else, beside its window: soon after the window shows, the folder
# holds exactly that installation, no journal is left and no extraction folder of the killed run;
# its close button then ends it.
e2e_expect_restored() {
  local expected=$earlier_digest actual
  [ "$2" = new ] && expected=$new_digest
  e2e_open "restoring installer" "$1"
  # The restore runs beside the window, which shows first.
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait 30 eval '[ "$(e2e_tree_digest "$installed")" = "$expected" ] && [ "$(e2e_count_entries "$extraction_parent")" -eq 0 ]'
  actual=$(e2e_tree_digest "$installed")
  [ "$actual" = "$expected" ] || e2e_fail "$3: the next run did not restore the $2 installation: $(diff <(echo "$expected") <(echo "$actual") | head -n 6)"
  [ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "$3: the killed run's extraction folder is still there"
  e2e_click_close
  e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "$3: the close button did not end the restoring installer"
  e2e_expect_exit_0 "$pid" "$3: the restoring installer"
}

# The deployment journals in the install folder, one name a line.
e2e_journals() { (cd "$installed" 2>/dev/null && compgen -G '.tarnwick-install_*.journal' | sort); }

# e2e_expect_completed <installer> <what> <earlier|new>: an update run after it first restores the
# install folder to that installation (seen while it holds right after writing its own journal, the
# journals left out) and then completes the install: exactly the new release and the user's file,
# no extraction folder left.
e2e_expect_completed() {
  local expected=$earlier_digest before actual release=$work/release-completing
  [ "$3" = new ] && expected=$new_digest
  before=$(e2e_journals)
  rm -f "$release"
  TW_HOLD_AT_NEW_JOURNAL=$(e2e_recorded_path) TW_HOLD_UNTIL=$(e2e_native_path "$release") e2e_start "$1" update
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait "$E2E_UPDATE_WAIT" eval '[ -n "$(comm -13 <(echo "$before") <(e2e_journals))" ] || e2e_gone "$pid"'
  e2e_gone "$pid" && e2e_fail "$2: the completing run ended before writing its journal"
  actual=$(e2e_tree_digest "$installed" | grep -v '\.tarnwick-install_[^/]*\.journal$')
  [ "$actual" = "$expected" ] || e2e_fail "$2: the completing run did not restore the $3 installation first: $(diff <(echo "$expected") <(echo "$actual") | head -n 6)"
  touch "$release"
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "$2: the completing run did not end on its own"
  e2e_expect_exit_0 "$pid" "$2: the completing run"
  e2e_stop_product
  actual=$(e2e_tree_digest "$installed")
  [ "$actual" = "$new_digest" ] || e2e_fail "$2: not exactly the new release: $(diff <(echo "$new_digest") <(echo "$actual") | head -n 6)"
  [ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "$2: an extraction folder was left"
}

# e2e_kill_loop <installer>: the update killed at points spread over its deployment, each followed
# by a run that must restore the earlier installation and then complete the new one; then killed
# at points of that restore. At some of the points an interactive run comes in between, which must
# restore the folder on its own, its window showing.
# The steps of a run over the earlier installation (R replaced, C added, F = R + C files): the
# journal; F copies beside their destinations; 2 per replaced file (moved aside, new one placed)
# and 1 per added one; the commit; the R earlier files deleted; the journal deleted. The points
# and the deployment's commit and last step come from killpoints.py, which holds that model.
e2e_kill_loop() {
  local installer=$1 step expected points=0 checked=0
  local model kind value commit="" last="" undo="" steps=() pairs=()
  model=$(/usr/bin/python3 "$E2E_ROOT/tests/e2e/killpoints.py" "$kill_files" "$kill_replaced" "$kill_created") \
    || e2e_fail "no kill points for $kill_files files ($kill_replaced replaced, $kill_created added)"
  # A trailing "+" asks for the interactive run in between.
  while read -r kind value; do
    case $kind in
      commit) commit=$value ;;
      last) last=$value ;;
      undo) undo=$value ;;
      point) steps+=("$value") ;;
      pair) pairs+=("$value") ;;
    esac
  done <<<"$model"
  if [ -z "$commit" ] || [ -z "$last" ] || [ -z "$undo" ] || [ "${#steps[@]}" -eq 0 ] || [ "${#pairs[@]}" -eq 0 ]; then
    e2e_fail "killpoints.py gave no complete list: $model"
  fi
  local point
  for point in "${steps[@]}"; do
    step=${point%+}
    e2e_put_earlier_installation
    e2e_run_killed "$installer" "$step" "killed at step $step of $last"
    if [ "$step" -lt "$last" ]; then
      e2e_journal_present || e2e_fail "killed at step $step: no journal in the install folder"
    fi
    expected=earlier
    [ "$step" -ge "$commit" ] && expected=new
    if [ "$point" != "$step" ]; then
      e2e_expect_restored "$installer" "$expected" "killed at step $step"
      checked=$(( checked + 1 ))
    fi
    e2e_expect_completed "$installer" "killed at step $step" "$expected"
    points=$(( points + 1 ))
    echo "killed at step $step of $last: completed by the next run"
  done

  # The restore killed in its turn: after a run killed with every new file placed (to undo: R
  # files back, C deleted, the journal), and after one killed half way through its copies (the
  # copies deleted first).
  local pair first second
  for pair in "${pairs[@]}"; do
    first=${pair%%:*} second=${pair##*:}
    second=${second%+}
    e2e_put_earlier_installation
    e2e_run_killed "$installer" "$first" "killed at step $first"
    e2e_run_killed "$installer" "$second" "restore killed at its step $second"
    e2e_journal_present || e2e_fail "restore killed at its step $second: the journal is gone"
    if [ "${pair%+}" != "$pair" ]; then
      e2e_expect_restored "$installer" earlier "restore killed at its step $second"
      checked=$(( checked + 1 ))
    fi
    e2e_expect_completed "$installer" "restore killed at its step $second" earlier
    points=$(( points + 1 ))
    echo "killed at step $first, its restore at step $second: completed by the next run"
  done
  echo "killed at $points points (${#steps[@]} of $last deployment steps, ${#pairs[@]} of a restore of up to $undo steps), $checked of them restored by an interactive run: every one completed"
}
