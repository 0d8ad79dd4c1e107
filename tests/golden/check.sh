#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The pages of the default options must stay byte for byte what they were: compares the
# matrix's SHA-256 list with the one kept in pages.sha256. Glyph pixels come from the
# font and text libraries, so a machine with other versions of them skips (status 77).
#   check.sh ORVANTA_CLI            compare
#   check.sh ORVANTA_CLI --update   write the list anew (only after a deliberate change)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$1
kept="$here/pages.sha256"
fingerprint="# $(dpkg-query -W -f='${Package}=${Version} ' fonts-liberation libqt6gui6 libfreetype6 libharfbuzz0b libfontconfig1 2>/dev/null)"

if [ "${2:-}" = "--update" ]; then
  { echo "$fingerprint"; bash "$here/matrix.sh" "$cli"; } >"$kept"
  echo "wrote $(($(wc -l <"$kept") - 1)) page hashes"
  exit 0
fi
if [ "$(head -n1 "$kept")" != "$fingerprint" ]; then
  echo "SKIP: the kept hashes were made with other text libraries:"
  echo "  kept: $(head -n1 "$kept")"
  echo "  here: $fingerprint"
  exit 77
fi
if diff <(tail -n +2 "$kept") <(bash "$here/matrix.sh" "$cli"); then
  echo "all $(($(wc -l <"$kept") - 1)) pages are byte for byte as kept"
else
  echo "FAIL: pages differ from the kept hashes (lines with < are kept, > are now)"
  exit 1
fi
