#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""No string literal of the libraries or the window names a command-line option.

The layers below the front ends raise faults that each front end words; only cli/ words them
with options. A literal holding "--word" in core/, calendar/, feeds/, platform/, render/,
export/, job/ or app/ is a fault, except in the allow-list below. Comments do not count; the
literals are read with a small C++ lexer (escapes, raw strings, character literals).

    option_literals_check.py SOURCE_DIR
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1])
FOLDERS = ["core", "calendar", "feeds", "platform", "render", "export", "job", "app"]
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")
# The window's own command line (orvanta -h, -V) and its pointer to the shell's program.
ALLOWED = {
    ("app/src/application.cpp", "--help"),
    ("app/src/application.cpp", "--version"),
}


def literals(text):
    """(line, contents) of each string literal of C++ source text."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and not (i > 0 and (text[i - 1].isalnum() or
                                                                             text[i - 1] == "_")
                                                                     and text[i - 1] not in "u8L"):
            open_paren = text.index("(", i)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.index(delimiter, open_paren)
            yield line, text[open_paren + 1:end]
            line += text.count("\n", i, end)
            i = end + len(delimiter)
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            if c == '"':
                yield line, text[i + 1:j]
            i = j + 1
        else:
            i += 1


def faults(relative, text):
    found = []
    for line, literal in literals(text):
        for option in OPTION.findall(literal):
            if (relative, option) not in ALLOWED:
                found.append(f"{relative}:{line}: {option} in \"{literal}\"")
    return found


def main():
    # The lexer itself: a planted option is found, one in a comment or beside a literal is not.
    planted = 'int a; // "--offline"\nif (x == "END") --depth;\nthrow E("mit --offline");\nR"(--user)";\n'
    seen = faults("feeds/src/x.cpp", planted)
    if seen != ['feeds/src/x.cpp:3: --offline in "mit --offline"', 'feeds/src/x.cpp:4: --user in "--user"']:
        print("FAIL  the lexer reads the planted sample as", seen)
        return 1
    problems, files = [], 0
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".hpp", ".h", ".cc")):
                    continue
                path = os.path.join(base, name)
                files += 1
                with open(path, encoding="utf-8") as f:
                    problems += faults(os.path.relpath(path, ROOT), f.read())
    if files == 0:
        print("FAIL  no source files under", ROOT)
        return 1
    for p in problems:
        print("FAIL ", p)
    print(f"{files} files read, {len(problems)} option(s) named")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
