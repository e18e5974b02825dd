#!/usr/bin/python3
"""Benchmarks of the installer against the tools a user would otherwise use. Every figure is a
median of several runs; each ratio compares two medians measured in the same run, the sides taking
turns, and its spread is the lowest and highest ratio of the rounds.

Each benchmark runs on three reference payloads of the same shape: the bench's (packs to about
20 %), a second whose content repeats itself less (about 30 %), and a third whose large block is
mostly Windows DLLs end to end. Each is packed twice: in pieces that
decode independently (the payload builder's default) and as one stream per block (--whole, as
7-Zip packs by default).

  0 packed size  in pieces                     vs  one stream per block          (target: 1.02)
  1 extraction   installer_bench extract       vs  7zz x of the archive in one stream per block
                 (pieces)                                                        (target: 0.55)
                                               vs  7zz x of the same archive     (target: 0.95)
                 (one stream per block)        vs  7zz x of the same archive
  2 deployment   installer_bench deploy        vs  cp -r                 (the job's time inside the
                                                                         running process; cp's whole
                                                                         process)
  3 end to end   installer_reference update    vs  7zz x (one stream per block), then cp -r
                 (process start to exit)                                         (target: 0.60)
  4 peak memory  of the installer process during 3, against its budget (128 MiB, whatever the
                 payload's size: the payload is read in place, each block through a few windows)
  5 scaling      extraction on 1 and 2 processors (taskset) and on all, against 7zz x of the same
                 archive; the pieces of each block bound what more processors can do
  6 start-up     process start to the first paint of the welcome view (Linux build; target: 100 ms)
  7 growth       extraction time and peak memory at 1x, 2x, 4x and 8x the payload (memory flat,
                 the ratio against 7zz x no worse at 8x than at 1x), the time for each 1x against
                 the time at 1x (1.00: linear), peak memory with smaller solid blocks, and 1x and 8x
                 again pinned to two processors
The Windows build runs 0-4 under Wine against the same native tools, beside Wine's start-up of a
trivial program.

Usage: bench/run.py [--repeat N] [--skip-build] [--no-windows] [--no-growth] [--no-linux]
                    [--only-bench-payload] [--only-growth]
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
MEMORY_BUDGET = 128 * MIB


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


def measure(repeat, sides, prepare):
    """Runs every side once to warm up, then repeat rounds of all sides in turn; returns each side's
    seconds and peak memory per round."""
    results = {side: {"seconds": [], "memory": []} for side in sides}
    for round_ in range(repeat + 1):
        for side, command in sides.items():
            prepare()
            os.sync()
            seconds, memory = command()
            if round_ > 0:
                results[side]["seconds"].append(seconds)
                results[side]["memory"].append(memory)
    return results


def row(name, results, ours, theirs, target=None):
    """One line of the table: the two sides' medians, their ratio, the ratios' spread over the
    rounds, our peak memory and the target."""
    mine, others = results[ours]["seconds"], results[theirs]["seconds"]
    rounds = [a / b for a, b in zip(mine, others)]
    return {"name": name, "ours": statistics.median(mine), "theirs": statistics.median(others),
            "ratio": statistics.median(mine) / statistics.median(others), "low": min(rounds), "high": max(rounds),
            "memory": max(results[ours]["memory"]), "target": target}


def block_sizes(archive, in_order=False):
    """Unpacked sizes of the archive's solid blocks, largest first (or in the archive's order)."""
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
    if in_order:
        return [blocks[index] for index in sorted(blocks)]
    return sorted(blocks.values(), reverse=True)


def pieces_per_block(archive):
    """How many independently decodable pieces each block's LZMA2 stream has (dictionary resets,
    read off the chunk headers), in the order of the packed streams."""
    counts = []
    with open(archive, "rb") as f:
        data = f.read()
    position = 32  # the packed streams follow the signature header, block after block
    for _ in block_sizes(archive, in_order=True):
        count = 0
        while True:
            control = data[position]
            if control == 0:
                position += 1
                break
            if control in (1, 2):
                size = 3 + (data[position + 1] << 8 | data[position + 2]) + 1
            else:
                size = (6 if control >= 0xC0 else 5) + (data[position + 3] << 8 | data[position + 4]) + 1
            count += control == 1 or control >= 0xE0
            position += size
        counts.append(count)
    return counts


def reference_payload(platform, *options):
    command = [os.path.join(ROOT, "bench", "make-reference-payload.sh"), WORK, platform, os.path.join(ROOT, "build", platform)]
    return subprocess.run(command + list(options), capture_output=True, text=True, check=True).stdout.strip()


def payload_pair(platform, content):
    """The reference payload of a content set ("bench", "second" or "dlls"), in pieces and whole."""
    options = {"bench": [], "second": ["--second"], "dlls": ["--dlls"]}[content]
    return reference_payload(platform, *options), reference_payload(platform, *(options + ["--whole"]))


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


def sevenzip(archive, folder):
    return run(["7zz", "x", "-y", "-bd", "-o" + folder, archive])


def packing_row(pieces, whole):
    ratio = os.path.getsize(pieces) / os.path.getsize(whole)
    return {"name": "0 packed size (pieces / whole)", "ours": os.path.getsize(pieces) / MIB, "theirs": os.path.getsize(whole) / MIB,
            "ratio": ratio, "low": ratio, "high": ratio, "memory": None, "target": 1.02, "unit": "MiB"}


def extraction_rows(repeat, pieces, whole, unpacked, ours):
    """Benchmark 1, for either build."""
    results = measure(repeat, {"pieces": lambda: ours(pieces, unpacked), "whole": lambda: ours(whole, unpacked),
                               "7zz whole": lambda: sevenzip(whole, unpacked), "7zz pieces": lambda: sevenzip(pieces, unpacked)},
                      lambda: fresh(unpacked))
    return [row("1 extraction vs 7zz x, whole", results, "pieces", "7zz whole", 0.55),
            row("1 extraction vs 7zz x, pieces", results, "pieces", "7zz pieces", 0.95),
            row("1 extraction, both whole", results, "whole", "7zz whole")]


def deployment_row(repeat, archive, unpacked, target, ours):
    """Benchmark 2, for either build."""
    fresh(unpacked)
    sevenzip(archive, unpacked)
    results = measure(repeat, {"ours": lambda: ours(unpacked, target), "cp": lambda: run(["cp", "-r", unpacked + "/.", target])},
                      lambda: fresh(target))
    return row("2 deployment", results, "ours", "cp")


def tools_end_to_end(archive, staged, target):
    seconds, _ = sevenzip(archive, fresh(staged))
    more, _ = run(["cp", "-r", staged + "/.", fresh(target)])
    return seconds + more, 0


def scaling_rows(repeat, pieces, unpacked, bench):
    """Benchmark 5: extraction pinned to 1 and 2 processors and free on all, ours and 7-Zip's."""
    rows = []
    cpus = os.cpu_count()
    for label, pin in (("1 processor", ["taskset", "-c", "0"]), ("2 processors", ["taskset", "-c", "0,1"]),
                       ("all %d processors" % cpus, [])):
        if label.startswith("2") and cpus < 2:
            continue
        results = measure(repeat, {"ours": lambda: run(pin + [bench, "extract", pieces, unpacked]),
                                   "7zz": lambda: run(pin + ["7zz", "x", "-y", "-bd", "-o" + unpacked, pieces])},
                          lambda: fresh(unpacked))
        rows.append(row("5 extraction, " + label, results, "ours", "7zz"))
    return rows


