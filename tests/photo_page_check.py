#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The photo page and the cover as a buyer gets them, read back by pdfminer, poppler and Pillow.

A family's 2027 under twelve photos (A4, 150 dpi): each month has as many week rows as it
needs (four to six), its rows filling the room below the photo; every entry at least at the
photo page's floor of 6 pt, the weekday names at 8 pt or more and below the day numbers. A picture
that filling its room cuts by more than a third is named with how much is cut, one that
keeps enough is not. A cover (--cover) is the first page of jahr_2027.pdf with the year as
its title, a file of its own in the other formats, and changes no month; without a whole
year it has no effect and says so; an unreadable one writes nothing.

    photo_page_check.py ORVANTA_CLI
Exit 77 where a reader is missing.
"""
import calendar
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar
    from PIL import Image
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)
for tool in ("pdftoppm", "pdfinfo"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} missing")
        sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
EVENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "events")
MARGIN_PT = 10 / 25.4 * 72
WEEKDAYS = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
            "Samstag", "Sonntag"}
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def write(out, *args, cwd=None):
    env = dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8", LC_ALL="")
    return subprocess.run([CLI, f"--output-dir={out}", *args], capture_output=True, text=True, env=env, cwd=cwd)


def runs_of(page):
    """A page's texts as runs of characters of one size on one baseline."""
    chars = []

    def walk(item):
        if isinstance(item, LTChar):
            chars.append(item)
        elif hasattr(item, "__iter__"):
            for child in item:
                walk(child)

    walk(page)
    runs = []
    for c in chars:
        last = runs[-1] if runs else None
        if (last is not None and abs(last["size"] - c.size) < 0.05 and abs(last["y0"] - c.y0) < 0.5
                and -c.size * 0.3 < c.x0 - last["x1"] < c.size * 0.6):
            last["text"] += c.get_text().replace("\t", " ")
            last["x1"] = c.x1
        else:
            runs.append({"text": c.get_text().replace("\t", " "), "size": c.size, "x0": c.x0, "x1": c.x1, "y0": c.y0, "y1": c.y1,
                         "font": c.fontname})
    return runs


def week_rows_needed(year, month):
    first, days = calendar.monthrange(year, month)  # Monday is 0
    return (first + days + 6) // 7


def picture(path, size, colour):
    Image.new("RGB", size, colour).save(path)


def photo_pages(tmp):
    photos = os.path.join(tmp, "bilder")
    os.mkdir(photos)
    for month in range(1, 13):
        picture(os.path.join(photos, f"{month:02d}.png"), (1200, 880), (40 + month * 15, 120, 200 - month * 10))
    out = os.path.join(tmp, "foto")
    done = write(out, "--layout=wall", "--paper=A4", "--dpi=150", "--year=2027", "--whole-year", "--format=pdf",
                 f"--photos={photos}", "--holidays=DE-BY", f"--events={EVENTS}/family2027.ics",
                 f"--shade={EVENTS}/ferien2027.ics", "--ages")
    check("photo year written", done.returncode == 0, done.stderr)
    if done.returncode != 0:
        return
    check("pictures of the room's shape: nothing said of cutting", "beschnitten" not in done.stderr, done.stderr)
    rows_seen = {}
    entry_count = 0
    for month, page in enumerate(extract_pages(os.path.join(out, "jahr_2027.pdf")), start=1):
        runs = runs_of(page)
        numbers = [r for r in runs if r["text"].isdigit() and 1 <= int(r["text"]) <= 53]
        day_size = max(r["size"] for r in numbers)
        days = [r for r in numbers if abs(r["size"] - day_size) < 0.05 and int(r["text"]) <= 31]
        # The week column is left of the first day column; its numbers are the ISO weeks.
        first_column = min(r["x0"] for r in days)
        weeks = sorted((r for r in numbers if r["x1"] < first_column and r["size"] < day_size),
                       key=lambda r: -r["y1"])
        rows = len(weeks)
        rows_seen[month] = rows
        name = calendar.month_name[month]
        check(f"{name}: {week_rows_needed(2027, month)} week rows", rows == week_rows_needed(2027, month),
              f"{rows} week numbers")
        if rows >= 2:
            # The rows fill the room: the last row ends at the bottom margin, one row below its top.
            pitch = (weeks[0]["y1"] - weeks[-1]["y1"]) / (rows - 1)
            below = weeks[-1]["y1"] - MARGIN_PT
            check(f"{name}: the rows reach the bottom margin", abs(below - pitch) < 0.15 * pitch,
                  f"last row's top {below:.1f} pt above the margin, rows {pitch:.1f} pt apart")
        entries = [r for r in runs if not r["text"].strip().isdigit() and len(r["text"].strip()) > 1
                   and r["text"] not in WEEKDAYS and r["text"] != "KW"
                   and not re.fullmatch(r"\S+ 20\d\d", r["text"]) and r["size"] < day_size]
        weekday = [r["size"] for r in runs if r["text"] in WEEKDAYS]
        sizes = sorted({round(r["size"], 2) for r in entries})
        entry_count += len(entries)
        # Whole pixels at 150 dpi: a point's size may come out a quarter point less.
        check(f"{name}: entries at least 6 pt", not sizes or sizes[0] >= 6 - 0.25, f"sizes {sizes}")
        check(f"{name}: weekday names of 8 pt or more, above the entries, below the day numbers",
              weekday and min(weekday) >= 8 - 0.25 and min(weekday) > max(sizes, default=6)
              and max(weekday) < day_size,
              f"weekdays {sorted(set(weekday))}, entries {sizes}, days {day_size}")
    check("the year has months of four, five and six rows", {4, 5, 6} <= set(rows_seen.values()), str(rows_seen))
    check("the year has entries to measure", entry_count > 20, str(entry_count))


