#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# After the suite: the home and the temporary folder the tests ran with must be empty. What
# is left is named (as bytes a terminal shows safely) and fails the run; an empty root is
# removed.
#   left_nothing.sh ROOT
set -uo pipefail
root=$1
if [ ! -d "$root/home" ] || [ ! -d "$root/tmp" ]; then
  echo "FAIL: $root/home or $root/tmp is missing: the suite's own home was not made"; exit 1
fi
left=$(cd "$root" && find home tmp -mindepth 1 -maxdepth 3 -print0 | LC_ALL=C xargs -0r printf '%q\n')
if [ -n "$left" ]; then
  printf 'FAIL: the tests left behind (under %s):\n%s\n' "$root" "$left"
  exit 1
fi
rm -rf "$root"
echo "PASS: the tests left nothing in their home or temporary folder"
