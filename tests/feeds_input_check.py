#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the user gives a fetch, and servers that answer badly, against a real process.

Every file option given a FIFO, a folder or a missing file returns with status 2 and a German
message that names the file; a password file others may read or write is refused in any
such mode; a CA file that is no PEM is the user's file, not the server's fault; a user name
with a colon, and malformed URLs, are refused naming the part that is wrong, never echoing
a password. Servers of this test's own on 127.0.0.1: a Digest server that answers stale=true
forever, a 429 and a 503 with Retry-After (the cached copy stands in, the wait is said), a
CalDAV server whose two slow answers together pass --timeout, an unreachable proxy named
as the proxy; a fetch under a file-size limit of 0 that must not die of SIGXFSZ.

    feeds_input_check.py ORVANTA_CLI
Exit 77 where openssl is missing. Each run has a generous timeout only to report a hang.
"""
import email.utils
import http.server
import os
import re
import resource
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

if shutil.which("openssl") is None:
    print("skipped: openssl missing")
    sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
PASSWORD = "Zugang-4kR8-geheim"
HANG_GUARD = 120  # seconds; only to turn a hang into a failure, never a speed bound
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def calendar(summary, day="20270310"):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\nBEGIN:VEVENT\r\nUID:a@test\r\n"
            f"DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:{day}\r\nSUMMARY:{summary}\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n").encode()


MULTISTATUS_CALENDAR = b"""<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
 <d:response><d:href>/slow/</d:href><d:propstat><d:prop>
  <d:resourcetype><d:collection/><c:calendar/></d:resourcetype></d:prop>
  <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
</d:multistatus>"""

MULTISTATUS_EVENTS = b"""<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
 <d:response><d:href>/slow/a.ics</d:href><d:propstat><d:prop>
  <c:calendar-data>""" + calendar("Langsam") + b"""</c:calendar-data></d:prop>
  <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
