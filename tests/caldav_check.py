#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A calendar on a real CalDAV server: Debian's radicale, started here on 127.0.0.1 with an
htpasswd login and seeded by PUT with an all-day, a timed, a multi-day event and a weekly
series with a moved and a cancelled instance.

The pages drawn from the server's calendar equal, byte for byte, those drawn from the same
events as a file (the collection's calendar-color given to the file as its COLOR); so does
--list-holidays but for the source column, which names the calendar by its host and
last path part; --event-color=black outranks the calendar's colour; on a Spectra panel the
calendar's blue is the blue ink, on a grey panel black; the server's log shows the calendar-query
REPORT with the years' time range; --list-calendars from the server's root finds the
calendar; a wrong password ends with status 1, a German message, nothing written and the
password nowhere in the output.

    caldav_check.py ORVANTA_CLI
Exit 77 where radicale or htpasswd is missing.
"""
import base64
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

RADICALE = shutil.which("radicale")
if RADICALE is None or shutil.which("htpasswd") is None:
    print("skipped: radicale or htpasswd missing")
    sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
PASSWORD = "App-Passwort-9xK3"
COLOR = "#3A7BD5"
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta test//DE\r\n"
EVENTS = {
    "ausflug": "BEGIN:VEVENT\r\nUID:ausflug@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270305\r\n"
               "SUMMARY:Ausflug\r\nEND:VEVENT\r\n",
    "zahnarzt": "BEGIN:VEVENT\r\nUID:zahnarzt@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270311T143000Z\r\n"
                "DTEND:20270311T153000Z\r\nSUMMARY:Zahnarzt\r\nEND:VEVENT\r\n",
    "ferien": "BEGIN:VEVENT\r\nUID:ferien@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270322\r\n"
              "DTEND;VALUE=DATE:20270326\r\nSUMMARY:Osterferien\r\nEND:VEVENT\r\n",
    # Tuesdays: the 16th moved to Wednesday the 17th, the 30th cancelled.
    "turnen": "BEGIN:VEVENT\r\nUID:turnen@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270302\r\n"
              "RRULE:FREQ=WEEKLY;COUNT=8\r\nEXDATE;VALUE=DATE:20270330\r\nSUMMARY:Turnen\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:turnen@test\r\nDTSTAMP:20270101T000000Z\r\nRECURRENCE-ID;VALUE=DATE:20270316\r\n"
              "DTSTART;VALUE=DATE:20270317\r\nSUMMARY:Turnen (verlegt)\r\nEND:VEVENT\r\n",
    # Outside the years asked: the query leaves it on the server.
    "frueher": "BEGIN:VEVENT\r\nUID:frueher@test\r\nDTSTAMP:20200101T000000Z\r\nDTSTART;VALUE=DATE:20200601\r\n"
               "SUMMARY:Vor langer Zeit\r\nEND:VEVENT\r\n",
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(method, url, body=None, user="anna", password=PASSWORD, headers=None):
    r = urllib.request.Request(url, data=body.encode() if body is not None else None, method=method)
    r.add_header("Authorization", "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode())
    for name, value in (headers or {}).items():
        r.add_header(name, value)
    try:
        with urllib.request.urlopen(r, timeout=30) as answer:
            return answer.status
    except urllib.error.HTTPError as e:
        return e.code


def main():
    with tempfile.TemporaryDirectory() as tmp:
        users = os.path.join(tmp, "users")
        subprocess.run(["htpasswd", "-c", "-i", "-m", users, "anna"], input=PASSWORD + "\n", text=True, check=True,
                       capture_output=True)
        port = free_port()
        config = os.path.join(tmp, "config")
        with open(config, "w") as f:
            f.write(f"[server]\nhosts = 127.0.0.1:{port}\n[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\n"
                    f"htpasswd_encryption = md5\ndelay = 0\n[rights]\ntype = owner_only\n"
                    f"[storage]\nfilesystem_folder = {os.path.join(tmp, 'collections')}\n"
                    "[logging]\nlevel = debug\nmask_passwords = True\n")
        log_path = os.path.join(tmp, "radicale.log")
        log = open(log_path, "w")
        server = subprocess.Popen([RADICALE, "--config", config], stdout=log, stderr=subprocess.STDOUT)
        try:
            for _ in range(300):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if server.poll() is not None:
                        break
                    time.sleep(0.1)
            if server.poll() is not None:
                log.flush()
                print("FAIL  radicale did not start:", open(log_path).read()[-2000:])
                return 1
            root = f"http://127.0.0.1:{port}/"
            url = f"{root}anna/familie/"
            made = request("MKCALENDAR", url, f"""<?xml version="1.0" encoding="utf-8"?>
<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:A="http://apple.com/ns/ical/">
 <D:set><D:prop><D:displayname>Familie</D:displayname><A:calendar-color>{COLOR}FF</A:calendar-color></D:prop></D:set>
</C:mkcalendar>""", headers={"Content-Type": "application/xml"})
            check("the calendar made on the server", made == 201, str(made))
            for name, event in EVENTS.items():
                status = request("PUT", f"{url}{name}.ics", HEAD + event + "END:VCALENDAR\r\n",
                                 headers={"Content-Type": "text/calendar"})
                check(f"{name} put", status in (201, 204), str(status))
            with open(os.path.join(tmp, "familie.ics"), "w", newline="") as f:
                # The server's objects are read in the order of their names.
                f.write(HEAD + f"COLOR:{COLOR}\r\n" + "".join(EVENTS[k] for k in sorted(EVENTS)) + "END:VCALENDAR\r\n")
            secret = os.path.join(tmp, "passwort")
            with open(secret, "w") as f:
                f.write(PASSWORD + "\n")
            os.chmod(secret, 0o600)
            env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "Europe/Berlin", "HOME": tmp,
                   "XDG_CACHE_HOME": os.path.join(tmp, "cache")}
            login = ["--user=anna", f"--password-file={secret}"]

            def run(*args, cwd=tmp):
                return subprocess.run([CLI, "--year=2027", *args], cwd=cwd, env=env, capture_output=True, text=True)

            for case, extra in (("grid page", []), ("wall page", ["--layout=wall"])):
                pages = {}
                for source, args in (("file", ["--events=familie.ics"]), ("server", [f"--events={url}", *login])):
                    out = os.path.join(tmp, f"{source}-{case[0]}")
                    r = run("--month=3", "--names", "--format=png", *extra, *args, "-o", out)
                    check(f"{case} from the {source}", r.returncode == 0, r.stderr)
                    pages[source] = {f: open(os.path.join(out, f), "rb").read() for f in sorted(os.listdir(out))}
                check(f"{case}: the server's calendar draws the file's page", pages["file"] == pages["server"] and
                      len(pages["file"]) == 1, str({k: list(v) for k, v in pages.items()}))
            # --event-color outranks the calendar's colour: the server's page then equals the
            # page of the file without its COLOR; without it, the calendar's colour shows.
            with open(os.path.join(tmp, "farblos.ics"), "w", newline="") as f:
                f.write(HEAD + "".join(EVENTS[k] for k in sorted(EVENTS)) + "END:VCALENDAR\r\n")
            for case, extra in (("grid page", ["--names"]), ("wall page", ["--layout=wall"])):
                pages = {}
                for source, args in (("plain file", ["--events=farblos.ics", "--event-color=black"]),
                                     ("server, black", [f"--events={url}", *login, "--event-color=black"]),
                                     ("server", [f"--events={url}", *login])):
                    out = os.path.join(tmp, f"farbe-{source}-{case[0]}")
                    r = run("--month=3", "--format=png", *extra, *args, "-o", out)
                    check(f"{case} with --event-color from the {source}", r.returncode == 0, r.stderr)
                    pages[source] = b"".join(open(os.path.join(out, f), "rb").read() for f in sorted(os.listdir(out)))
                check(f"{case}: --event-color=black outranks the calendar's colour",
                      pages["server, black"] == pages["plain file"] and pages["server"] != pages["plain file"])
            # A panel of inks shows the calendar's blue as its blue ink (code 5), a grey panel black.
            for device, blue in (("inky-impression-7.3", True), ("trmnl", False)):
                frames = {}
                for source, args in (("server", [f"--events={url}", *login]), ("plain file", ["--events=farblos.ics"])):
                    out = os.path.join(tmp, f"tafel-{device}-{source[0]}")
                    r = run(f"--device={device}", "--today=2027-03-10", *args, "-o", out)
                    check(f"{device} from the {source}", r.returncode == 0, r.stderr)
                    frames[source] = b"".join(open(os.path.join(out, f), "rb").read() for f in sorted(os.listdir(out)))
                if blue:
                    codes = {n for b in frames["server"] for n in (b >> 4, b & 15)}
                    plain = {n for b in frames["plain file"] for n in (b >> 4, b & 15)}
                    check("the calendar's colour as the Spectra panel's blue ink", 5 in codes and 5 not in plain,
                          f"{sorted(codes)} / {sorted(plain)}")
                else:
                    check("the calendar's colour as black on a grey panel", frames["server"] == frames["plain file"])
            listed = {}
            sources = {}
            for source, args in (("file", ["--events=familie.ics"]), ("server", [f"--events={url}", *login])):
                r = run("--whole-year", "--list-holidays", *args)
                check(f"--list-holidays from the {source}", r.returncode == 0 and r.stdout != "", r.stderr)
                listed[source] = re.sub(r"  \[[^]]*\]$", "", r.stdout, flags=re.M)
                sources[source] = set(re.findall(r"  \[([^]]*)\]$", r.stdout, flags=re.M))
            # The collection's address ends in "/": its host and last part name it, not "[]".
            host = root.split("://", 1)[1].rstrip("/")
            check("--list-holidays names the server's calendar by its host and last part",
                  sources == {"file": {"familie.ics"}, "server": {f"{host}/familie"}}, str(sources))
            check("--list-holidays: the same days and names", listed["file"] == listed["server"],
                  f"\n{listed['file']}\n---\n{listed['server']}")
            check("the series with its moved instance reached the reader",
                  "2027-03-17  Turnen (verlegt)" in listed["server"] and "2027-03-30" not in listed["server"],
                  listed["server"])
            log.flush()
            text = open(log_path, encoding="utf-8", errors="replace").read()
            check("the server was asked with a calendar-query REPORT for the years",
                  re.search(r"REPORT", text) is not None and
                  'time-range start="20261231T000000Z" end="20280102T000000Z"' in text, text[-3000:])
            found = subprocess.run([CLI, f"--list-calendars={root}", *login], env=env, capture_output=True, text=True)
            check("--list-calendars from the server's root",
                  found.returncode == 0 and f"Familie  {COLOR}  {url}" in found.stdout.splitlines(),
                  found.stdout + found.stderr)
            wrong = os.path.join(tmp, "falsch")
            with open(wrong, "w") as f:
                f.write("Falsch-Passwort-1\n")
            os.chmod(wrong, 0o600)
            out = os.path.join(tmp, "nie")
            denied = run("--month=3", f"--events={url}", "--user=anna", f"--password-file={wrong}", "-o", out)
            said = denied.stdout + denied.stderr
            check("a wrong password: status 1, a German message, nothing written",
                  denied.returncode == 1 and "Anmeldung abgelehnt" in denied.stderr and not os.path.exists(out), said)
            listing = subprocess.run([CLI, f"--list-calendars={root}", "--user=anna", f"--password-file={wrong}"],
                                     env=env, capture_output=True, text=True)
            check("--list-calendars with a wrong password", listing.returncode == 1 and
                  "Anmeldung abgelehnt" in listing.stderr, listing.stdout + listing.stderr)
            cached = b"".join(open(os.path.join(d, f), "rb").read()
                              for d, _, fs in os.walk(os.path.join(tmp, "cache")) for f in fs)
            check("no password in any output nor the cache",
                  all(p not in said + listing.stdout + listing.stderr + found.stdout + found.stderr
                      for p in (PASSWORD, "Falsch-Passwort-1")) and PASSWORD.encode() not in cached)
        finally:
            server.terminate()
            server.wait(timeout=30)
            log.close()
    print("caldav: all cases pass" if failures == 0 else f"caldav: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