def first_paint(repeat, bin_dir, scratch):
    startup = []
    for _ in range(repeat * 2 + 1):
        env = scratch_env(scratch)
        out = subprocess.run([os.path.join(bin_dir, "firstpaint"), "276", "250", "008EE8", "Varnholt", os.path.join(bin_dir, "installer")],
                             env=env, capture_output=True, text=True)
        if out.returncode != 0:
            sys.exit("the welcome view was not painted within ten seconds")
        startup.append(float(out.stdout))
    return startup[1:]


def linux_benchmarks(repeat, skip_build, contents):
    bin_dir = os.path.join(ROOT, "build", "linux", "bin")
    work = os.path.join(WORK, "linux")
    bench = os.path.join(bin_dir, "installer_bench")
    unpacked = os.path.join(work, "unpacked")
    if not skip_build:
        build("linux", ["installer_bench", "firstpaint", "installer"], "")
    sections = []
    for content in contents:
        pieces, whole = payload_pair("linux", content)
        if not skip_build:
            build("linux", ["installer_reference"], pieces)
        rows = [packing_row(pieces, whole)]
        rows += extraction_rows(repeat, pieces, whole, unpacked, lambda a, u: run([bench, "extract", a, u]))
        if content == "bench":
            rows.append(deployment_row(repeat, pieces, unpacked, os.path.join(work, "target"),
                                       lambda u, t: run([bench, "deploy", u, t], reported=True)))

        # End to end: an unattended update in a scratch home and staging root, from a copy (an
        # update deletes its own file); the product it starts is ended afterwards.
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
        results = measure(repeat, {"ours": installer, "tools": lambda: tools_end_to_end(
            whole, os.path.join(scratch, "tmp", "unpacked"), os.path.join(scratch, "system", "opt"))}, prepare)
        rows.append(row("3 end to end", results, "ours", "tools", 0.60))
        rows += scaling_rows(repeat, pieces, unpacked, bench)
        sections.append((content, pieces, whole, rows))
    startup = first_paint(repeat, bin_dir, os.path.join(work, "scratch"))
    return sections, startup


