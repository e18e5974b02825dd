#!/usr/bin/python3
"""Benchmarks of the installer against the tools a user would otherwise use. Every figure is a
median of several runs; each ratio compares two medians measured in the same run, the two sides
taking turns.

  1 extraction   installer_bench extract       vs  7zz x                 (empty folder, same file system)
  2 deployment   installer_bench deploy        vs  cp -r                 (the job's time inside the running
                                                                         process, as in the installer; cp's
                                                                         whole process)
  3 end to end   installer_reference update    vs  7zz x, then cp -r      (process start to exit)
  4 peak memory  of the installer process during 3, against its budget
                 (packed payload + largest solid block + 32 MiB)
  5 start-up     process start to the first paint of the welcome view (Linux build)
  6 growth       extraction time and peak memory at 1x, 2x and 4x the payload, and peak memory
                 with smaller solid blocks
The Windows build runs 1-4 under Wine against the same native tools, beside Wine's start-up of a
trivial program.

Usage: bench/run.py [--repeat N] [--skip-build] [--no-windows] [--no-growth] [--no-linux]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "bench")
MIB = 1024 * 1024


def run(command, env=None, check=True, reported=False):
    """Runs a command; returns (seconds, peak resident bytes of the process itself). With reported,
    the seconds are the ones the program prints (the time of its job inside the process)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE if reported else subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    output = process.stdout.read() if reported else b""
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if check and os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s (status %d)" % (" ".join(command), os.waitstatus_to_exitcode(status)))
    if reported:
        elapsed = float(output.decode().split()[-1])
    return elapsed, usage.ru_maxrss * 1024


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def measure(name, repeat, ours, theirs, prepare):
    """Alternates the two sides after one warm-up of each; returns the medians and our peak memory."""
    results = {"ours": [], "theirs": [], "memory": []}
    for round_ in range(repeat + 1):
        for side, command in (("ours", ours), ("theirs", theirs)):
            prepare()
            os.sync()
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
        elif line.startswith("Block = ") and line[8:]:
            block = int(line[8:])
        elif line == "" and size is not None:
            if block is not None:
                blocks[block] = blocks.get(block, 0) + size
            size, block = None, None
    return sorted(blocks.values(), reverse=True)


def reference_payload(platform, scale=1, block=None):
    command = [os.path.join(ROOT, "bench", "make-reference-payload.sh"), WORK, platform, os.path.join(ROOT, "build", platform), str(scale)]
    if block:
        command.append(block)
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()


def build(tree, targets, payload):
    directory = os.path.join(ROOT, "build", tree)
    subprocess.run(["cmake", "-DREFERENCE_PAYLOAD=" + payload, directory], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "--target"] + targets, check=True, stdout=subprocess.DEVNULL)


def scratch_env(scratch):
    """A throw-away home, XDG folders and staging root, as the tests use."""
    fresh(scratch)
    for folder in ("home", "data", "config", "cache", "runtime", "tmp", "system"):
        os.makedirs(os.path.join(scratch, folder))
    os.chmod(os.path.join(scratch, "runtime"), 0o700)
    env = dict(os.environ)
    env.update(HOME=scratch + "/home", XDG_DATA_HOME=scratch + "/data", XDG_CONFIG_HOME=scratch + "/config",
               XDG_CACHE_HOME=scratch + "/cache", XDG_RUNTIME_DIR=scratch + "/runtime", TMPDIR=scratch + "/tmp",
               TW_SYSTEM_ROOT=scratch + "/system")
    return env


def copy_benchmarks(repeat, archive, unpacked, target, ours_extract, ours_deploy):
    """Benchmarks 1 and 2, for either build."""
    rows = [measure("1 extraction", repeat, lambda: ours_extract(archive, unpacked),
                    lambda: run(["7zz", "x", "-y", "-bd", "-o" + unpacked, archive]), lambda: fresh(unpacked))]
    fresh(unpacked)
    run(["7zz", "x", "-y", "-bd", "-o" + unpacked, archive])
    rows.append(measure("2 deployment", repeat, lambda: ours_deploy(unpacked, target),
                        lambda: run(["cp", "-r", unpacked + "/.", target]), lambda: fresh(target)))
    return rows


