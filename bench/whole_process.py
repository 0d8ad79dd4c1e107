#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process cost of a year's export against the floor of writing its bytes.

For each page size, runs `orvanta-cli --whole-year` and a `dd` that writes the same
number of bytes into one file, alternating the two, and prints the ratio per pair
(median, min, max) and the peak resident memory of both. Wall-clock times on a shared
machine are noisy: the ratios within one run are the figures that count.

    python3 bench/whole_process.py [--cli build/cli/orvanta-cli] [--rounds 15] [--sizes 500,2000,8000]

With --formats it compares a year in PNG with the same year in BMP (time and bytes) for
each size and for A4 at 300 dpi, and a 12-page A4 year in PDF with pcal piped into
ps2pdf, where both are installed.

With --jobs it compares a year on every core with the floors it must stay near: PNG with
the default workers against BMP on one, A4 at 300 dpi on two workers against one, BMP with
the default workers against dd writing the same twelve files, and peak memory against N
pages; with --before OLD_CLI also a single month and a 500 x 500 year against that build.

With --startup it times each program's start-up as a row of its own against an empty C
program linked with Qt Gui alone (built here with cc and pkg-config): orvanta-cli --help,
the default page, the year at 500², and the window's --version; with --before OLD_CLI the
same rows of that build. A library that creeps into every start shows as a row that grows.

With --replacing it instead compares a year written into an empty folder with the same
year replacing the files of the last round (which waits for the data to reach the disk
before each rename), pair by pair.
"""
import argparse
import collections
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def run(cmd, cwd):
    """Wall seconds and peak RSS (KiB) of one process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode()
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{cmd[0]} failed: {err}")
    return elapsed, usage.ru_maxrss


def clear(folder):
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "orvanta-cli"))
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--sizes", default="500,2000,8000")
    ap.add_argument("--replacing", action="store_true", help="fresh folder against replacing a year")
    ap.add_argument("--formats", action="store_true", help="PNG against BMP, PDF against pcal | ps2pdf")
    ap.add_argument("--jobs", action="store_true", help="a year on every core against its floors")
    ap.add_argument("--before", help="with --jobs or --startup: an earlier build to compare with")
    ap.add_argument("--startup", action="store_true", help="each program's start-up against empty programs")
    ap.add_argument("--window", help="with --startup: the window program (default: beside the command line's folder)")
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    if args.replacing:
        return replacing(cli, args)
    if args.formats:
        return formats(cli, args)
    if args.jobs:
        return jobs(cli, args)
    if args.startup:
        return startup(cli, args)

    print(f"{'size':>11} {'orvanta ms':>11} {'dd ms':>8} {'ratio med':>9} {'min':>6} {'max':>6}"
          f" {'RSS MiB':>8} {'dd RSS':>7} {'file MiB':>8}")
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        ours, floor = os.path.join(work, "ours"), os.path.join(work, "floor")
        os.mkdir(ours)
        os.mkdir(floor)
        for size in (int(s) for s in args.sizes.split(",")):
            stride = (3 * size + 3) & ~3
            page = 54 + stride * size
            cmd = [cli, "--whole-year", f"--width={size}", f"--height={size}"]
            dd = ["dd", "if=/dev/zero", f"of={floor}/floor.bin", "bs=1M", f"count={12 * page}",
                  "iflag=count_bytes", "status=none"]
            r = paired(cmd, dd, ours, floor, rounds_for(size, args))
            print(f"{size:>5}x{size:<5} {r.a * 1e3:>11.1f} {r.b * 1e3:>8.1f} {r.ratio:>9.2f} {r.low:>6.2f} {r.high:>6.2f}"
                  f" {r.rss_a / 1024:>8.1f} {r.rss_b / 1024:>7.1f} {page / 2**20:>8.1f}")
            clear(ours)
            clear(floor)


def rounds_for(size, args):
    return args.rounds if size <= 2000 else max(3, args.rounds // 3)


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))


Pair = collections.namedtuple("Pair", "a b ratio low high rss_a rss_b")


def paired(cmd_a, cmd_b, cwd_a, cwd_b, rounds, clear_a=True, clear_b=True):
    """A and B in turn after one warm-up each: median seconds of each, the A/B ratios (median,
    min, max) and the peak RSS (KiB) of each. A folder that is cleared starts every round empty."""
    ratios, ta, tb, rss_a, rss_b = [], [], [], [], []
    run(cmd_a, cwd_a)  # warm the page cache and the font cache
    run(cmd_b, cwd_b)
    for _ in range(rounds):
        if clear_a:
            clear(cwd_a)
        if clear_b:
            clear(cwd_b)
        a, ra = run(cmd_a, cwd_a)
        b, rb = run(cmd_b, cwd_b)
        ratios.append(a / b)
        ta.append(a)
        tb.append(b)
        rss_a.append(ra)
        rss_b.append(rb)
    return Pair(statistics.median(ta), statistics.median(tb), statistics.median(ratios), min(ratios), max(ratios),
                max(rss_a), max(rss_b))


