#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program in a real X server, checks the window's caption and client
# size, clicks "Anzeigen und Speichern" and checks both the file and the preview.
# Skips (exit 77) where Xvfb or the X tools are missing.
set -euo pipefail
app=$1
for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

work=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${x_pid:-}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# No settings file of the user's: the page is the one it always was.
export HOME=$work XDG_CONFIG_HOME=$work/config

source "$(dirname "$0")/xvfb_session.sh"
start_window "$work" "$app" C.UTF-8 || exit 1
cd "$work"
sleep 0.5

geometry=$(xwininfo -id "$win")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
[ "$width" = 830 ] && [ "$height" = 782 ] || { echo "FAIL: client area ${width}x${height}"; exit 1; }

# "Anzeigen und Speichern" spans (24, 136) to (256, 179).
xdotool mousemove --window "$win" 140 157 click 1
for _ in $(seq 100); do [ -f monat_January.bmp ] && break; sleep 0.1; done
size=$(stat -c %s monat_January.bmp 2>/dev/null || echo 0)
[ "$size" = 750054 ] || { echo "FAIL: monat_January.bmp has $size bytes"; exit 1; }
sleep 0.5

# The preview sits at (16, 216): its band pixel (10, 10) is grey, the page pixel (300, 200) white.
import -window root shot.png
convert=convert; [ -x /usr/bin/convert ] && convert=/usr/bin/convert
pixel() { "$convert" shot.png -format "%[hex:p{$(( left + $1 )),$(( top + $2 ))}]" info:; }
band=$(pixel 26 226)
page=$(pixel 316 416)
[ "${band:0:6}" = 808080 ] || { echo "FAIL: band pixel is $band"; exit 1; }
[ "${page:0:6}" = FFFFFF ] || { echo "FAIL: page pixel is $page"; exit 1; }
echo "window ok: 830x782, file 750054 bytes, preview shows the page"
