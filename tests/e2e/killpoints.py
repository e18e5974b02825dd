#!/usr/bin/env python3
"""The points at which the kill loop (killloop.sh) ends an update, as steps of its deployment
(installer_killpoints ends itself at step TW_KILL_AT_STEP), from the payload's counts.

Usage: killpoints.py <files> <replaced> <created>
  files     F, every file of the payload (F = R + C)
  replaced  R, the files that replace one of the earlier installation
  created   C, the files the update adds

Prints one line each:
  commit <step>               the deployment's commit: killed there or later, the new installation
                              is the one to complete; before it, the earlier one is restored
  last <step>                 the deployment's last step
  undo <steps>                the most steps a restore takes
  point <step>[+]             an update killed at that step; "+" asks for an interactive run in
                              between, which must find the folder restored
  pair <step>:<restore step>[+]  an update killed at the step, then the run after it killed at a
                              step of its restore
"""

import sys


def deployment_steps(files, replaced, created):
    """The steps of a run over the earlier installation, numbered from 1: the journal; the F copies
    beside their destinations; 2 per replaced file (the earlier one moved aside, the new one
    placed) and 1 per added one; the commit; the R earlier files deleted; the journal deleted."""
    journal = 1
    last_copy = journal + files
    placed = last_copy + 2 * replaced + created
    commit = placed + 1
    last_deletion = commit + replaced
    last = last_deletion + 1
    return last_copy, placed, commit, last


def kill_points(files, replaced, created):
    """The (step, interactive run in between) pairs spread over the deployment."""
    F, R = files, replaced
    last_copy, placed, commit, last = deployment_steps(files, replaced, created)
    return [
        (1, True),                   # the journal written, nothing else
        (2, False), (3, False),      # the first copies
        (F // 4, False), (F // 2, True), (3 * F // 4, False),
        (last_copy, False),          # every copy made, none placed
        (last_copy + 1, False), (last_copy + 2, False),  # the first files placed
        (last_copy + R // 2, False), (last_copy + 1 + R // 2, False),
        (last_copy + R, False),
        (last_copy + 2 * R, False),
        (placed, True),              # every new file placed, not committed
        (commit, False),             # committed: from here on the new installation is kept
        (commit + 1, False),         # the first earlier file deleted
        (commit + R // 2, True), (commit + R, False),
        (last, False),               # the journal deleted
    ]


def restore_pairs(files, replaced, created):
    """The restore killed in its turn: after a run killed with every new file placed (to undo: R
    files back, C deleted, the journal), and after one killed half way through its copies (the
    copies deleted first). (step, restore step, interactive run in between) each."""
    F, R, C = files, replaced, created
    _, placed, _, _ = deployment_steps(files, replaced, created)
    return [
        (placed, 1, True),
        (placed, R // 2, False),
        (placed, R, False),
        (placed, R + C, False),
        (F // 2, F // 4, True),
    ]


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    try:
        files, replaced, created = (int(a) for a in argv[1:])
    except ValueError:
        sys.exit(f"killpoints.py: counts must be whole numbers: {' '.join(argv[1:])}")
    if min(files, replaced, created) < 0 or files != replaced + created:
        sys.exit(f"killpoints.py: {files} files cannot be {replaced} replaced and {created} added")
    _, _, commit, last = deployment_steps(files, replaced, created)
    print(f"commit {commit}")
    print(f"last {last}")
    print(f"undo {replaced + created + 1}")
    for step, interactive in kill_points(files, replaced, created):
        print(f"point {step}{'+' if interactive else ''}")
    for step, restore_step, interactive in restore_pairs(files, replaced, created):
        print(f"pair {step}:{restore_step}{'+' if interactive else ''}")


if __name__ == "__main__":
    main(sys.argv)