def formats(cli, args):
    print(f"{'year':>22} {'A ms':>8} {'B ms':>8} {'A/B med':>8} {'min':>6} {'max':>6} {'A KiB':>9} {'B KiB':>9}")
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        a, b = os.path.join(work, "a"), os.path.join(work, "b")
        os.mkdir(a)
        os.mkdir(b)
        cases = [(f"png/bmp {s}x{s}", [f"--width={s}", f"--height={s}"]) for s in args.sizes.split(",")]
        cases.append(("png/bmp A4 300 dpi", ["--paper=A4", "--align=center"]))
        for name, extra in cases:
            base = [cli, "--whole-year"] + extra
            r = paired(base + ["--format=png"], base + ["--format=bmp"], a, b, args.rounds)
            print(f"{name:>22} {r.a * 1e3:>8.1f} {r.b * 1e3:>8.1f} {r.ratio:>8.2f} {r.low:>6.2f} {r.high:>6.2f}"
                  f" {folder_bytes(a) / 1024:>9.1f} {folder_bytes(b) / 1024:>9.1f}")
        if shutil.which("pcal") and shutil.which("ps2pdf"):
            pdf = [cli, "--whole-year", "--paper=A4", "--align=center", "--format=pdf", "-y", "2026"]
            pcal = ["sh", "-c", "pcal -P a4 2026 | ps2pdf - out.pdf"]
            r = paired(pdf, pcal, a, b, args.rounds)
            year = os.path.getsize(os.path.join(a, "jahr_2026.pdf"))
            print(f"{'pdf/pcal A4 year':>22} {r.a * 1e3:>8.1f} {r.b * 1e3:>8.1f} {r.ratio:>8.2f} {r.low:>6.2f} {r.high:>6.2f}"
                  f" {folder_bytes(a) / 1024:>9.1f} {folder_bytes(b) / 1024:>9.1f}   (jahr_2026.pdf {year / 1024:.1f} KiB)")
            for dpi in (96, 600):
                big = [cli, "--whole-year", "--paper=A4", f"--dpi={dpi}", "--format=pdf", "-y", "2026"]
                r = paired(big, pdf, a, b, args.rounds)
                print(f"{f'pdf {dpi} dpi / 300 dpi':>22} {r.a * 1e3:>8.1f} {r.b * 1e3:>8.1f} {r.ratio:>8.2f}"
                      f" {r.low:>6.2f} {r.high:>6.2f}")