</d:multistatus>"""


class State:
    busy = False  # the feeds answer 429/503 with Retry-After
    slow_seconds = 1.5
    log = []  # (method, path, status)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        State.log.append((self.command, self.path, status))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_PROPFIND(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/slow/":
            time.sleep(State.slow_seconds)
            return self.reply(207, MULTISTATUS_CALENDAR, [("Content-Type", "application/xml")])
        self.reply(405)

    def do_REPORT(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/slow/":
            time.sleep(State.slow_seconds)
            return self.reply(207, MULTISTATUS_EVENTS, [("Content-Type", "application/xml")])
        self.reply(405)

    def do_GET(self):
        self.path = self.path.split("?")[0]
        if self.path == "/stale.ics":
            # Every answer, with a login or without, says the nonce went stale.
            nonce = f"n{len(State.log)}"
            return self.reply(401, b"nein", [("WWW-Authenticate",
                                               f'Digest realm="Familie", qop="auth", nonce="{nonce}", stale=true')])
        if self.path == "/busy.ics":
            if State.busy:
                return self.reply(429, b"langsam", [("Retry-After", "120")])
            return self.reply(200, calendar("Geduld"))
        if self.path == "/maintenance.ics":
            if State.busy:
                later = email.utils.formatdate(time.time() + 3 * 3600, usegmt=True)
                return self.reply(503, b"Wartung", [("Retry-After", later)])
            return self.reply(200, calendar("Wartung"))
        if self.path == "/feed.ics":
            return self.reply(200, calendar("Elternabend"))
        if self.path == "/login.ics":
            import base64
            wanted = "Basic " + base64.b64encode(f"anna:{PASSWORD}".encode()).decode()
            if self.headers.get("Authorization") != wanted:
                return self.reply(401, b"nein", [("WWW-Authenticate", 'Basic realm="Familie"')])
            return self.reply(200, calendar("Mit Anmeldung"))
        return self.reply(404)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that gave up on a slow answer is what the timeout case wants.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def free_port():
    # A port nobody listens on: bound, then let go.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC", "HOME": home,
               "XDG_CACHE_HOME": os.path.join(tmp, "cache")}

        def run(*args, extra_env=None, limit_files=False, listing=True):
            command = [CLI, "--year=2027", "--month=3", *(["--list-holidays"] if listing else []), *args]
            preexec = (lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))) if limit_files else None
            try:
                return subprocess.run(command, cwd=tmp, env={**env, **(extra_env or {})}, capture_output=True,
                                      text=True, timeout=HANG_GUARD, preexec_fn=preexec)
            except subprocess.TimeoutExpired:
                return subprocess.CompletedProcess(command, "hung", "", f"no answer within {HANG_GUARD} s")

        def said(result):
            return f"status {result.returncode}: {result.stdout}{result.stderr}"

        fifo = os.path.join(tmp, "fifo")
        os.mkfifo(fifo)
        folder = os.path.join(tmp, "ordner")
        os.mkdir(folder)
        missing = os.path.join(tmp, "fehlt")
        not_pem = os.path.join(tmp, "kein.pem")
        with open(not_pem, "wb") as f:
            f.write(b"\x30\x82\x01\x0a kein PEM, sondern Bytes\n")
        secret = os.path.join(tmp, "passwort")
        with open(secret, "w") as f:
            f.write(PASSWORD + "\n")
        os.chmod(secret, 0o600)

        # Every file option: a FIFO must not block, a folder is no file, each said in German with the file.
        feed = f"--events={base}/feed.ics"
        kinds = [("a FIFO", fifo, r"keine gewöhnliche Datei"), ("a folder", folder, r"Verzeichnis|Ordner")]
        options = [
            ("--password-file", lambda f: [feed, "--user=anna", f"--password-file={f}"], True),
            ("--ca-file", lambda f: [feed, f"--ca-file={f}"], True),
            ("--netrc-file", lambda f: [feed, f"--netrc-file={f}"], True),
            ("--events", lambda f: [f"--events={f}"], True),
            ("--shade", lambda f: ["--layout=wall", f"--shade={f}"], True),
            ("--photo", lambda f: ["--layout=wall", f"--photo={f}", "--width=400", "--height=600", "-o", "out"], False),
            ("--cover", lambda f: ["--whole-year", f"--cover={f}", "--width=40", "--height=40", "-o", "out"], False),
        ]
        for option, args, listing in options:
            for kind, path, reason in kinds:
                result = run(*args(path), listing=listing)
                check(f"{option} given {kind}",
                      result.returncode == 2 and path in result.stderr and re.search(reason, result.stderr),
                      said(result))
        for option, args, listing in options[:3]:
            result = run(*args(missing), listing=listing)
            check(f"{option} given a missing file",
                  result.returncode == 2 and missing in result.stderr and "nicht gefunden" in result.stderr
                  and "HTTP" not in result.stderr, said(result))
        ca = run(feed, f"--ca-file={not_pem}")
        check("a CA file that is no PEM is the user's file, not the server's",
              ca.returncode == 2 and not_pem in ca.stderr and "PEM" in ca.stderr
              and "vertrauenswürdig" not in ca.stderr, said(ca))

        # A password file others may read or write, in any of their bits, is refused; the user's alone is taken.
        for mode in (0o644, 0o640, 0o604, 0o660, 0o620, 0o602):
            os.chmod(secret, mode)
            result = run(f"--events={base}/login.ics", "--user=anna", f"--password-file={secret}")
            check(f"a password file of mode {mode:o} refused",
                  result.returncode == 2 and "dürfen auch andere" in result.stderr, said(result))
        for mode in (0o600, 0o400):
            os.chmod(secret, mode)
            result = run(f"--events={base}/login.ics", "--user=anna", f"--password-file={secret}")
            check(f"a password file of mode {mode:o} taken",
                  result.returncode == 0 and "Mit Anmeldung" in result.stdout, said(result))
        os.chmod(secret, 0o600)

        # What the user typed, refused with the part that is wrong and no password repeated.
        rows = [
            ("a password after a colon in --user", [feed, "--user=bob:Pw-9xQ"], r"--password-file"),
            ("a space in a URL", ["--events=https://example.org/mein kalender.ics"], r"Leerzeichen"),
            ("port 99999", ["--events=https://example.org:99999/f.ics"], r"Port.*99999|99999.*Port"),
            ("a bare webcal://", ["--events=webcal://"], r"keinen Server"),
            ("one slash after https:", ["--events=https:/bob:Pw-9xQ@example.org/x"], r"zwei Schrägstriche"),
            ("one slash, for shading", ["--layout=wall", "--shade=https:/bob:Pw-9xQ@example.org/x"],
             r"zwei Schrägstriche"),
            ("one slash, listing calendars", ["--list-calendars=https:/bob:Pw-9xQ@example.org/x"],
             r"zwei Schrägstriche"),
            ("no host but a login", ["--events=https://bob:Pw-9xQ@/x"], r"keinen Server"),
        ]
        for name, args, reason in rows:
            result = run(*args)
            check(name, result.returncode == 2 and re.search(reason, result.stderr) and "Pw-9xQ" not in said(result)
                  and "bob" not in result.stderr and "unlesbare Adresse" not in result.stderr, said(result))

        # A Digest server that never stops calling its nonce stale: a refused login, no redirect.
        stale = run(f"--events={base}/stale.ics", "--user=anna", f"--password-file={secret}")
        check("Digest stale=true forever",
              stale.returncode == 1 and "Anmeldung" in stale.stderr and "Weiterleitung" not in stale.stderr,
              said(stale))

        # 429 and 503 with Retry-After: the copy stands in, and the message says when to try again.
        first = run(f"--events={base}/busy.ics")
        first_503 = run(f"--events={base}/maintenance.ics")
        State.busy = True
        busy = run(f"--events={base}/busy.ics")
        check("a 429 falls back to the cached copy, saying when to ask again",
              first.returncode == 0 and busy.returncode == 0 and "Geduld" in busy.stdout
              and re.search(r"HTTP 429.*2 Minuten.*es gilt der Stand vom", busy.stderr), said(busy))
        maintenance = run(f"--events={base}/maintenance.ics")
        check("a 503 with a date in Retry-After",
              first_503.returncode == 0 and maintenance.returncode == 0 and "Wartung" in maintenance.stdout
              and re.search(r"503.*ab \d\d\.\d\d\.\d{4}, \d\d:\d\d.*es gilt der Stand vom", maintenance.stderr),
              said(maintenance))
        fresh = run(f"--events={base}/busy.ics?neu")
        check("a 429 without a copy", fresh.returncode == 1 and "HTTP 429" in fresh.stderr
              and "keine zwischengespeicherte Fassung" in fresh.stderr, said(fresh))
        State.busy = False

        # Two answers of 1.5 s each: within a 2 s bound each, not together.
        slow = run(f"--events={base}/slow/", "--timeout=2")
        check("--timeout bounds the whole CalDAV fetch",
              slow.returncode == 1 and "Zeitüberschreitung" in slow.stderr, said(slow))
        roomy = run(f"--events={base}/slow/", "--timeout=30")
        check("the same fetch within a roomier bound", roomy.returncode == 0 and "Langsam" in roomy.stdout,
              said(roomy))

        # A proxy that is not there is named as the proxy, not as the server.
        proxy_port = free_port()
        proxied = run(f"--events={base}/feed.ics?proxy",
                      extra_env={"http_proxy": f"http://127.0.0.1:{proxy_port}"})
        check("an unreachable proxy is named as such",
              proxied.returncode == 1 and f"Proxy 127.0.0.1:{proxy_port} nicht erreichbar" in proxied.stderr
              and f"Server 127.0.0.1:{server.server_address[1]}" not in proxied.stderr, said(proxied))

        # No room for a single byte: the fetch still ends in words, and leaves no temporary behind.
        limited_cache = os.path.join(tmp, "cache-limited")
        limited = run(f"--events={base}/feed.ics", extra_env={"XDG_CACHE_HOME": limited_cache}, limit_files=True)
        left = [f for f in os.listdir(os.path.join(limited_cache, "orvanta"))] if os.path.isdir(
            os.path.join(limited_cache, "orvanta")) else []
        check("a file-size limit of 0 is a warning, not SIGXFSZ",
              limited.returncode == 0 and "Elternabend" in limited.stdout and "Warnung" in limited.stderr,
              said(limited))
        check("nothing left in the cache under that limit", left == [], str(left))
    server.shutdown()
    server.server_close()
    print("feeds input: all cases pass" if failures == 0 else f"feeds input: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
