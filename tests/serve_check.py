#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""orvanta-serve as the displays of a house meet it, started here on a free port of
127.0.0.1 and stopped at the end.

    serve_check.py ORVANTA_SERVE             config refusals, curl's conditional requests,
                                             a client that behaves as the TRMNL firmware,
                                             tokens, paths, limits, SIGHUP, SIGTERM
    serve_check.py ORVANTA_SERVE --caldav    a subscription on a real radicale, changed
                                             between two requests, then the server gone
                                             (exit 77 without radicale or htpasswd)
"""
import base64
import http.client
import json
import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

SERVE = os.path.abspath(sys.argv[1])
CALDAV = "--caldav" in sys.argv[2:]
CURL = shutil.which("curl")
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + str(detail)}")
    failures += 0 if ok else 1


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def calendar(*events):
    body = "".join(
        f"BEGIN:VEVENT\r\nUID:{uid}@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:{day}\r\n"
        f"SUMMARY:{summary}\r\nEND:VEVENT\r\n" for uid, day, summary in events)
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\n" + body + "END:VCALENDAR\r\n"


class Server:
    """The service with its stderr read line by line; waits are for lines, never for time."""

    def __init__(self, tmp, config, env, today="2027-03-10", extra=()):
        self.port = free_port()
        self.proc = subprocess.Popen(
            [SERVE, f"--config={config}", f"--listen=127.0.0.1:{self.port}", f"--today={today}", *extra],
            env=env, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wait_for(r"lauscht auf")

    def _read(self):
        for line in self.proc.stderr:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)  # the end of the output
            self.cond.notify_all()

    def wait_for(self, pattern, start=0):
        """The index of the first line from `start` on that matches; raises when the output ends first."""
        with self.cond:
            while True:
                for i in range(start, len(self.lines)):
                    if self.lines[i] is None:
                        raise RuntimeError(f"orvanta-serve ended before \"{pattern}\": " + "\n".join(
                            l for l in self.lines if l))
                    if re.search(pattern, self.lines[i]):
                        return i
                self.cond.wait()

    def mark(self):
        with self.cond:
            return len(self.lines)

    def log(self):
        with self.cond:
            return "\n".join(l for l in self.lines if l is not None)

    def request(self, method, path, headers=None, body=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port)
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, data

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        status = self.proc.wait()
        self.reader.join()
        return status


def curl(server, path, *args):
    """Status, headers (lower-case names) and body of a curl request."""
    out = subprocess.run([CURL, "-s", "-D", "-", "-o", "-", *args, f"http://127.0.0.1:{server.port}{path}"],
                         capture_output=True, check=True).stdout
    head, _, body = out.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status, headers, body


def firmware_bmp_check(data):
    """What the TRMNL firmware checks before it shows a picture (bmp.cpp, bl.cpp)."""
    if len(data) != 48062 or data[:2] != b"BM":
        return "size or magic"
    width, height = struct.unpack_from("<II", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    size, = struct.unpack_from("<I", data, 34)
    colours, = struct.unpack_from("<I", data, 46)
    offset, = struct.unpack_from("<I", data, 10)
    if (width, height, bits, size, colours) != (800, 480, 1, 48000, 2):
        return "bad size"
    if offset <= 54:
        return "offset"
    if data[54:62] not in (bytes([0, 0, 0, 0, 255, 255, 255, 0]), bytes([255, 255, 255, 0, 0, 0, 0, 0])):
        return "colour scheme"
    return None


class Firmware:
    """A device as the firmware behaves: setup once, then display; the picture is loaded only
    when the filename is new, and the refresh rate is kept."""

    def __init__(self, server, mac, volts="4.02", size=(800, 480)):
        self.server, self.mac, self.volts, self.size = server, mac, volts, size
        self.token = None
        self.filename = None
        self.downloads = 0
        self.refresh = None

    def setup(self):
        status, _, body = self.server.request("GET", "/api/setup/", {"ID": self.mac})
        if status != 200:
            return status, None
        answer = json.loads(body)
        self.token = answer.get("api_key")
        return status, answer

    def wake(self):
        status, _, body = self.server.request(
            "GET", "/api/display/", {"ID": self.mac, "Access-Token": self.token or "", "Refresh-Rate": "900",
                                     "Battery-Voltage": self.volts, "FW-Version": "1.5.2", "RSSI": "-61",
                                     "Width": str(self.size[0]), "Height": str(self.size[1])})
        answer = json.loads(body)
        if status != 200 or answer.get("status") != 0:
            return status, answer, None
        self.refresh = answer["refresh_rate"]
        if answer["filename"] == self.filename:
            return status, answer, None
        url = answer["image_url"]
        m = re.match(r"http://127\.0\.0\.1:(\d+)(/.*)", url)
        if not m or int(m.group(1)) != self.server.port:
            return status, answer, f"image_url elsewhere: {url}"
        picture_status, headers, data = self.server.request("GET", m.group(2))
        self.downloads += 1
        self.picture = data
        if picture_status != 200 or int(headers.get("content-length", -1)) != len(data):
            return status, answer, f"download {picture_status}"
        if headers.get("content-type") == "image/png":
            fault = None if data[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG"
        else:
            fault = firmware_bmp_check(data)
        if fault is None:
            self.filename = answer["filename"]
        return status, answer, fault


def write(path, text, mode=0o644):
    with open(path, "w", newline="") as f:
        f.write(text)
    os.chmod(path, mode)


def env_of(tmp):
    return {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "Europe/Berlin", "HOME": tmp,
            "XDG_CACHE_HOME": os.path.join(tmp, "cache"), "XDG_STATE_HOME": os.path.join(tmp, "state"),
            "XDG_CONFIG_HOME": os.path.join(tmp, "config")}


def check_refusals(tmp, env):
    secret = os.path.join(tmp, "pw")
    write(secret, "geheim\n", 0o600)
    cases = [
        # (name, config, mode, what stderr must name)
        ("unknown key", "[kueche]\ndevice = trmnl\nfarbe = rot\n", 0o644, r"panels\.conf:3: Schlüssel \"farbe\": unbekannt"),
        ("bad value", "[kueche]\ndevice = trmnl\n\nagenda-days = viele\n", 0o644,
         r"panels\.conf:4: Schlüssel \"agenda-days\": ungültiger Wert für --agenda-days"),
        ("unknown device", "[kueche]\ndevice = toaster\n", 0o644, r"panels\.conf:1: Abschnitt \[kueche\]: unbekanntes Gerät"),
        ("bad mac", "[kueche]\ndevice = trmnl\nmac = AA:BB\n", 0o644, r"panels\.conf:3: Schlüssel \"mac\""),
        ("bad night", "[kueche]\ndevice = trmnl\nnight = 23-6\n", 0o644, r"panels\.conf:3: Schlüssel \"night\""),
        ("password in the file", "[kueche]\ndevice = trmnl\npassword = geheim\n", 0o600,
         r"panels\.conf:3: Schlüssel \"password\": ein Passwort steht nie in dieser Datei"),
        ("login in a file others read", f"[kueche]\ndevice = trmnl\nuser = oma\npassword-file = {secret}\n", 0o644,
         r"darf aber auch von anderen gelesen werden"),
        ("no device", "[kueche]\nholidays = DE-BY\n", 0o644, r"panels\.conf:1: .*\"device\" fehlt"),
        ("listing option", "[kueche]\ndevice = trmnl\nlist-devices = ja\n", 0o644, r"panels\.conf:3: .*gilt nicht"),
        ("twice the same mac", "[a]\ndevice = trmnl\nmac = AA:BB:CC:DD:EE:01\n[b]\ndevice = trmnl\n"
                               "mac = aa:bb:cc:dd:ee:01\n", 0o644, r"panels\.conf:6: .*gehört schon"),
        ("bad listen", "[server]\nlisten = überall\n", 0o644, r"panels\.conf:2: Schlüssel \"listen\""),
    ]
    for name, text, mode, pattern in cases:
        path = os.path.join(tmp, "panels.conf")
        write(path, text, mode)
        r = subprocess.run([SERVE, f"--config={path}", "--listen=127.0.0.1:1"], env=env, capture_output=True, text=True)
        check(f"refused: {name}", r.returncode == 2 and re.search(pattern, r.stderr) is not None,
              f"status {r.returncode}: {r.stderr}")
        check(f"refused: {name}: no password said", "geheim" not in r.stderr, r.stderr)
    # The same login in a file only its user reads is taken.
    path = os.path.join(tmp, "panels.conf")
    write(path, f"[kueche]\ndevice = trmnl\nuser = oma\npassword-file = {secret}\n", 0o600)
    server = Server(tmp, path, env)
    check("a login in a file only the user reads is taken", server.stop() == 0, server.log())


def check_service(tmp, env):
    events = os.path.join(tmp, "familie.ics")
    write(events, calendar(("a", "20270312", "Elternabend")))
    bad_events = os.path.join(tmp, "kaputt.ics")
    write(bad_events, calendar(("b", "20270315", "Zahnarzt")))
    config = os.path.join(tmp, "panels.conf")
    # A night from an hour ago to two hours ahead, in the service's zone.
    os.environ["TZ"] = env["TZ"]
    time.tzset()
    minute = time.localtime().tm_hour * 60 + time.localtime().tm_min
    night = "%02d:%02d-%02d:%02d" % (*divmod((minute - 60) % 1440, 60), *divmod((minute + 120) % 1440, 60))
    base = ("[server]\nlisten = 127.0.0.1:1 ; overridden\nconnections = 1500\nper-client = 1500\ntimeout = 10\n"
            "refresh-min = 60\nrefresh-max = 3600\n"
            f"\n[kueche]\ndevice = trmnl\nmac = AA:BB:CC:DD:EE:01\nevents = {events}\nholidays = DE-BY\n"
            f"\n[flur]\ndevice = trmnl\nmac = AA:BB:CC:DD:EE:02\nevents = {bad_events}\n"
            "\n[kindle]\ndevice = kindle\n"
            "\n[wand]\nmac = AA:BB:CC:DD:EE:03\nbattery = ja\nholidays = DE-BY\n"
            f"\n[nacht]\ndevice = trmnl\nmac = AA:BB:CC:DD:EE:04\nnight = {night}\n")
    write(config, base)
    server = Server(tmp, config, env)
    try:
        # Plain HTTP with curl: 200, then 304 with the same tag, by tag and by date.
        status, headers, body = curl(server, "/panel/kueche")
        etag = headers.get("etag", "")
        check("GET /panel/kueche", status == 200 and headers.get("content-type") == "image/bmp" and
              firmware_bmp_check(body) is None, f"{status} {headers}")
        check("a strong ETag", re.fullmatch(r'"[0-9a-f]{16,}"', etag) is not None, etag)
        check("Cache-Control max-age", re.fullmatch(r"max-age=\d+", headers.get("cache-control", "")) is not None,
              headers)
        status2, headers2, body2 = curl(server, "/panel/kueche", "-H", f"If-None-Match: {etag}")
        check("If-None-Match: 304 without a body, same tag",
              status2 == 304 and body2 == b"" and headers2.get("etag") == etag, f"{status2} {headers2} {len(body2)}")
        status3, _, body3 = curl(server, "/panel/kueche", "-H", f"If-Modified-Since: {headers['last-modified']}")
        check("If-Modified-Since: 304", status3 == 304 and body3 == b"", status3)
        status4, _, _ = curl(server, "/panel/kueche", "-H", 'If-None-Match: "anders"')
        check("another tag: 200", status4 == 200, status4)
        status5, headers5, body5 = server.request("HEAD", "/panel/kueche")
        check("HEAD: the headers, no body", status5 == 200 and body5 == b"" and headers5.get("etag") == etag,
              f"{status5} {headers5}")
        status6, headers6, body6 = curl(server, "/panel/kindle")
        check("a PNG device: image/png", status6 == 200 and headers6.get("content-type") == "image/png" and
              body6[:8] == b"\x89PNG\r\n\x1a\n", f"{status6} {headers6}")
        status7, headers7, body7 = curl(server, "/panel/kueche/preview.png")
        check("the preview", status7 == 200 and body7[:8] == b"\x89PNG\r\n\x1a\n" and
              headers7.get("etag") not in (None, etag), f"{status7} {headers7}")

        # The firmware's way.
        device = Firmware(server, "AA:BB:CC:DD:EE:01")
        status, answer = device.setup()
        check("setup: 200 with the fields the firmware reads",
              status == 200 and answer and answer.get("status") == 200 and
              all(isinstance(answer.get(k), str) and answer[k] for k in ("api_key", "friendly_id", "image_url")) and
              "message" in answer, answer)
        check("setup: the token never in the log", device.token and device.token not in server.log(), server.log())
        status, answer, fault = device.wake()
        check("display: status 0 and the fields", status == 200 and answer.get("status") == 0 and
              answer.get("update_firmware") is False and answer.get("reset_firmware") is False and
              isinstance(answer.get("image_url_timeout"), int), answer)
        name = answer.get("filename", "")
        check("display: filename at most 31 characters, ending in the time drawn",
              len(name) <= 31 and re.search(r"\d{10}$", name) is not None and
              abs(int(name[-10:]) - time.time()) < 86400, name)
        check("display: the picture passes the firmware's BMP check", fault is None and device.downloads == 1,
              fault)
        check("display: refresh_rate within the bounds", 60 <= device.refresh <= 3600, device.refresh)
        status, answer, fault = device.wake()
        check("display again: same filename, nothing downloaded", fault is None and device.downloads == 1 and
              answer.get("filename") == name, (answer, device.downloads))
        # A changed calendar: new tag, new name, loaded once.
        write(events, calendar(("a", "20270312", "Elternabend"), ("c", "20270318", "Sportfest")))
        status, headers, _ = curl(server, "/panel/kueche", "-H", f"If-None-Match: {etag}")
        check("changed calendar: 200 with a new ETag", status == 200 and headers.get("etag") not in (None, etag),
              f"{status} {headers}")
        status, answer, fault = device.wake()
        check("changed calendar: a new filename, loaded", fault is None and device.downloads == 2 and
              answer.get("filename") != name, (answer, device.downloads))
        # Touched but the same bytes: the same picture and the same name.
        newer = answer.get("filename")
        os.utime(events, (time.time() + 5, time.time() + 5))
        status, answer, fault = device.wake()
        check("the same bytes: the same filename", answer.get("filename") == newer and device.downloads == 2,
              answer)

        # No device in the config: the device's size picks the profile; its battery on the frame.
        wall = Firmware(server, "AA:BB:CC:DD:EE:03", volts="4.15")
        wall.setup()
        status, answer, fault = wall.wake()
        full = getattr(wall, "picture", b"")
        check("no device in the config: 800 x 480 picks trmnl", fault is None and len(full) == 48062, fault)
        first_name = answer.get("filename")
        wall.volts = "4.19"
        status, answer, fault = wall.wake()
        check("the battery within the same step: the same picture", answer.get("filename") == first_name and
              wall.downloads == 1, answer)
        wall.volts = "3.2"
        status, answer, fault = wall.wake()
        low = getattr(wall, "picture", b"")
        check("a low battery: a new picture", fault is None and wall.downloads == 2 and low != full, answer)
        # Bottom-up rows of 100 bytes: the battery is in the lowest rows, at the right.
        changed = [i for i in range(62, 48062) if full[i] != low[i]]
        rows = {(i - 62) // 100 for i in changed}
        columns = {(i - 62) % 100 for i in changed}
        check("the battery drawn small in the lower right corner",
              changed and max(rows) < 30 and min(columns) >= 90, (sorted(rows)[:5], sorted(columns)[:5]))
        big = Firmware(server, "AA:BB:CC:DD:EE:03", size=(1872, 1404))
        big.setup()
        status, answer, fault = big.wake()
        check("no device in the config: 1872 x 1404 picks trmnl-x", fault is None and
              getattr(big, "picture", b"")[:8] == b"\x89PNG\r\n\x1a\n", (answer, fault))
        same = Firmware(server, "AA:BB:CC:DD:EE:01", volts="3.1")
        same.token = device.token
        same.filename = device.filename
        status, answer, fault = same.wake()
        check("without battery = ja the voltage draws nothing", same.downloads == 0, answer)

        sleeper = Firmware(server, "AA:BB:CC:DD:EE:04")
        sleeper.setup()
        sleeper.wake()
        check("at night: sleep until the night ends, beyond refresh-max",
              sleeper.refresh is not None and 3600 < sleeper.refresh <= 7200, sleeper.refresh)

        # Tokens: unknown, another display's.
        status, answer = Firmware(server, "AA:BB:CC:DD:EE:99").setup()
        check("setup of an unknown MAC: 404", status == 404, status)
        other = Firmware(server, "AA:BB:CC:DD:EE:02")
        other.setup()
        check("two displays, two tokens", other.token and other.token != device.token, (other.token, device.token))
        status, _, body = server.request("GET", "/api/display", {"ID": "AA:BB:CC:DD:EE:01",
                                                                 "Access-Token": other.token})
        check("another display's token: 404 JSON, no picture", status == 404 and "image_url" not in json.loads(body),
              (status, body))
        status, _, body = server.request("GET", "/api/display", {"ID": "AA:BB:CC:DD:EE:01",
                                                                 "Access-Token": "0" * len(device.token)})
        check("a made-up token: 404 JSON", status == 404 and json.loads(body).get("status") == 404, (status, body))
        status, _, body = server.request("GET", "/api/display", {"Access-Token": other.token})
        check("a token alone names its own display", status == 200 and "/panel/flur" in json.loads(body)["image_url"],
              body)
        state = os.path.join(tmp, "state", "orvanta", "serve.state")
        mode = os.stat(state).st_mode & 0o777
        check("the state file is the user's alone", mode == 0o600, oct(mode))

        # A display that fails to draw: 500, reason in the log, then the last good picture.
        status, headers, _ = server.request("GET", "/panel/flur")
        good = headers.get("etag")
        mark = server.mark()
        with open(bad_events, "wb") as f:
            f.write(b"BEGIN:VCALENDAR\r\n\x00\xff kaputt")
        status, _, _ = server.request("GET", "/panel/flur")
        check("a display that fails to draw: 500", status == 500, status)
        server.wait_for(r"\[flur\] Fehler: das Bild lässt sich nicht zeichnen", mark)
        status, headers, _ = server.request("GET", "/panel/flur")
        check("then the last good picture", status == 200 and headers.get("etag") == good, (status, headers))

        # The device log.
        status, _, _ = server.request("POST", "/api/log", {"ID": "AA:BB:CC:DD:EE:01"},
                                      json.dumps({"logs": [{"id": 1, "message": "wifi ok"}]}))
        check("log: 204", status == 204, status)
        status, _, _ = server.request("POST", "/api/log", {}, b'{"logs": [')
        check("log: bad JSON 422", status == 422, status)
        status, _, _ = server.request("POST", "/api/log", {}, json.dumps({"logs": ["x" * 100000]}))
        check("log: too large 413", status == 413, status)

        # Paths and methods.
        for path in ("/panel/../../etc/passwd", "/panel/%2e%2e/%2e%2e/etc/passwd", "/panel/kueche/../../../etc/passwd",
                     "/etc/passwd", "/panel/", "/panel/KUECHE", "/panel/kueche/preview.png/x"):
            status, _, body = server.request("GET", path)
            check(f"path {path}: 404", status == 404 and b"root:" not in body, status)
        for method, path in (("POST", "/panel/kueche"), ("DELETE", "/panel/kueche"), ("PUT", "/api/display"),
                             ("GET", "/api/log")):
            status, headers, _ = server.request(method, path)
            check(f"{method} {path}: 405 with Allow", status == 405 and "allow" in headers, status)

        # Huge headers: refused, the server lives on.
        with socket.create_connection(("127.0.0.1", server.port)) as s:
            s.sendall(b"GET /panel/kueche HTTP/1.1\r\nHost: x\r\nX-Gross: " + b"a" * 200000 + b"\r\n\r\n")
            answer = b""
            try:
                while chunk := s.recv(65536):
                    answer += chunk
            except ConnectionResetError:
                pass
        check("huge headers: no picture", not answer.startswith(b"HTTP/1.1 200"), answer[:40])
        status, _, _ = server.request("GET", "/panel/kueche")
        check("huge headers: the server lives on", status == 200, status)

        # A slow client, one byte a second, is dropped.
        with socket.create_connection(("127.0.0.1", server.port)) as s:
            sent = 0
            line = b"GET /panel/kueche HTTP/1.1\r\nHost: x\r\n" + b"X-Langsam: " + b"a" * 1000
            dropped = False
            for byte in line:
                try:
                    s.sendall(bytes([byte]))
                    sent += 1
                except (BrokenPipeError, ConnectionResetError):
                    dropped = True
                    break
                s.settimeout(1)
                try:
                    if s.recv(1024) == b"":
                        dropped = True
                        break
                except socket.timeout:
                    pass
                except ConnectionResetError:
                    dropped = True
                    break
        check("a slow client is dropped", dropped, f"{sent} bytes sent")

        # 1000 connections at once, each answered.
        resource.setrlimit(resource.RLIMIT_NOFILE, (4096, max(4096, resource.getrlimit(resource.RLIMIT_NOFILE)[1])))
        sockets = []
        for _ in range(1000):
            s = socket.create_connection(("127.0.0.1", server.port))
            sockets.append(s)
        for s in sockets:
            s.sendall(f"GET /panel/kueche HTTP/1.1\r\nHost: x\r\nIf-None-Match: {etag}\r\n"
                      "Connection: close\r\n\r\n".encode())
        answered = 0
        other = []
        for s in sockets:
            data = b""
            try:
                while chunk := s.recv(65536):
                    data += chunk
            except ConnectionResetError:
                data += b"(reset)"
            s.close()
            if data.startswith(b"HTTP/1.1 200") or data.startswith(b"HTTP/1.1 304"):
                answered += 1
            else:
                other.append(data[:60])
        check("1000 connections at once: all answered", answered == 1000, f"{answered}: {other[:5]}")

        # SIGHUP: a bad config keeps the old one, a good one is taken.
        mark = server.mark()
        write(config, base + "\n[neu]\ndevice = trmnl\nfalsch = 1\n")
        server.proc.send_signal(signal.SIGHUP)
        line = server.wait_for(r"die alte gilt weiter", mark)
        check("bad config on SIGHUP: said with file, line and key",
              re.search(r"panels\.conf:\d+: Schlüssel \"falsch\"", server.lines[line]) is not None, server.lines[line])
        status, _, _ = server.request("GET", "/panel/kueche")
        check("bad config on SIGHUP: the old one serves", status == 200, status)
        status, _, _ = server.request("GET", "/panel/neu")
        check("bad config on SIGHUP: nothing of the new", status == 404, status)
        mark = server.mark()
        write(config, base + "\n[neu]\ndevice = trmnl-4grey\n")
        server.proc.send_signal(signal.SIGHUP)
        server.wait_for(r"Konfiguration neu gelesen", mark)
        status, headers, _ = server.request("GET", "/panel/neu")
        check("good config on SIGHUP: the new display", status == 200 and headers.get("content-type") == "image/png",
              status)
        status, answer, fault = device.wake()
        check("the token outlives the reload", status == 200 and answer.get("status") == 0, answer)

        # SIGTERM with a request in flight: it is answered, then the service ends.
        body = json.dumps({"logs": [{"id": 7, "message": "letzter Gruss"}]}).encode()
        with socket.create_connection(("127.0.0.1", server.port)) as s:
            s.sendall(b"POST /api/log HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
                      b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n")
            # "100 Continue" comes once the service has taken the request.
            interim = b""
            while b"\r\n\r\n" not in interim:
                chunk = s.recv(1)
                if not chunk:
                    break
                interim += chunk
            check("the request taken: 100 Continue", interim.startswith(b"HTTP/1.1 100"), interim)
            s.sendall(body[:10])
            mark = server.mark()
            server.proc.send_signal(signal.SIGTERM)
            server.wait_for(r"SIGTERM: endet nach den laufenden Anfragen", mark)
            s.sendall(body[10:])
            answer = b""
            while chunk := s.recv(4096):
                answer += chunk
                if b"\r\n\r\n" in answer:
                    break
        check("SIGTERM: the request in flight is answered", answer.startswith(b"HTTP/1.1 204"), answer[:40])
    finally:
        status = server.stop()
    check("SIGTERM: ends with 0", status == 0, status)
    check("SIGTERM: said", "beendet" in server.log(), server.log()[-500:])
    check("no token in the log", device.token not in server.log())


def caldav(tmp, env):
    radicale = shutil.which("radicale")
    if radicale is None or shutil.which("htpasswd") is None:
        print("skipped: radicale or htpasswd missing")
        sys.exit(77)
    password = "App-Passwort-7qR2"
    users = os.path.join(tmp, "users")
    subprocess.run(["htpasswd", "-c", "-i", "-m", users, "anna"], input=password + "\n", text=True, check=True,
                   capture_output=True)
    port = free_port()
    rconfig = os.path.join(tmp, "radicale.conf")
    write(rconfig, f"[server]\nhosts = 127.0.0.1:{port}\n[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\n"
                   f"htpasswd_encryption = md5\ndelay = 0\n[rights]\ntype = owner_only\n"
                   f"[storage]\nfilesystem_folder = {os.path.join(tmp, 'collections')}\n")
    log = open(os.path.join(tmp, "radicale.log"), "w")
    radicale_proc = subprocess.Popen([radicale, "--config", rconfig], stdout=log, stderr=subprocess.STDOUT)
    server = None
    try:
        while True:
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                break
            except OSError:
                if radicale_proc.poll() is not None:
                    print("FAIL  radicale did not start:", open(log.name).read()[-2000:])
                    return
                time.sleep(0.1)
        url = f"http://127.0.0.1:{port}/anna/familie/"
        auth = "Basic " + base64.b64encode(f"anna:{password}".encode()).decode()

        def dav(method, target, body=""):
            r = urllib.request.Request(target, data=body.encode(), method=method,
                                       headers={"Authorization": auth, "Content-Type": "text/calendar"})
            try:
                with urllib.request.urlopen(r) as answer:
                    return answer.status
            except urllib.error.HTTPError as e:
                return e.code

        check("calendar made on radicale", dav("MKCALENDAR", url) == 201)
        check("an event put", dav("PUT", url + "a.ics", calendar(("a", "20270312", "Elternabend"))) in (201, 204))
        secret = os.path.join(tmp, "pw")
        write(secret, password + "\n", 0o600)
        config = os.path.join(tmp, "panels.conf")
        write(config, f"[server]\nfetch-interval = 86400\n\n[kueche]\ndevice = trmnl\nmac = AA:BB:CC:DD:EE:01\n"
                      f"events = {url}\nuser = anna\npassword-file = {secret}\n", 0o600)
        server = Server(tmp, config, env)
        # Until the first fetch the display has nothing to draw from.
        server.wait_for(r"Abonnement .* abgerufen")
        status, headers, _ = server.request("GET", "/panel/kueche")
        first = headers.get("etag")
        check("subscription: the first picture", status == 200 and first, (status, server.log()))
        status, headers, _ = server.request("GET", "/panel/kueche", {"If-None-Match": first})
        check("subscription: unchanged, 304", status == 304, status)
        check("another event put", dav("PUT", url + "b.ics", calendar(("b", "20270318", "Sportfest"))) in (201, 204))
        mark = server.mark()
        server.proc.send_signal(signal.SIGHUP)
        server.wait_for(r"Abonnement .* abgerufen", mark)
        status, headers, _ = server.request("GET", "/panel/kueche", {"If-None-Match": first})
        second = headers.get("etag")
        check("subscription changed on the server: a new picture", status == 200 and second not in (None, first),
              (status, headers))
        # The server gone: the last good calendar, a warning.
        radicale_proc.terminate()
        radicale_proc.wait()
        mark = server.mark()
        server.proc.send_signal(signal.SIGHUP)
        server.wait_for(r"Warnung", mark)
        status, headers, _ = server.request("GET", "/panel/kueche")
        check("server gone: the last good picture", status == 200 and headers.get("etag") == second,
              (status, headers))
        check("no password in the log", password not in server.log())
    finally:
        if server is not None:
            check("SIGTERM: ends with 0", server.stop() == 0)
        if radicale_proc.poll() is None:
            radicale_proc.terminate()
            radicale_proc.wait()
        log.close()


def main():
    with tempfile.TemporaryDirectory() as tmp:
        env = env_of(tmp)
        if CALDAV:
            caldav(tmp, env)
        else:
            if CURL is None:
                print("skipped: curl missing")
                return 77
            check_refusals(tmp, env)
            check_service(tmp, env)
    print("all passed" if failures == 0 else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