def jobs(cli, args):
    print(f"{'pair':>34} {'A ms':>8} {'B ms':>8} {'A/B med':>8} {'min':>6} {'max':>6} {'A MiB':>7} {'B MiB':>7}")
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        a, b = os.path.join(work, "a"), os.path.join(work, "b")
        os.mkdir(a)
        os.mkdir(b)

        def show(name, r):
            print(f"{name:>34} {r.a * 1e3:>8.1f} {r.b * 1e3:>8.1f} {r.ratio:>8.2f} {r.low:>6.2f} {r.high:>6.2f}"
                  f" {r.rss_a / 1024:>7.1f} {r.rss_b / 1024:>7.1f}")

        year = [cli, "--whole-year"]
        for size, rounds in ((2000, args.rounds), (8000, max(3, args.rounds // 3))):
            page = [f"--width={size}", f"--height={size}"]
            show(f"png default / bmp --jobs=1 {size}²",
                 paired(year + page + ["--format=png"], year + page + ["--jobs=1"], a, b, rounds))
        show("png A4 300 dpi --jobs=2 / --jobs=1",
             paired(year + ["--paper=A4", "--format=png", "--jobs=2"], year + ["--paper=A4", "--format=png", "--jobs=1"],
                    a, b, args.rounds))
        bmp = 54 + 24000 * 8000
        dd = ["sh", "-c", f"for m in $(seq 12); do dd if=/dev/zero of=f$m bs=1M count={bmp} iflag=count_bytes "
                          "status=none || exit 1; done"]
        r = paired(year + ["--width=8000", "--height=8000"], dd, a, b, max(3, args.rounds // 3))
        show("bmp default / dd 12 files 8000²", r)
        print(f"{'':>34} peak {r.rss_a / 1024:.0f} MiB for {os.cpu_count()} workers of "
              f"{bmp / 2**20:.0f} MiB pages (bound: N x page + 100 MiB)")
        if args.before:
            old = os.path.abspath(args.before)
            show("month 500² / before", paired([cli], [old], a, b, args.rounds))
            show("year 500² / before", paired(year, [old, "--whole-year"], a, b, args.rounds))
            show("year 2000² --jobs=1 / before",
                 paired(year + ["--width=2000", "--height=2000", "--jobs=1"],
                        [old, "--whole-year", "--width=2000", "--height=2000"], a, b, args.rounds))


def empty_programs(folder):
    """An empty C program alone, and one linked with Qt Gui (kept although nothing calls it)."""
    source = os.path.join(folder, "empty.c")
    with open(source, "w") as f:
        f.write("int main(void) { return 0; }\n")
    libc, qt = os.path.join(folder, "empty"), os.path.join(folder, "empty_qtgui")
    gui = subprocess.run(["pkg-config", "--libs", "Qt6Gui"], check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", source, "-o", libc], check=True)
    subprocess.run(["cc", "-O2", source, "-o", qt, "-Wl,--no-as-needed"] + gui, check=True)
    return libc, qt


def startup(cli, args):
    """Each program's whole run, paired with the empty program linked with Qt Gui: the
    difference is what the program adds to the floor every Qt program pays."""
    print(f"{'program':>34} {'ms':>7} {'floor ms':>8} {'+ms med':>8} {'min':>6} {'max':>6} {'ratio':>6} {'libs':>5}")
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        a, b = os.path.join(work, "a"), os.path.join(work, "b")
        os.mkdir(a)
        os.mkdir(b)
        libc, qt = empty_programs(work)
        window = args.window or os.path.join(os.path.dirname(cli), "..", "app", "orvanta")
        rows = [("empty C program", [libc]), ("empty C program with Qt Gui", [qt])]
        builds = [("", cli)] + ([(" (before)", os.path.abspath(args.before))] if args.before else [])
        for tag, program in builds:
            rows += [(f"orvanta-cli --help{tag}", [program, "--help"]),
                     (f"orvanta-cli default page{tag}", [program]),
                     (f"orvanta-cli year 500²{tag}", [program, "--whole-year"])]
        if os.path.exists(window):
            rows.append(("orvanta --version (window)", [os.path.abspath(window), "--version"]))
        for name, cmd in rows:
            r, low, median, high = paired_difference(cmd, [qt], a, b, args.rounds)
            libs = subprocess.run(["ldd", cmd[0]], capture_output=True, text=True).stdout.count("\n")
            print(f"{name:>34} {r.a * 1e3:>7.1f} {r.b * 1e3:>8.1f} {median * 1e3:>8.1f} {low * 1e3:>6.1f}"
                  f" {high * 1e3:>6.1f} {r.ratio:>6.2f} {libs:>5}")
            clear(a)


def paired_difference(cmd_a, cmd_b, cwd_a, cwd_b, rounds):
    """As paired, with the A - B differences per pair in seconds (min, median, max)."""
    differences = []
    ratios, ta, tb = [], [], []
    run(cmd_a, cwd_a)
    run(cmd_b, cwd_b)
    for _ in range(rounds):
        clear(cwd_a)
        x, _ = run(cmd_a, cwd_a)
        y, _ = run(cmd_b, cwd_b)
        differences.append(x - y)
        ratios.append(x / y)
        ta.append(x)
        tb.append(y)
    pair = Pair(statistics.median(ta), statistics.median(tb), statistics.median(ratios), min(ratios), max(ratios), 0, 0)
    return pair, min(differences), statistics.median(differences), max(differences)


def replacing(cli, args):
    print(f"{'size':>11} {'fresh ms':>9} {'replace ms':>10} {'ratio med':>9} {'min':>6} {'max':>6}")
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        fresh, kept = os.path.join(work, "fresh"), os.path.join(work, "kept")
        os.mkdir(fresh)
        os.mkdir(kept)
        for size in (int(s) for s in args.sizes.split(",")):
            cmd = [cli, "--whole-year", f"--width={size}", f"--height={size}"]
            # The kept folder is never cleared: each of its runs replaces the year before.
            r = paired(cmd, cmd, kept, fresh, rounds_for(size, args), clear_a=False)
            print(f"{size:>5}x{size:<5} {r.b * 1e3:>9.1f} {r.a * 1e3:>10.1f} {r.ratio:>9.2f} {r.low:>6.2f} {r.high:>6.2f}")
            clear(fresh)
            clear(kept)


if __name__ == "__main__":
    main()
