#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""orvanta-cli --device for every panel, its files read back as the panels read them.

For every profile, each of its formats and (e-readers) each rotation, the month of a small
fixture (holidays, appointments, a shaded week) is written with its preview and checked by
the independent readers of device_files_check.py: the TRMNL firmware's header check,
pngcheck and Pillow, the drivers' raw layouts unpacked and compared pixel for pixel with the
preview. Then:
- tesseract (German) reads back, from the 1-bit trmnl frame, the month title, every day
  number and the fixture's appointments; at most OCR_MISSES_ALLOWED of the day numbers may
  be missed (the engine's, not the page's: an upright 1-bit frame of large digits);
- the same request writes the same bytes, and SOURCE_DATE_EPOCH does not change which
  day is today;
- what does not go with a device is refused with exit 2, in German, and writes nothing.

    panel_cli_check.py ORVANTA_CLI
Exit 77 where Pillow, pngcheck or tesseract with its German data is missing.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import device_files_check as readers  # noqa: E402  (exits 77 itself without Pillow or pngcheck)
from PIL import Image  # noqa: E402

CLI = os.path.abspath(sys.argv[1])
OCR_MISSES_ALLOWED = 2
ENV = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "Europe/Berlin"}
check = readers.check

EVENTS = """BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Orvanta tests//panel//DE
BEGIN:VEVENT
UID:zahnarzt@test
DTSTAMP:20270101T000000Z
DTSTART:20270518T083000
SUMMARY:Zahnarzt
END:VEVENT
BEGIN:VEVENT
UID:eltern@test
DTSTAMP:20270101T000000Z
DTSTART:20270519T191500
SUMMARY:Elternabend
END:VEVENT
BEGIN:VEVENT
UID:muell@test
DTSTAMP:20270101T000000Z
DTSTART;VALUE=DATE:20270521
SUMMARY:Müllabfuhr
END:VEVENT
END:VCALENDAR
"""
SHADE = """BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Orvanta tests//panel//DE
BEGIN:VEVENT
UID:ferien@test
DTSTAMP:20270101T000000Z
DTSTART;VALUE=DATE:20270510
DTEND;VALUE=DATE:20270515
SUMMARY:Ferien
END:VEVENT
END:VCALENDAR
"""
APPOINTMENTS = ["08:30 Zahnarzt", "19:15 Elternabend", "Müllabfuhr"]
EXTENSIONS = {"bmp": ".bmp", "png": ".png", "raw": ".bin"}


def run(args, out, env=ENV):
    return subprocess.run([CLI, *args, "-o", out], capture_output=True, text=True, env=env)


def fixture_args(folder):
    with open(os.path.join(folder, "termine.ics"), "w", encoding="utf-8") as f:
        f.write(EVENTS)
    with open(os.path.join(folder, "ferien.ics"), "w", encoding="utf-8") as f:
        f.write(SHADE)
    return ["--today=2027-05-18", "--holidays=DE-BY", "--events=" + os.path.join(folder, "termine.ics"),
            "--shade=" + os.path.join(folder, "ferien.ics"), "--preview"]


def check_every_profile(folder, base):
    trmnl_frame = None
    for name, panel in readers.PANELS.items():
        for fmt in panel["formats"]:
            for rotation in panel.get("rotations", (0,)):
                out = tempfile.mkdtemp(dir=folder)
                result = run([f"--device={name}", f"--format={fmt}", f"--rotate={rotation}", *base], out)
                label = f"{name} --format={fmt} --rotate={rotation}"
                if not check(f"{label}: exit 0, no warning", result.returncode == 0 and not result.stderr,
                             result.stderr):
                    continue
                file_name = "kalender_2027-05" + EXTENSIONS[fmt]
                listed = [os.path.basename(line) for line in result.stdout.splitlines()]
                check(f"{label}: the file and its preview listed", listed == [file_name, "kalender_2027-05.vorschau.png"],
                      listed)
                check(f"{label}: nothing else written", sorted(os.listdir(out)) == sorted(listed), os.listdir(out))
                shown = readers.check_file(name, panel, fmt, os.path.join(out, file_name), rotation,
                                           os.path.join(out, "kalender_2027-05.vorschau.png"), frame_at_edges=False)
                if name == "trmnl" and fmt == "bmp" and shown is not None:
                    trmnl_frame = shown
    return trmnl_frame


