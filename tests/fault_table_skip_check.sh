#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A fault-table row that cannot run says why: with root and unshare at hand but the
# namespaces refused, the skip names the refusal, not a missing root or unshare.
#   fault_table_skip_check.sh CLI
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' >"$fake/unshare"
chmod +x "$fake/unshare"
out=$(PATH="$fake:$PATH" bash "$here/fault_table.sh" "$1" 18); status=$?
if [ "$(id -u)" = 0 ]; then
  want="SKIP  clean-up from another pid namespace no pid and mount namespace here (unshare: unshare failed: Operation not permitted)"
else
  want="SKIP  clean-up from another pid namespace needs root"
fi
if [ "$status" != 77 ] || ! grep -qxF "$want" <<<"$out"; then
  printf 'FAIL: status %s (want 77), output:\n%s\nwant the line:\n%s\n' "$status" "$out" "$want"
  exit 1
fi
echo "PASS: $want"
