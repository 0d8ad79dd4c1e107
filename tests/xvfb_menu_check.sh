#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu in a real X server: Ctrl+S, a file name typed into the file dialog, Return;
# the file must hold the same bytes as orvanta-cli's page of the same settings.
# Skips (exit 77) where Xvfb or the X tools are missing.
set -euo pipefail
app=$1 cli=$2
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

work=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${x_pid:-}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# The user's remembered settings stay out of it.
export HOME=$work XDG_CONFIG_HOME=$work/config

source "$(dirname "$0")/xvfb_session.sh"
start_window "$work" "$app" C.UTF-8 || exit 1
sleep 0.5
xdotool windowfocus --sync "$top" key ctrl+s
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --name '^Speichern unter$' 2>/dev/null | head -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "FAIL: Ctrl+S opened no file dialog"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$dialog" key ctrl+a type "blatt.png"
xdotool key Return
for _ in $(seq 100); do [ -f "$work/blatt.png" ] && break; sleep 0.1; done
[ -f "$work/blatt.png" ] || { echo "FAIL: blatt.png was not written"; exit 1; }
mkdir "$work/cli"
(cd "$work/cli" && LANG=C.UTF-8 "$cli" --format=png >/dev/null)
cmp "$work/blatt.png" "$work/cli/monat_January.png" || { echo "FAIL: blatt.png differs from orvanta-cli's page"; exit 1; }
echo "menu ok: Ctrl+S wrote blatt.png, the same bytes as orvanta-cli --format=png"
