#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Real calendars that other projects publish as test data, and a few of our own, read by the program
(--list-holidays, TZ=Europe/Berlin) and by python3-recurring-ical-events, compared day by
day over a year. Where they differ, the table names the days and the RFC clause (or the
program's own rule) by which the program is right; any other difference fails. A timed event
is on each day it touches for the reference, which the program follows but for a night's
first hours; a yearly event on 29 February is compared with and without --leap-day.
    calendar_corpus_check.py <orvanta-cli> <corpus folder>"""
import datetime, os, shutil, subprocess, sys, tempfile

try:
    import icalendar
    import recurring_ical_events
    from dateutil import tz
except ImportError as e:
    print("SKIP: the reference reader is missing (python3-recurring-ical-events): %s" % e)
    sys.exit(77)

cli, corpus = sys.argv[1], sys.argv[2]
BERLIN = tz.gettz("Europe/Berlin")

# (file, year, known): the differences the reference reader gets wrong, by "+name" (days
# only the program shows) and "-name" (days only the reference shows), each with the clause
# by which the program is right. Every known difference must still occur. Where the
# reference cannot read the file at all, "days" lists what the program must show.
SERIES_ZONE = ("RFC 5545 3.8.4.4, 3.8.5.1: a RECURRENCE-ID in UTC names the instant of the instance in the "
               "series' zone, and a DATE EXDATE of a timed series the series' own day; Debian's 2.0.1 "
               "compares them with the wrong clock")
CASES = [
    ("recurring-ical-events/google-moved-event.ics", 2021, {}),
    ("recurring-ical-events/google-moved-event.ics", 2022, {}),
    ("recurring-ical-events/thunderbird-cancelled-instance.ics", 2020,
     {"-one is cancelled": "RFC 5545 3.8.1.11, 3.8.4.4: the override with STATUS:CANCELLED cancels its instance"}),
    ("recurring-ical-events/range-thisandfuture.ics", 2024,
     {"+MODIFIED EVENT": "RFC 5545 3.2.13: RANGE=THISANDFUTURE changes the instance and all later ones",
      "+EDITED EVENT": "RFC 5545 3.2.13: the second RANGE=THISANDFUTURE takes over from 23 September",
      "-ORIGINAL EVENT": "RFC 5545 3.2.13: from 13 September the series is the overrides'"}),
    ("recurring-ical-events/range-thisandfuture.ics", 2025,
     {"+EDITED EVENT": "RFC 5545 3.2.13: RANGE=THISANDFUTURE changes all later instances",
      "-ORIGINAL EVENT": "RFC 5545 3.2.13: from 23 September 2024 the series is the override's"}),
    ("recurring-ical-events/each-week-but-two-deleted.ics", 2019, {}),
    ("recurring-ical-events/date-exdate-timed-series.ics", 2024,
     {"+new york utc id": SERIES_ZONE, "-new york utc id": SERIES_ZONE, "-new york utc id next day": SERIES_ZONE,
      "-new york next day": SERIES_ZONE}),
    ("recurring-ical-events/exdate-other-timezone.ics", 2022, {}),
    ("recurring-ical-events/period-rdate-duration.ics", 2024,
     {"reference": "RFC 5545 3.8.5.2: an RDATE may be a PERIOD; Debian's dateutil cannot sort one",
      "days": ["2024-09-12  The RDATE is a period with a duration.",
               "2024-09-13  The RDATE is a period with a duration."]}),
    ("recurring-ical-events/recurrence-id-formats.ics", 2020, {}),
    ("recurring-ical-events/calendarlabs-germany-holidays.ics", 2019, {}),
    ("recurring-ical-events/calendarlabs-germany-holidays.ics", 2020, {}),
    ("recurring-ical-events/sequence-exdate-rdate-dates.ics", 2024,
     {"-test123": "RFC 5545 3.8.7.4: the version with the higher SEQUENCE replaces the other, its EXDATE and "
                  "RDATE with it"}),
    ("recurring-ical-events/thunderbird-moved-instances.ics", 2019, {}),
    ("recurring-ical-events/deleted-modification.ics", 2024, {}),
    ("recurring-ical-events/davx5-exdate-list.ics", 2019, {}),
    ("recurring-ical-events/davx5-exdate-list.ics", 2020, {}),
    ("ical.js/date-exdate-utc-series.ics", 2024,
     {"-Termin": "RFC 5545 3.8.5.1: a DATE EXDATE takes out its day's instance of a timed series (here one in "
                 "UTC); Debian's 2.0.1 never matches a DATE with a DATE-TIME"}),
    ("ical.js/zimbra-rdate-override.ics", 2012, {}),
    ("ical.js/zimbra-rdate-override.ics", 2013, {}),
    ("python-icalendar/exchange-windows-zone-alarm.ics", 2024, {}),
    ("python-icalendar/google-exdates-new-york.ics", 2013, {}),
    ("khal/outlook-windows-zone-name.ics", 2019, {}),
    ("khal/calendarserver-moved-and-cancelled.ics", 2014,
     {"-Arbeit": "RFC 5545 3.8.1.11, 3.8.4.4: the override with STATUS:CANCELLED cancels its instance"}),
    ("khal/override-before-master.ics", 2013, {}),
    ("khal/override-before-master.ics", 2014, {}),
    ("khal/rdate-without-value.ics", 2015, {}),
    ("khal/rdate-without-value.ics", 2016, {}),
    ("khal/utc-exdates-new-york.ics", 2011, {}),
    ("khal/floating-overrides-no-master.ics", 2014, {}),
    ("khal/unknown-zone-override.ics", 2014, {}),
]


# Small calendars of our own for rules the corpus lacks, each beside an unrelated event that
# must stay: sub-daily counts (walked as the series' end, on the wall clock across the changes
# of the clocks) and UNTIL before DTSTART.
def generated(*lines):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
            "BEGIN:VEVENT\r\nUID:good\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270105\r\n"
            "SUMMARY:Zahnarzt\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:rule\r\nDTSTAMP:20260101T000000Z\r\n"
            "SUMMARY:Serie\r\n" + "".join(l + "\r\n" for l in lines) + "END:VEVENT\r\nEND:VCALENDAR\r\n")


NIGHT = ("the program's rule: an end by 06:00 of the next morning belongs to the day before, a party till "
         "02:00 is no event over two days; the reference shows every day the event touches")
UNTIL_FIRST = ("RFC 5545 3.8.5.3: DTSTART is the first instance whatever UNTIL says; Debian's 2.0.1 drops it "
               "where both are in UTC")
GENERATED = [
    ("count-minutely-spring.ics", 2027, {},
     generated("DTSTART;TZID=Europe/Berlin:20270301T221500", "RRULE:FREQ=MINUTELY;INTERVAL=7;COUNT=20000")),
    ("count-hourly-autumn.ics", 2027, {},
     generated("DTSTART;TZID=Europe/Berlin:20261020T083000", "RRULE:FREQ=HOURLY;INTERVAL=5;COUNT=2000")),
    ("count-secondly-floating.ics", 2027, {},
     generated("DTSTART:20270310T120000", "RRULE:FREQ=SECONDLY;INTERVAL=59;COUNT=50000")),
    ("count-secondly-utc.ics", 2027, {}, generated("DTSTART:20271230T200000Z", "RRULE:FREQ=SECONDLY;COUNT=30000")),
    ("until-first-date.ics", 2027, {}, generated("DTSTART;VALUE=DATE:20270110", "RRULE:FREQ=DAILY;UNTIL=20270101")),
    ("until-first-floating.ics", 2027, {},
     generated("DTSTART:20270110T100000", "RRULE:FREQ=WEEKLY;UNTIL=20270109T100000")),
    ("until-first-utc.ics", 2027, {"+Serie": UNTIL_FIRST},
     generated("DTSTART:20270110T100000Z", "RRULE:FREQ=DAILY;UNTIL=20260110T100000Z")),
    # Timed events over several days: a school trip, weekends away, one ending at midnight.
    ("trip-five-days.ics", 2027, {},
     generated("DTSTART;TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/Berlin:20270514T170000")),
    ("trip-weekends.ics", 2027, {},
     generated("DTSTART;TZID=Europe/Berlin:20270507T160000", "DTEND;TZID=Europe/Berlin:20270509T140000",
               "RRULE:FREQ=WEEKLY;COUNT=3")),
    ("trip-utc-new-year.ics", 2027, {},
     generated("DTSTART:20261231T150000Z", "DURATION:P1DT20H")),
    ("ends-at-midnight.ics", 2027, {},
     generated("DTSTART;TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/Berlin:20270513T000000")),
    ("party-till-two.ics", 2027, {"-Serie": NIGHT},
     generated("DTSTART;TZID=Europe/Berlin:20270515T200000", "DTEND;TZID=Europe/Berlin:20270516T020000",
               "RRULE:FREQ=MONTHLY;COUNT=3")),
]


def reference(path, year):
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    # A day either side: a time late on 31 December in UTC is on 1 January in Berlin.
    events = recurring_ical_events.of(calendar).between(datetime.date(year - 1, 12, 30),
                                                       datetime.date(year + 1, 1, 2))
    days = set()
    for e in events:
        name = str(e.get("SUMMARY", "")) or "Termin"
        start = e["DTSTART"].dt
        if isinstance(start, datetime.datetime):
            end = e["DTEND"].dt if "DTEND" in e else start + (e["DURATION"].dt if "DURATION" in e else
                                                                datetime.timedelta(0))
            local = lambda t: t.astimezone(BERLIN).replace(tzinfo=None) if t.tzinfo else t
            first, last = local(start), local(end)
            # every day the event touches, its end exclusive
            days_touched = (last - datetime.timedelta(microseconds=1)).date() if last > first else first.date()
            first = first.date()
            span = max(1, (days_touched - first).days + 1)
        else:
            first, end = start, e.get("DTEND")
            end = end.dt if end is not None else start + (e["DURATION"].dt if "DURATION" in e else datetime.timedelta(1))
            span = max(1, (end - start).days)
        for k in range(span):
            d = first + datetime.timedelta(k)
            if d.year == year:
                days.add("%s  %s" % (d.isoformat(), name))
    return days


def program(path, year, extra=()):
    p = subprocess.run([cli, "--events=" + path, "-y", str(year), "--whole-year", "--list-holidays", *extra],
                       capture_output=True, env=dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8"))
    if p.returncode != 0:
        return None, p.stderr.decode("utf-8", "replace")
    source = "  [%s]" % os.path.basename(path)
    lines = p.stdout.decode("utf-8").splitlines()
    return {l[:-len(source)] if l.endswith(source) else l for l in lines}, p.stderr.decode("utf-8", "replace")


failed = False


def fail(text):
    global failed
    failed = True
    print("FAIL: " + text)


own = tempfile.mkdtemp()
for name, year, known, text in GENERATED:
    with open(os.path.join(own, name), "w", encoding="utf-8") as f:
        f.write(text)
    CASES.append(("own/" + name, year, known))

for name, year, known in CASES:
    path = os.path.join(own, name[4:]) if name.startswith("own/") else os.path.join(corpus, name)
    ours, err = program(path, year)
    if ours is None:
        fail("%s %d: refused: %s" % (name, year, err.strip()))
        continue
    if "reference" in known:
        print("%-62s %d: %3d days; the reference cannot read it: %s" % (name, year, len(ours), known["reference"]))
        if sorted(ours) != known["days"]:
            fail("%s %d: %s instead of %s" % (name, year, sorted(ours), known["days"]))
        continue
    theirs = reference(path, year)
    diff = sorted(["+" + d for d in ours - theirs] + ["-" + d for d in theirs - ours])
    by_name = {}
    for d in diff:
        by_name.setdefault(d[0] + d[13:], []).append(d)
    print("%-62s %d: %3d days, %d differences, all known" % (name, year, len(ours), len(diff))
          if set(by_name) == set(known) else "%-62s %d: %3d days" % (name, year, len(ours)))
    for key, days in sorted(by_name.items()):
        if key not in known:
            fail("%s %d: %s (+ only the program, - only the reference)" % (name, year, ", ".join(days[:6])))
    for key, reason in sorted(known.items()):
        if key not in by_name:
            fail("%s %d: the known difference %s (%s) is gone" % (name, year, key, reason))

# A birthday on 29 February: the reference (RFC 5545) has it in leap years only, as the
# program has it by default and with "aus"; with 28.2. or 1.3. the program adds that day in
# the common years, and nothing else.
birthday = os.path.join(own, "leap-day.ics")
with open(birthday, "w", encoding="utf-8") as f:
    f.write(generated("DTSTART;VALUE=DATE:20240229", "RRULE:FREQ=YEARLY"))
for year in (2027, 2028, 2100):
    theirs = reference(birthday, year)
    leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
    if leap != any(d.startswith("%d-02-29" % year) for d in theirs):
        fail("leap-day.ics %d: the reference shows %s" % (year, sorted(theirs)))
    for choice, day in ((None, None), ("aus", None), ("28.2.", (2, 28)), ("1.3.", (3, 1))):
        ours, err = program(birthday, year, [] if choice is None else ["--leap-day=" + choice])
        want = set(theirs)
        if day is not None and not leap:
            want.add("%s  Serie" % datetime.date(year, *day).isoformat())
        label = "leap-day.ics %d %s" % (year, choice or "(default)")
        if ours is None:
            fail("%s: refused: %s" % (label, err.strip()))
        elif ours != want:
            fail("%s: %s, expected %s" % (label, sorted(ours), sorted(want)))
        else:
            print("%-62s %d: %3d days, as the reference%s" % (label, year, len(ours),
                                                              "" if want == theirs else " and the asked day"))
shutil.rmtree(own)
sys.exit(1 if failed else 0)
