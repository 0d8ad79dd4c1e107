#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What iCalendar files cost the program: processor seconds and peak memory of each hostile
file of tests/events_hostile_check.py (goal: the slowest ≤ 1 s), and of ordinary calendars
that grow (goal: linear; a 10 MB file of 20,000 events ≤ 1 s and ≤ 100 MB for a month and
for a year): a 5 MB SUMMARY, one file given 10 and 40 times.

    /usr/bin/python3 bench/events_hostile.py [--cli build/cli/orvanta-cli] [--rounds 3]
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import events_hostile_check as hostile  # noqa: E402


def run(args, cwd):
    """Processor seconds and peak resident MB of one run of the program."""
    child = subprocess.Popen(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8"))
    _, status, usage = os.wait4(child.pid, 0)
    return os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def best(args, cwd, rounds):
    runs = [run(args, cwd) for _ in range(rounds)]
    return runs[0][0], min(r[1] for r in runs), max(r[2] for r in runs)


def ordinary(events, summary=None):
    text = [hostile.HEAD]
    for i in range(events):
        text.append(hostile.event(summary or ("Termin %d mit einem Namen, wie ihn Menschen schreiben" % i),
                                  "UID:%d@example.org" % i, "DTSTART;TZID=Europe/Berlin:2026%02d%02dT1%d0000"
                                  % (i % 12 + 1, i % 28 + 1, i % 10), "DTEND;TZID=Europe/Berlin:2026%02d%02dT2%d0000"
                                  % (i % 12 + 1, i % 28 + 1, i % 4),
                                  "RRULE:FREQ=YEARLY" if i % 3 == 0 else "RRULE:FREQ=WEEKLY;COUNT=4",
                                  "DESCRIPTION:" + "Beschreibung, die nur Platz braucht. " * 10, "LOCATION:"))
    text.append(hostile.FOOT)
    return "".join(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/cli/orvanta-cli")
    parser.add_argument("--rounds", type=int, default=3)
    a = parser.parse_args()
    cli = os.path.abspath(a.cli)
    with tempfile.TemporaryDirectory() as work:
        hostile.write_files(work)
        print("%-24s %-5s %5s %8s %8s" % ("hostile file", "", "exit", "cpu s", "peak MB"))
        slowest = (0.0, "")
        for name, year in hostile.RUNS:
            args, _ = hostile.arguments(cli, work, name, year)
            status, cpu, peak = best(args, work, a.rounds)
            slowest = max(slowest, (cpu, name + (" (year)" if year else "")))
            print("%-24s %-5s %5s %8.2f %8.0f" % (name, "year" if year else "month", status, cpu, peak))
        print("slowest: %s, %.2f s processor time (goal ≤ 1 s)" % (slowest[1], slowest[0]))

        files = {"ordinary_1mb.ics": ordinary(2000), "ordinary_10mb.ics": ordinary(20000),
                 "summary_5mb.ics": ordinary(1, "x" * (5 << 20))}
        for name, text in files.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        print("\n%-34s %5s %8s %8s %8s" % ("ordinary calendar", "MB", "exit", "cpu s", "peak MB"))
        cases = [("ordinary_10mb.ics month", ["--events=ordinary_10mb.ics"], 10),
                 ("ordinary_10mb.ics year", ["--events=ordinary_10mb.ics", "--whole-year"], 10),
                 ("summary_5mb.ics month", ["--events=summary_5mb.ics"], 5),
                 ("ordinary_1mb.ics once", ["--events=ordinary_1mb.ics"], 1),
                 ("ordinary_1mb.ics 10 times", ["--events=ordinary_1mb.ics"] * 10, 10),
                 ("ordinary_1mb.ics 40 times", ["--events=ordinary_1mb.ics"] * 40, 40)]
        for label, events, size in cases:
            args = [cli] + events + ["-y", "2026", "-m", "3", "--list-holidays"]
            status, cpu, peak = best(args, work, a.rounds)
            print("%-34s %5d %8s %8.2f %8.0f" % (label, size, status, cpu, peak))


if __name__ == "__main__":
    main()