def crop_notes(tmp):
    # The photo room of A4 at 100 dpi: 749 x 545 pixels (half of the 1091 inside the margins).
    room = (827 - 2 * 39, round(1091 * 0.5))
    cases = (  # name, picture size, fit, the share cut (None: nothing said)
        ("upright", (900, 1400), "cover", "height"),
        ("panorama", (3000, 700), "cover", "width"),
        ("a little wider", (2000, 1200), "cover", None),
        ("upright, contained", (900, 1400), "contain", None),
    )
    for name, size, fit, cut in cases:
        path = os.path.join(tmp, "bild.png")
        picture(path, size, (200, 90, 60))
        out = os.path.join(tmp, "crop-" + name.replace(" ", "_").replace(",", ""))
        done = write(out, "--layout=wall", "--paper=A4", "--dpi=100", "--month=5", "--year=2027", "--format=png",
                     f"--photo={path}", f"--photo-fit={fit}")
        notes = re.findall(r'Hinweis: Bild "([^"]+)" wird beschnitten, damit es seinen Platz füllt: (\d+) % seiner '
                           r'(Höhe|Breite)', done.stderr)
        if cut is None:
            check(f"crop note, {name}: nothing said", done.returncode == 0 and not notes and done.stderr == "",
                  done.stderr)
            continue
        scale = max(room[0] / size[0], room[1] / size[1])
        kept = room[1] / scale / size[1] if cut == "height" else room[0] / scale / size[0]
        expected = round((1 - kept) * 100)
        check(f"crop note, {name}: the file and {expected} % of its {cut}",
              done.returncode == 0 and len(notes) == 1 and notes[0][0] == path
              and abs(int(notes[0][1]) - expected) <= 1 and notes[0][2] == ("Höhe" if cut == "height" else "Breite"),
              f"{notes}, {done.stderr!r}")


def pdf_pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def page_pixels(pdf, page, tmp, name):
    stem = os.path.join(tmp, name)
    subprocess.run(["pdftoppm", "-r", "30", "-f", str(page), "-l", str(page), "-singlefile", "-png", pdf, stem],
                   check=True)
    with Image.open(stem + ".png") as im:
        return im.convert("RGB").tobytes()


