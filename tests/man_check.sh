#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages are clean for mandoc and name every option that --help names.
#   man_check.sh ORVANTA_CLI MAN_FOLDER [ORVANTA_SERVE]
set -euo pipefail
cli=$1 man=$2 serve=${3:-}
command -v mandoc >/dev/null || { echo "skipped: mandoc missing"; exit 77; }
mandoc -Tlint -W style "$man/orvanta-cli.1" "$man/orvanta.1"
page=$(sed 's/\\-/-/g' "$man/orvanta-cli.1")
missing=0
for option in $("$cli" --help | grep -oE '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u); do
  grep -qe "$option" <<<"$page" || { echo "not in orvanta-cli(1): $option"; missing=1; }
done
if [ -n "$serve" ]; then
  mandoc -Tlint -W style "$man/orvanta-serve.1"
  page=$(sed 's/\\-/-/g' "$man/orvanta-serve.1")
  for option in $("$serve" --help | grep -oE '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u); do
    grep -qe "$option" <<<"$page" || { echo "not in orvanta-serve(1): $option"; missing=1; }
  done
fi
[ "$missing" = 0 ] && echo "man pages: lint clean, every option of --help described"
exit "$missing"
