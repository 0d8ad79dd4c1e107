#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The year on one page as a real process writes it, read back by pdfinfo, pdftotext and Pillow.

--year-page alone writes only the overview, in every asked format; with --whole-year and
pdf it leads jahr_<Jahr>.pdf (13 pages) and is its own file too; a later start month names
both years in title and file; nothing is inked in the margins; a bad --start-month is
refused with status 2 before anything is written.

    year_page_check.py ORVANTA_CLI
Exit 77 where a reader is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("skipped: Pillow missing")
    sys.exit(77)
for tool in ("pdftotext", "pdfinfo"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} missing")
        sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
          "November", "Dezember"]
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def run(args, cwd):
    env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC"}
    return subprocess.run([CLI] + args, cwd=cwd, env=env, capture_output=True, text=True)


def pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    return int(next(line.split()[-1] for line in out.splitlines() if line.startswith("Pages:")))


def text(pdf, page):
    return subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"], capture_output=True,
                          text=True).stdout


def listed(result):
    return sorted(os.path.basename(line) for line in result.stdout.splitlines())


def margin_ink(png, margin_px):
    im = Image.open(png).convert("L")
    w, h = im.size
    strips = [(0, 0, w, margin_px), (0, h - margin_px, w, h), (0, 0, margin_px, h), (w - margin_px, 0, w, h)]
    return [s for s in strips if im.crop(s).getextrema()[0] != 255]


with tempfile.TemporaryDirectory() as tmp:
    # Alone: the overview only, in each format; upright and across.
    for orientation, extra in (("upright", []), ("across", ["--landscape"])):
        folder = os.path.join(tmp, orientation)
        os.mkdir(folder)
        r = run(["-y", "2027", "--year-page", "--paper=A4", "--dpi=100", "--holidays=DE-BY", "--format=png,pdf"] +
                extra, folder)
        want = ["jahr_2027_uebersicht.pdf", "jahr_2027_uebersicht.png"]
        check(f"{orientation}: status 0", r.returncode == 0, r.stderr)
        check(f"{orientation}: only the overview, listed", listed(r) == want and sorted(os.listdir(folder)) == want,
              f"{listed(r)} / {sorted(os.listdir(folder))}")
        pdf, png = (os.path.join(folder, name) for name in want)
        if not os.path.exists(pdf) or not os.path.exists(png):
            continue
        check(f"{orientation}: one page", pages(pdf) == 1)
        words = text(pdf, 1)
        check(f"{orientation}: title and every month's name", "2027" in words and all(m in words for m in MONTHS),
              words[:200])
        size = Image.open(png).size
        check(f"{orientation}: A4 at 100 dpi", size == ((827, 1169) if orientation == "upright" else (1169, 827)),
              str(size))
        # 10 mm at 100 dpi: 39 pixels, less one for rounding.
        check(f"{orientation}: nothing inked in the margins", margin_ink(png, 38) == [], str(margin_ink(png, 38)))

    # With the whole year: the overview leads the year's document and is its own file too.
    folder = os.path.join(tmp, "year")
    os.mkdir(folder)
    r = run(["-y", "2027", "--whole-year", "--year-page", "--format=pdf", "--jobs=2", "--width=600",
             "--height=800"], folder)
    check("whole year: status 0", r.returncode == 0, r.stderr)
    check("whole year: the overview and the year's document",
          listed(r) == ["jahr_2027.pdf", "jahr_2027_uebersicht.pdf"], str(listed(r)))
    year = os.path.join(folder, "jahr_2027.pdf")
    if os.path.exists(year):
        check("whole year: 13 pages", pages(year) == 13, str(pages(year)))
        first, second = text(year, 1), text(year, 2)
        check("whole year: the overview first", all(m in first for m in MONTHS), first[:200])
        check("whole year: then January", "January" in second and "Dezember" not in second, second[:200])
    r = run(["-y", "2027", "--whole-year", "--format=pdf", "-o", "plain"], folder)
    check("whole year without the overview: 12 pages", r.returncode == 0 and
          pages(os.path.join(folder, "plain", "jahr_2027.pdf")) == 12, r.stderr)

    # A school year: both years in title and name, never the calendar year's file.
    folder = os.path.join(tmp, "school")
    os.mkdir(folder)
    r = run(["-y", "2027", "--year-page", "--start-month=8", "--format=pdf", "--paper=A4", "--landscape"], folder)
    check("school year: named for both years", listed(r) == ["jahr_2027-2028_uebersicht.pdf"], str(listed(r)))
    if r.returncode == 0:
        words = text(os.path.join(folder, "jahr_2027-2028_uebersicht.pdf"), 1)
        check("school year: title", "August 2027 – Juli 2028" in words, words[:200])

    # Refused before anything is written.
    for args in (["--year-page", "--start-month=0"], ["--year-page", "--start-month=13"],
                 ["--year-page", "--start-month=acht"], ["--start-month=8"],
                 ["--whole-year", "--year-page", "--start-month=-1", "--format=pdf"]):
        folder = os.path.join(tmp, "bad")
        os.makedirs(folder, exist_ok=True)
        r = run(args + ["-o", "out"], folder)
        check(f"refused: {' '.join(args)}", r.returncode == 2 and "--start-month" in r.stderr and
              os.listdir(folder) == [] and r.stdout == "", f"{r.returncode} {r.stderr!r} {os.listdir(folder)}")

sys.exit(1 if failures else 0)