def dark_map(frame):
    grey = frame.convert("L")
    w, h = grey.size
    data = grey.tobytes()
    return w, h, [[data[y * w + x] < 128 for x in range(w)] for y in range(h)]


def long_runs(cells, length, minimum):
    """For each row of `cells`, the (start, end) of its dark runs of at least `minimum`."""
    out = []
    for row in cells:
        runs, x = [], 0
        while x < length:
            if row[x]:
                start = x
                while x < length and row[x]:
                    x += 1
                if x - start >= minimum:
                    runs.append((start, x))
            else:
                x += 1
        out.append(runs)
    return out


def grouped(indices):
    """Consecutive indices as (first, last + 1)."""
    groups = []
    for i in indices:
        if groups and groups[-1][1] == i:
            groups[-1][1] = i + 1
        else:
            groups.append([i, i + 1])
    return [tuple(g) for g in groups]


def without_lines(frame, w, h, dark):
    """The frame with every straight dark run longer than any glyph made white, as OCR is
    commonly prepared: the grid's lines otherwise read as letters."""
    clean = frame.convert("L").copy()
    px = clean.load()
    for y, runs in enumerate(long_runs(dark, w, 40)):
        for a, b in runs:
            for x in range(a, b):
                px[x, y] = 255
    columns = [[dark[y][x] for y in range(h)] for x in range(w)]
    for x, runs in enumerate(long_runs(columns, h, 40)):
        for a, b in runs:
            for y in range(a, b):
                px[x, y] = 255
    return clean


def tesseract(image, psm, *extra):
    with tempfile.TemporaryDirectory() as t:
        path = os.path.join(t, "frame.png")
        # Twice the size, each pixel a 2 x 2 block: still the frame's own black and white.
        image.resize((image.width * 2, image.height * 2), Image.NEAREST).save(path)
        return subprocess.run(["tesseract", path, "-", "-l", "deu", "--psm", str(psm), *extra], capture_output=True,
                              text=True, check=True).stdout


