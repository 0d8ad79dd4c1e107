#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures from the program itself, so that they stay true:
#   docs/page.png    a German page (March 2026) as orvanta-cli writes it
#   docs/window.png  the window under Xvfb after "Anzeigen und Speichern"
#   docs/print-a4.png  a page of an A4 year for print (300 dpi, centred texts), made small
#   docs/holidays.png  a Bavarian month with its holidays named, Sundays in red
#   bash docs/make-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
docs=$(pwd)/docs
work=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${x_pid:-}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

(cd "$work" && LANG=de_DE.UTF-8 "$build/cli/orvanta-cli" -y 2026 -m 3 --width=640 --height=480 \
   --month-font=:20:bold --weekday-font=:12:bold --day-font=:12 --band-color=skyblue >/dev/null)
convert "$work/monat_März.bmp" -strip "$docs/page.png"

(cd "$work" && LANG=de_DE.UTF-8 "$build/cli/orvanta-cli" -y 2027 --whole-year --paper=A4 --align=center \
   --line-width=3 --format=png,pdf >/dev/null)
convert "$work/monat_Mai.png" -resize 620x -strip "$docs/print-a4.png"

mkdir "$work/bayern"
(cd "$work/bayern" && LANG=de_DE.UTF-8 "$build/cli/orvanta-cli" -y 2026 -m 5 --width=900 --height=640 \
   --holidays=DE-BY --names --sunday-color=red --align=center --day-font=:12 --name-font=:7 --format=png >/dev/null)
convert "$work/bayern/monat_Mai.png" -strip "$docs/holidays.png"

source tests/xvfb_session.sh
start_window "$work" "$build/app/orvanta" de_DE.UTF-8 || exit 1
sleep 0.5
xdotool mousemove --window "$win" 140 157 click 1
sleep 1
import -window "$win" "$work/window.png"
convert "$work/window.png" -strip "$docs/window.png"
echo "wrote docs/page.png and docs/window.png"
