#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Hostile iCalendar files through the real program under a 300 MB address-space limit:
each is read (exit 0) or refused in German naming the file (exit 2, nothing written); never
a crash, a hang, an English or a raw control character. What they cost is measured by
bench/events_hostile.py, which writes the same files.
    events_hostile_check.py <orvanta-cli>"""
import os, resource, subprocess, sys, tempfile, datetime

LIMIT = 300 << 20
HANG = 60.0  # wall-clock seconds after which a run counts as hanging, however busy the machine
HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
FOOT = "END:VCALENDAR\r\n"


def event(summary, *lines):
    return ("BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\n" +
            "".join(l + "\r\n" for l in lines) + "END:VEVENT\r\n")


def cal(*events):
    return HEAD + "".join(events) + FOOT


def hostile_files():
    return dict(FILES)


FILES = {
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
    FILES["rule%02d.ics" % i] = cal(event("never", "DTSTART:00010101T000000Z", "RRULE:" + rule))

# The runs: each file for a month, the big and the slow ones for a year too; and what is no file.
BIG = [n for n in FILES if n.startswith("big_")]
RUNS = [(n, False) for n in sorted(FILES) + ["fifo.ics", "folder.ics", "/dev/zero", "/proc/self/mem"]]
RUNS += [(n, True) for n in BIG + ["secondly.ics", "many_never.ics"]]


def write_files(work):
    for name, text in FILES.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(text.encode("utf-8", "surrogateescape"))
    os.mkfifo(os.path.join(work, "fifo.ics"))
    os.mkdir(os.path.join(work, "folder.ics"))


def arguments(cli, work, name, year):
    out = os.path.join(work, "out-" + os.path.basename(name) + ("-year" if year else ""))
    args = [cli, "--events=" + name, "-y", "2026", "-m", "3", "--width=64", "--height=64", "-o", out]
    return (args + ["--whole-year"] if year else args), out


def main(cli):
    with tempfile.TemporaryDirectory() as work:
        sys.exit(1 if check(cli, work) else 0)


def check(cli, work):
    failed = False
    write_files(work)
    assert all(8 << 20 < len(FILES[n]) <= 10 << 20 for n in BIG), [len(FILES[n]) for n in BIG]

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))

    for name, year in RUNS:
        args, out = arguments(cli, work, name, year)
        try:
            p = subprocess.run(args, cwd=work, preexec_fn=limit, capture_output=True, timeout=HANG,
                               env=dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8"))
            status, err = p.returncode, p.stderr.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            status, err = "hang", ""
        lines = err.split("\n")
        first = lines[0]
        # A refusal is the first line; warnings about what was left out may stand before a page.
        ok = (status == 0 and all(l.startswith('orvanta-cli: Warnung: Termindatei "%s"' % name) or l == ""
                                  for l in lines)) or \
             (status == 2 and first.startswith('orvanta-cli: Termindatei "%s"' % name) and
              not (os.path.isdir(out) and os.listdir(out)))
        if any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f or 0x202a <= ord(c) <= 0x202e or 0x2066 <= ord(c) <= 0x2069
               for c in err.replace("\n", "")):
            ok = False
        print("%-22s %-5s exit %-4s %s" % (name, "year" if year else "month", status, first[:110]))
        if not ok:
            print("FAIL: %s: not read nor refused in German naming the file" % name)
            failed = True
    return failed


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
