#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The seed's button in a real X server under a German locale follows the menus a user set
# in an earlier run: with a settings file of Seite: Wandkalender, A4 and Feiertage: DE-BY, a
# click on "Anzeigen und Speichern" must write exactly orvanta-cli's file for those
# settings, and the status bar's text is no concern of the file. Skips (exit 77) where Xvfb,
# the X tools or the German locale are missing.
set -euo pipefail
app=$1 cli=$2
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
locale -a 2>/dev/null | grep -ix 'de_DE.utf8' >/dev/null || { echo "skipped: locale de_DE.UTF-8 missing"; exit 77; }

work=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${x_pid:-}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config
mkdir -p "$work/config/Orvanta" "$work/cli"
cat >"$work/config/Orvanta/orvanta.conf" <<'CONF'
[Seite]
Papier=A4
Wandkalender=true

[Feiertage]
Region=DE-BY
CONF

source "$(dirname "$0")/xvfb_session.sh"
start_window "$work" "$app" de_DE.UTF-8 || exit 1
sleep 0.5
# "Anzeigen und Speichern" spans (24, 136) to (256, 179).
xdotool mousemove --window "$win" 140 157 click 1
page=$work/kalender_2017-01.bmp
(cd "$work/cli" && LANG=de_DE.UTF-8 "$cli" --layout=wall --paper=A4 --holidays=DE-BY --year=2017 >/dev/null)
expected=$(stat -c %s "$work/cli/kalender_2017-01.bmp")
# Written under a temporary name and renamed: once it is there, it is whole.
for _ in $(seq 300); do [ -f "$page" ] && break; sleep 0.1; done
[ -f "$page" ] || { echo "FAIL: kalender_2017-01.bmp was not written: $(ls "$work")"; exit 1; }
cmp "$page" "$work/cli/kalender_2017-01.bmp" ||
  { echo "FAIL: the window's page differs from orvanta-cli --layout=wall --paper=A4 --holidays=DE-BY --year=2017"; exit 1; }
! grep -q 'qt6-translations-l10n' "$work/app.err" || { echo "FAIL: $(cat "$work/app.err")"; exit 1; }
echo "seed ok: the remembered wall calendar on A4 with Bayern's holidays, $expected bytes as orvanta-cli writes them"
