#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The wall calendar as a real process writes it, read back by pdftotext and Pillow.

Paper x orientation x name size x entries a day: every entry is in the PDF's text (its
words in order) or named in a warning on stderr, with status 0; nothing is inked in the
margins of the rasterised page; the title holds month and year; a multi-day event named
once a week row; --shade tints its days; --file-name patterns and their refusals; the grid
page unchanged by --layout=grid.

    wall_check.py ORVANTA_CLI
Exit 77 where a reader is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("skipped: Pillow missing")
    sys.exit(77)
if shutil.which("pdftotext") is None:
    print("skipped: pdftotext missing")
    sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
EVENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "events")
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def run(args, cwd):
    env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC"}
    return subprocess.run([CLI] + args, cwd=cwd, env=env, capture_output=True, text=True)


NAMES = ["Geburtstag Oma Gertrud", "Elternabend in der Schule", "Zahnarzt Dr. Sommer", "Sommerfest im Garten",
         "Abgabe Steuererklärung", "Kino mit Paul", "Flohmarkt am Rathaus", "Chorprobe"]


def calendar(per_day):
    """Events on every fourth day of October 2027, per_day of them, beside the Bavarian holidays."""
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//orvanta//check//DE"]
    uid = 0
    for day in range(1, 32, 4):
        for k in range(per_day):
            uid += 1
            lines += ["BEGIN:VEVENT", f"UID:{uid}", f"SUMMARY:{NAMES[(day + k) % len(NAMES)]}",
                      f"DTSTART;VALUE=DATE:202710{day:02d}", "END:VEVENT"]
    return "\r\n".join(lines + ["END:VCALENDAR", ""])


def expected_entries(per_day):
    entries = [("03.10.2027", "Tag der Deutschen Einheit")]
    for day in range(1, 32, 4):
        entries += [(f"{day:02d}.10.2027", NAMES[(day + k) % len(NAMES)]) for k in range(per_day)]
    return entries


def margin_ink(png, margin_px):
    im = Image.open(png).convert("RGB")
    w, h = im.size
    px = im.load()
    inked = 0
    for y in range(h):
        inside_rows = margin_px <= y < h - margin_px
        for x in (range(w) if not inside_rows else list(range(margin_px)) + list(range(w - margin_px, w))):
            if px[x, y] != (255, 255, 255):
                inked += 1
    return inked


def bare(text):
    return re.sub(r"[\s\-]", "", text)


