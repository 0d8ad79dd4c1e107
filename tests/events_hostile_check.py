#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Hostile iCalendar files through the real program under a 300 MB address-space limit:
each is read (exit 0) or refused in German naming the file (exit 2, nothing written), within
5 s for a month and for a year; never a crash, a hang, an English or a raw control character.
    events_hostile_check.py <orvanta-cli>"""
import os, resource, subprocess, sys, tempfile, time, datetime

cli = sys.argv[1]
LIMIT = 300 << 20
SECONDS = 5.0
HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
FOOT = "END:VCALENDAR\r\n"


def event(summary, *lines):
    return ("BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\n" +
            "".join(l + "\r\n" for l in lines) + "END:VEVENT\r\n")


def cal(*events):
    return HEAD + "".join(events) + FOOT


files = {
    "secondly.ics": cal(event("s", "DTSTART:20000101T000000Z", "RRULE:FREQ=SECONDLY")),
    "long_summary.ics": cal(event("x" * 20000, "DTSTART:20260101T000000Z", "RRULE:FREQ=SECONDLY")),
    "span_secondly.ics": cal(event("a", "DTSTART;VALUE=DATE:20260101", "DTEND;VALUE=DATE:20270101",
                                   "RRULE:FREQ=SECONDLY")),
    "year9999.ics": cal(event("y", "DTSTART;VALUE=DATE:99990101", "DTEND;VALUE=DATE:99991231", "RRULE:FREQ=DAILY")),
    "forever_span.ics": cal(event("y", "DTSTART;VALUE=DATE:00010101", "DTEND;VALUE=DATE:99991231",
                                  "RRULE:FREQ=DAILY")),
    "vtimezone_secondly.ics": HEAD + "BEGIN:VTIMEZONE\r\nTZID:Fast\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "RRULE:FREQ=SECONDLY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
    event("z", "DTSTART;TZID=Fast:20260301T100000") + FOOT,
    "exdates.ics": cal(event("ex", "DTSTART;VALUE=DATE:20000101", "RRULE:FREQ=DAILY", *[
        "EXDATE;VALUE=DATE:" + (datetime.date(2000, 1, 1) + datetime.timedelta(days=d)).strftime("%Y%m%d")
        for d in range(20000)])),
    "nested.ics": HEAD + "BEGIN:X-A\r\n" * 30000 + "END:X-A\r\n" * 30000 + FOOT,
    "tzid_path.ics": cal(event("p", "DTSTART;TZID=../../../../etc/passwd:20260101T100000")),
    "escapes.ics": cal(event("e", "DTSTART:2026XX01T100000\x1b]0;title\x07\x1b[31m\xc2\x9b\u202e")),
    "year0.ics": cal(event("y", "DTSTART:00000101T100000")),
    "two_calendars.ics": cal(event("a", "DTSTART:20260101T100000Z")) * 2,
    "nul.ics": HEAD + "\0\r\n" + FOOT,
    "rdate_period.ics": cal(event("r", "DTSTART:20260101T100000Z", "RDATE;VALUE=PERIOD:20260301T100000Z/PT1H")),
    # Ten megabytes: recurring events in a zone, and all-day events over the whole year.
    "big_daily.ics": cal(*[event("Termin Nummer %d mit einem Namen" % i, "UID:%d" % i,
                                 "DTSTART;TZID=Europe/Berlin:20200101T190000", "RRULE:FREQ=WEEKLY;BYDAY=MO,TH")
                           for i in range(50000)]),
    "big_allday.ics": cal(*[event("Ganzes Jahr %d" % i, "UID:%d" % i, "DTSTART;VALUE=DATE:20260101",
                                  "DTEND;VALUE=DATE:20270101") for i in range(70000)]),
    # The same never-matching rule many times over: the budget is per file.
    "many_never.ics": cal(*[event("n%d" % i, "DTSTART:20000101T000000", "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30")
                            for i in range(3000)]),
}
for i, rule in enumerate([
        "FREQ=SECONDLY;BYSECOND=60", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "FREQ=DAILY;BYYEARDAY=366",
        "FREQ=SECONDLY;BYYEARDAY=366", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "FREQ=HOURLY;INTERVAL=2;BYHOUR=3",
        "FREQ=SECONDLY;INTERVAL=2;BYSECOND=1", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;COUNT=5",
        "FREQ=SECONDLY;BYSECOND=60;COUNT=5", "FREQ=MINUTELY;COUNT=2000000000",
        "FREQ=DAILY;BYHOUR=" + ",".join(map(str, range(24))) + ";BYMINUTE=" + ",".join(map(str, range(60)))]):
    files["rule%02d.ics" % i] = cal(event("never", "DTSTART:00010101T000000Z", "RRULE:" + rule))

failed = False
with tempfile.TemporaryDirectory() as work:
    for name, text in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(text.encode("utf-8", "surrogateescape"))
    os.mkfifo(os.path.join(work, "fifo.ics"))
    os.mkdir(os.path.join(work, "folder.ics"))
    big = [n for n in files if n.startswith("big_")]
    assert all(8 << 20 < len(files[n]) <= 10 << 20 for n in big), [len(files[n]) for n in big]

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))

    runs = [(n, False) for n in sorted(files) + ["fifo.ics", "folder.ics", "/dev/zero", "/proc/self/mem"]]
    runs += [(n, True) for n in big + ["secondly.ics", "many_never.ics"]]
    for name, year in runs:
        out = os.path.join(work, "out-" + os.path.basename(name) + ("-year" if year else ""))
        args = [cli, "--events=" + name, "-y", "2026", "-m", "3", "--width=64", "--height=64", "-o", out]
        if year:
            args.append("--whole-year")
        # Processor time, not wall time: what the file costs, whatever else the shared
        # machine runs meanwhile (the wall clock still bounds a hang below).
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        try:
            p = subprocess.run(args, cwd=work, preexec_fn=limit, capture_output=True, timeout=SECONDS * 6,
                               env=dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8"))
            status, err = p.returncode, p.stderr.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            status, err = "hang", ""
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        took = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        first = err.split("\n")[0]
        ok = status == 0 or (status == 2 and first.startswith('orvanta-cli: Termindatei "%s"' % name) and
                             not (os.path.isdir(out) and os.listdir(out)))
        if any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f or 0x202a <= ord(c) <= 0x202e or 0x2066 <= ord(c) <= 0x2069
               for c in first):
            ok = False
        print("%-22s %-5s exit %-4s %5.2f s cpu  %s" % (name, "year" if year else "month", status, took, first[:100]))
        if not ok:
            print("FAIL: %s: not read nor refused in German naming the file" % name)
            failed = True
        if took > SECONDS:
            print("FAIL: %s took %.2f s, more than %.0f s" % (name, took, SECONDS))
            failed = True
sys.exit(1 if failed else 0)
