#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A calendar on a plain web server, found as a feed; the feeds' refusals in the shell's words.

Servers of this test's own on 127.0.0.1 that speak no WebDAV: python's http.server answers
PROPFIND with 501 by itself, another with 405. --list-calendars offers such a URL as one plain
feed (it is reachable, not "unreachable"), an HTML page there is refused with the reason, and a
server failing with 500 is still unreachable. The faults the feeds raise without a front end's
words are said with the command line's options; a libcrypto without SHA-256 is named as the
reason the cache cannot be used.

    feeds_plain_check.py ORVANTA_CLI
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

CLI = os.path.abspath(sys.argv[1])
failures = 0

FEED = (b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\nBEGIN:VEVENT\r\nUID:f@test\r\n"
        b"DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270329\r\nDTEND;VALUE=DATE:20270410\r\n"
        b"SUMMARY:Osterferien\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


class Plain(http.server.BaseHTTPRequestHandler):
    """No do_PROPFIND: the standard library answers 501 Unsupported method."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", kind="text/calendar"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/ferien.ics":
            return self.reply(200, FEED)
        if self.path == "/seite.html":
            return self.reply(200, b"<!DOCTYPE html><html><body>Hallo</body></html>", "text/html")
        return self.reply(404)


class NotAllowed(Plain):
    def do_PROPFIND(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.reply(405)


class Failing(Plain):
    def do_PROPFIND(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.reply(500)


def serve(handler):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    servers = {name: serve(h) for name, h in (("501", Plain), ("405", NotAllowed), ("500", Failing))}
    try:
        with tempfile.TemporaryDirectory(prefix="orvanta-plain-") as home:
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "TZ": "Europe/Berlin",
                   "XDG_CACHE_HOME": os.path.join(home, "cache"), "NO_PROXY": "*"}

            def run(*args):
                return subprocess.run([CLI, *args], cwd=home, env=env, capture_output=True, text=True)

            def said(r):
                return f"exit {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}"

            def base(name):
                return f"http://127.0.0.1:{servers[name].server_address[1]}"

            for status in ("501", "405"):
                url = base(status) + "/ferien.ics"
                listed = run(f"--list-calendars={url}")
                check(f"PROPFIND answered {status}: the URL is listed as one plain feed",
                      listed.returncode == 0 and listed.stderr == "" and
                      listed.stdout == f"ferien.ics  -  {url}  (Kalender-Feed ohne WebDAV, als Ganzes abonniert)\n",
                      said(listed))
                page = run(f"--list-calendars={base(status)}/seite.html")
                check(f"PROPFIND answered {status}, an HTML page: refused with the reason",
                      page.returncode == 1 and "spricht kein WebDAV" in page.stderr and "HTML-Seite" in page.stderr
                      and "nicht erreichbar" not in page.stderr, said(page))
                missing = run(f"--list-calendars={base(status)}/fehlt.ics")
                check(f"PROPFIND answered {status}, the file missing: not found",
                      missing.returncode == 1 and "nicht gefunden (HTTP 404)" in missing.stderr, said(missing))

            failing = run(f"--list-calendars={base('500')}/ferien.ics")
            check("PROPFIND answered 500: the server failed",
                  failing.returncode == 1 and "Serverfehler 500" in failing.stderr, said(failing))

            # The feeds' own refusals, worded with the options that lead to them.
            url = base("501") + "/ferien.ics"
            cases = [
                ("a search offline", [f"--list-calendars={url}", "--offline"], 2,
                 "orvanta-cli: --list-calendars fragt den Server und geht darum nicht mit --offline\n"),
                ("a fetch offline without a copy", [f"--events={base('501')}/nie.ics", "--offline"], 1,
                 f"orvanta-cli: {base('501')}/nie.ics: keine zwischengespeicherte Fassung "
                 "(mit --offline wird nichts abgerufen)\n"),
                ("a password inside the URL", [f"--events=http://anna:geheim@127.0.0.1:1/x.ics"], 2,
                 "orvanta-cli: ungültiger Wert für --events: Die Adresse http://127.0.0.1:1/x.ics enthält ein "
                 "Passwort; es wird nicht benutzt, denn eine Befehlszeile sehen alle Benutzer des Rechners "
                 "(--user mit --password-file oder ~/.netrc nehmen)\nAufruf: orvanta-cli --help\n"),
            ]
            for name, args, status, text in cases:
                r = run(*args)
                check(name, r.returncode == status and r.stderr == text, said(r))

            # A libcrypto that offers no SHA-256 (a provider configuration without the default
            # one): the cache's names cannot be made, and that is what is said, not a lack of memory.
            config = os.path.join(home, "ohne-sha.cnf")
            with open(config, "w") as f:
                f.write("openssl_conf = init\n[init]\nproviders = providers\n[providers]\nnull = null\n"
                        "[null]\nactivate = 1\n")
            env["OPENSSL_CONF"] = config
            digest = run(f"--events={url}", "-o", os.path.join(home, "seite.bmp"))
            del env["OPENSSL_CONF"]
            check("no SHA-256 in libcrypto: said so",
                  digest.returncode == 1 and "SHA-256" in digest.stderr and "memory" not in digest.stderr,
                  said(digest))
    finally:
        for server in servers.values():
            server.shutdown()
            server.server_close()
    print(f"{failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
