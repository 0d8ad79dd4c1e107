#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The calendar reader is loaded only by a job that reads events: the programs link no
# libical; its module is opened for an event file and not for a page without one; a page
# with events is the same through the module; without the module every page without events
# is still written and an event file is refused in German, as the installation's fault.
#   events_module_check.sh ORVANTA_CLI [ORVANTA_WINDOW]
set -uo pipefail
cli=$(realpath "$1") window=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 TZ=Europe/Berlin XDG_CACHE_HOME="$work/cache"
failures=0
check() { if [ "$2" = 0 ]; then echo "PASS  $1"; else echo "FAIL  $1${3:+: $3}"; failures=$((failures + 1)); fi; }

for program in "$cli" $window; do
  linked=$(ldd "$program" | grep -E 'libical' | awk '{print $1}' | tr '\n' ' ')
  check "$(basename "$program") links no libical" "$([ -z "$linked" ]; echo $?)" "$linked"
done

run() { # DIR ARGS...
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" "$program" "$@" >"$dir/out" 2>"$dir/err")
  echo $? >"$dir/status"
  if cat "$dir"/ld.* 2>/dev/null | grep -q 'orvanta-events\.so'; then echo yes >"$dir/opened"; else echo no >"$dir/opened"; fi
  if cat "$dir"/ld.* 2>/dev/null | grep -q 'libical\.so'; then echo yes >"$dir/ical"; else echo no >"$dir/ical"; fi
}
said() { echo "status $(cat "$1/status"), module opened: $(cat "$1/opened"), libical: $(cat "$1/ical"), said: $(tr '\n' ' ' <"$1/err")"; }
expect() { # NAME DIR STATUS OPENED TEXT
  local ok=1
  [ "$(cat "$2/status")" = "$3" ] && [ "$(cat "$2/opened")" = "$4" ] && [ "$(cat "$2/ical")" = "$4" ] &&
    { [ -z "$5" ] || cat "$2/err" "$2/out" | grep -qF -- "$5"; } && ok=0
  check "$1" $ok "$(said "$2")"
}

program=$cli
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//check//\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=Europe/Berlin:20260105T093000\r\nSUMMARY:Fest\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >"$work/fest.ics"
while IFS='|' read -r name args status opened text; do
  # shellcheck disable=SC2086  # the arguments are words
  run "$work/$name" $args
  expect "$name" "$work/$name" "$status" "$opened" "$text"
done <<ROWS
a page without events|--width=120 --height=90|0|no|
the help|--help|0|no|
public holidays only|--width=120 --height=90 --holidays=DE-BY --list-holidays -m 1 -y 2026|0|no|Neujahr
a file of events|--width=120 --height=90 --events=$work/fest.ics --list-holidays -m 1 -y 2026|0|yes|Fest
a page with events|--width=120 --height=90 --events=$work/fest.ics -m 1 -y 2026 --names|0|yes|
ROWS

# The program alone, as a copy without the package's private folder beside it.
mkdir -p "$work/alone/bin"
cp "$cli" "$work/alone/bin/orvanta-cli"
program="$work/alone/bin/orvanta-cli"
run "$work/alone/page" --width=120 --height=90
cmp -s "$work/alone/page/monat_January.bmp" "$work/a page without events/monat_January.bmp"
check "without the module a page without events is the same" $? "$(said "$work/alone/page")"
run "$work/alone/events" --width=120 --height=90 --events=$work/fest.ics -m 1 -y 2026
expect "without the module an event file is refused" "$work/alone/events" 1 no \
  "Termindateien lassen sich nicht lesen: das Modul \"$work/alone/lib/orvanta/modules/orvanta-events.so\" fehlt"
mkdir -p "$work/alone/lib/orvanta/modules"
echo "kein Modul" >"$work/alone/lib/orvanta/modules/orvanta-events.so"
run "$work/alone/broken" --width=120 --height=90 --events=$work/fest.ics -m 1 -y 2026
grep -qF "lässt sich nicht laden" "$work/alone/broken/err" && [ "$(cat "$work/alone/broken/status")" = 1 ]
check "a module that cannot be loaded is refused" $? "$(said "$work/alone/broken")"

[ "$failures" = 0 ] && echo "events module: every check passed"
exit $((failures > 0))
