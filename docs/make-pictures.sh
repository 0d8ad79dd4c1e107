#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures from the program itself, so that they stay true:
#   docs/page.png    a German page (March 2026) as orvanta-cli writes it
#   docs/window.png  the window under Xvfb (menu bar, client area, status bar) after "Anzeigen und Speichern"
#   docs/print-a4.png  a page of an A4 year for print (300 dpi, centred texts), made small
#   docs/holidays.png  a Bavarian month with its holidays named, Sundays in red
#   docs/wall.png    an A4 wall page (October 2027, Bavarian holidays, a family calendar), made small
#   docs/year.png    the year 2027 on one A4 page with the Bavarian holidays, made small
#   docs/photo.jpg   an A4 photo page (June 2027) with a picture drawn here, no photograph, made small
#   bash docs/make-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
docs=$(pwd)/docs
work=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${x_pid:-}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work" "${shown:-}"; }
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

mkdir "$work/wand"
cp examples/familie.ics "$work/wand/"
(cd "$work/wand" && LANG=de_DE.UTF-8 "$build/cli/orvanta-cli" --layout=wall --paper=A4 -y 2027 -m 10 \
   --holidays=DE-BY --events=familie.ics --ages --format=png >/dev/null)
convert "$work/wand/kalender_2027-10.png" -resize 620x +dither -colors 64 -strip "$docs/wall.png"

mkdir "$work/jahr"
(cd "$work/jahr" && LANG=de_DE.UTF-8 "$build/cli/orvanta-cli" --year-page --paper=A4 -y 2027 --holidays=DE-BY \
   --format=png >/dev/null)
convert "$work/jahr/jahr_2027_uebersicht.png" -resize 620x +dither -colors 64 -strip "$docs/year.png"

# A picture made here, not a photograph: a sky over fractal hills, the same each time.
mkdir "$work/foto"
convert -seed 7 -size 2400x1600 gradient:'#6FB7E8'-'#FFF1CF' \( -size 2400x640 plasma:'#6BAA4F'-'#2E6B3B' \) \
   -gravity south -composite -quality 90 "$work/foto/huegel.jpg"
(cd "$work/foto" && LANG=de_DE.UTF-8 "$build/cli/orvanta-cli" --layout=wall --paper=A4 -y 2027 -m 6 \
   --photo=huegel.jpg --holidays=DE-BY --format=png >/dev/null)
convert "$work/foto/kalender_2027-06.png" -resize 620x -quality 92 -strip "$docs/photo.jpg"

# The status bar names the file written with its folder: one that is the same each time.
shown=/tmp/Kalender
rm -rf "$shown" && mkdir "$shown"
# The window as it starts for a new user: none of this user's remembered choices.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
source tests/xvfb_session.sh
start_window "$shown" "$build/app/orvanta" de_DE.UTF-8 || exit 1
sleep 0.5
xdotool mousemove --window "$win" 140 157 click 1
sleep 1
import -window "$top" "$work/window.png"
convert "$work/window.png" -strip "$docs/window.png"
echo "wrote the pictures in docs/"
