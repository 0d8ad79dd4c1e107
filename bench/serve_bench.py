#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""orvanta-serve against Debian's nginx serving the same bytes as a static file.

Both listen on free ports of 127.0.0.1 only; nginx's configuration lives in a temporary
folder; both are stopped at the end, also when a row fails. With `wrk`:

  * the cached picture of one display (200s), 2 threads, 100 connections, nginx first;
  * the same with `If-None-Match` and each server's own ETag (304s);
  * the picture at 1000 connections (`wrk --latency`), its 99th percentile: flat out,
    where every server's latency is the connections over its throughput, and with each
    connection waiting a random time between its requests, 1100 a second together (a
    million displays polling every 15 minutes), where the goal of 10 ms applies;

then, from the running service, the time of the first request after the display's
calendar file changed (a new picture drawn, 800 x 480; each round's changed file checked
to give a new ETag), and the resident memory of a service with 1000 displays configured,
after start and after each has drawn its picture once.

    cmake --preset bench && cmake --build --preset bench
    /usr/bin/python3 bench/serve_bench.py [--build build-bench] [--duration 10] [--rounds 15]

Needs Debian's nginx (nginx-light) and wrk (scripts/install-deps.sh bench). A row whose
program is missing is printed as not run, with the reason; the exit status is then 2, 1
when a goal is missed, 0 when all are met. Compare the ratios of one run: the machine
may be shared.
"""
import argparse
import datetime
import os
import re
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

# The sibling benchmark imported without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_frames import TODAY, appointments, write_calendar  # noqa: E402


def pace_duration(duration, args):
    """Long enough for every paced connection to ask several times."""
    return max(duration, 10 * round(1000 / args.rate) + 5)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(url, headers=None):
    """Status, headers and body of one GET; a 304 or an error status is an answer too."""
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=60) as response:
            return response.status, response.headers, response.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


def wait_until_answering(url, proc, name):
    """Polls until the server answers; a server that ends first is a failure with its log."""
    for _ in range(600):
        if proc.poll() is not None:
            raise RuntimeError(f"{name} endete mit {proc.returncode} vor der ersten Antwort")
        try:
            get(url)
            return
        except (urllib.error.URLError, ConnectionError, socket.timeout):
            time.sleep(0.1)
    raise RuntimeError(f"{name} antwortet nach 60 s nicht auf {url}")


class Servers:
    """Every process started here, stopped on leaving, in reverse order; their home is the bench's."""

    def __enter__(self):
        return self

    def __init__(self, home):
        self.procs = []
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
                        XDG_STATE_HOME=f"{home}/.local/state", XDG_CACHE_HOME=f"{home}/.cache")

    def start(self, cmd, log):
        proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=self.env)
        self.procs.append(proc)
        return proc

    def stop(self, proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if proc in self.procs:
            self.procs.remove(proc)

    def __exit__(self, *exc):
        for proc in reversed(list(self.procs)):
            self.stop(proc)


def nginx_config(work, port, workers):
    root = os.path.join(work, "www")
    temp = os.path.join(work, "nginx-temp")
    os.makedirs(temp, exist_ok=True)
    version = subprocess.run(["nginx", "-V"], capture_output=True, text=True).stderr
    temps = [f"client_body_temp_path {temp}/body;", f"proxy_temp_path {temp}/proxy;",
             f"fastcgi_temp_path {temp}/fastcgi;"]
    if "--without-http_uwsgi_module" not in version:
        temps.append(f"uwsgi_temp_path {temp}/uwsgi;")
    if "--without-http_scgi_module" not in version:
        temps.append(f"scgi_temp_path {temp}/scgi;")
    path = os.path.join(work, "nginx.conf")
    with open(path, "w") as f:
        f.write(f"""daemon off;
worker_processes {workers};
worker_rlimit_nofile 8192;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log warn;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    {" ".join(temps)}
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000000;
    keepalive_timeout 120s;
    types {{ image/bmp bmp; image/png png; }}
    server {{
        listen 127.0.0.1:{port};
        root {root};
        location /panel/ {{ default_type image/bmp; }}
    }}
}}
""")
    return path


UNITS = {"us": 1e-3, "ms": 1.0, "s": 1e3, "m": 6e4}


def wrk(url, connections, duration, headers=(), threads=2, script=None):
    """Requests a second and the 99th percentile in ms; errors and non-2xx/3xx answers fail the row."""
    cmd = ["wrk", f"-t{threads}", f"-c{connections}", f"-d{duration}s", "--latency"]
    if script:
        cmd += ["-s", script]
    for h in headers:
        cmd += ["-H", h]
    out = subprocess.run(cmd + [url], capture_output=True, text=True, check=True).stdout
    rate = re.search(r"Requests/sec:\s+([\d.]+)", out)
    p99 = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s|m)\s*$", out, re.M)
    if not rate or not p99:
        raise RuntimeError(f"wrk: keine Messwerte in\n{out}")
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if bad:
        raise RuntimeError(f"wrk: {bad.group(1)} Antworten ohne 2xx/3xx von {url}")
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    return float(rate.group(1)), float(p99.group(1)) * UNITS[p99.group(2)], f", {errors.group(0)}" if errors else ""


