#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu in a real X server: Ctrl+S, a file name typed into the file dialog, Return;
# the file must hold the same bytes as orvanta-cli's page of the same settings; the same
# for the year on one page through Datei > Jahresübersicht speichern…. Then
# Ctrl+P and Return in the print dialog: the shown month goes to a CUPS queue of the
# check's own (cups_session.sh), whose PDF must hold the month's name and days.
# Skips (exit 77) where Xvfb or the X tools are missing; the print part alone where CUPS
# cannot run here.
set -euo pipefail
app=$1 cli=$2
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  kill "${app_pid:-}" "${x_pid:-}" 2>/dev/null || true
  stop_cups
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The user's remembered settings stay out of it.
export HOME=$work XDG_CONFIG_HOME=$work/config

source "$(dirname "$0")/cups_session.sh"
mkdir "$work/cups"
chmod 755 "$work" # the queue's filters run as lp
cups=0
start_cups "$work/cups" || cups=$?
[ "$cups" -eq 0 ] || [ "$cups" -eq 77 ] || exit 1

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

# Datei > Jahresübersicht speichern… through its mnemonic: a folder typed in, the formats'
# dialog taken as it comes (BMP); the overview must be orvanta-cli --year-page --year=2017's.
mkdir "$work/uebersicht"
xdotool windowfocus --sync "$top" key alt+d
sleep 0.3
xdotool key udiaeresis
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --name '^Ordner für die Jahresübersicht$' 2>/dev/null | head -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "FAIL: Alt+D, ü opened no folder dialog"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$dialog" key ctrl+a type "$work/uebersicht"
xdotool key Return
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --name '^Jahresübersicht speichern$' 2>/dev/null | head -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "FAIL: the folder chosen, no dialog of formats followed"; exit 1; }
sleep 0.3
xdotool windowfocus --sync "$dialog" key Return
overview=$work/uebersicht/jahr_2017_uebersicht.bmp
for _ in $(seq 100); do [ -f "$overview" ] && break; sleep 0.1; done
[ -f "$overview" ] || { echo "FAIL: jahr_2017_uebersicht.bmp was not written"; exit 1; }
(cd "$work/cli" && LANG=C.UTF-8 "$cli" --year-page --year=2017 >/dev/null)
cmp "$overview" "$work/cli/jahr_2017_uebersicht.bmp" || { echo "FAIL: the overview differs from orvanta-cli's"; exit 1; }
echo "menu ok: Datei > Jahresübersicht speichern… wrote the same bytes as orvanta-cli --year-page --year=2017"

if [ "$cups" -ne 0 ]; then
  echo "print part skipped: no CUPS here"
  exit 0
fi
command -v pdftotext >/dev/null || { echo "print part skipped: pdftotext missing"; exit 0; }
xdotool windowfocus --sync "$top" key ctrl+p
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --name '^Drucken$' 2>/dev/null | head -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "FAIL: Ctrl+P opened no print dialog"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$dialog" key Return
wait_for_pdfs "$work/cups" 1 || exit 1
printed=$(find "$work/cups/out" -name '*.pdf')
words=$(pdftotext "$printed" - 2>/dev/null | tr -s ' \n\f' '\n\n\n')
grep -qx January <<<"$words" || { echo "FAIL: the printed page does not say January"; exit 1; }
for day in $(seq 31); do
  grep -qx "$day" <<<"$words" || { echo "FAIL: the printed page lacks day $day"; exit 1; }
done
echo "print ok: Ctrl+P and Return printed January to the CUPS queue OrvantaPDF"
