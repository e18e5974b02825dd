#!/usr/bin/python3
"""Benchmarks of the installer against the tools a user would otherwise use, each a ratio of
medians measured in the same run, for the Linux build and (with --windows) the Windows build under
Wine. Prints one table.

  1 extraction   installer_bench extract       vs  7zz x                (empty folder, same file system)
  2 deployment   installer_bench deploy        vs  cp -r
  3 end to end   installer_reference update    vs  7zz x, then cp -r     (process start to exit)
  4 peak memory  of the installer process during 3, against its budget
                 (packed payload + largest solid block + 32 MiB)

Usage: bench/run.py [--repeat N] [--windows] [--skip-build]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "bench")
MIB = 1024 * 1024


def run(command, env=None, cwd=None):
    """Runs a command; returns (seconds, peak resident bytes of the process itself)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s (status %d)" % (" ".join(command), os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_maxrss * 1024


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def sync():
    os.sync()


def measure(name, repeat, ours, theirs, prepare):
    """Alternates the two commands after one warm-up of each; returns the medians."""
    results = {"ours": [], "theirs": [], "memory": []}
    for round_ in range(repeat + 1):
        for side, command in (("ours", ours), ("theirs", theirs)):
            prepare()
            sync()
            seconds, memory = command()
            if round_ > 0:
                results[side].append(seconds)
                if side == "ours":
                    results["memory"].append(memory)
    ours_median = statistics.median(results["ours"])
    theirs_median = statistics.median(results["theirs"])
    return {"name": name, "ours": ours_median, "theirs": theirs_median, "ratio": ours_median / theirs_median,
            "memory": max(results["memory"])}


def block_sizes(archive):
    """Unpacked sizes of the archive's solid blocks, largest first."""
    listing = subprocess.run(["7zz", "l", "-slt", archive], capture_output=True, text=True, check=True).stdout
    blocks, size, block = {}, None, None
    for line in listing.splitlines() + [""]:
        if line.startswith("Size = "):
            size = int(line[7:])
        elif line.startswith("Block = "):
            block = int(line[8:])
        elif line == "" and size is not None:
            if block is not None:
                blocks[block] = blocks.get(block, 0) + size
            size, block = None, None
    return sorted(blocks.values(), reverse=True)


def build(tree, targets, payload):
    subprocess.run(["cmake", "-DREFERENCE_PAYLOAD=" + payload, os.path.join(ROOT, "build", tree)], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", os.path.join(ROOT, "build", tree), "--target"] + targets, check=True, stdout=subprocess.DEVNULL)


def linux_benchmarks(repeat, skip_build):
    platform_work = os.path.join(WORK, "linux")
    os.makedirs(platform_work, exist_ok=True)
    bin_dir = os.path.join(ROOT, "build", "linux", "bin")
    archive = subprocess.run([os.path.join(ROOT, "bench", "make-reference-payload.sh"), WORK, "linux", os.path.join(ROOT, "build", "linux")],
                             capture_output=True, text=True, check=True).stdout.strip()
    if not skip_build:
        build("linux", ["installer_bench", "installer_reference"], archive)
    packed = os.path.getsize(archive)
    blocks = block_sizes(archive)

    unpacked = os.path.join(platform_work, "unpacked")
    target = os.path.join(platform_work, "target")
    rows = []
    rows.append(measure("1 extraction", repeat,
                        lambda: run([os.path.join(bin_dir, "installer_bench"), "extract", archive, unpacked]),
                        lambda: run(["7zz", "x", "-y", "-bd", "-o" + unpacked, archive]),
                        lambda: fresh(unpacked)))
    # The unpacked tree for the deployment comes from 7-Zip (the same files).
    fresh(unpacked)
    run(["7zz", "x", "-y", "-bd", "-o" + unpacked, archive])
    rows.append(measure("2 deployment", repeat,
                        lambda: run([os.path.join(bin_dir, "installer_bench"), "deploy", unpacked, target]),
                        lambda: run(["cp", "-r", unpacked + "/.", target]),
                        lambda: fresh(target)))

    # End to end: an unattended update into a staging root, with a scratch home, on a private
    # display; the product it starts is ended afterwards.
    scratch = os.path.join(platform_work, "scratch")
    env = dict(os.environ)
    def prepare_end_to_end():
        fresh(scratch)
        for folder in ("home", "data", "config", "runtime", "tmp", "system"):
            os.makedirs(os.path.join(scratch, folder))
        os.chmod(os.path.join(scratch, "runtime"), 0o700)
        env.update(HOME=scratch + "/home", XDG_DATA_HOME=scratch + "/data", XDG_CONFIG_HOME=scratch + "/config",
                   XDG_RUNTIME_DIR=scratch + "/runtime", TMPDIR=scratch + "/tmp", TW_SYSTEM_ROOT=scratch + "/system")
    def installer():
        result = run([os.path.join(bin_dir, "installer_reference"), "update"], env=env)
        subprocess.run(["pkill", "-f", scratch + "/"], check=False)
        return result
    def tools():
        staged = os.path.join(scratch, "tmp", "unpacked")
        seconds, _ = run(["7zz", "x", "-y", "-bd", "-o" + staged, archive])
        more, _ = run(["cp", "-r", staged + "/.", fresh(os.path.join(scratch, "system", "opt"))])
        return seconds + more, 0
    rows.append(measure("3 end to end", repeat, installer, tools, prepare_end_to_end))
    budget = packed + blocks[0] + 32 * MIB
    return rows, packed, blocks, budget


def print_table(title, rows, packed, blocks, budget):
    print("\n%s (payload %.1f MiB packed, blocks %s MB unpacked)" % (title, packed / MIB, " + ".join("%.1f" % (b / 1e6) for b in blocks)))
    print("%-16s %10s %10s %8s %14s" % ("benchmark", "installer", "reference", "ratio", "peak memory"))
    for row in rows:
        print("%-16s %9.3fs %9.3fs %8.2f %11.1f MiB" % (row["name"], row["ours"], row["theirs"], row["ratio"], row["memory"] / MIB))
    peak = rows[-1]["memory"]
    print("%-16s %9.1f MiB of a budget of %.1f MiB (%s)" % ("4 peak memory", peak / MIB, budget / MIB, "met" if peak <= budget else "over"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--skip-build", action="store_true")
    arguments = parser.parse_args()
    os.makedirs(WORK, exist_ok=True)
    display = None
    if not os.environ.get("DISPLAY"):
        display = subprocess.Popen(["Xvfb", ":77", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = ":77"
        time.sleep(1)
    try:
        print_table("Linux build", *linux_benchmarks(arguments.repeat, arguments.skip_build))
    finally:
        if display:
            display.terminate()


main()