def pacing_script(work, rate, connections):
    """A wrk script that has each connection wait a random time before each request, so that
    all together ask `rate` times a second: displays polling, not a flood. wrk leaves the
    wait out of the latency."""
    path = os.path.join(work, "pace.lua")
    mean_ms = connections * 1000 / rate
    with open(path, "w") as f:
        f.write(f"math.randomseed(37)\nfunction delay()\n  return math.random(0, {round(2 * mean_ms)})\nend\n")
    return path


def serve_config(path, displays, listen_port, threads):
    """All of wrk's connections come from one address: the service's limits on connections,
    in all and per client, are raised above them, or it would refuse what it is measured on."""
    work = os.path.dirname(path)
    with open(path, "w") as f:
        f.write(f"[server]\nlisten = 127.0.0.1:{listen_port}\nstate = {work}/serve.state\n"
                f"connections = 4096\nper-client = 4096\nthreads = {threads}\n")
        for name, events, address in displays:
            f.write(f"\n[{name}]\ndevice = trmnl\nevents = {events}\nmac = {address}\n")


def mac(k):
    return ":".join(f"{b:02X}" for b in (0x02, 0x0B, 0x0E, (k >> 16) & 0xFF, (k >> 8) & 0xFF, k & 0xFF))


def memory_kib(pid):
    """The resident set now and its peak, from the kernel's account of the process."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def write_small_calendar(path, variant):
    """The 40 appointments alone; `variant` changes one summary, so each round is a new calendar."""
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Orvanta//Bench//DE"]
    for k, (day, minute, text) in enumerate(appointments()):
        start = datetime.datetime.combine(day, datetime.time(minute // 60, minute % 60))
        end = start + datetime.timedelta(minutes=45)
        if k == 0:
            text = f"{text} ({variant})"
        lines += ["BEGIN:VEVENT", f"UID:s{k}@bench.orvanta", "DTSTAMP:20270101T000000Z",
                  f"DTSTART:{start:%Y%m%dT%H%M%S}", f"DTEND:{end:%Y%m%dT%H%M%S}", f"SUMMARY:{text}", "END:VEVENT"]
    lines.append("END:VCALENDAR")
    tmp = path + ".neu"
    with open(tmp, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    os.replace(tmp, path)


class Table:
    def __init__(self):
        self.rows, self.missed, self.not_run = [], [], []

    def add(self, name, value, goal="", met=None):
        self.rows.append((name, value, goal, "" if met is None else ("yes" if met else "NO")))
        if met is False:
            self.missed.append(name)

    def skip(self, name, why, goal=""):
        self.rows.append((name, f"not run: {why}", goal, "-"))
        self.not_run.append(name)

    def print(self):
        width = max(len(r[0]) for r in self.rows)
        value = max(len(r[1]) for r in self.rows)
        print(f"| {'row':<{width}} | {'figure':<{value}} | {'goal':<24} | met |")
        print(f"|{'-' * (width + 2)}|{'-' * (value + 2)}|{'-' * 26}|-----|")
        for name, figure, goal, met in self.rows:
            print(f"| {name:<{width}} | {figure:<{value}} | {goal:<24} | {met:<3} |")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "build-bench"), help="build folder with serve/")
    ap.add_argument("--serve", help="orvanta-serve (default: BUILD/serve/orvanta-serve)")
    ap.add_argument("--duration", type=int, default=10, help="seconds of each wrk run")
    ap.add_argument("--rounds", type=int, default=15, help="changed calendars timed")
    ap.add_argument("--displays", type=int, default=1000)
    ap.add_argument("--rate", type=int, default=1100,
                    help="requests a second of the 1000 paced connections (a million displays every 15 minutes)")
    ap.add_argument("--workers", type=int, default=4,
                    help="nginx's worker processes and the service's threads, the same number (default 4)")
    args = ap.parse_args()
    serve = os.path.abspath(args.serve or os.path.join(args.build, "serve", "orvanta-serve"))
    for program in ("nginx", "wrk"):
        if not shutil.which(program):
            raise SystemExit(f"{program} fehlt (scripts/install-deps.sh bench)")
    # 1000 connections need as many descriptors in wrk and both servers, which inherit this.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))

    table = Table()
    have_serve = os.access(serve, os.X_OK)
    why_not = f"{os.path.relpath(serve)} is missing (orvanta-serve not built on this branch)"
    with tempfile.TemporaryDirectory(prefix="orvanta-serve-bench-") as work, Servers(work) as servers:
        # nginx's workers may run as another user: they must reach the static file.
        os.chmod(work, 0o755)
        log_path = os.path.join(work, "server.log")
        log = open(log_path, "w")
        ics = os.path.join(work, "kalender.ics")
        write_calendar(ics)
        www = os.path.join(work, "www", "panel")
        os.makedirs(www)

        picture, etag, serve_proc, serve_url = None, None, None, None
        if have_serve:
            config = os.path.join(work, "panels.conf")
            port = free_port()
            serve_config(config, [("kueche", ics, mac(1))], port, args.workers)
            serve_proc = servers.start([serve, f"--config={config}", f"--listen=127.0.0.1:{port}",
                                        f"--today={TODAY}"], log)
            serve_url = f"http://127.0.0.1:{port}/panel/kueche"
            try:
                wait_until_answering(serve_url, serve_proc, "orvanta-serve")
                status, headers, picture = get(serve_url)
                etag = headers.get("ETag")
                if status != 200 or not etag or etag.startswith("W/"):
                    raise RuntimeError(f"GET {serve_url}: {status}, ETag {etag!r}")
                status, _, body = get(serve_url, {"If-None-Match": etag})
                if status != 304 or body:
                    raise RuntimeError(f"GET mit If-None-Match: {status} mit {len(body)} Bytes statt 304")
            except RuntimeError as e:
                log.flush()
                why_not = f"{e}; log: {open(log_path).read()[-500:]!r}"
                servers.stop(serve_proc)
                have_serve, serve_proc = False, None
        if picture is None:
            # Without the service nginx still serves a frame of the same kind and size.
            subprocess.run([os.path.join(args.build, "cli", "orvanta-cli"), "--device=trmnl", f"--today={TODAY}",
                            f"--events={ics}", f"--output-dir={work}"], check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(work, "kalender_2027-05.bmp"), "rb") as f:
                picture = f.read()
        with open(os.path.join(www, "kueche"), "wb") as f:
            f.write(picture)
        os.chmod(os.path.join(work, "www"), 0o755)
        os.chmod(www, 0o755)

        port = free_port()
        nginx = servers.start(["nginx", "-c", nginx_config(work, port, args.workers), "-p", work], log)
        nginx_url = f"http://127.0.0.1:{port}/panel/kueche"
        wait_until_answering(nginx_url, nginx, "nginx")
        status, headers, body = get(nginx_url)
        if status != 200 or body != picture:
            raise SystemExit(f"nginx: {status}, {len(body)} Bytes statt der {len(picture)} des Bildes")
        nginx_etag = headers["ETag"]
        if get(nginx_url, {"If-None-Match": nginx_etag})[0] != 304:
            raise SystemExit("nginx antwortet auf If-None-Match nicht mit 304")

        d = args.duration
        n200, _, n200_err = wrk(nginx_url, 100, d)
        n304, _, n304_err = wrk(nginx_url, 100, d, [f"If-None-Match: {nginx_etag}"])
        n1000, n1000_p99, n1000_err = wrk(nginx_url, 1000, d)
        pace = pacing_script(work, args.rate, 1000)
        np, np_p99, np_err = wrk(nginx_url, 1000, pace_duration(d, args), script=pace)
        table.add(f"nginx 200, {len(picture)} bytes, -t2 -c100", f"{n200:,.0f} req/s{n200_err}")
        table.add("nginx 304, -t2 -c100", f"{n304:,.0f} req/s{n304_err}")
        table.add("nginx 200, -t2 -c1000 flat out, p99", f"{n1000_p99:.2f} ms, {n1000:,.0f} req/s{n1000_err}")
        table.add(f"nginx 200, -t2 -c1000 at {args.rate} req/s, p99", f"{np_p99:.2f} ms, {np:,.0f} req/s{np_err}")
        servers.stop(nginx)

        if have_serve:
            s200, _, s200_err = wrk(serve_url, 100, d)
            s304, _, s304_err = wrk(serve_url, 100, d, [f"If-None-Match: {etag}"])
            s1000, s1000_p99, s1000_err = wrk(serve_url, 1000, d)
            sp, sp_p99, sp_err = wrk(serve_url, 1000, pace_duration(d, args), script=pace)
            table.add("orvanta-serve 200 / nginx 200", f"{s200 / n200:.2f} ({s200:,.0f} req/s{s200_err})",
                      "≥ 0.5", s200 / n200 >= 0.5)
            table.add("orvanta-serve 304 / nginx 304", f"{s304 / n304:.2f} ({s304:,.0f} req/s{s304_err})",
                      "≥ 0.5", s304 / n304 >= 0.5)
            # Flat out, 1000 connections wait their turn (latency = connections / throughput,
            # nginx's too): the goal applies to 1000 displays polling at the given rate.
            table.add("orvanta-serve 200, -t2 -c1000 flat out, p99",
                      f"{s1000_p99:.2f} ms, {s1000:,.0f} req/s{s1000_err} (nginx {n1000_p99:.2f} ms)")
            table.add(f"orvanta-serve 200, -t2 -c1000 at {args.rate} req/s, p99",
                      f"{sp_p99:.2f} ms, {sp:,.0f} req/s{sp_err}", "≤ 10 ms", sp_p99 <= 10)
            servers.stop(serve_proc)
            redraw(serve, work, log, servers, args, table)
            many_displays(serve, work, log, ics, servers, args, table)
        else:
            for name, goal in (("orvanta-serve 200 / nginx 200", "≥ 0.5"),
                               ("orvanta-serve 304 / nginx 304", "≥ 0.5"),
                               ("orvanta-serve 200, -t2 -c1000 flat out, p99", ""),
                               (f"orvanta-serve 200, -t2 -c1000 at {args.rate} req/s, p99", "≤ 10 ms"),
                               ("new picture after a changed calendar", "≤ 20 ms"),
                               (f"{args.displays} displays, resident memory", "≤ 150 MiB")):
                table.skip(name, why_not, goal)
        log.close()
    table.print()
    print(f"\n{os.cpu_count()} processors, {args.workers} nginx workers and service threads,"
          f" wrk {args.duration} s a run")
    if table.not_run:
        print("rows not run: " + "; ".join(table.not_run))
        return 2
    if table.missed:
        print("goals missed: " + "; ".join(table.missed))
        return 1
    return 0


def redraw(serve, work, log, servers, args, table):
    """The first request after each change of the calendar file: a new ETag, timed."""
    ics = os.path.join(work, "klein.ics")
    write_small_calendar(ics, 0)
    config = os.path.join(work, "redraw.conf")
    port = free_port()
    serve_config(config, [("flur", ics, mac(2))], port, args.workers)
    proc = servers.start([serve, f"--config={config}", f"--listen=127.0.0.1:{port}", f"--today={TODAY}"], log)
    url = f"http://127.0.0.1:{port}/panel/flur"
    wait_until_answering(url, proc, "orvanta-serve")
    status, headers, _ = get(url)
    etag = headers.get("ETag")
    times, cached, stale = [], [], 0
    for k in range(1, args.rounds + 1):
        write_small_calendar(ics, k)
        start = time.perf_counter()
        status, headers, _ = get(url, {"If-None-Match": etag})
        elapsed = time.perf_counter() - start
        if status == 200 and headers.get("ETag") not in (None, etag):
            times.append(elapsed)
            etag = headers["ETag"]
        else:
            stale += 1
        # The same answer from the cache: what the request costs without drawing.
        start = time.perf_counter()
        status, headers, _ = get(url)
        cached.append(time.perf_counter() - start)
        if status != 200 or headers.get("ETag") != etag:
            stale += 1
    servers.stop(proc)
    name = "new picture after a changed calendar"
    if not times:
        table.skip(name, f"no round of {args.rounds} gave a new ETag (the service did not redraw on a changed file)",
                   "≤ 20 ms")
        return
    median = statistics.median(times) * 1e3
    figure = (f"{median:.1f} ms median, {min(times) * 1e3:.1f}–{max(times) * 1e3:.1f} ms, {len(times)} rounds;"
              f" the cached picture {statistics.median(cached) * 1e3:.1f} ms")
    if stale:
        figure += f", {stale} answers with a stale ETag"
    table.add(name + " (800x480, 40 appointments)", figure, "≤ 20 ms", median <= 20 and not stale)


def many_displays(serve, work, log, ics, servers, args, table):
    """Resident memory with N displays sharing one calendar: after start, and after each has been drawn."""
    config = os.path.join(work, "many.conf")
    port = free_port()
    names = [f"anzeige{k:04}" for k in range(args.displays)]
    serve_config(config, [(n, ics, mac(100 + k)) for k, n in enumerate(names)], port, args.workers)
    proc = servers.start([serve, f"--config={config}", f"--listen=127.0.0.1:{port}", f"--today={TODAY}"], log)
    base = f"http://127.0.0.1:{port}/panel/"
    wait_until_answering(base + names[0], proc, "orvanta-serve")
    started, _ = memory_kib(proc.pid)
    start = time.perf_counter()
    for n in names:
        status, _, body = get(base + n)
        if status != 200 or not body:
            raise SystemExit(f"GET {base + n}: {status}")
    elapsed = time.perf_counter() - start
    now, peak = memory_kib(proc.pid)
    servers.stop(proc)
    table.add(f"{args.displays} displays (trmnl), resident after start", f"{started / 1024:.1f} MiB", "≤ 150 MiB",
              started / 1024 <= 150)
    table.add(f"{args.displays} displays, each drawn once: now / peak",
              f"{now / 1024:.1f} / {peak / 1024:.1f} MiB ({elapsed:.1f} s for all)", "≤ 150 MiB",
              peak / 1024 <= 150)


if __name__ == "__main__":
    sys.exit(main())
