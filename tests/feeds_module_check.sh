#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The network stack is loaded only for a URL: the programs link no libcurl, libxml2 or
# libcrypto; the feeds module is opened on the first URL and not for a page without one;
# its faults reach the command line as its own messages and statuses; without the module
# every page is still written and a URL is refused in German. No server: only 127.0.0.1:1,
# where nothing listens.
#   feeds_module_check.sh ORVANTA_CLI [ORVANTA_WINDOW]
set -uo pipefail
cli=$(realpath "$1") window=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 XDG_CACHE_HOME="$work/cache"
failures=0
check() { if [ "$2" = 0 ]; then echo "PASS  $1"; else echo "FAIL  $1${3:+: $3}"; failures=$((failures + 1)); fi; }

for program in "$cli" $window; do
  linked=$(ldd "$program" | grep -E 'lib(curl|xml2|crypto|ssl|gssapi_krb5|ldap)[.-]' | awk '{print $1}' | tr '\n' ' ')
  check "$(basename "$program") links no network library" "$([ -z "$linked" ]; echo $?)" "$linked"
done

# A run and what it said: status, stderr, and whether the dynamic loader opened the module.
run() { # DIR ARGS...
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" "$program" "$@" >"$dir/out" 2>"$dir/err")
  echo $? >"$dir/status"
  if cat "$dir"/ld.* 2>/dev/null | grep -q 'orvanta-feeds\.so'; then echo yes >"$dir/opened"; else echo no >"$dir/opened"; fi
}
said() { echo "status $(cat "$1/status"), module opened: $(cat "$1/opened"), said: $(tr '\n' ' ' <"$1/err")"; }
expect() { # NAME DIR STATUS OPENED TEXT
  local ok=1
  [ "$(cat "$2/status")" = "$3" ] && [ "$(cat "$2/opened")" = "$4" ] && { [ -z "$5" ] || cat "$2/err" "$2/out" | grep -qF -- "$5"; } &&
    ok=0
  check "$1" $ok "$(said "$2")"
}

program=$cli
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//check//\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260105\r\nSUMMARY:Fest\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >"$work/fest.ics"
url=https://127.0.0.1:1/kalender.ics
# A table: name, arguments, status, module opened, a part of the message.
while IFS='|' read -r name args status opened text; do
  # shellcheck disable=SC2086  # the arguments are words
  run "$work/$name" $args
  expect "$name" "$work/$name" "$status" "$opened" "$text"
done <<ROWS
a page without a URL|--width=120 --height=90|0|no|
a file of events|--width=120 --height=90 --events=$work/fest.ics --list-holidays -m 1 -y 2026|0|no|Fest
a URL offline without a copy|--width=120 --height=90 --offline --events=$url|1|yes|keine zwischengespeicherte Fassung
a server that does not answer|--width=120 --height=90 --events=$url --timeout=5|1|yes|nicht erreichbar
a scheme not fetched|--events=ftp://127.0.0.1/k.ics|2|yes|ungültiger Wert für --events: Adressen mit "ftp://"
a password inside the URL|--events=https://u:geheim@127.0.0.1:1/k.ics|2|yes|enthält ein Passwort
listing calendars offline|--list-calendars=$url --offline|2|yes|--offline
ROWS
if grep -q geheim "$work/a password inside the URL/err"; then check "the password is not repeated" 1; fi

# The program alone, as a copy without the package's private folder beside it.
mkdir -p "$work/alone/bin"
cp "$cli" "$work/alone/bin/orvanta-cli"
program="$work/alone/bin/orvanta-cli"
run "$work/alone/page" --width=120 --height=90
cmp -s "$work/alone/page/monat_January.bmp" "$work/a page without a URL/monat_January.bmp"
check "without the module the page is the same" $? "$(said "$work/alone/page")"
run "$work/alone/url" --width=120 --height=90 --events=$url
expect "without the module a URL is refused" "$work/alone/url" 1 no "das Modul \"$work/alone/lib/orvanta/modules/orvanta-feeds.so\" fehlt"
mkdir -p "$work/alone/lib/orvanta/modules"
echo "kein Modul" >"$work/alone/lib/orvanta/modules/orvanta-feeds.so"
run "$work/alone/broken" --width=120 --height=90 --events=$url
expect "a module that cannot be loaded is refused" "$work/alone/broken" 1 yes "lässt sich nicht laden"

[ "$failures" = 0 ] && echo "feeds module: every check passed"
exit $((failures > 0))
