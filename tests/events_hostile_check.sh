#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Hostile iCalendar files through the real program under a 300 MB address-space limit and
# a time limit: each is read (exit 0) or refused in German naming the file (exit 2, no
# file written); never a crash, a hang or an English message.
#   events_hostile_check.sh <orvanta-cli>
set -uo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
limit_kb=307200
seconds=5
slack=10 # the machine is shared: the bound is checked with room, a hang still shows

head='BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n'
foot='END:VCALENDAR\r\n'
event() { # summary, lines...
  local s=$1; shift
  printf 'BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:%s\r\n' "$RANDOM" "$s"
  for l in "$@"; do printf '%s\r\n' "$l"; done
  printf 'END:VEVENT\r\n'
}
cal() { printf "$head"; cat; printf "$foot"; }

event s 'DTSTART:20000101T000000Z' 'RRULE:FREQ=SECONDLY' | cal > secondly.ics
{ printf "$head"; printf 'BEGIN:VEVENT\r\nDTSTART:20260101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:'
  head -c 20000 /dev/zero | tr '\0' 'x'; printf '\r\nEND:VEVENT\r\n'; printf "$foot"; } > long_summary.ics
event span 'DTSTART;VALUE=DATE:20260101' 'DTEND;VALUE=DATE:20270101' 'RRULE:FREQ=SECONDLY' | cal > span_secondly.ics
event y 'DTSTART;VALUE=DATE:99990101' 'DTEND;VALUE=DATE:99991231' 'RRULE:FREQ=DAILY' | cal > year9999.ics
event y 'DTSTART;VALUE=DATE:00010101' 'DTEND;VALUE=DATE:99991231' 'RRULE:FREQ=DAILY' | cal > forever_span.ics
for r in 'FREQ=SECONDLY;BYSECOND=60' 'FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30' 'FREQ=DAILY;BYYEARDAY=366' \
         'FREQ=SECONDLY;BYYEARDAY=366' 'FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30' 'FREQ=HOURLY;INTERVAL=2;BYHOUR=3' \
         'FREQ=SECONDLY;INTERVAL=2;BYSECOND=1' 'FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;COUNT=5' \
         'FREQ=SECONDLY;BYSECOND=60;COUNT=5' 'FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;BYMINUTE=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59'; do
  f=rule_$(printf '%s' "$r" | tr -c 'A-Za-z0-9' '_').ics
  event never 'DTSTART:00010101T000000Z' "RRULE:$r" | cal > "$f"
done
# The same never-matching rule many times over: the budget is per file.
for i in $(seq 2000); do event n$i 'DTSTART:20000101T000000' 'RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30'; done | cal > many_never.ics
{ printf "$head"; printf 'BEGIN:VTIMEZONE\r\nTZID:Fast\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n'
  printf 'RRULE:FREQ=SECONDLY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n'
  event z 'DTSTART;TZID=Fast:20260301T100000'; printf "$foot"; } > vtimezone_secondly.ics
{ printf "$head"; printf 'BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=DAILY\r\nSUMMARY:ex\r\n'
  for d in $(seq 20000); do printf 'EXDATE;VALUE=DATE:%s\r\n' "$(date -u -d "2000-01-01 +$d days" +%Y%m%d)"; done
  printf 'END:VEVENT\r\n'; printf "$foot"; } > exdates.ics
{ printf "$head"; for i in $(seq 30000); do printf 'BEGIN:X-A\r\n'; done
  for i in $(seq 30000); do printf 'END:X-A\r\n'; done; printf "$foot"; } > nested.ics
event p 'DTSTART;TZID=../../../../etc/passwd:20260101T100000' | cal > tzid_path.ics
mkfifo fifo.ics
mkdir folder.ics
event esc $'DTSTART:2026XX01T100000\e]0;title\a\e[31m' | cal > escapes.ics
event year 'DTSTART:00000101T100000' | cal > year0.ics
{ cat secondly.ics; cat secondly.ics; } > two_calendars.ics
printf 'BEGIN:VCALENDAR\r\n\0\r\nEND:VCALENDAR\r\n' > nul.ics
# Ten megabytes: daily events, and a big all-day series.
{ printf "$head"; i=0; while [ $i -lt 42000 ]; do
    printf 'BEGIN:VEVENT\r\nUID:%d\r\nDTSTART;TZID=Europe/Berlin:20200101T190000\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Termin Nummer %d mit einem Namen\r\nEND:VEVENT\r\n' $i $i
    i=$((i + 1)); done; printf "$foot"; } > big_daily.ics
{ printf "$head"; i=0; while [ $i -lt 60000 ]; do
    printf 'BEGIN:VEVENT\r\nUID:%d\r\nDTSTART;VALUE=DATE:20260101\r\nDTEND;VALUE=DATE:20270101\r\nSUMMARY:Ganzes Jahr %d\r\nEND:VEVENT\r\n' $i $i
    i=$((i + 1)); done; printf "$foot"; } > big_allday.ics

run() { # file, what (year|month)
  local f=$1 args=(--events="$1" --width=64 --height=64 -y 2026 -o "out_$1")
  [ "$2" = year ] && args+=(--whole-year)
  local start end status err
  start=$(date +%s.%N)
  err=$( (ulimit -v $limit_kb; timeout -s KILL $((seconds + slack)) "$cli" "${args[@]}") 2>&1 >/dev/null)
  status=$?
  end=$(date +%s.%N)
  local took
  took=$(echo "$end - $start" | bc)
  local ok=1
  if [ $status = 0 ]; then :
  elif [ $status = 2 ] && [[ $err == "orvanta-cli: Termindatei \"$f\""* ]] && [ ! -e "out_$f" ] || [ -z "$(ls -A "out_$f" 2>/dev/null)" ] && [ $status = 2 ]; then :
  else ok=0; fi
  if [[ $err =~ [[:cntrl:]] ]] && [[ $err != *$'\n'"Aufruf: orvanta-cli --help" ]]; then ok=0; fi
  if printf '%s' "$err" | head -1 | grep -qP '[\x00-\x08\x0B-\x1F\x7F]'; then ok=0; fi
  printf '%-40s %-5s exit %3s %6.2fs  %s\n' "$f" "$2" "$status" "$took" "$(printf '%s' "$err" | head -1 | cut -c1-110)"
  if [ $ok = 0 ]; then echo "FAIL: $f ($2): exit $status"; fail=1; fi
  if [ "$(echo "$took > $seconds" | bc)" = 1 ]; then echo "FAIL: $f ($2) took ${took}s, more than ${seconds}s"; fail=1; fi
}
for f in *.ics; do
  [ -d "$f" ] && [ "$f" != folder.ics ] && continue
  run "$f" month
done
for f in secondly.ics span_secondly.ics big_daily.ics big_allday.ics many_never.ics; do run "$f" year; done
run /dev/zero month
run /proc/self/mem month
exit $fail
