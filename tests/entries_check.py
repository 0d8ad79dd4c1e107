#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A family's March 2027 on wall pages, read back from the PDF by pdfminer.

A4 upright, A4 across and a photo page, with long hyphenated names, a crowded day, a trip,
school holidays and appointments: every entry at least at the sheet's floor (7 pt upright,
6 pt across and below a photo), at most two entry sizes a page, every entry shown whole or
warned about, the long hyphenated names shown whole where there is room, an appointment's
start before its name (as python3-recurring-ical-events reads it; none with --no-times,
none on an all-day event or a bar), no period's label outside its period's days, a period
warned about once at most, a name too long for its period's one day of a row left out
there and said once; the family's January under a photo at 9 pt, all of it shown; and the
year page with --shade: the periods' days tinted and named beside their file's swatch, the
page otherwise as without it.

    entries_check.py ORVANTA_CLI
Exit 77 where a reader is missing.
"""
import os
import re
import subprocess
import sys
import tempfile

try:
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTTextContainer
    from PIL import Image
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
EVENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "events")
failures = 0

# The entries of March 2027 in family2027.ics and ferien2027.ics (with --ages).
MARCH = ["Sportabend TSV", "Zahnarzt Dr. Schmidt-Oberhäuser", "Fußball-Jugendmannschaft", "Saisonabschlussfeier",
         "Geburtstag Oma Gertrud (80)", "Reise an den Gardasee", "Müll rausbringen", "Elterngespräch Grundschule",
         "Mittagessen mit Paul", "Klavierunterricht", "Kinderarzt Vorsorgeuntersuchung", "Elternabend 4b",
         "Chorprobe St. Marien", "Osterferien"]
# Their starts in Berlin, as the wall page writes them before the name.
TIMES = {"Sportabend TSV": "19:00", "Zahnarzt Dr. Schmidt-Oberhäuser": "08:30", "Fußball-Jugendmannschaft": "17:30",
         "Müll rausbringen": "07:00", "Elterngespräch Grundschule": "09:30", "Mittagessen mit Paul": "12:00",
         "Klavierunterricht": "15:00", "Kinderarzt Vorsorgeuntersuchung": "16:30", "Elternabend 4b": "18:00",
         "Chorprobe St. Marien": "20:00"}
CLOCK = re.compile(r"\d\d:\d\d")
WEEKDAYS = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
            "Samstag", "Sonntag", "KW"}


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def bare(text):
    return re.sub(r"[ \-]", "", text)


def runs_of(pdf):
    """Texts of the first page as runs of characters of one size on one baseline."""
    page = next(iter(extract_pages(pdf)))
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
            runs.append({"text": c.get_text().replace("\t", " "), "size": c.size, "x0": c.x0, "x1": c.x1, "y0": c.y0, "y1": c.y1})
    return runs, page.height


def write(out, *args):
    env = dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8", LC_ALL="")
    return subprocess.run([CLI, f"--output-dir={out}", *args], capture_output=True, text=True, env=env)


def wall_cases(tmp):
    photo = os.path.join(tmp, "hoch.png")
    Image.new("RGB", (900, 1400), (90, 140, 200)).save(photo)
    common = ["--layout=wall", "--paper=A4", "--dpi=150", "--month=3", "--year=2027", "--format=pdf",
              "--holidays=DE-BY", f"--events={EVENTS}/family2027.ics", f"--shade={EVENTS}/ferien2027.ics", "--ages"]
    for name, extra, floor in (("A4 hochkant", [], 7), ("A4 quer", ["--landscape"], 6),
                               ("Fotoseite", [f"--photo={photo}"], 6), ("ohne Uhrzeiten", ["--no-times"], 7)):
        times = "--no-times" not in extra
        out = os.path.join(tmp, name.replace(" ", "_"))
        done = write(out, *common, *extra)
        check(f"{name}: written", done.returncode == 0, done.stderr)
        if done.returncode != 0:
            continue
        runs, _ = runs_of(os.path.join(out, "kalender_2027-03.pdf"))
        numbers = {}
        for r in runs:
            if r["text"].isdigit() and 1 <= int(r["text"]) <= 31 and r["size"] >= 9:
                numbers.setdefault(int(r["text"]), r)  # the big day numbers come before the small months
        entry_runs = [r for r in runs if not r["text"].strip().isdigit() and len(r["text"].strip()) > 1
                      and r["text"] not in WEEKDAYS
                      and not re.fullmatch(r"\S+ 20\d\d", r["text"]) and r["size"] < numbers[1]["size"]]
        sizes = sorted({round(r["size"], 1) for r in entry_runs})
        # Sizes are whole pixels at 150 dpi: a point's size may come out a quarter point less.
        check(f"{name}: no entry below {floor} pt", sizes and sizes[0] >= floor - 0.25, f"sizes {sizes}")
        check(f"{name}: at most two entry sizes", len(sizes) <= 2, f"sizes {sizes}")
        # The lines of each day's cell top down (the PDF need not hold them in that order):
        # a run belongs to the nearest day number above it in its column.
        cells = {}
        for r in entry_runs:
            above = [d for d, n in numbers.items() if n["x0"] - 8 <= r["x0"] and n["y1"] >= r["y1"]]
            if not above:
                continue
            column = max(numbers[d]["x0"] for d in above)
            day = min((d for d in above if abs(numbers[d]["x0"] - column) < 3), key=lambda d: numbers[d]["y1"])
            cells.setdefault(day, []).append(r)
        shown = "|".join("".join(bare(r["text"]) for r in sorted(rs, key=lambda r: (-r["y1"], r["x0"])))
                         for rs in cells.values())
        warned = set(re.findall(r'"([^"]+)" (?:passt nicht|steht nur in Wochen)', done.stderr))
        for entry in MARCH:
            whole = bare(TIMES[entry] + " " + entry) if times and entry in TIMES else bare(entry)
            check(f"{name}: {entry} shown whole or warned", whole in shown or entry in warned,
                  f"warned {sorted(warned)}")
        clocks = [r["text"] for r in entry_runs if CLOCK.search(r["text"])]
        if times:
            # The all-day ones and the bars carry none; a time is never broken over two lines.
            check(f"{name}: times only on appointments",
                  all(CLOCK.fullmatch(c.split(" ")[0].removesuffix("…"))
                      and c.split(" ")[0].removesuffix("…") in TIMES.values() for c in clocks),
                  str(clocks))
            broken = [r["text"] for r in entry_runs
                      if re.search(r"\d:\d?$|^:|^\d?\d?:\d", r["text"].strip()) and not CLOCK.match(r["text"])]
            check(f"{name}: a time never broken", not broken, str(broken))
            check(f"{name}: the appointments' times shown", len(clocks) >= 4, str(clocks))
        else:
            check(f"{name}: no times", not clocks, str(clocks))
        for label in ("Osterferien", "Reise an den Gardasee"):
            told = done.stderr.count(f'"{label}"')
            check(f"{name}: {label} warned about once at most", told <= 1, done.stderr)
        if floor == 7:
            for entry in ("Zahnarzt Dr. Schmidt-Oberhäuser", "Fußball-Jugendmannschaft", "Saisonabschlussfeier"):
                check(f"{name}: {entry} broken, not cut", entry not in warned and bare(entry) in shown)
        check(f"{name}: the crowded day says what it leaves out",
              any(re.fullmatch(r"\+\d+ weitere", r["text"]) for r in entry_runs) and "17.03.2027" in done.stderr)
        # A period's label stays within its days of that row: between the number of its first
        # day there and the number of the first day after it in that row.
        periods = {"Osterferien": range(22, 32), "Reise an den Gardasee": range(25, 30)}
        for label, days in periods.items():
            pieces = [r for r in entry_runs if bare(r["text"]) and bare(r["text"]) in bare(label)]
            check(f"{name}: {label} named", bool(pieces) or label in warned)
            for p in pieces:
                row = [d for d, n in numbers.items() if n["y1"] > p["y1"] and n["y1"] - p["y1"] < 200]
                row = [d for d in row if abs(numbers[d]["y1"] - min(numbers[k]["y1"] for k in row)) < 1]
                inside = [d for d in row if d in days]
                after = [d for d in row if d > max(days)]
                left = min(numbers[d]["x0"] for d in inside) - 8 if inside else None
                right = min(numbers[d]["x0"] for d in after) if after else None
                ok = left is not None and p["x0"] >= left and (right is None or p["x1"] <= right)
                check(f"{name}: {label} ({p['text']}) inside its days", ok, f"{p} row {sorted(row)}")


# The entries of January 2027 in family2027.ics with Bavaria's holidays (with --ages).
JANUARY = ["Neujahr", "Heilige Drei Könige", "15:30 Klavier Lena", "11:00 Neujahrsempfang der Gemeinde",
           "19:30 Elternabend Kindergarten", "Geburtstag Mama (43)", "Skiwochenende Garmisch", "Restmüll",
           "09:00 Steuerberater"]


def january_case(tmp):
    """The family's January under a photo has room for its entries at 9 pt: the page is not
    drawn at the floor of 6 pt because a photo is above it."""
    photo = os.path.join(tmp, "quer.png")
    Image.new("RGB", (1500, 1000), (90, 140, 200)).save(photo)
    out = os.path.join(tmp, "januar")
    done = write(out, "--layout=wall", "--paper=A4", "--dpi=150", "--month=1", "--year=2027", "--format=pdf",
                 "--holidays=DE-BY", f"--events={EVENTS}/family2027.ics", "--ages", f"--photo={photo}")
    check("January: written", done.returncode == 0, done.stderr)
    if done.returncode != 0:
        return
    check("January: nothing left out", "passt nicht" not in done.stderr and "steht nur" not in done.stderr,
          done.stderr)
    runs, _ = runs_of(os.path.join(out, "kalender_2027-01.pdf"))
    day_size = max(r["size"] for r in runs if r["text"].isdigit())
    # Not entries: the numbers, the weekdays, the small months' names and weekday initials.
    entries = [r for r in runs if not r["text"].strip().isdigit() and r["text"] not in WEEKDAYS
               and not re.fullmatch(r"\S+ 20\d\d", r["text"]) and r["size"] < day_size
               and not re.fullmatch(r"[MDFS ]+", r["text"])]
    sizes = sorted({round(r["size"], 1) for r in entries})
    # 9 pt are 18.75 pixels at 150 dpi: whole pixels make it 9.12 pt.
    check("January: every entry at 9 pt or more, in one size", len(sizes) == 1 and sizes[0] >= 9 - 0.25,
          f"sizes {sizes}")
    shown = bare("".join(r["text"] for r in entries))
    for entry in JANUARY:
        check(f"January: {entry} shown", bare(entry) in shown, shown[:300])


def period_case(tmp):
    """A period whose name is too long for its one day in a row: left out there, said once,
    and shown whole within its days of the next row."""
    name = "Sommerferien der Grundschule am Rathaus und der Musikschule Oberhausen-Rheinhausen"
    ics = os.path.join(tmp, "lang.ics")
    with open(ics, "w", encoding="utf-8") as f:
        # 26 December 2027 is a Sunday: alone in its row; the 27th to 31st fill the next.
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                f"SUMMARY:{name}\r\nDTSTART;VALUE=DATE:20271226\r\nDTEND;VALUE=DATE:20280101\r\n"
                "END:VEVENT\r\nEND:VCALENDAR\r\n")
    out = os.path.join(tmp, "zeitraum")
    done = write(out, "--layout=wall", "--paper=A4", "--dpi=150", "--month=12", "--year=2027", "--format=pdf",
                 f"--shade={ics}")
    check("period: written", done.returncode == 0, done.stderr)
    if done.returncode != 0:
        return
    told = [line for line in done.stderr.splitlines() if f'"{name}"' in line]
    check("period: said once, for the row that leaves it out",
          len(told) == 1 and "26.12.2027" in told[0] and "nicht in dieser" in told[0], done.stderr)
    runs, _ = runs_of(os.path.join(out, "kalender_2027-12.pdf"))
    numbers = {}  # the page's own day numbers are the largest; the small months come first here
    for r in runs:
        if r["text"].isdigit() and 1 <= int(r["text"]) <= 31:
            day = int(r["text"])
            if day not in numbers or r["size"] > numbers[day]["size"]:
                numbers[day] = r
    pieces = [r for r in runs if r["size"] < numbers[1]["size"] and bare(r["text"]) and bare(r["text"]) in bare(name)
              and len(bare(r["text"])) > 3]
    check("period: shown whole in the row with room", bare(name) in "".join(bare(p["text"]) for p in pieces),
          str([p["text"] for p in pieces]))
    left, top = numbers[27]["x0"] - 8, numbers[27]["y1"]
    check("period: within its days of that row", all(p["x0"] >= left and p["y1"] <= top and p["y0"] > top - 200
                                                      for p in pieces), str(pieces))


def reference_times():
    """The appointments' starts in Berlin as Debian's independent reader sees them: the
    table the pages are held against must be theirs."""
    try:
        import datetime
        import icalendar
        import recurring_ical_events
        from dateutil import tz
    except ImportError as missing:
        print(f"skipped: the starts are not compared with python3-recurring-ical-events ({missing})")
        return
    with open(os.path.join(EVENTS, "family2027.ics"), "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    berlin = tz.gettz("Europe/Berlin")
    starts = {}
    for event in recurring_ical_events.of(calendar).between(datetime.date(2027, 3, 1), datetime.date(2027, 4, 1)):
        start = event["DTSTART"].dt
        if isinstance(start, datetime.datetime):
            starts.setdefault(str(event["SUMMARY"]), set()).add(start.astimezone(berlin).strftime("%H:%M"))
    check("reference: the same appointments have a start", set(starts) == set(TIMES), f"{sorted(starts)}")
    for name, time in TIMES.items():
        check(f"reference: {name} at {time}", starts.get(name) == {time}, str(starts.get(name)))


def year_case(tmp):
    common = ["--year-page", "--paper=A4", "--dpi=100", "--year=2027", "--format=png,pdf", "--holidays=DE"]
    plain, shaded = os.path.join(tmp, "plain"), os.path.join(tmp, "shaded")
    a = write(plain, *common)
    b = write(shaded, *common, f"--shade={EVENTS}/ferien2027.ics")
    check("year page: written with and without --shade", a.returncode == 0 and b.returncode == 0, a.stderr + b.stderr)
    if a.returncode or b.returncode:
        return
    runs, _ = runs_of(os.path.join(shaded, "jahr_2027_uebersicht.pdf"))
    texts = {r["text"] for r in runs}
    # A swatch for each file and colour, its periods' names beside it: the two of the file's
    # own colour together, the one with a COLOR of its own apart.
    for names in (["Osterferien", "Weihnachtsferien"], ["Herbstferientag"]):
        check(f"year page: {', '.join(names)} beside one swatch", ", ".join(names) in texts,
              str(sorted(texts))[-300:])
    with Image.open(os.path.join(plain, "jahr_2027_uebersicht.png")) as p, \
            Image.open(os.path.join(shaded, "jahr_2027_uebersicht.png")) as s:
        p, s = p.convert("RGB"), s.convert("RGB")
        tint = (0xE4, 0xF1, 0xDC)
        count = sum(1 for px in s.getdata() if px == tint)
        check("year page: the periods' days tinted", count > 100, f"{count} pixels of the tint")
        check("year page: no tint without --shade", all(px != tint for px in p.getdata()))


with tempfile.TemporaryDirectory() as work:
    reference_times()
    wall_cases(work)
    january_case(work)
    period_case(work)
    year_case(work)
print(f"{failures} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