def cover(tmp):
    title = os.path.join(tmp, "titel.png")
    colour = (30, 160, 90)
    picture(title, (1400, 1800), colour)
    base = ["--layout=wall", "--paper=A4", "--dpi=100", "--year=2027", "--whole-year", "--format=pdf,png"]
    plain, covered = os.path.join(tmp, "ohne"), os.path.join(tmp, "mit")
    a = write(plain, *base)
    b = write(covered, *base, f"--cover={title}", "--year-page")
    check("a year written with and without a cover", a.returncode == 0 and b.returncode == 0, a.stderr + b.stderr)
    if a.returncode or b.returncode:
        return
    pdf = os.path.join(covered, "jahr_2027.pdf")
    check("the cover and the year page lead the year's PDF", pdf_pages(pdf) == 14, str(pdf_pages(pdf)))
    pages = list(extract_pages(pdf, page_numbers=[0, 1, 2]))
    first = runs_of(pages[0])
    texts = [r["text"] for r in first]
    check("page 1: the year as its title, alone", texts == ["2027"] and first[0]["size"] > 40,
          str([(r["text"], round(r["size"], 1)) for r in first]))
    check("page 1: the title below the picture, centred",
          first and first[0]["y1"] < 842 * 0.2 and abs((first[0]["x0"] + first[0]["x1"]) / 2 - 595 / 2) < 3,
          str(first[:1]))
    second = " ".join(r["text"] for r in runs_of(pages[1]))
    third = " ".join(r["text"] for r in runs_of(pages[2]))
    check("page 2: the year page, page 3: January", "Februar" in second and "Januar 2027" in third,
          f"{second[:80]!r}, {third[:80]!r}")
    png = os.path.join(covered, "kalender_2027-00.png")
    check("the cover in PNG as kalender_2027-00.png", os.path.exists(png))
    if os.path.exists(png):
        with Image.open(png) as im:
            im = im.convert("RGB")
            shown = [im.getpixel((x, y)) for x, y in ((100, 100), (413, 500), (700, 850))]
            check("the cover's picture fills its room", all(p == colour for p in shown), str(shown))
    check("no cover file in PDF but the year's", sorted(f for f in os.listdir(covered) if f.endswith(".pdf")) ==
          ["jahr_2027.pdf", "jahr_2027_uebersicht.pdf"], str(sorted(os.listdir(covered))))
    same = all(filecmp.cmp(os.path.join(plain, f"kalender_2027-{m:02d}.png"),
                           os.path.join(covered, f"kalender_2027-{m:02d}.png"), shallow=False) for m in range(1, 13))
    check("the months' PNG files as without a cover", same)
    plain_pdf = os.path.join(plain, "jahr_2027.pdf")
    same = all(page_pixels(plain_pdf, m, tmp, "a") == page_pixels(pdf, m + 2, tmp, "b") for m in (1, 6, 12))
    check("the months' PDF pages as without a cover", same)

    grid = os.path.join(tmp, "gitter")
    done = write(grid, "--year=2027", "--whole-year", f"--cover={title}")
    check("the grid's cover as monat_Titelblatt.bmp",
          done.returncode == 0 and os.path.exists(os.path.join(grid, "monat_Titelblatt.bmp")), done.stderr)
    month = os.path.join(tmp, "monat")
    done = write(month, "--layout=wall", "--year=2027", "--month=3", f"--cover={title}")
    check("without a whole year: no cover, and a note says so",
          done.returncode == 0 and "Hinweis: --cover ohne --whole-year" in done.stderr
          and sorted(os.listdir(month)) == ["kalender_2027-03.bmp"], f"{done.stderr!r} {os.listdir(month)}")
    broken = os.path.join(tmp, "kaputt.jpg")
    with open(broken, "w") as f:
        f.write("kein Bild\n")
    out = os.path.join(tmp, "kaputt")
    done = write(out, *base, f"--cover={broken}")
    check("an unreadable cover: refused, nothing written",
          done.returncode == 2 and re.search(r'Bild "[^"]*kaputt\.jpg" lässt sich nicht verwenden', done.stderr)
          and not (os.path.exists(out) and os.listdir(out)), f"{done.returncode} {done.stderr!r}")