with tempfile.TemporaryDirectory() as tmp:
    # Paper x orientation x name size x entries a day.
    for paper, dpi in (("A4", 150), ("A5", 150)):
        for landscape in (False, True):
            for name_font in ("", "--name-font=:14"):
                for per_day in (1, 3, 6):
                    case = f"{paper}{' quer' if landscape else ''} {name_font or 'name size for the sheet'} {per_day}/day"
                    folder = os.path.join(tmp, re.sub(r"\W", "_", case))
                    os.makedirs(folder)
                    with open(os.path.join(folder, "f.ics"), "w") as f:
                        f.write(calendar(per_day))
                    args = ["--layout=wall", f"--paper={paper}", f"--dpi={dpi}", "-y", "2027", "-m", "10",
                            "--holidays=DE-BY", "--events=f.ics", "--format=pdf,png"]
                    args += ["--landscape"] if landscape else []
                    args += [name_font] if name_font else []
                    p = run(args, folder)
                    check(f"{case}: status 0", p.returncode == 0, p.stderr)
                    if p.returncode != 0:
                        continue
                    text = subprocess.run(["pdftotext", "-raw", "kalender_2027-10.pdf", "-"], cwd=folder,
                                          capture_output=True, text=True).stdout
                    words = " ".join(text.split())
                    missing = []
                    for date, name in expected_entries(per_day):
                        warned = f'Warnung: {date}: "{name}"' in p.stderr
                        # A long word may be broken after its hyphen or at a syllable.
                        shown = (" " + name + " ") in (" " + words + " ") or bare(name) in bare(words)
                        if not (warned or shown):
                            missing.append(f"{date} {name}")
                    check(f"{case}: every entry in the text or warned", not missing, ", ".join(missing))
                    warned_count = p.stderr.count("Warnung:")
                    weitere = sum(int(n) for n in re.findall(r"\+(\d+) weitere", words))
                    check(f"{case}: the cells count what they leave out",
                          weitere <= warned_count, f"{weitere} in cells, {warned_count} warnings")
                    check(f"{case}: title with month and year", "Oktober 2027" in words, words[:80])
                    margin_px = round(10 / 25.4 * dpi)
                    inked = margin_ink(os.path.join(folder, "kalender_2027-10.png"), margin_px)
                    check(f"{case}: nothing inked in the 10 mm margins", inked == 0, f"{inked} pixels")

    # Six entries a day on A5 do not fit: told, and the cell says so.
    folder = os.path.join(tmp, "crowded")
    os.makedirs(folder)
    with open(os.path.join(folder, "f.ics"), "w") as f:
        f.write(calendar(8))
    p = run(["--layout=wall", "--paper=A5", "--dpi=100", "-y", "2027", "-m", "10", "--events=f.ics",
             "--format=pdf"], folder)
    text = subprocess.run(["pdftotext", "-raw", "kalender_2027-10.pdf", "-"], cwd=folder, capture_output=True,
                          text=True).stdout
    check("crowded cells: warnings and +N weitere, status 0",
          p.returncode == 0 and "Warnung: 01.10.2027" in p.stderr and "weitere" in text, p.stderr[:200])

    # A margin given with the page in pixels: converted at the page's dpi.
    folder = os.path.join(tmp, "pixels")
    os.makedirs(folder)
    p = run(["--layout=wall", "--year=2017", "--width=1000", "--height=800", "--dpi=254", "--margin=5", "--format=png",
             "--background-color=#FFFFE0"], folder)
    png = os.path.join(folder, "kalender_2017-01.png")
    check("--margin with --width/--height", p.returncode == 0 and margin_ink(png, 50) == 0 and
          Image.open(png).convert("RGB").getpixel((51, 400)) != (255, 255, 255), p.stderr)

    # A multi-day event: its name once in each week row it spans, its days' other entries kept.
    trip = os.path.join(EVENTS, "trip.ics")
    spa = "\r\n".join(["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//orvanta//check//DE", "BEGIN:VEVENT", "UID:k",
                        "SUMMARY:Kur in Bad Tölz", "DTSTART;VALUE=DATE:20271103", "DTEND;VALUE=DATE:20271121",
                        "END:VEVENT", "END:VCALENDAR", ""])
    for paper, landscape in (("A4", False), ("A4", True), ("A5", False)):
        for month, name, rows, day in ((10, "Reise an den Gardasee", 2, "13.10.2027"),
                                       (11, "Kur in Bad Tölz", 3, "03.11.2027")):
            folder = tempfile.mkdtemp(dir=tmp)
            with open(os.path.join(folder, "kur.ics"), "w") as f:
                f.write(spa)
            case = f"{paper}{' quer' if landscape else ''} {name}"
            p = run(["--layout=wall", f"--paper={paper}", "--dpi=100", "-y", "2027", "-m", str(month),
                     "--holidays=DE-BY", f"--events={trip}", "--events=kur.ics", "--format=pdf"]
                    + (["--landscape"] if landscape else []), folder)
            text = subprocess.run(["pdftotext", "-raw", f"kalender_2027-{month}.pdf", "-"], cwd=folder,
                                  capture_output=True, text=True).stdout
            words = " ".join(text.split())
            check(f"{case}: named once in each of its {rows} week rows",
                  p.returncode == 0 and words.count(name) == rows and name not in p.stderr,
                  f"{words.count(name)} times; {p.stderr}")
            if month == 10:
                check(f"{case}: another event on the trip's days still shown",
                      "Zahnarzt Dr. Sommer" in words or 'Warnung: 20.10.2027: "Zahnarzt Dr. Sommer"' in p.stderr,
                      words[:200])

    # Shaded periods: the file's days tinted in the default, the given or the file's colour,
    # named once a row; no day number marked.
    ferien = os.path.join(EVENTS, "ferien.ics")

    def pixels_of(png, colour):
        return sum(1 for c in Image.open(png).convert("RGB").getdata() if c == colour)

    for extra, colour in (([], (0xE4, 0xF1, 0xDC)), (["--shade-color=#FFE0E0"], (0xFF, 0xE0, 0xE0))):
        plain, shaded = tempfile.mkdtemp(dir=tmp), tempfile.mkdtemp(dir=tmp)
        base = ["--layout=wall", "--paper=A5", "--dpi=100", "-y", "2027", "-m", "10", "--format=png,pdf"]
        run(base, plain)
        p = run(base + [f"--shade={ferien}"] + extra, shaded)
        words = " ".join(subprocess.run(["pdftotext", "-raw", "kalender_2027-10.pdf", "-"], cwd=shaded,
                                        capture_output=True, text=True).stdout.split())
        tinted = pixels_of(os.path.join(shaded, "kalender_2027-10.png"), colour)
        untinted = pixels_of(os.path.join(plain, "kalender_2027-10.png"), colour)
        # Ten of the 42 cells: roughly a fifth of the grid, far more than a few smoothed glyph edges.
        im = Image.open(os.path.join(shaded, "kalender_2027-10.png"))
        check(f"--shade {' '.join(extra)}: the ten days tinted",
              p.returncode == 0 and untinted < 100 and tinted > im.size[0] * im.size[1] // 12,
              f"{tinted} pixels, {untinted} without --shade; {p.stderr}")
        check(f"--shade {' '.join(extra)}: named once in each of its two rows", words.count("Herbstferien") == 2,
              words)
    folder = tempfile.mkdtemp(dir=tmp)
    with open(os.path.join(folder, "rot.ics"), "w") as f:
        f.write(open(ferien).read().replace("SUMMARY:", "COLOR:red\r\nSUMMARY:"))
    p = run(["--layout=wall", "--paper=A5", "--dpi=100", "-y", "2027", "-m", "10", "--shade=rot.ics",
             "--format=png"], folder)
    reddish = sum(1 for r, g, b in Image.open(os.path.join(folder, "kalender_2027-10.png")).convert("RGB").getdata()
                  if r == 255 and 150 < g == b < 255)
    check("--shade: a file's COLOR, made light", p.returncode == 0 and reddish > 10000, f"{reddish} {p.stderr}")

    # File names: patterns, the layouts' defaults, refusals.
    for args, expected in ((["--format=png"], "monat_January.png"),
                           (["--layout=grid", "--format=png"], "monat_January.png"),
                           (["--layout=wall", "--year=2017", "--format=png"], "kalender_2017-01.png"),
                           (["--file-name=%Y_%m_%B_100%%", "--format=svg"], "2017_01_January_100%.svg"),
                           (["--layout=wall", "--file-name=wand-%B", "--format=svg"], "wand-Januar.svg")):
        folder = tempfile.mkdtemp(dir=tmp)
        p = run(args, folder)
        check(f"file name {' '.join(args)}", p.returncode == 0 and os.listdir(folder) == [expected],
              f"{p.returncode} {os.listdir(folder)} {p.stderr}")
    for bad in ("--file-name=", "--file-name=a/b", "--file-name=../x", "--file-name=%d", "--margin=5",
                "--shade=" + os.path.join(EVENTS, "ferien.ics"), "--shade-color=#FFE0E0", "--shade=",
                "--layout=wall --shade=missing.ics", "--layout=wall --shade-color=nonsense"):
        folder = tempfile.mkdtemp(dir=tmp)
        p = run(bad.split(" "), folder)
        check(f"refused: {bad}", p.returncode == 2 and os.listdir(folder) == [], f"{p.returncode} {p.stderr}")

    # A year of wall pages as one PDF, named as before.
    folder = tempfile.mkdtemp(dir=tmp)
    p = run(["--layout=wall", "--paper=A6", "--dpi=72", "-y", "2027", "--whole-year", "--format=pdf,svg"], folder)
    names = sorted(os.listdir(folder))
    check("a wall year", p.returncode == 0 and names == ["jahr_2027.pdf"] +
          [f"kalender_2027-{m:02d}.svg" for m in range(1, 13)], f"{names} {p.stderr}")

    # The grid page's bytes: --layout=grid is the page as it always was.
    same = True
    for extra in ([], ["--holidays=DE", "--format=png,svg"], ["--paper=A5", "--format=pdf"]):
        a, b = tempfile.mkdtemp(dir=tmp), tempfile.mkdtemp(dir=tmp)
        run(extra, a)
        run(extra + ["--layout=grid"], b)
        for name in os.listdir(a):
            same = same and open(os.path.join(a, name), "rb").read() == open(os.path.join(b, name), "rb").read()
    check("--layout=grid writes the default bytes", same)

print("wall check:", "all passed" if failures == 0 else f"{failures} failed")
sys.exit(1 if failures else 0)
