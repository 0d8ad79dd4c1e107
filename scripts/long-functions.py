#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Functions longer than a limit in the named folders' C++ sources; exit 1 where there is one.

    long-functions.py [--limit=N] FOLDER...

A function is a definition that starts at the left margin or one indentation inside a class
or namespace block ("name(...) ... {") and ends at its closing brace; its length counts the
lines from its head to that brace. Comments, strings and character literals are blanked first,
so that braces inside them do not count. Lambdas count with the function that holds them.
"""
import os
import re
import sys

HEAD = re.compile(r"^(?:[ ]{0,4})(?!(?:if|for|while|switch|catch|return|namespace|struct|class|enum|union)\b)"
                  r"[A-Za-z_~][^;{}()]*\([^;{}]*\)[^;{}]*\{\s*$")


def blanked(text):
    """The text with comments and literals replaced by spaces, line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.index("(", i)
            j = text.index(")" + text[i + 2:k] + '"', k) + len(text[i + 2:k]) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] in "\"'" and not (text[i] == "'" and i > 0 and text[i - 1].isalnum()):
            q, j = text[i], i + 1
            while j < n and text[j] != q and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (j + 1 - i))
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def functions(text):
    """(first line, length, head) of each function definition."""
    lines = blanked(text).split("\n")
    found, i = [], 0
    while i < len(lines):
        line = lines[i]
        # A head may span lines: joined with the next ones until a "{" ends it.
        head, j = line, i
        while j + 1 < len(lines) and j - i < 4 and not head.rstrip().endswith(("{", ";", "}")) and \
                re.match(r"^[ ]{0,4}[A-Za-z_~]", line):
            j += 1
            head += " " + lines[j].strip()
        if HEAD.match(head.replace("\n", " ")):
            depth = 0
            for k in range(j, len(lines)):
                depth += lines[k].count("{") - lines[k].count("}")
                if depth <= 0:
                    found.append((i + 1, k - i + 1, line.strip()))
                    break
            i = j + 1
            continue
        i += 1
    return found


def main():
    limit, folders = 100, []
    for arg in sys.argv[1:]:
        if arg.startswith("--limit="):
            limit = int(arg.split("=", 1)[1])
        else:
            folders.append(arg)
    if not folders:
        print(__doc__)
        return 2
    long_ones, read = [], 0
    for folder in folders:
        if not os.path.isdir(folder):
            print(f"no folder {folder}")
            return 2
        for base, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith((".cpp", ".hpp", ".h")):
                    path = os.path.join(base, name)
                    read += 1
                    with open(path, encoding="utf-8") as f:
                        for line, length, head in functions(f.read()):
                            if length > limit:
                                long_ones.append(f"{path}:{line}: {length} lines: {head}")
    for entry in long_ones:
        print(entry)
    print(f"{read} files read, {len(long_ones)} function(s) over {limit} lines")
    return 1 if long_ones else 0


if __name__ == "__main__":
    sys.exit(main())
