#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every orvanta-cli example of the README runs as written: each code block that calls
orvanta-cli, in a fresh copy of examples/ with the pictures examples/make-photos.sh draws,
must end with status 0. The Radicale block runs against a Radicale started on 127.0.0.1
(another port than the README's, so that nothing else is met), stopped at the end.
  readme_examples_check.py CLI
Exit 77 where ImageMagick (for the pictures) is missing."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLI = os.path.abspath(sys.argv[1])
if shutil.which("convert") is None:
    print("skipped: ImageMagick's convert is missing (examples/make-photos.sh needs it)")
    sys.exit(77)


def blocks(text):
    """The README's indented code blocks, each as its lines, continuations joined."""
    found, current = [], []
    for line in text.splitlines() + [""]:
        if line.startswith("    ") and line.strip():
            current.append(line[4:])
        elif current:
            found.append(current)
            current = []
    joined = []
    for b in found:
        lines, pending = [], ""
        for line in b:
            if line.endswith("\\"):
                pending += line[:-1]
            else:
                lines.append(pending + line)
                pending = ""
        joined.append(lines)
    return joined


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    examples = [b for b in blocks(readme) if any(re.match(r"(orvanta-cli|radicale) ", l) for l in b)]
    failures, ran = 0, 0
    with tempfile.TemporaryDirectory() as tmp:
        pictures = os.path.join(tmp, "pictures")
        os.mkdir(pictures)
        made = subprocess.run(["bash", os.path.join(ROOT, "examples", "make-photos.sh"), pictures],
                              capture_output=True, text=True)
        if made.returncode != 0:
            print("FAIL  examples/make-photos.sh:", made.stderr)
            return 1
        env = dict(os.environ, PATH=os.path.dirname(CLI) + os.pathsep + os.environ["PATH"], LANG="C.UTF-8")
        for n, block in enumerate(examples):
            work = os.path.join(tmp, "run%d" % n)
            shutil.copytree(os.path.join(ROOT, "examples"), work)
            shutil.copytree(os.path.join(pictures, "bilder"), os.path.join(work, "bilder"))
            shutil.copy(os.path.join(pictures, "titel.jpg"), work)
            script = "\n".join(block)
            if "radicale " in script:
                if shutil.which("radicale") is None or shutil.which("curl") is None:
                    print("SKIP  the Radicale example: radicale or curl is missing")
                    continue
                port = str(free_port())
                script = script.replace("5232", port)
                # The README waits two seconds; a busy machine may need longer.
                script = script.replace("sleep 2;", "for _ in $(seq 300); do (exec 3<>/dev/tcp/127.0.0.1/%s) "
                                        "2>/dev/null && break; sleep 0.1; done;" % port)
            env["XDG_CACHE_HOME"] = os.path.join(work, ".cache")
            # Each line must succeed; a server the block starts is stopped whatever happens.
            done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c",
                                   "trap 'for p in $(jobs -p); do kill $p; done; wait' EXIT\n" + script],
                                  cwd=work, env=env, capture_output=True, text=True, timeout=900)
            ran += 1
            first = block[0][:90]
            if done.returncode != 0:
                failures += 1
                print("FAIL  %s\n      status %d\n%s" % (first, done.returncode, done.stderr[-3000:]))
            elif not done.stdout.strip():
                failures += 1
                print("FAIL  %s\n      wrote nothing on stdout" % first)
            else:
                print("PASS  %s" % first)
    if ran == 0:
        print("FAIL  no example found in the README")
        return 1
    print("%d passed, %d failed" % (ran - failures, failures))
    return 1 if failures else 0


sys.exit(main())
