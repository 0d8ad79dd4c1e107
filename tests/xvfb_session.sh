# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: start_window WORK PROGRAM LANG starts Xvfb on a display it picks itself, the
# window program in WORK under that locale, and waits for its window. Sets DISPLAY,
# x_pid, app_pid and win (Form1's client area, a window of its own between the menu bar
# and the status bar; top is the frame's); the caller kills x_pid and app_pid when done.
start_window() {
  local work=$1 program=$2 lang=$3
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  x_pid=$!
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start within 30 s"; return 1; }
  export DISPLAY=":$(cat "$work/display")"
  # The real window, whatever platform the caller chose for its own tests.
  export QT_QPA_PLATFORM=xcb
  (cd "$work" && exec env LANG="$lang" "$program" >/dev/null 2>"$work/app.err") &
  app_pid=$!
  win=""
  for _ in $(seq 300); do
    top=$(xdotool search --name '^Orvanta$' 2>/dev/null | head -n 1 || true)
    if [ -n "$top" ]; then
      win=$(xwininfo -children -id "$top" | awk '/ 830x782\+/ {print $1; exit}')
      [ -n "$win" ] && { win=$(printf '%d' "$win"); return 0; }
    fi
    sleep 0.1
  done
  echo "FAIL: no window with the caption Orvanta: $(cat "$work/app.err")"
  return 1
}
