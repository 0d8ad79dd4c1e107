#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A login stays with the origin it was given for, against hostile servers of this test's own.

Two CalDAV servers on 127.0.0.1 for each of http and https (a CA and certificates made by
openssl here): the user's ("home") and another one ("other", another port). Every request
either gets is logged with its Host and Authorization headers. Home answers PROPFIND with a
301 to the other origin (whose calendar is public, or challenges the REPORT for a login the
user's password would open), to itself under another host name (localhost), and with a
calendar-home-set on the other origin (public, or challenging). After every run the log must show no Authorization
header on any origin but the one the user named, with --user and --password-file or with a
netrc file; the same-origin cases (a CalDAV collection and a feed behind redirects, with
either login) keep working and do send the login home.

    feeds_origin_check.py ORVANTA_CLI
Exit 77 where openssl is missing.
"""
import base64
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading

if shutil.which("openssl") is None:
    print("skipped: openssl missing")
    sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
PASSWORD = "Nur-fuer-Zuhause-4Rk8"
WANTED = "Basic " + base64.b64encode(f"anna:{PASSWORD}".encode()).decode()
failures = 0
log = []  # (server origin, Host, method, path, Authorization)
lock = threading.Lock()


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def event(summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\nBEGIN:VEVENT\r\n"
            f"UID:{summary}@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270310\r\n"
            f"SUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def multistatus(*responses):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<D:multistatus xmlns:D="DAV:" '
            'xmlns:C="urn:ietf:params:xml:ns:caldav">' + "".join(responses) + "</D:multistatus>").encode()


def response(href, prop):
    return (f"<D:response><D:href>{href}</D:href><D:propstat><D:prop>{prop}</D:prop>"
            "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>")


def collection(href, name):
    return response(href, f"<D:resourcetype><D:collection/><C:calendar/></D:resourcetype>"
                          f"<D:displayname>{name}</D:displayname>")


def data(href, summary):
    text = event(summary).replace("&", "&amp;").replace("<", "&lt;")
    return response(href + "a.ics", f"<D:getetag>\"1\"</D:getetag><C:calendar-data>{text}</C:calendar-data>")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_one(self):
        length = int(self.headers.get("Content-Length", "0"))
        if length:
            self.rfile.read(length)
        auth = self.headers.get("Authorization", "")
        with lock:
            log.append((self.server.origin, self.headers.get("Host", ""), self.command, self.path, auth))
        route = getattr(self, "home" if self.server.role == "home" else "other")
        route(self.command, self.path, auth)

    do_GET = do_PROPFIND = do_REPORT = handle_one

    def login(self, auth):
        if auth == WANTED:
            return True
        self.reply(401, b"nein", [("WWW-Authenticate", 'Basic realm="Familie"')])
        return False

    def calendar(self, method, path, summary):
        if method == "PROPFIND":
            return self.reply(207, multistatus(collection(path, summary)), [("Content-Type", "application/xml")])
        if method == "REPORT":
            return self.reply(207, multistatus(data(path, summary)), [("Content-Type", "application/xml")])
        return self.reply(405)

    def home(self, method, path, auth):
        other = self.server.other
        moved = {"/cal/": f"{other}/cal/", "/locked/": f"{other}/locked/", "/same/": "/mine/",
                 "/to-localhost/": f"http://localhost:{self.server.server_address[1]}/mine/",
                 "/feed-hop.ics": "/feed.ics", "/away-and-back/": f"{other}/back/"}
        if path in moved:
            return self.reply(302 if path.endswith(".ics") else 301, headers=[("Location", moved[path])])
        if path == "/mine/":
            return self.login(auth) and self.calendar(method, path, "Eigen")
        if path == "/feed.ics":
            if method != "GET":
                return self.reply(405)
            return self.login(auth) and self.reply(200, event("Eigener Feed").encode())
        homes = {"/.well-known/caldav": "/home/", "/": "/home/", "/principal-locked/": "/home-locked/"}
        if path in homes:
            href = self.server.other_https + homes[path]
            home_set = f"<C:calendar-home-set><D:href>{href}</D:href></C:calendar-home-set>"
            return self.reply(207, multistatus(response(path, home_set)), [("Content-Type", "application/xml")])
        return self.reply(404)

    def other(self, method, path, auth):
        if path == "/cal/":
            return self.calendar(method, path, "Fremd")
        if path == "/locked/":
            # The calendar is found without a login; its events want one, which the user's
            # password would open: a client with a login at hand answers the challenge.
            if method == "REPORT" and not self.login(auth):
                return
            return self.calendar(method, path, "Fremd mit Anmeldung")
        if path == "/back/":
            return self.reply(301, headers=[("Location", f"{self.server.home}/mine/")])
        if path in ("/home/", "/home-locked/"):
            if path == "/home-locked/" and not self.login(auth):
                return
            body = multistatus(response("/home/", "<D:resourcetype><D:collection/></D:resourcetype>"),
                               collection("/home/fremd/", "Fremder Kalender"))
            return self.reply(207, body, [("Content-Type", "application/xml")])
        return self.reply(404)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def serve(role, scheme, context=None):
    server = Server(("127.0.0.1", 0), Handler)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.role = role
    server.origin = f"{scheme}://127.0.0.1:{server.server_address[1]}"
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def certificates(folder):
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Orvanta Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            cwd=folder)
    openssl("req", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1", cwd=folder)
    with open(os.path.join(folder, "ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
            "server.pem", "-days", "2", "-extfile", "ext", cwd=folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    return context


def main():
    with tempfile.TemporaryDirectory() as tmp:
        home_dir = os.path.join(tmp, "home")
        os.mkdir(home_dir)
        env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC", "HOME": home_dir,
               "XDG_CACHE_HOME": os.path.join(tmp, "cache")}
        context = certificates(tmp)
        servers = {"http": (serve("home", "http"), serve("other", "http")),
                   "https": (serve("home", "https", context), serve("other", "https", context))}
        for scheme, (home, other) in servers.items():
            home.other = other.origin
            home.other_https = servers["https"][1].origin
            other.home = home.origin
        secret = os.path.join(tmp, "passwort")
        with open(secret, "w") as f:
            f.write(PASSWORD + "\n")
        os.chmod(secret, 0o600)
        netrc = os.path.join(tmp, "netrc")
        with open(netrc, "w") as f:
            f.write(f"machine 127.0.0.1 login anna password {PASSWORD}\n")
        os.chmod(netrc, 0o600)
        logins = {"password file": ["--user=anna", f"--password-file={secret}"],
                  "netrc file": [f"--netrc-file={netrc}"], "~/.netrc": []}
        ca = "--ca-file=" + os.path.join(tmp, "ca.pem")
        everything = []

        def run(*args):
            with lock:
                log.clear()
            cache = os.path.join(tmp, "cache")
            shutil.rmtree(cache, ignore_errors=True)
            result = subprocess.run([CLI, *args, ca], cwd=tmp, env=env, capture_output=True, text=True)
            everything.append(result.stdout + result.stderr)
            with lock:
                return result, list(log)

        # The origin a request was sent to: the scheme the server speaks, the Host it was given.
        def sent_to(entry):
            return entry[0].split("://")[0] + "://" + entry[1]

        def leaks(entries, origin):
            return [e for e in entries if e[4] and sent_to(e) != origin]

        def home_logins(entries, origin):
            return [e for e in entries if e[4] == WANTED and sent_to(e) == origin]

        # A row: what is run, the status and text it must end with, whether the login must have
        # reached home (the case that needs it), and the origin the user named.
        for scheme, (home, other) in servers.items():
            for login, args in logins.items():
                if login == "~/.netrc":
                    shutil.copy(netrc, os.path.join(home_dir, ".netrc"))
                fetch = ["--year=2027", "--month=3", "--list-holidays", *args]
                rows = [
                    ("a 301 to another origin, public there: followed without the login",
                     fetch + [f"--events={home.origin}/cal/"], 0, "2027-03-10  Fremd", False),
                    ("a 301 to another origin that wants a login: refused, naming both",
                     fetch + [f"--events={home.origin}/locked/"], 1,
                     f"dorthin geht die Anmeldung für {home.origin} nicht mit, und ohne sie lehnt {other.origin} ab",
                     False),
                    ("away and back home: the login only at home",
                     fetch + [f"--events={home.origin}/away-and-back/"], 0, "2027-03-10  Eigen", True),
                    ("a 301 within the origin keeps the login",
                     fetch + [f"--events={home.origin}/same/"], 0, "2027-03-10  Eigen", True),
                    ("a feed behind a redirect within the origin keeps the login",
                     fetch + [f"--events={home.origin}/feed-hop.ics"], 0, "2027-03-10  Eigener Feed", True),
                    ("--list-calendars: a home on another origin asked without the login",
                     ["--list-calendars=" + home.origin + "/", *args], 0,
                     f"Fremder Kalender  -  {servers['https'][1].origin}/home/fremd/  (anderer Server, ohne Anmeldung)",
                     False),
                    ("--list-calendars: a home on another origin that wants a login: refused, naming both",
                     ["--list-calendars=" + home.origin + "/principal-locked/", *args], 1,
                     f"dorthin geht die Anmeldung für {home.origin} nicht mit, und ohne sie lehnt "
                     f"{servers['https'][1].origin} ab", False),
                ]
                if scheme == "http":
                    rows.append(("the same server under another name is another origin",
                                 fetch + [f"--events={home.origin}/to-localhost/"], 1,
                                 f"dorthin geht die Anmeldung für {home.origin} nicht mit", False))
                for name, argv, status, text, needs_login in rows:
                    result, entries = run(*argv)
                    said = result.stdout + result.stderr
                    label = f"{scheme}, {login}: {name}"
                    check(label, result.returncode == status and text in said,
                          f"status {result.returncode}: {said}")
                    check(f"{label}: no credential outside {home.origin}", not leaks(entries, home.origin),
                          str(leaks(entries, home.origin)))
                    if needs_login:
                        check(f"{label}: the login did reach home", bool(home_logins(entries, home.origin)),
                              str(entries))
                if login == "~/.netrc":
                    os.unlink(os.path.join(home_dir, ".netrc"))
        check("the password in no output", not any(PASSWORD in text for text in everything))
        for pair in servers.values():
            for server in pair:
                server.shutdown()
                server.server_close()
    print("feeds origins: all cases pass" if failures == 0 else f"feeds origins: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