def grid_cells(w, h, dark):
    """The cells of the month's grid as the frame's own lines bound them (found here from the
    pixels alone): the vertical lines of at least a third of the height, the horizontal lines
    that cross all of them."""
    columns = [[dark[y][x] for y in range(h)] for x in range(w)]
    verticals = grouped([x for x, runs in enumerate(long_runs(columns, h, h // 3)) if runs])
    if len(verticals) < 2:
        return []
    left, right = verticals[0][0], verticals[-1][1]
    rows = [y for y, runs in enumerate(long_runs(dark, w, right - left)) if any(a <= left and b >= right for a, b in runs)]
    horizontals = grouped(rows)
    return [[(v[1], hz[1], v2[0], hz2[0]) for v, v2 in zip(verticals, verticals[1:])]
            for hz, hz2 in zip(horizontals, horizontals[1:])]


def check_ocr(frame):
    w, h, dark = dark_map(frame)
    clean = without_lines(frame, w, h, dark)
    text = tesseract(clean, 11)
    joined = " ".join(text.split())
    check("OCR: the month title \"Mai 2027\"", "Mai 2027" in joined, joined[:200])
    check("OCR: today's full date", "Dienstag, 18. Mai 2027" in joined, joined[:300])
    for line in APPOINTMENTS:
        check(f"OCR: the appointment \"{line}\"", line in joined, joined)
    # The day numbers cell by cell (the cells found from the lines, read without them and
    # without a shaded period's stripes): the week column and the weekday row left aside.
    cells = grid_cells(w, h, dark)
    check("OCR: a grid of 8 columns found in the frame", bool(cells) and all(len(r) == 8 for r in cells),
          [len(r) for r in cells])
    numbers = []
    for row in cells[1:]:
        for box in row[1:]:
            cell = clean.crop(box)
            as_drawn = frame.convert("L").crop(box)
            if sum(v < 128 for v in as_drawn.tobytes()) * 2 > as_drawn.width * as_drawn.height:
                cell = Image.eval(as_drawn, lambda v: 255 - v)  # today, inverse: its fill is no line
            read = tesseract(cell, 6, "-c", "tessedit_char_whitelist=0123456789").split()
            numbers += [int(t) for t in read if t.isdigit()]
    missed = [d for d in range(1, 32) if d not in numbers]
    check(f"OCR: every day number, at most {OCR_MISSES_ALLOWED} missed", len(missed) <= OCR_MISSES_ALLOWED,
          (missed, numbers))
    check("OCR: no number read twice or beyond the month", len(numbers) == len(set(numbers)) and
          all(1 <= n <= 31 for n in numbers), numbers)


def check_same_bytes_and_today(folder, base):
    first, second = tempfile.mkdtemp(dir=folder), tempfile.mkdtemp(dir=folder)
    for out in (first, second):
        run(["--device=inky-impression-7.3", *base], out)
    a = open(os.path.join(first, "kalender_2027-05.bin"), "rb").read()
    b = open(os.path.join(second, "kalender_2027-05.bin"), "rb").read()
    check("the same request writes the same bytes", a == b)
    # Without --today the day is the computer's own, whatever SOURCE_DATE_EPOCH says.
    out = tempfile.mkdtemp(dir=folder)
    before = datetime.datetime.now(datetime.timezone.utc).astimezone().date()
    result = run(["--device=trmnl"], out, dict(ENV, SOURCE_DATE_EPOCH="0", TZ="UTC"))
    after = datetime.datetime.now(datetime.timezone.utc).date()
    names = {f"kalender_{d.year:04d}-{d.month:02d}.bmp" for d in (before, after)}
    check("without --today: this computer's month, not SOURCE_DATE_EPOCH's",
          result.returncode == 0 and bool(set(os.listdir(out)) & names), (result.stderr, os.listdir(out)))


REFUSED = [
    (["--device=fernseher"], "unbekanntes Gerät für --device: \"fernseher\" (bekannt: trmnl, trmnl-4grey"),
    (["--device=trmnl", "--width=100"], "bestimmt die Größe selbst"),
    (["--height=100", "--device=kindle"], "bestimmt die Größe selbst"),
    (["--device=trmnl", "--layout=grid"], "--layout=grid geht nicht zusammen mit --device"),
    (["--format=pdf", "--device=trmnl"], "kennt das Format \"pdf\" nicht (erlaubt: bmp, png)"),
    (["--device=waveshare-7in5", "--format=png"], "kennt das Format \"png\" nicht (erlaubt: raw)"),
    (["--device=trmnl", "--rotate=90"], "erlaubt: 0 oder 180"),
    (["--device=kindle", "--rotate=45"], "erlaubt: 0, 90, 180 oder 270"),
    (["--rotate=180"], "--rotate gilt nur zusammen mit --device"),
    (["--preview"], "--preview gilt nur zusammen mit --device"),
    (["--today=2027-05-18"], "--today gilt nur zusammen mit --device, --layout=panel, --layout=wall oder --year-page"),
    (["--layout=panel", "--today=2027-02-29"], "erwartet: ein Datum JJJJ-MM-TT"),
    (["--layout=panel", "--agenda-days=400"], "--agenda-days"),
]


def check_refusals(folder):
    for args, said in REFUSED:
        out = tempfile.mkdtemp(dir=folder)
        result = run(args, out)
        check(f"refused: {' '.join(args)}", result.returncode == 2 and said in result.stderr and not os.listdir(out),
              (result.returncode, result.stderr))


def main():
    if shutil.which("tesseract") is None:
        print("skipped: tesseract missing")
        return 77
    langs = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True).stdout.split()
    if "deu" not in langs:
        print("skipped: tesseract's German data (tesseract-ocr-deu) missing")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        base = fixture_args(folder)
        frame = check_every_profile(folder, base)
        if check("the 1-bit trmnl frame read back", frame is not None):
            check_ocr(frame)
        check_same_bytes_and_today(folder, base)
        check_refusals(folder)
    print(f"{readers.failures} failures")
    return 1 if readers.failures else 0


sys.exit(main())
