#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The calendar cache against a hostile feed server of this test's own on 127.0.0.1, as the
real process meets it.

One good fetch, then answers no reader can use (a captive portal's HTML page, an empty body,
a body shorter than its Content-Length, NUL bytes, a body cut off without Content-Length,
JSON), 429 and 503: each keeps the last good copy byte for byte, says so with the copy's date,
and its own ETag is never sent back; a 500 afterwards still gets the good copy. Without a
copy each fails with its reason and caches nothing. A body cut off with an ETag does not
poison the next run. 200, 304, 304, then --offline. A redirect hop's validators are not
the calendar's. A CalDAV REPORT without calendar-data is said and not cached. A cached copy
that cannot be read (either layout) is dropped and fetched again without validators;
damaged cache files never stop a fetch.

    feeds_cache_check.py ORVANTA_CLI            the cases above
    feeds_cache_check.py ORVANTA_CLI --signals  runs killed while they write the cache
                                                (SIGKILL, SIGTERM through strace, SIGXFSZ
                                                under a file size limit): no temporary
                                                outlives the next run. Exit 77 without strace.
"""
import hashlib
import http.server
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading

CLI = os.path.abspath(sys.argv[1])
SIGNALS = "--signals" in sys.argv[2:]
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def calendar(*summaries, day=10):
    events = "".join(
        f"BEGIN:VEVENT\r\nUID:e{day + i}@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:202703{day + i:02d}\r\n"
        f"SUMMARY:{s}\r\nEND:VEVENT\r\n" for i, s in enumerate(summaries))
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\n" + events + "END:VCALENDAR\r\n").encode()


GOOD = calendar("Elternabend", "Sportfest")
PORTAL = (b"<!DOCTYPE html>\n<html><head><title>WLAN-Anmeldung</title></head>"
          b"<body><form>Bitte melden Sie sich an</form></body></html>\n")
STAMP = r"es gilt der Stand vom \d\d\.\d\d\.\d{4}, \d\d:\d\d"


class State:
    routes = {}  # path -> function(handler)
    log = []     # (method, path, headers)
    lock = threading.Lock()


def send(h, status, body=b"", headers=(), length=None, cut=None):
    """An answer; `length` overrides Content-Length (None: the body's, False: none, the
    connection closes), `cut` sends only that many bytes of the body."""
    h.send_response(status)
    for name, value in headers:
        h.send_header(name, value)
    if length is False:
        h.send_header("Connection", "close")
        h.close_connection = True
    else:
        h.send_header("Content-Length", str(len(body) if length is None else length))
    h.end_headers()
    h.wfile.write(body if cut is None else body[:cut])
    if cut is not None:
        h.close_connection = True
    h.wfile.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with State.lock:
            State.log.append((self.command, self.path, dict(self.headers), body))
        route = State.routes.get(self.path)
        if route is None:
            return send(self, 404)
        route(self)

    do_GET = do_PROPFIND = do_REPORT = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def validators(path):
    """The If-None-Match and If-Modified-Since of each request for path, in order."""
    return [(e[2].get("If-None-Match"), e[2].get("If-Modified-Since")) for e in State.log
            if e[0] == "GET" and e[1] == path]


def feed(body, etag=None, revalidate=True, **answer):
    """A GET route: 304 to its own ETag, else 200 with the body."""
    headers = [("Content-Type", "text/calendar")] + ([("ETag", etag)] if etag else [])

    def route(h):
        if h.command != "GET":
            return send(h, 405)
        if revalidate and etag and h.headers.get("If-None-Match") == etag:
            return send(h, 304, headers=[("ETag", etag)])
        send(h, 200, body, headers, **answer)
    return route


# What a server sends instead of a calendar: the route, the reason said, its ETag.
def bad_answers():
    nul = GOOD.replace(b"Sportfest", b"Sport\x00fest")
    rows = [
        ("a captive portal's HTML page", dict(body=PORTAL), "HTML-Seite"),
        ("an empty body", dict(body=b""), "leere Antwort"),
        ("a body shorter than its Content-Length", dict(body=GOOD, length=len(GOOD), cut=len(GOOD) // 2),
         "unvollständig, kürzer als seine Content-Length"),
        ("NUL bytes", dict(body=nul), "NUL-Byte"),
        ("a body cut off without Content-Length", dict(body=GOOD, length=False, cut=len(GOOD) - 30),
         "endet, bevor BEGIN:VEVENT geschlossen ist"),
        ("a JSON error", dict(body=b'{"error": "maintenance"}\n'), "keine iCalendar-Zeile"),
    ]
    return [(name, i, answer, reason) for i, (name, answer, reason) in enumerate(rows)]


def entry_files(cache):
    folder = os.path.join(cache, "orvanta")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def temporaries(cache):
    return [f for f in entry_files(cache) if ".tmp" in f]


def dav_routes(base_path, report):
    """A calendar collection: PROPFIND names it a calendar, REPORT answers with `report`."""
    propfind = (f'<?xml version="1.0"?><D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">'
                f'<D:response><D:href>{base_path}</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>'
                f'<C:calendar/></D:resourcetype><D:displayname>Familie</D:displayname></D:prop>'
                f'<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>').encode()

    def route(h):
        if h.command == "PROPFIND":
            return send(h, 207, propfind, [("Content-Type", "application/xml")])
        if h.command == "REPORT":
            return send(h, 207, report[0], [("Content-Type", "application/xml")])
        send(h, 405)
    State.routes[base_path] = route


def multistatus(base_path, objects):
    """A calendar-query answer: (name, calendar text or None for a response without calendar-data)."""
    parts = []
    for name, text in objects:
        data = "" if text is None else f"<C:calendar-data>{text.decode()}</C:calendar-data>"
        parts.append(f'<D:response><D:href>{base_path}{name}.ics</D:href><D:propstat><D:prop>'
                     f'<D:getetag>"{name}"</D:getetag>{data}</D:prop><D:status>HTTP/1.1 200 OK</D:status>'
                     f'</D:propstat></D:response>')
    return (f'<?xml version="1.0"?><D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">'
            + "".join(parts) + "</D:multistatus>").encode()


def legacy_files(cache, url, body, etag):
    folder = os.path.join(cache, "orvanta")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    key = hashlib.sha256(url.encode()).hexdigest()
    with open(os.path.join(folder, key + ".meta"), "w") as f:
        f.write(f"etag {etag}\nlast-modified \ncolor \ncaldav 0\nstored 1797426180\n")
    with open(os.path.join(folder, key + ".ics"), "wb") as f:
        f.write(body)
    return key


def entry_file(cache, url, content):
    folder = os.path.join(cache, "orvanta")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, hashlib.sha256(url.encode()).hexdigest() + ".entry")
    if callable(content):
        content(path)
    else:
        with open(path, "wb") as f:
            f.write(content)


def entry_bytes(body, etag):
    head = f"orvanta-cache 1\netag {etag}\nlast-modified \ncolor \ncaldav 0\nstored 1797426180\nbody {len(body)}\n\n"
    return head.encode() + body


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    try:
        with tempfile.TemporaryDirectory() as tmp:
            home = os.path.join(tmp, "home")
            os.mkdir(home)

            def run(url, cache, *args, preexec=None, wrap=()):
                env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC", "HOME": home,
                       "XDG_CACHE_HOME": cache}
                return subprocess.run([*wrap, CLI, "--year=2027", "--month=3", "--list-holidays", f"--events={url}",
                                       *args], cwd=tmp, env=env, capture_output=True, text=True, preexec_fn=preexec)

            def said(r):
                return f"status {r.returncode}: {r.stdout}{r.stderr}"

            if SIGNALS:
                killed_mid_write(run, said, base, tmp)
            else:
                bad_answers_keep_the_copy(run, said, base, tmp)
                revalidation(run, said, base, tmp)
                caldav_without_data(run, said, base, tmp)
                damaged_copies(run, said, base, tmp)
    finally:
        server.shutdown()
        server.server_close()
    print("feeds cache: all cases pass" if failures == 0 else f"feeds cache: {failures} failures")
    return 1 if failures else 0


def bad_answers_keep_the_copy(run, said, base, tmp):
    cache = os.path.join(tmp, "cache-bad")
    url = f"{base}/feed.ics"
    State.routes["/feed.ics"] = feed(GOOD, '"good"')
    first = run(url, cache)
    check("the good fetch", first.returncode == 0 and "2027-03-11  Sportfest" in first.stdout, said(first))
    files = entry_files(cache)
    check("one file per entry, only the user's", len(files) == 1 and re.fullmatch(r"[0-9a-f]{64}\.entry", files[0])
          and stat.S_IMODE(os.stat(os.path.join(cache, "orvanta", files[0])).st_mode) == 0o600, str(files))
    kept = open(os.path.join(cache, "orvanta", files[0]), "rb").read()

    rows = bad_answers() + [
        ("429 with Retry-After", 0, None, None),
        ("503", 0, None, None),
    ]
    for name, i, answer, reason in rows:
        if answer is None:
            status = 429 if name.startswith("429") else 503
            State.routes["/feed.ics"] = lambda h, s=status: send(h, s, b"busy", [("Retry-After", "120")])
        else:
            # The bad answer's own ETag: the one a broken cache would ask with next.
            State.routes["/feed.ics"] = feed(answer["body"], f'"bad-{i}"', revalidate=False,
                                             **{k: v for k, v in answer.items() if k != "body"})
        r = run(url, cache)
        wanted = (rf"lieferte keinen lesbaren Kalender \([^\n]*{re.escape(reason)}[^\n]*\); {STAMP}" if reason
                  else STAMP)
        check(f"{name}: the good copy stands in, said with its date",
              r.returncode == 0 and "2027-03-11  Sportfest" in r.stdout and re.search(wanted, r.stderr) is not None,
              said(r))
        now = [open(os.path.join(cache, "orvanta", f), "rb").read() for f in entry_files(cache)]
        check(f"{name}: the cached copy is byte for byte the good one", now == [kept], f"{len(now)} files")
    State.routes["/feed.ics"] = lambda h: send(h, 500, b"kaputt")
    last = run(url, cache)
    check("a 500 after all of them still gets the good copy",
          last.returncode == 0 and "2027-03-11  Sportfest" in last.stdout
          and re.search(r"nicht erreichbar \(Serverfehler 500\); " + STAMP, last.stderr) is not None, said(last))
    sent = {v[0] for v in validators("/feed.ics")}
    check("no bad answer's ETag was ever sent back", sent == {None, '"good"'}, str(sent))

    # Without a copy: the reason, status 1, nothing cached.
    for name, i, answer, reason in bad_answers():
        path = f"/fresh-{i}.ics"
        State.routes[path] = feed(answer["body"], f'"fresh-{i}"', revalidate=False,
                                  **{k: v for k, v in answer.items() if k != "body"})
        fresh = os.path.join(tmp, f"cache-fresh-{i}")
        r = run(base + path, fresh)
        check(f"{name}, no copy: status 1 with the reason",
              r.returncode == 1 and re.search(rf"lieferte keinen lesbaren Kalender \([^\n]*{re.escape(reason)}"
                                              rf"[^\n]*\); es gibt keine zwischengespeicherte Fassung", r.stderr)
              is not None, said(r))
        check(f"{name}, no copy: nothing cached", entry_files(fresh) == [], str(entry_files(fresh)))

    # A body cut off without Content-Length but with an ETag, then the server whole again: the
    # next run must not ask with that ETag (a 304 to it would hand back the cut body forever).
    cache = os.path.join(tmp, "cache-cut")
    cut = [True]

    def cut_then_whole(h):
        if not cut[0] and h.headers.get("If-None-Match") == '"cut"':
            return send(h, 304, headers=[("ETag", '"cut"')])
        if cut[0]:
            return send(h, 200, GOOD, [("ETag", '"cut"')], length=False, cut=len(GOOD) - 30)
        send(h, 200, GOOD, [("ETag", '"cut"')])
    State.routes["/cut.ics"] = cut_then_whole
    first = run(f"{base}/cut.ics", cache)
    cut[0] = False
    second = run(f"{base}/cut.ics", cache)
    check("a cut body with an ETag: the first run fails with the reason", first.returncode == 1, said(first))
    check("a cut body with an ETag: the next run asks afresh and gets the calendar",
          second.returncode == 0 and "2027-03-11  Sportfest" in second.stdout
          and validators("/cut.ics") == [(None, None), (None, None)], said(second) + str(validators("/cut.ics")))


def revalidation(run, said, base, tmp):
    # 200, 304, 304, then --offline: a 304 refreshes the record and leaves the body whole.
    cache = os.path.join(tmp, "cache-304")
    url = f"{base}/steady.ics"
    State.routes["/steady.ics"] = feed(GOOD, '"s1"')
    runs = [run(url, cache) for _ in range(3)]
    statuses = [v[0] for v in validators("/steady.ics")]
    check("200, 304, 304: each run draws the calendar",
          all(r.returncode == 0 and "2027-03-11  Sportfest" in r.stdout for r in runs)
          and statuses == [None, '"s1"', '"s1"'], "; ".join(said(r) for r in runs) + str(statuses))
    offline = run(url, cache, "--offline")
    check("then --offline still has the whole calendar",
          offline.returncode == 0 and "2027-03-10  Elternabend" in offline.stdout
          and "2027-03-11  Sportfest" in offline.stdout and offline.stderr == "", said(offline))

    # A redirect hop's own validators are the hop's, not the calendar's.
    cache = os.path.join(tmp, "cache-hop")
    State.routes["/hop.ics"] = lambda h: send(h, 302, headers=[
        ("Location", "/target.ics"), ("ETag", '"hop"'), ("Last-Modified", "Mon, 01 Mar 2027 10:00:00 GMT")])
    State.routes["/target.ics"] = lambda h: send(h, 200, GOOD)
    hops = [run(f"{base}/hop.ics", cache) for _ in range(2)]
    check("a redirect hop's ETag and Last-Modified are not sent back",
          all(r.returncode == 0 and "Sportfest" in r.stdout for r in hops)
          and validators("/hop.ics") == [(None, None), (None, None)],
          "; ".join(said(r) for r in hops) + str(validators("/hop.ics")))


def caldav_without_data(run, said, base, tmp):
    # A calendar-query answered with the events' names but without their calendar-data.
    cache = os.path.join(tmp, "cache-dav")
    path = "/dav/familie/"
    one = calendar("Elternabend")
    two = calendar("Sportfest", day=11)
    report = [multistatus(path, [("a", None), ("b", None)])]
    dav_routes(path, report)
    url = base + path
    empty = run(url, cache)
    check("REPORT without calendar-data, no copy: status 1, said",
          empty.returncode == 1 and "calendar-data" in empty.stderr
          and "es gibt keine zwischengespeicherte Fassung" in empty.stderr, said(empty))
    check("REPORT without calendar-data: nothing cached", entry_files(cache) == [], str(entry_files(cache)))
    report[0] = multistatus(path, [("a", one), ("b", two)])
    good = run(url, cache)
    check("REPORT with calendar-data drawn and cached",
          good.returncode == 0 and "2027-03-10  Elternabend" in good.stdout and "2027-03-11  Sportfest" in good.stdout
          and len(entry_files(cache)) == 1, said(good))
    kept = [open(os.path.join(cache, "orvanta", f), "rb").read() for f in entry_files(cache)]
    for name, objects, wanted, days in [
            ("none of them", [("a", None), ("b", None)],
             r"lieferte zu 2 Terminen keine Kalenderdaten \(calendar-data\); " + STAMP, ["Elternabend", "Sportfest"]),
            ("one of two", [("a", one), ("b", None)],
             r"lieferte zu 1 von 2 Terminen keine Kalenderdaten \(calendar-data\)", ["Elternabend"])]:
        report[0] = multistatus(path, objects)
        r = run(url, cache)
        now = [open(os.path.join(cache, "orvanta", f), "rb").read() for f in entry_files(cache)]
        check(f"REPORT without calendar-data for {name}: said, the copy kept",
              r.returncode == 0 and re.search(wanted, r.stderr) is not None and now == kept
              and all(d in r.stdout for d in days), said(r))


def damaged_copies(run, said, base, tmp):
    # A copy no reader can use, in either layout: dropped, fetched again without validators.
    for layout in ("entry", "legacy"):
        cache = os.path.join(tmp, f"cache-planted-{layout}")
        path = f"/planted-{layout}.ics"
        url = base + path
        State.routes[path] = feed(GOOD, '"planted"')  # a 304 to the planted ETag would keep the portal page
        if layout == "entry":
            entry_file(cache, url, entry_bytes(PORTAL, '"planted"'))
        else:
            legacy_files(cache, url, PORTAL, '"planted"')
        r = run(url, cache)
        offline = run(url, cache, "--offline")
        check(f"an unreadable cached copy ({layout} layout) is dropped and fetched again",
              r.returncode == 0 and "2027-03-11  Sportfest" in r.stdout and validators(path)[-1] == (None, None)
              and offline.returncode == 0 and "Sportfest" in offline.stdout,
              said(r) + said(offline) + str(validators(path)))

    # A good copy of the earlier layout is used, and replaced by one file.
    cache = os.path.join(tmp, "cache-legacy")
    url = f"{base}/legacy.ics"
    State.routes["/legacy.ics"] = feed(calendar("Neu"), '"legacy"')
    legacy_files(cache, url, calendar("Aus der alten Fassung"), '"legacy"')
    r = run(url, cache)
    files = entry_files(cache)
    check("a good copy of the earlier layout is revalidated and kept as one file",
          r.returncode == 0 and "Aus der alten Fassung" in r.stdout and validators("/legacy.ics") == [('"legacy"', None)]
          and len(files) == 1 and files[0].endswith(".entry"), said(r) + str(files))

    # Damaged entries never stop a fetch.
    good = entry_bytes(GOOD, '"x"')
    for name, content in [
            ("a body shorter than its record says", good[:-10]),
            ("a body longer than its record says", good + b"BEGIN:VEVENT\r\n"),
            ("an unknown version", good.replace(b"orvanta-cache 1", b"orvanta-cache 9")),
            ("no blank line", good.split(b"\n\n")[0]),
            ("random bytes", bytes(range(256)) * 8),
            ("empty", b""),
            ("a folder in its place", lambda p: os.mkdir(p)),
            ("a FIFO in its place", lambda p: os.mkfifo(p, 0o600)),
    ]:
        cache = os.path.join(tmp, "cache-damaged-" + re.sub(r"\W", "-", name))
        path = "/damaged-" + re.sub(r"\W", "-", name) + ".ics"
        State.routes[path] = feed(GOOD, '"x"')
        entry_file(cache, base + path, content)
        r = run(base + path, cache)
        check(f"a damaged cache entry ({name}): fetched again without validators",
              r.returncode == 0 and "2027-03-11  Sportfest" in r.stdout and validators(path) == [(None, None)],
              said(r) + str(validators(path)))


def killed_mid_write(run, said, base, tmp):
    if shutil.which("strace") is None or subprocess.run(["strace", "-o", "/dev/null", "true"]).returncode != 0:
        print("skipped: strace missing or not permitted to trace")
        sys.exit(77)
    big = calendar(*[f"Termin {i}" for i in range(15)], day=1)  # larger than the size limit below

    def limited():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))

    def limited_ignoring():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        limited()

    # Killed where the cache's temporary is written whole and about to be renamed.
    inject = ["strace", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2"]
    rows = [
        ("SIGKILL before the rename", dict(wrap=[*inject, "-e", "inject=rename,renameat,renameat2:signal=SIGKILL"])),
        ("SIGTERM before the rename", dict(wrap=[*inject, "-e", "inject=rename,renameat,renameat2:error=EINTR:signal=SIGTERM"])),
        ("a file size limit (ulimit -f, SIGXFSZ)", dict(preexec=limited)),
    ]
    for i, (name, how) in enumerate(rows):
        cache = os.path.join(tmp, f"cache-killed-{i}")
        path = f"/killed-{i}.ics"
        State.routes[path] = feed(big, f'"k{i}"')
        killed = run(base + path, cache, **how)
        if "SIGKILL" in name:
            check(f"{name}: the run died and left its temporary (the case happened)",
                  killed.returncode != 0 and len(temporaries(cache)) == 1, f"{said(killed)} {entry_files(cache)}")
        elif "SIGTERM" in name:
            # The process is prepared before it fetches: its own clean-up removes the temporary.
            check(f"{name}: the run ended by the signal, nothing renamed, its temporary removed",
                  killed.returncode != 0 and entry_files(cache) == [], f"{said(killed)} {entry_files(cache)}")
        after = run(base + path, cache)
        left = temporaries(cache)
        check(f"{name}: no temporary outlives the next run",
              after.returncode == 0 and "Termin 14" in after.stdout and left == [] and len(entry_files(cache)) == 1,
              f"killed {said(killed)}; next {said(after)}; left {left}")

    # A write the size limit refuses (SIGXFSZ ignored, as a prepared process has it): the old
    # copy stays whole, the new calendar is still drawn, no temporary.
    cache = os.path.join(tmp, "cache-fsize")
    State.routes["/fsize.ics"] = feed(calendar("Klein"), '"small"')
    run(f"{base}/fsize.ics", cache)
    kept = [open(os.path.join(cache, "orvanta", f), "rb").read() for f in entry_files(cache)]
    State.routes["/fsize.ics"] = feed(big, '"big"')
    r = run(f"{base}/fsize.ics", cache, preexec=limited_ignoring)
    now = [open(os.path.join(cache, "orvanta", f), "rb").read() for f in entry_files(cache)]
    check("a cache write over the file size limit: said, the old copy whole, no temporary",
          r.returncode == 0 and "Termin 14" in r.stdout and "Zwischenspeicher" in r.stderr
          and "Datei zu groß" in r.stderr and now == kept and temporaries(cache) == [], said(r))


if __name__ == "__main__":
    sys.exit(main())