def focus(tmp):
    # An upright picture in three bands cut to the wide room: the part kept is the top, the
    # middle or the foot, and the note names the side that is cut.
    path = os.path.join(tmp, "baender.png")
    bands = ((200, 30, 30), (30, 160, 60), (40, 60, 200))
    im = Image.new("RGB", (900, 1401), bands[0])
    im.paste(bands[1], (0, 467, 900, 934))
    im.paste(bands[2], (0, 934, 900, 1401))
    im.save(path)
    # The photo room of A4 at 100 dpi: 39 pixels of margin, half of the 1091 inside them.
    centre = (827 // 2, 39 + round(1091 * 0.5) // 2)
    for given, band, side in (([], 1, "oben und unten"), (["--photo-focus=mitte"], 1, "oben und unten"),
                              (["--photo-focus=oben"], 0, "unten"), (["--photo-focus=Unten"], 2, "oben")):
        out = os.path.join(tmp, "focus-" + (given[0].split("=")[1] if given else "none"))
        done = write(out, "--layout=wall", "--paper=A4", "--dpi=100", "--month=5", "--year=2027", "--format=png",
                     f"--photo={path}", *given)
        png = os.path.join(out, "kalender_2027-05.png")
        if not os.path.exists(png):
            check(f"focus {given}: written", False, done.stderr)
            continue
        with Image.open(png) as page:
            shown = page.convert("RGB").getpixel(centre)
        check(f"focus {given}: the photo's middle shows band {band}", shown == bands[band], str(shown))
        check(f"focus {given}: the note says the {side} is cut", f"% seiner Höhe ({side}) fallen weg" in done.stderr,
              done.stderr)
    plain = os.path.join(tmp, "focus-plain")
    done = write(plain, "--photo-focus=oben")
    check("--photo-focus without a photo: refused, nothing written",
          done.returncode == 2 and "--photo-focus gilt nur zusammen mit" in done.stderr and not os.path.exists(plain),
          done.stderr)


def cover_title(tmp):
    title = os.path.join(tmp, "titel2.png")
    picture(title, (1400, 1800), (90, 90, 160))
    out = os.path.join(tmp, "titel")
    done = write(out, "--layout=wall", "--paper=A4", "--dpi=100", "--year=2027", "--whole-year", "--format=pdf",
                 f"--cover={title}", "--cover-title=Familie Huber")
    pdf = os.path.join(out, "jahr_2027.pdf")
    check("a cover with a title: written", done.returncode == 0 and os.path.exists(pdf), done.stderr)
    if not os.path.exists(pdf):
        return
    runs = runs_of(next(iter(extract_pages(pdf, page_numbers=[0]))))
    texts = [r["text"] for r in runs]
    check("the cover: the year, then the title", texts == ["2027", "Familie Huber"], str(texts))
    if len(runs) != 2:
        return
    year, line = runs
    check("the title under the year, in its face, no larger",
          line["y1"] <= year["y0"] and line["font"] == year["font"] and 0 < line["size"] <= year["size"],
          str(runs))
    # The room below the picture: its lowest 15 % of the 842 points less two 10 mm margins.
    inside = 842 - 2 * 28.35
    check("both centred, inside the room below the picture",
          all(abs((r["x0"] + r["x1"]) / 2 - 595 / 2) < 3 and r["y0"] >= 28.3 and r["y1"] <= 28.35 + inside * 0.16
              for r in runs), str(runs))
    missing = os.path.join(tmp, "einmonat")
    done = write(missing, "--layout=wall", "--year=2027", "--month=3", f"--cover={os.path.join(tmp, 'fehlt.jpg')}",
                 "--cover-title=Familie Huber", "--photo-focus=oben")
    check("a single month ignores the cover entirely, even a picture that is not there",
          done.returncode == 0 and "Hinweis: --cover ohne --whole-year" in done.stderr
          and sorted(os.listdir(missing)) == ["kalender_2027-03.bmp"], f"{done.stderr!r}")
    alone = os.path.join(tmp, "ohnebild")
    done = write(alone, "--layout=wall", "--year=2027", "--whole-year", "--cover-title=Familie Huber")
    check("--cover-title without --cover: refused, nothing written",
          done.returncode == 2 and "--cover-title gilt nur zusammen mit --cover" in done.stderr
          and not os.path.exists(alone), done.stderr)


with tempfile.TemporaryDirectory() as work:
    photo_pages(work)
    crop_notes(work)
    cover(work)
    focus(work)
    cover_title(work)
print(f"{failures} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
