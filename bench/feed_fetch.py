#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process cost of a large calendar feed from a server on 127.0.0.1.

Serves a gzip feed of 20,000 events (about 10 MB on the wire) from an http.server of its
own and draws one month from it: a first fetch into an empty cache (time and peak memory),
a revalidated run that gets a 304, and the same month drawn from the cached file itself.
Prints the medians; the revalidated run's excess over the cached file is the figure the
cache must keep small.

    python3 bench/feed_fetch.py [--cli build/cli/orvanta-cli] [--rounds 5]
"""
import argparse
import base64
import gzip
import http.server
import os
import random
import statistics
import subprocess
import tempfile
import threading
import time


def feed(events):
    rng = random.Random(2027)
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Orvanta bench//DE"]
    for i in range(events):
        day = 1 + i % 365
        month, mday = 1, day
        for m, length in enumerate((31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31), 1):
            if mday <= length:
                month = m
                break
            mday -= length
        note = base64.b64encode(rng.randbytes(480)).decode()
        lines += ["BEGIN:VEVENT", f"UID:bench-{i}@orvanta", "DTSTAMP:20270101T000000Z",
                  f"DTSTART:2027{month:02d}{mday:02d}T{8 + i % 10:02d}0000Z", f"SUMMARY:Termin {i}"]
        lines += ["DESCRIPTION:" + note[:60]] + [" " + note[k:k + 74] for k in range(60, len(note), 74)]
        lines += ["END:VEVENT"]
    lines.append("END:VCALENDAR")
    return ("\r\n".join(lines) + "\r\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/cli/orvanta-cli")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    text = feed(20000)
    body = gzip.compress(text, 6)
    print(f"feed: 20000 events, {len(text) / 1e6:.1f} MB, {len(body) / 1e6:.1f} MB gzip")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_PROPFIND(self):
            self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.send_response(405)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            if self.headers.get("If-None-Match") == '"bench"':
                self.send_response(304)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("ETag", '"bench"')
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/bench.ics"

    with tempfile.TemporaryDirectory() as tmp:
        cache = os.path.join(tmp, "cache")
        env = {"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "TZ": "UTC", "HOME": tmp, "XDG_CACHE_HOME": cache}

        def run(*extra):
            start = time.perf_counter()
            proc = subprocess.Popen([cli, "--year=2027", "--month=3", *extra, "-o", os.path.join(tmp, "out")],
                                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            _, status, usage = os.wait4(proc.pid, 0)
            elapsed = time.perf_counter() - start
            err = proc.stderr.read().decode()
            proc.stderr.close()
            if os.waitstatus_to_exitcode(status) != 0:
                raise SystemExit(f"orvanta-cli failed: {err}")
            return elapsed, usage.ru_maxrss / 1024, usage.ru_utime + usage.ru_stime

        cold, revalidated, cached = [], [], []
        for _ in range(args.rounds):
            subprocess.run(["rm", "-rf", cache], check=True)
            cold.append(run(f"--events={url}"))
            copy = next(os.path.join(cache, "orvanta", f) for f in os.listdir(os.path.join(cache, "orvanta"))
                        if f.endswith(".ics"))
            # Alternating, so that the machine's load falls on both alike.
            revalidated.append(run(f"--events={url}"))
            cached.append(run(f"--events={copy}"))
        server.shutdown()

    # The processor time beside the wall clock: on a shared machine it is the steadier figure.
    def line(name, runs):
        return (f"{name:<24} median {statistics.median(r[0] for r in runs):6.3f} s "
                f"(min {min(r[0] for r in runs):.3f}), cpu {statistics.median(r[2] for r in runs):6.3f} s, "
                f"peak {max(r[1] for r in runs):6.1f} MB")

    print(line("first fetch", cold))
    print(line("revalidated (304)", revalidated))
    print(line("the cached file itself", cached))
    excess = statistics.median(r[0] - c[0] for r, c in zip(revalidated, cached))
    cpu = statistics.median(r[2] - c[2] for r, c in zip(revalidated, cached))
    print(f"revalidated minus cached file: median {excess:+.3f} s (cpu {cpu:+.3f} s)")


if __name__ == "__main__":
    main()