def tools_end_to_end(archive, staged, target):
    seconds, _ = run(["7zz", "x", "-y", "-bd", "-o" + fresh(staged), archive])
    more, _ = run(["cp", "-r", staged + "/.", fresh(target)])
    return seconds + more, 0


def linux_benchmarks(repeat, skip_build):
    bin_dir = os.path.join(ROOT, "build", "linux", "bin")
    work = os.path.join(WORK, "linux")
    archive = reference_payload("linux")
    if not skip_build:
        build("linux", ["installer_bench", "installer_reference", "firstpaint"], archive)
    bench = os.path.join(bin_dir, "installer_bench")
    rows = copy_benchmarks(repeat, archive, os.path.join(work, "unpacked"), os.path.join(work, "target"),
                           lambda a, u: run([bench, "extract", a, u]), lambda u, t: run([bench, "deploy", u, t], reported=True))

    # End to end: an unattended update in a scratch home and staging root, from a copy (an update
    # deletes its own file); the product it starts is ended afterwards.
    scratch = os.path.join(work, "scratch")
    env = {}
    updater = os.path.join(work, "installer_reference")
    def prepare():
        env.clear()
        env.update(scratch_env(scratch))
        shutil.copy2(os.path.join(bin_dir, "installer_reference"), updater)
    def installer():
        result = run([updater, "update"], env=env)
        subprocess.run(["pkill", "-f", scratch + "/"], check=False)
        return result
    rows.append(measure("3 end to end", repeat, installer,
                        lambda: tools_end_to_end(archive, os.path.join(scratch, "tmp", "unpacked"), os.path.join(scratch, "system", "opt")),
                        prepare))

    startup = []
    for _ in range(repeat * 2 + 1):
        env = scratch_env(scratch)
        out = subprocess.run([os.path.join(bin_dir, "firstpaint"), "276", "250", "008EE8", "Varnholt", os.path.join(bin_dir, "installer")],
                             env=env, capture_output=True, text=True)
        if out.returncode != 0:
            sys.exit("the welcome view was not painted within ten seconds")
        startup.append(float(out.stdout))
    return rows, archive, statistics.median(startup[1:])


def wine_benchmarks(repeat, skip_build):
    bin_dir = os.path.join(ROOT, "build", "windows", "bin")
    work = os.path.join(WORK, "windows")
    wine_dir = os.path.join(WORK, "wine")
    archive = reference_payload("windows")
    if not skip_build:
        build("windows", ["installer_bench", "installer_reference"], archive)
    # The prefix that draws through X11: the installer opens its window also when unattended.
    wine = [os.path.join(ROOT, "scripts", "wine-run.sh"), "--dir", wine_dir, "--gui"]
    run(wine + [os.path.join(bin_dir, "args_probe.exe")], check=False)  # makes the prefix, starts the server

    def windows_path(path):
        return "Z:" + path.replace("/", "\\")
    bench = os.path.join(bin_dir, "installer_bench.exe")
    rows = copy_benchmarks(repeat, archive, os.path.join(work, "unpacked"), os.path.join(work, "target"),
                           lambda a, u: run(wine + [bench, "extract", windows_path(a), windows_path(u)]),
                           lambda u, t: run(wine + [bench, "deploy", windows_path(u), windows_path(t)], reported=True))

    prefix = os.path.join(wine_dir, "prefix-gui")
    installed = os.path.join(prefix, "drive_c", "Program Files (x86)", "Brannock")
    updater = os.path.join(work, "installer_reference.exe")
    def prepare():
        subprocess.run(["pkill", "-f", r"Tarnwick.*\.exe"], check=False)
        shutil.rmtree(installed, ignore_errors=True)
        shutil.copy2(os.path.join(bin_dir, "installer_reference.exe"), updater)
    def installer():
        return run(wine + [updater, "update"])
    rows.append(measure("3 end to end", repeat, installer,
                        lambda: tools_end_to_end(archive, os.path.join(work, "staged"), os.path.join(work, "installed")), prepare))
    prepare()

    trivial = statistics.median(run(wine + [os.path.join(bin_dir, "args_probe.exe")], check=False)[0] for _ in range(repeat))
    return rows, archive, trivial