def wine_benchmarks(repeat, skip_build, contents):
    bin_dir = os.path.join(ROOT, "build", "windows", "bin")
    work = os.path.join(WORK, "windows")
    wine_dir = os.path.join(WORK, "wine")
    if not skip_build:
        build("windows", ["installer_bench"], "")
    # The prefix that draws through X11: the installer opens its window also when unattended.
    wine = [os.path.join(ROOT, "scripts", "wine-run.sh"), "--dir", wine_dir, "--gui"]
    run(wine + [os.path.join(bin_dir, "args_probe.exe")], check=False)  # makes the prefix, starts the server

    def windows_path(path):
        return "Z:" + path.replace("/", "\\")
    bench = os.path.join(bin_dir, "installer_bench.exe")
    unpacked = os.path.join(work, "unpacked")
    prefix = os.path.join(wine_dir, "prefix-gui")
    installed = os.path.join(prefix, "drive_c", "Program Files (x86)", "Brannock")
    updater = os.path.join(work, "installer_reference.exe")
    def prepare():
        subprocess.run(["pkill", "-f", r"Tarnwick.*\.exe"], check=False)
        shutil.rmtree(installed, ignore_errors=True)
        shutil.copy2(os.path.join(bin_dir, "installer_reference.exe"), updater)
    def installer():
        return run(wine + [updater, "update"])

    sections = []
    for content in contents:
        pieces, whole = payload_pair("windows", content)
        if not skip_build:
            build("windows", ["installer_reference"], pieces)
        rows = [packing_row(pieces, whole)]
        rows += extraction_rows(repeat, pieces, whole, unpacked,
                                lambda a, u: run(wine + [bench, "extract", windows_path(a), windows_path(u)]))
        if content == "bench":
            rows.append(deployment_row(repeat, pieces, unpacked, os.path.join(work, "target"),
                                       lambda u, t: run(wine + [bench, "deploy", windows_path(u), windows_path(t)], reported=True)))
        results = measure(repeat, {"ours": installer, "tools": lambda: tools_end_to_end(
            whole, os.path.join(work, "staged"), os.path.join(work, "installed"))}, prepare)
        rows.append(row("3 end to end", results, "ours", "tools", 0.60))
        prepare()
        sections.append((content, pieces, whole, rows))

    trivial = statistics.median(run(wine + [os.path.join(bin_dir, "args_probe.exe")], check=False)[0] for _ in range(repeat))
    return sections, trivial


def growth(repeat):
    """Extraction time and peak memory as the payload grows, and peak memory by solid-block size."""
    bench = os.path.join(ROOT, "build", "linux", "bin", "installer_bench")
    unpacked = os.path.join(WORK, "linux", "unpacked")
    rows = []
    # On all processors, and pinned to two as on the machines the targets are set for: there both
    # sides decode two pieces at a time, while on many processors 7-Zip decodes every piece at
    # once in more memory than the installer's budget.
    two = ["taskset", "-c", "0,1"]
    cases = [(scale, None, []) for scale in (1, 2, 4, 8)] + [(1, "64m", []), (1, "16m", [])]
    if os.cpu_count() > 2:
        cases += [(scale, None, two) for scale in (1, 8)]
    for scale, block, pin in cases:
        # Every size in the pieces the payload builder takes for the bench payload (16 MiB): the
        # rows compare sizes, not packings (measuring the packing of each would pack it thrice).
        archive = reference_payload("linux", "--scale", str(scale), *(["--blocks", block] if block else ["--piece", "16m"]))
        results = measure(repeat, {"ours": lambda: run(pin + [bench, "extract", archive, unpacked]),
                                   "7zz": lambda: run(pin + ["7zz", "x", "-y", "-bd", "-o" + unpacked, archive])},
                          lambda: fresh(unpacked))
        name = "%dx%s%s" % (scale, ", blocks of " + block[:-1] + " MiB, whole" if block else "", ", 2 processors" if pin else "")
        line = row(name, results, "ours", "7zz")
        line["packed"] = os.path.getsize(archive)
        line["blocks"] = block_sizes(archive)
        rows.append(line)
    return rows


def describe(content, pieces, whole):
    blocks = block_sizes(pieces, in_order=True)
    return "%s payload: %.1f MiB packed in pieces (%.1f %% of %.1f MiB), blocks of %s MB in %s pieces" % (
        content, os.path.getsize(pieces) / MIB, 100.0 * os.path.getsize(pieces) / sum(blocks), sum(blocks) / MIB,
        " + ".join("%.1f" % (b / 1e6) for b in blocks), " + ".join(str(n) for n in pieces_per_block(pieces)))


