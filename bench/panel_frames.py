#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process cost of e-paper frames, against headless Chromium in the same run.

Writes a 1 MB iCalendar file (40 appointments in the fortnight after 18 May 2027, the
rest of it other years' events) and the HTML page of the same frame (the month with its
ISO weeks, today inverse, the next appointments, today's date above them: what the
e-paper dashboards screenshot). Then, alternating:

  * orvanta-cli --device=trmnl --events=FILE: the 800 x 480 1-bit BMP, and
  * chromium --headless --screenshot of the page at 800 x 480 (a 24-bit PNG, which those
    dashboards still have to bring to 1 bit: the comparison favours Chromium),

and prints, as a table, the median, min and max wall time and the peak resident memory
of each, their ratio, the floor of an empty program linked with Qt Gui and orvanta-cli's
own start, every profile of --list-devices with the same calendar, and the 13.3"
Spectra 6 frame with a photo in its lower half (bench/panel_photo_frame.cpp: the
command line has no photo on a panel). The median of the wall times decides each goal;
the processor time (user + system, of all the processes of a run) is beside it, as a
busy machine stretches wall times. Peak memory is the largest one process of a run
reached (GNU time's maximum resident set): for Chromium, which runs as several
processes, that is less than it holds together.

    cmake --preset bench && cmake --build --preset bench
    /usr/bin/python3 bench/panel_frames.py [--build build-bench] [--rounds 7] [--chromium-rounds 5]

Needs Debian's chromium, time and python3-pil (scripts/install-deps.sh bench). Wall-clock
times on a shared machine are noisy: compare figures of one run. Exit status 1 when a
goal is missed, so a run says whether it met them.
"""
import argparse
import datetime
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The sibling benchmark imported without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_process import empty_programs  # noqa: E402

TODAY = datetime.date(2027, 5, 18)
WEEKDAYS = ["Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"]
MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
          "November", "Dezember"]
SUBJECTS = ["Zahnarzt", "Elternabend", "Müllabfuhr", "Chorprobe", "Training", "Arbeitskreis", "Geburtstag Oma",
            "Friseur", "Tierarzt", "Kita-Fest", "Besprechung", "Yoga", "Schwimmen", "Werkstatt", "Sprechstunde"]


def appointments():
    """The 40 appointments of the fortnight from today: (date, minute of the day, text)."""
    rng = random.Random(36)
    out = []
    for k in range(40):
        day = TODAY + datetime.timedelta(days=k * 14 // 40)
        out.append((day, 7 * 60 + rng.randrange(0, 13 * 60, 15), f"{SUBJECTS[k % len(SUBJECTS)]} {k + 1}"))
    return sorted(out)


def write_calendar(path, size=1 << 20):
    """The appointments, then other years' events with descriptions until the file holds `size` bytes."""
    rng = random.Random(1)
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Orvanta//Bench//DE"]

    def event(uid, start, minutes, text, description=""):
        end = start + datetime.timedelta(minutes=minutes)
        lines.extend(["BEGIN:VEVENT", f"UID:{uid}@bench.orvanta", "DTSTAMP:20270101T000000Z",
                      f"DTSTART:{start:%Y%m%dT%H%M%S}", f"DTEND:{end:%Y%m%dT%H%M%S}", f"SUMMARY:{text}"])
        if description:
            lines.append(f"DESCRIPTION:{description}")
        lines.append("END:VEVENT")

    for k, (day, minute, text) in enumerate(appointments()):
        event(f"a{k}", datetime.datetime.combine(day, datetime.time(minute // 60, minute % 60)), 45, text)
    k = 0
    while sum(len(line) + 2 for line in lines) < size - 200:
        day = datetime.date(2015, 1, 1) + datetime.timedelta(days=rng.randrange(0, 12 * 365))
        if abs((day - TODAY).days) < 60:
            continue
        start = datetime.datetime.combine(day, datetime.time(rng.randrange(7, 20), rng.choice([0, 15, 30, 45])))
        event(f"f{k}", start, 60, SUBJECTS[k % len(SUBJECTS)], "Notiz " + "x" * rng.randrange(40, 160))
        k += 1
    lines.append("END:VCALENDAR")
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return os.path.getsize(path)


def write_page(path):
    """The frame as HTML and CSS alone (no script), 800 x 480, black and white."""
    first = TODAY.replace(day=1)
    start = first - datetime.timedelta(days=first.weekday())
    rows = []
    for w in range(6):
        monday = start + datetime.timedelta(days=7 * w)
        cells = [f'<td class="kw">{monday.isocalendar()[1]}</td>']
        for d in range(7):
            day = monday + datetime.timedelta(days=d)
            classes = []
            if day.month != TODAY.month:
                classes.append("out")
            if day == TODAY:
                classes.append("today")
            if d >= 5:
                classes.append("weekend")
            cells.append(f'<td class="{" ".join(classes)}">{day.day}</td>')
        rows.append("<tr>" + "".join(cells) + "</tr>")
    agenda, heading = [], None
    for day, minute, text in appointments():
        if day != heading:
            heading = day
            name = {0: "Heute", 1: "Morgen"}.get((day - TODAY).days,
                                                 f"{WEEKDAYS[day.weekday()]}, {day.day}. {MONTHS[day.month - 1]}")
            agenda.append(f"<h3>{name}</h3>")
        agenda.append(f"<p>{minute // 60:02}:{minute % 60:02} {text}</p>")
    head = "".join(f"<th>{d[:2]}</th>" for d in WEEKDAYS)
    html = f"""<!DOCTYPE html>
<html lang="de"><head><meta charset="utf-8"><title>Mai 2027</title>
<style>
html, body {{ margin: 0; width: 800px; height: 480px; overflow: hidden; background: #fff; color: #000;
  font-family: "Liberation Sans", Arial, sans-serif; }}
.frame {{ display: flex; width: 800px; height: 480px; }}
.month {{ width: 500px; padding: 6px; box-sizing: border-box; }}
.month h1 {{ font-size: 34px; margin: 0 0 6px 0; }}
table {{ border-collapse: collapse; width: 100%; }}
th {{ font-size: 16px; border-bottom: 2px solid #000; }}
td {{ font-size: 24px; font-weight: bold; text-align: center; height: 58px; border: 2px solid #000; }}
td.kw {{ font-size: 14px; font-weight: normal; border: none; width: 28px; }}
td.out {{ color: #fff; }}
td.weekend {{ text-decoration: underline; }}
td.today {{ background: #000; color: #fff; }}
.agenda {{ flex: 1; padding: 8px; border-left: 2px solid #000; overflow: hidden; }}
.agenda h2 {{ font-size: 18px; margin: 0 0 6px 0; }}
.agenda h3 {{ font-size: 15px; margin: 6px 0 2px 0; }}
.agenda p {{ font-size: 15px; margin: 0; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }}
</style></head>
<body><div class="frame">
<div class="month"><h1>{MONTHS[TODAY.month - 1]} {TODAY.year}</h1>
<table><tr><th></th>{head}</tr>
{"".join(rows)}
</table></div>
<div class="agenda"><h2>{WEEKDAYS[TODAY.weekday()]}, {TODAY.day}. {MONTHS[TODAY.month - 1]} {TODAY.year}</h2>
{"".join(agenda)}
</div></div></body></html>
"""
    with open(path, "w") as f:
        f.write(html)


def write_photo(path, width=4000, height=3000):
    """A camera-sized JPEG with gradients and grain, so the dithering has work everywhere."""
    from PIL import Image, ImageFilter

    rng = random.Random(7)
    small = Image.new("RGB", (64, 48))
    small.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(64 * 48)])
    photo = small.resize((width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(3))
    noise = Image.effect_noise((width, height), 40).convert("RGB")
    Image.blend(photo, noise, 0.25).save(path, quality=90)


def run(cmd, cwd, env):
    """Wall seconds, processor seconds and peak RSS (KiB) of one process. The peak comes
    from GNU time: a child forked by this script would count the script's own memory,
    which it shares until exec, as its peak."""
    with tempfile.NamedTemporaryFile("r", prefix="orvanta-rss-") as peak:
        start = time.perf_counter()
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name, "--"] + cmd, cwd=cwd,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        proc.stderr.close()
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit(f"{cmd[0]} failed ({os.waitstatus_to_exitcode(status)}): "
                             f"{err.decode(errors='replace')}")
        rss = int(peak.read().split()[-1])
    return elapsed, usage.ru_utime + usage.ru_stime, rss


class Row:
    def __init__(self, name, goal_ms=None, goal_mib=None):
        self.name, self.goal_ms, self.goal_mib = name, goal_ms, goal_mib
        self.times, self.cpu, self.rss = [], [], []

    def add(self, seconds, cpu_seconds, rss_kib):
        self.times.append(seconds)
        self.cpu.append(cpu_seconds)
        self.rss.append(rss_kib)

    @property
    def median_ms(self):
        return statistics.median(self.times) * 1e3

    @property
    def peak_mib(self):
        return max(self.rss) / 1024

    def met(self):
        ok = (self.goal_ms is None or self.median_ms <= self.goal_ms) and (
            self.goal_mib is None or self.peak_mib <= self.goal_mib)
        return ok

    def goal(self):
        parts = []
        if self.goal_ms is not None:
            parts.append(f"≤ {self.goal_ms:g} ms")
        if self.goal_mib is not None:
            parts.append(f"≤ {self.goal_mib:g} MiB")
        return ", ".join(parts)


def print_table(rows, extra):
    print(f"| {'frame':<44} | {'median ms':>9} | {'min':>7} | {'max':>7} | {'cpu ms':>7} | {'peak MiB':>8}"
          f" | {'goal':<20} | met |")
    print(f"|{'-' * 46}|{'-' * 11}|{'-' * 9}|{'-' * 9}|{'-' * 9}|{'-' * 10}|{'-' * 22}|-----|")
    for r in rows:
        met = ("yes" if r.met() else "NO") if (r.goal_ms or r.goal_mib) else ""
        print(f"| {r.name:<44} | {r.median_ms:>9.1f} | {min(r.times) * 1e3:>7.1f} | {max(r.times) * 1e3:>7.1f}"
              f" | {statistics.median(r.cpu) * 1e3:>7.1f} | {r.peak_mib:>8.1f} | {r.goal():<20} | {met:<3} |")
    for line in extra:
        print(line)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "build-bench"),
                    help="build folder with cli/orvanta-cli and bench/orvanta_panel_photo_frame")
    ap.add_argument("--cli", help="orvanta-cli (default: BUILD/cli/orvanta-cli)")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--chromium-rounds", type=int, default=5)
    args = ap.parse_args()
    cli = os.path.abspath(args.cli or os.path.join(args.build, "cli", "orvanta-cli"))
    photo_frame = os.path.abspath(os.path.join(args.build, "bench", "orvanta_panel_photo_frame"))
    for program in (cli, photo_frame, args.chromium):
        if not shutil.which(program):
            raise SystemExit(f"{program} fehlt (cmake --preset bench && cmake --build --preset bench; "
                             "scripts/install-deps.sh bench)")

    with tempfile.TemporaryDirectory(prefix="orvanta-panel-bench-") as work:
        ics, page, photo = (os.path.join(work, n) for n in ("kalender.ics", "panel_page.html", "foto.jpg"))
        size = write_calendar(ics)
        write_page(page)
        write_photo(photo)
        out = os.path.join(work, "out")
        os.mkdir(out)
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = {"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "HOME": home, "TZ": "Europe/Berlin"}
        frame = [cli, "--device=trmnl", f"--today={TODAY}", f"--events={ics}"]
        # As root Chromium runs only without its sandbox; a user of its own keeps its state here.
        chromium = [args.chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--no-first-run", "--no-default-browser-check", f"--user-data-dir={work}/chromium",
                    "--window-size=800,480", f"--screenshot={out}/chromium.png", f"file://{page}"]

        ours = Row(f"trmnl, 40 appointments, {size / 2**20:.2f} MB .ics", 100, 60)
        theirs = Row("chromium --headless --screenshot 800x480")
        run(frame, out, env)  # warm the page cache and the font cache
        run(chromium, out, env)
        ratios, cpu_ratios = [], []
        for k in range(max(args.rounds, args.chromium_rounds)):
            a = run(frame, out, env)
            ours.add(*a)
            if k < args.chromium_rounds:
                b = run(chromium, out, env)
                theirs.add(*b)
                ratios.append(b[0] / a[0])
                cpu_ratios.append(b[1] / a[1])
        bmp = os.path.join(out, "kalender_2027-05.bmp")
        if os.path.getsize(bmp) != 48062:
            raise SystemExit(f"{bmp}: {os.path.getsize(bmp)} Bytes statt 48062")

        rows = [ours, theirs]
        # What every run pays before it draws, and the frame without the calendar to read.
        _, qt_floor = empty_programs(work)
        for name, cmd in (("empty C program linked with Qt Gui (floor)", [qt_floor]),
                          ("orvanta-cli --help (start-up alone)", [cli, "--help"]),
                          ("trmnl without a calendar", [cli, "--device=trmnl", f"--today={TODAY}"])):
            row = Row(name)
            run(cmd, out, env)
            for _ in range(args.rounds):
                row.add(*run(cmd, out, env))
            rows.append(row)
        profiles = subprocess.run([cli, "--list-devices"], check=True, capture_output=True, text=True,
                                  env=env).stdout.split("\n")
        for name in (line.split()[0] for line in profiles if line.strip()):
            row = Row(f"--device={name}", 150)
            cmd = [cli, f"--device={name}", f"--today={TODAY}", f"--events={ics}"]
            run(cmd, out, env)
            for _ in range(args.rounds):
                row.add(*run(cmd, out, env))
            rows.append(row)
        photo_row = Row("inky-impression-13.3 with a 4000x3000 photo", 400)
        cmd = [photo_frame, "inky-impression-13.3", photo, os.path.join(out, "photo_frame.raw")]
        run(cmd, out, env)
        for _ in range(args.rounds):
            photo_row.add(*run(cmd, out, env))
        rows.append(photo_row)

        ratio = statistics.median(ratios)
        goal_ratio = ratio >= 30
        print_table(rows, [
            "",
            f"chromium / orvanta, paired rounds: median {ratio:.1f}x (min {min(ratios):.1f}, max {max(ratios):.1f});"
            f" goal ≥ 30x: {'yes' if goal_ratio else 'NO'}",
            f"chromium / orvanta, processor time of all their processes: median {statistics.median(cpu_ratios):.1f}x",
            f"{os.cpu_count()} processors; chromium's peak is its largest single process",
        ])
        missed = [r.name for r in rows if (r.goal_ms or r.goal_mib) and not r.met()]
        if not goal_ratio:
            missed.append("chromium ratio")
        if missed:
            print("goals missed: " + "; ".join(missed))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