def growth(repeat):
    """Extraction time and peak memory as the payload grows, and peak memory by solid-block size."""
    bench = os.path.join(ROOT, "build", "linux", "bin", "installer_bench")
    unpacked = os.path.join(WORK, "linux", "unpacked")
    rows = []
    for scale, block in ((1, None), (2, None), (4, None), (1, "64m"), (1, "16m")):
        archive = reference_payload("linux", scale, block)
        row = measure("%dx%s" % (scale, ", blocks of " + block[:-1] + " MiB" if block else ""), repeat,
                      lambda: run([bench, "extract", archive, unpacked]),
                      lambda: run(["7zz", "x", "-y", "-bd", "-o" + unpacked, archive]), lambda: fresh(unpacked))
        row["packed"] = os.path.getsize(archive)
        row["blocks"] = block_sizes(archive)
        rows.append(row)
    return rows


def describe(archive):
    blocks = block_sizes(archive)
    return "payload %.1f MiB packed, blocks %s MB unpacked" % (os.path.getsize(archive) / MIB, " + ".join("%.1f" % (b / 1e6) for b in blocks))


def print_rows(rows):
    print("%-34s %10s %10s %7s %12s" % ("benchmark", "installer", "reference", "ratio", "peak memory"))
    for row in rows:
        print("%-34s %9.3fs %9.3fs %7.2f %8.1f MiB" % (row["name"], row["ours"], row["theirs"], row["ratio"], row["memory"] / MIB))


def print_build(title, rows, archive, last_line):
    print("\n%s (%s)" % (title, describe(archive)))
    print_rows(rows)
    print_memory(rows, archive)
    print(last_line)
    sys.stdout.flush()


def print_memory(rows, archive):
    blocks = block_sizes(archive)
    budget = os.path.getsize(archive) + blocks[0] + 32 * MIB
    peak = rows[-1]["memory"]
    print("%-34s %.1f MiB of a budget of %.1f MiB: %s" % ("4 peak memory (end to end)", peak / MIB, budget / MIB,
                                                          "met" if peak <= budget else "over"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--skip-build", action="store_true")
    parser.add_argument("--no-windows", action="store_true")
    parser.add_argument("--no-growth", action="store_true")
    parser.add_argument("--no-linux", action="store_true", help="only the Windows build")
    arguments = parser.parse_args()
    os.makedirs(WORK, exist_ok=True)
    # A private display with a window manager: without one, Wine waits two seconds for each
    # window it hides to be withdrawn.
    display = subprocess.Popen(["Xvfb", ":77", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = ":77"
    time.sleep(1)
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    try:
        if not arguments.no_linux:
            rows, archive, startup = linux_benchmarks(arguments.repeat, arguments.skip_build)
            print_build("Linux build", rows, archive, "%-34s %.1f ms (target: under 150 ms)" % ("5 start-up to first paint", startup))

        if not arguments.no_growth and not arguments.no_linux:
            print("\n6 growth (Linux build, extraction)")
            print("%-34s %10s %10s %7s %12s  %s" % ("payload", "installer", "7zz x", "ratio", "peak memory", "packed, blocks"))
            for row in growth(arguments.repeat):
                print("%-34s %9.3fs %9.3fs %7.2f %8.1f MiB  %.1f MiB, %s MB" % (
                    row["name"], row["ours"], row["theirs"], row["ratio"], row["memory"] / MIB, row["packed"] / MIB,
                    " + ".join("%.1f" % (b / 1e6) for b in row["blocks"])))
            sys.stdout.flush()

        if not arguments.no_windows:
            rows, archive, trivial = wine_benchmarks(arguments.repeat, arguments.skip_build)
            print_build("Windows build under Wine, against the native tools", rows, archive,
                        "%-34s %.3fs (included in every installer figure above)" % ("Wine's start-up of a trivial program", trivial))
    finally:
        manager.terminate()
        display.terminate()


main()