def print_rows(rows):
    print("%-34s %10s %10s %7s %12s %8s %12s" % ("benchmark", "installer", "reference", "ratio", "spread", "target", "peak memory"))
    for line in rows:
        unit = line.get("unit", "s")
        target = "" if line["target"] is None else ("%.2f %s" % (line["target"], "met" if line["ratio"] <= line["target"] else "OVER"))
        memory = "" if line["memory"] is None else "%8.1f MiB" % (line["memory"] / MIB)
        print("%-34s %10s %10s %7.2f %12s %-9s %s" % (
            line["name"], "%.3f %s" % (line["ours"], unit), "%.3f %s" % (line["theirs"], unit), line["ratio"],
            "%.2f-%.2f" % (line["low"], line["high"]), target, memory))


def print_section(title, sections):
    for content, pieces, whole, rows in sections:
        print("\n%s, %s" % (title, describe(content, pieces, whole)))
        print_rows(rows)
        budget = MEMORY_BUDGET
        peak = [line for line in rows if line["name"] == "3 end to end"][0]["memory"]
        print("%-34s %.1f MiB of a budget of %.1f MiB: %s" % ("4 peak memory (end to end)", peak / MIB, budget / MIB,
                                                              "met" if peak <= budget else "OVER"))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--skip-build", action="store_true")
    parser.add_argument("--no-windows", action="store_true")
    parser.add_argument("--no-growth", action="store_true")
    parser.add_argument("--no-linux", action="store_true", help="only the Windows build")
    parser.add_argument("--only-bench-payload", action="store_true", help="not the second and third payloads")
    parser.add_argument("--only-growth", action="store_true", help="the growth rows alone (7)")
    arguments = parser.parse_args()
    contents = ["bench"] if arguments.only_bench_payload else ["bench", "second", "dlls"]
    os.makedirs(WORK, exist_ok=True)
    # A private display with a window manager: without one, Wine waits two seconds for each
    # window it hides to be withdrawn.
    display = subprocess.Popen(["Xvfb", ":77", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = ":77"
    time.sleep(1)
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The settings a desktop publishes (its theme and scale): without them the framework asks
    # gsettings in child processes before the first frame, which no desktop session makes it do.
    settings = os.path.join(WORK, "xsettingsd.conf")
    with open(settings, "w") as out:
        out.write('Net/ThemeName "Adwaita"\nGdk/WindowScalingFactor 1\nXft/DPI 98304\n')
    xsettings = subprocess.Popen(["xsettingsd", "-c", settings], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    try:
        if not arguments.no_linux and not arguments.only_growth:
            sections, startup = linux_benchmarks(arguments.repeat, arguments.skip_build, contents)
            print_section("Linux build", sections)
            print("\n%-34s %.1f ms (%.1f-%.1f; target: under 100 ms)" % ("6 start-up to first paint", statistics.median(startup),
                                                                        min(startup), max(startup)))

        if not arguments.no_growth and not arguments.no_linux:
            print("\n7 growth (Linux build, extraction, in pieces)")
            # Per size also the installer's time for each 1x of the payload against its time at 1x
            # under the same pinning: 1.00 where the time grows linearly.
            print("%-34s %10s %10s %7s %8s %12s  %s" % ("payload", "installer", "7zz x", "ratio", "per 1x", "peak memory", "packed, blocks"))
            first = {}
            for line in growth(arguments.repeat):
                scale, pinned = int(line["name"].split("x")[0]), line["name"].endswith("processors")
                linear = ""
                if "blocks of" not in line["name"]:
                    first.setdefault(pinned, line["ours"])
                    linear = "%.2f" % (line["ours"] / scale / first[pinned])
                print("%-34s %9.3fs %9.3fs %7.2f %8s %8.1f MiB %-4s  %.1f MiB, %s MB" % (
                    line["name"], line["ours"], line["theirs"], line["ratio"], linear, line["memory"] / MIB,
                    "met" if line["memory"] <= MEMORY_BUDGET else "OVER", line["packed"] / MIB,
                    " + ".join("%.1f" % (b / 1e6) for b in line["blocks"])))
            sys.stdout.flush()

        if not arguments.no_windows and not arguments.only_growth:
            sections, trivial = wine_benchmarks(arguments.repeat, arguments.skip_build, contents)
            print_section("Windows build under Wine, against the native tools", sections)
            print("%-34s %.3fs (included in every installer figure above)" % ("Wine's start-up of a trivial program", trivial))
    finally:
        xsettings.terminate()
        manager.terminate()
        display.terminate()


main()
