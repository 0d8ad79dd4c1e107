#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Calendars fetched from servers of this test's own on 127.0.0.1, as a real process fetches them.

An http.server feed server: ETag and Last-Modified revalidation (the second run gets a 304),
redirect chains (5 hops followed, 6 refused), 401 and a login from a password file or a
netrc file, Digest logins (MD5, SHA-256), 404, 500, a stalled server, a gzip body, a body over the cap, redirects to
file: and from https down to http, the cache standing in for a server that is gone, and
--offline. HTTPS with a CA and server certificate made by openssl here: refused without
--ca-file, accepted with it, a self-signed server refused.

    feeds_check.py ORVANTA_CLI
Exit 77 where openssl is missing.
"""
import gzip
import hashlib
import http.server
import os
import re
import shutil
import ssl
import stat
import subprocess
import sys
import tempfile
import threading

if shutil.which("openssl") is None:
    print("skipped: openssl missing")
    sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
PASSWORD = "Zugang-7fQ2-geheim"
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def calendar(summary, day="20270310"):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\nBEGIN:VEVENT\r\nUID:a@test\r\n"
            f"DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:{day}\r\nSUMMARY:{summary}\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n").encode()


class State:
    feed = calendar("Elternabend")
    etag = '"v1"'
    log = []  # (method, path, status, request headers)
    stop = threading.Event()
    http_port = 0


# A body over the cap that travels small: 33 MB of calendar text, gzip-compressed.
BIG = gzip.compress(b"BEGIN:VCALENDAR\r\n" + b"X-FILL:" + b"x" * (33 << 20) + b"\r\nEND:VCALENDAR\r\n", 6)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        State.log.append((self.command, self.path, status, dict(self.headers)))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_PROPFIND(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        if self.path.startswith("/stall"):
            return self.do_GET()
        self.reply(405)

    def do_GET(self):
        path = self.path
        if path == "/feed.ics":
            if self.headers.get("If-None-Match") == State.etag:
                return self.reply(304, headers=[("ETag", State.etag)])
            return self.reply(200, State.feed, [("ETag", State.etag), ("Content-Type", "text/calendar")])
        if path == "/dated.ics":
            stamp = "Wed, 16 Dec 2026 13:03:00 GMT"
            if self.headers.get("If-Modified-Since") == stamp:
                return self.reply(304)
            return self.reply(200, calendar("Zeugnisse"), [("Last-Modified", stamp)])
        m = re.fullmatch(r"/hop/(\d+)", path)
        if m:
            n = int(m.group(1))
            if n == 0:
                return self.reply(200, calendar("Weitergeleitet"))
            return self.reply(302, headers=[("Location", f"/hop/{n - 1}")])
        if path == "/login.ics":
            import base64
            wanted = "Basic " + base64.b64encode(f"anna:{PASSWORD}".encode()).decode()
            if self.headers.get("Authorization") != wanted:
                return self.reply(401, b"nein", [("WWW-Authenticate", 'Basic realm="Familie"')])
            return self.reply(200, calendar("Mit Anmeldung"))
        m = re.fullmatch(r"/digest-(md5|sha256)\.ics", path)
        if m:
            return self.digest(m.group(1))
        if path == "/gone.ics":
            return self.reply(404)
        if path == "/broken.ics":
            return self.reply(500)
        if path == "/stall.ics":
            State.log.append((self.command, path, 0, dict(self.headers)))
            State.stop.wait(30)
            return
        if path == "/gzip.ics":
            if "gzip" not in self.headers.get("Accept-Encoding", ""):
                return self.reply(406)
            return self.reply(200, gzip.compress(calendar("Gepackt")), [("Content-Encoding", "gzip")])
        if path == "/big.ics":
            return self.reply(200, BIG, [("Content-Encoding", "gzip")])
        if path == "/to-file.ics":
            return self.reply(302, headers=[("Location", "file:///etc/passwd")])
        if path == "/to-http.ics":
            return self.reply(302, headers=[("Location", f"http://127.0.0.1:{State.http_port}/feed.ics")])
        return self.reply(404)

    def digest(self, algorithm):
        # RFC 7616 with qop=auth, checked here from the password: the client's answer must match it.
        name = {"md5": "MD5", "sha256": "SHA-256"}[algorithm]
        h = lambda text: hashlib.new(algorithm, text.encode()).hexdigest()
        realm, nonce = "Familie", "n-" + algorithm + "-4711"
        header = self.headers.get("Authorization", "")
        fields = {k: a or b for k, a, b in re.findall(r'(\w+)=(?:"([^"]*)"|([^\s,]+))', header[7:])}
        if header.startswith("Digest ") and fields.get("username") == "anna" and fields.get("nonce") == nonce:
            ha1 = h(f"anna:{realm}:{PASSWORD}")
            ha2 = h(f"{self.command}:{fields.get('uri', '')}")
            wanted = h(f"{ha1}:{nonce}:{fields.get('nc', '')}:{fields.get('cnonce', '')}:auth:{ha2}")
            if fields.get("qop") == "auth" and fields.get("response") == wanted:
                return self.reply(200, calendar("Digest " + name))
        challenge = f'Digest realm="{realm}", qop="auth", nonce="{nonce}", algorithm={name}'
        return self.reply(401, b"nein", [("WWW-Authenticate", challenge)])


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up on a body over the cap is what the case wants.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def serve(context=None):
    server = Server(("127.0.0.1", 0), Handler)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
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
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
            "server.pem", "-days", "2", "-extfile", "ext", cwd=folder)
    openssl("req", "-x509", *key, "-keyout", "self.key", "-out", "self.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1", cwd=folder)


def tls(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context


def main():
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "home")
        cache = os.path.join(tmp, "cache")
        os.mkdir(home)
        env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC", "HOME": home, "XDG_CACHE_HOME": cache}

        def run(*args):
            return subprocess.run([CLI, "--year=2027", "--month=3", "--list-holidays", *args], cwd=tmp, env=env,
                                  capture_output=True, text=True)

        def said(result):
            return result.stdout + result.stderr

        plain = serve()
        State.http_port = plain.server_address[1]
        base = f"http://127.0.0.1:{State.http_port}"
        certificates(tmp)
        secure = serve(tls(tmp, "server"))
        sbase = f"https://127.0.0.1:{secure.server_address[1]}"
        stranger = serve(tls(tmp, "self"))
        ca = "--ca-file=" + os.path.join(tmp, "ca.pem")

        # A feed, then the same again: the second asks with its ETag and gets a 304.
        first = run(f"--events={base}/feed.ics")
        check("a feed fetched", first.returncode == 0 and "2027-03-10  Elternabend" in first.stdout, said(first))
        files = sorted(os.listdir(os.path.join(cache, "orvanta")))
        check("cached as one file under a digest of the URL", len(files) == 1 and all(
            re.fullmatch(r"[0-9a-f]{64}\.entry", f) for f in files), str(files))
        modes = [stat.S_IMODE(os.stat(os.path.join(cache, "orvanta", f)).st_mode) for f in files]
        check("cache files only the user may read", modes == [0o600], str(modes))
        check("cache folder only the user may enter",
              stat.S_IMODE(os.stat(os.path.join(cache, "orvanta")).st_mode) == 0o700)
        second = run(f"--events={base}/feed.ics")
        gets = [e for e in State.log if e[0] == "GET" and e[1] == "/feed.ics"]
        check("the second run is revalidated and gets a 304",
              second.stdout == first.stdout and second.returncode == 0 and len(gets) == 2 and gets[1][2] == 304
              and gets[1][3].get("If-None-Match") == '"v1"', f"{said(second)} {[(g[2], g[3]) for g in gets]}")
        probes = [e for e in State.log if e[0] == "PROPFIND" and e[1] == "/feed.ics"]
        check("a feed once fetched whole is not probed for CalDAV again", len(probes) == 1, str(len(probes)))
        State.feed, State.etag = calendar("Sommerfest"), '"v2"'
        third = run(f"--events={base}/feed.ics")
        check("a changed feed replaces the copy", "Sommerfest" in third.stdout and "Elternabend" not in third.stdout,
              said(third))
        run(f"--events={base}/dated.ics")
        dated = run(f"--events={base}/dated.ics")
        last = [e for e in State.log if e[1] == "/dated.ics"][-1]
        check("Last-Modified revalidation", "Zeugnisse" in dated.stdout and last[2] == 304, f"{said(dated)} {last}")

        # Refusals, each with its German reason and status 1; a row per case.
        stall = run(f"--events={base}/stall.ics", "--timeout=2")
        rows = [
            ("5 redirects followed", run(f"--events={base}/hop/5"), 0, "Weitergeleitet"),
            ("6 redirects refused", run(f"--events={base}/hop/6"), 1, "mehr als 5 Weiterleitungen"),
            ("401 without a login", run(f"--events={base}/login.ics"), 1, "Anmeldung abgelehnt (HTTP 401)"),
            ("404", run(f"--events={base}/gone.ics"), 1, "nicht gefunden (HTTP 404)"),
            ("500 without a copy", run(f"--events={base}/broken.ics"), 1,
             "nicht erreichbar (Serverfehler 500); es gibt keine zwischengespeicherte Fassung"),
            ("a stalled server", stall, 1, "nicht erreichbar (Zeitüberschreitung)"),
            ("a gzip body", run(f"--events={base}/gzip.ics"), 0, "2027-03-10  Gepackt"),
            ("a body over the cap", run(f"--events={base}/big.ics"), 1, "größer als 32 MB"),
            ("a redirect to file:", run(f"--events={base}/to-file.ics"), 1, "Weiterleitung verweigert"),
            ("an unknown scheme", run("--events=ftp://127.0.0.1/x.ics"), 2, "\"ftp://\" werden nicht abgerufen"),
            ("a certificate of an unknown CA", run(f"--events={sbase}/feed.ics"), 1,
             f"Zertifikat von 127.0.0.1:{secure.server_address[1]} nicht vertrauenswürdig"),
            ("with --ca-file accepted", run(f"--events={sbase}/feed.ics", ca), 0, "Sommerfest"),
            ("webcals:// over https", run(f"--events=webcals://127.0.0.1:{secure.server_address[1]}/feed.ics", ca), 0,
             "Sommerfest"),
            ("a self-signed server refused", run(f"--events=https://127.0.0.1:{stranger.server_address[1]}/x.ics", ca),
             1, "nicht vertrauenswürdig"),
            ("from https down to http refused", run(f"--events={sbase}/to-http.ics", ca), 1,
             "von https aus nur wieder zu https"),
        ]
        for name, result, status, text in rows:
            check(name, result.returncode == status and text in said(result), f"status {result.returncode}: {said(result)}")
        check("the stalled fetch asked", any(e[1] == "/stall.ics" for e in State.log))
        plain_gets = len([e for e in State.log if e[1] == "/feed.ics"])
        run(f"--events={sbase}/to-http.ics", ca)
        check("nothing asked over http after a redirect from https",
              len([e for e in State.log if e[1] == "/feed.ics"]) == plain_gets)

        # Logins: the password from a private file or a netrc file, never in a message or the cache.
        secret = os.path.join(tmp, "passwort")
        with open(secret, "w") as f:
            f.write(PASSWORD + "\nzweite Zeile\n")
        os.chmod(secret, 0o644)
        open_file = run(f"--events={base}/login.ics", "--user=anna", f"--password-file={secret}")
        check("a password file others may read is refused",
              open_file.returncode == 2 and "dürfen auch andere lesen" in open_file.stderr, said(open_file))
        os.chmod(secret, 0o600)
        login = run(f"--events={base}/login.ics", "--user=anna", f"--password-file={secret}")
        check("a login from a password file", login.returncode == 0 and "Mit Anmeldung" in login.stdout, said(login))
        netrc = os.path.join(tmp, "netrc")
        with open(netrc, "w") as f:
            f.write(f"machine 127.0.0.1 login anna password {PASSWORD}\n")
        os.chmod(netrc, 0o600)
        by_netrc = run(f"--events={base}/login.ics", f"--netrc-file={netrc}")
        check("a login from a netrc file", by_netrc.returncode == 0 and "Mit Anmeldung" in by_netrc.stdout,
              said(by_netrc))
        shutil.copy(netrc, os.path.join(home, ".netrc"))
        by_home = run(f"--events={base}/login.ics")
        check("a login from ~/.netrc", by_home.returncode == 0 and "Mit Anmeldung" in by_home.stdout, said(by_home))
        os.unlink(os.path.join(home, ".netrc"))
        in_url = run(f"--events=http://anna:{PASSWORD}@127.0.0.1:{State.http_port}/login.ics")
        check("a password inside the URL refused", in_url.returncode == 2 and "enthält ein Passwort" in in_url.stderr,
              said(in_url))
        wrong = os.path.join(tmp, "falsch")
        with open(wrong, "w") as f:
            f.write("falsch\n")
        os.chmod(wrong, 0o600)
        denied = run(f"--events={base}/login.ics", "--user=anna", f"--password-file={wrong}")
        check("a wrong password denied", denied.returncode == 1 and "Anmeldung abgelehnt" in denied.stderr, said(denied))
        # Digest: the password proven by a hash, never sent; a wrong one refused as Basic's is.
        digests = []
        for algorithm in ("md5", "sha256"):
            url = f"{base}/digest-{algorithm}.ics"
            for name, password_file, status, text in [
                    (f"Digest {algorithm}: a login", secret, 0, "Digest " + {"md5": "MD5", "sha256": "SHA-256"}[algorithm]),
                    (f"Digest {algorithm}: a wrong password denied", wrong, 1, "Anmeldung abgelehnt (HTTP 401)")]:
                result = run(f"--events={url}", "--user=anna", f"--password-file={password_file}")
                digests.append(result)
                check(name, result.returncode == status and text in said(result), f"status {result.returncode}: {said(result)}")
            sent = [e[3].get("Authorization", "") for e in State.log if e[1] == f"/digest-{algorithm}.ics"]
            check(f"Digest {algorithm}: only hashed answers sent",
                  any(a.startswith("Digest ") for a in sent)
                  and all(a == "" or a.startswith("Digest ") for a in sent)
                  and not any(PASSWORD in a for a in sent), str(sent))
        everything = "".join(said(r) for r in (open_file, login, by_netrc, by_home, in_url, denied, *digests))
        cached = b"".join(open(os.path.join(cache, "orvanta", f), "rb").read()
                          for f in os.listdir(os.path.join(cache, "orvanta")))
        check("the password in no output and no cached file",
              PASSWORD not in everything and PASSWORD.encode() not in cached
              and not any(PASSWORD in f for f in os.listdir(os.path.join(cache, "orvanta"))))

        # The server gone: the copy stands in, with its date; --offline asks nobody.
        broken_with_copy_url = f"{base}/feed.ics"
        plain.shutdown()
        plain.server_close()
        gone = run(f"--events={broken_with_copy_url}")
        check("the cached copy used when the server is gone",
              gone.returncode == 0 and "Sommerfest" in gone.stdout and re.search(
                  rf"Warnung: .*Server 127\.0\.0\.1:{State.http_port} nicht erreichbar \(Verbindung abgelehnt\); "
                  r"es gilt der Stand vom \d\d\.\d\d\.\d{4}, \d\d:\d\d", gone.stderr) is not None, said(gone))
        never = run(f"--events={base}/never.ics")
        check("no copy, the server gone: status 1 and the reason",
              never.returncode == 1 and "nicht erreichbar (Verbindung abgelehnt)" in never.stderr, said(never))
        offline = run(f"--events={broken_with_copy_url}", "--offline")
        check("--offline draws from the cache without a warning",
              offline.returncode == 0 and "Sommerfest" in offline.stdout and offline.stderr == "", said(offline))
        offline_none = run(f"--events={base}/never.ics", "--offline")
        check("--offline without a copy", offline_none.returncode == 1 and "keine zwischengespeicherte" in
              offline_none.stderr, said(offline_none))
        State.stop.set()
        for server in (secure, stranger):
            server.shutdown()
            server.server_close()
    print("feeds: all cases pass" if failures == 0 else f"feeds: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
