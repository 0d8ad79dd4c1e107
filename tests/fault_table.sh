#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Faults met by orvanta-cli as a real process. Each row names the fault, the message,
# the exit status, and what must be on disk afterwards; after every row no temporary
# file may remain. Rows that need what this machine lacks (root, a mount, setpriv)
# say SKIP.
#   fault_table.sh CLI [ROW]   all rows, or only row ROW
# Exit status 1 if any row fails, else 77 (CTest's skip) if any row could not run.
set -uo pipefail
cli=$(readlink -f "$1")
only=${2:-}
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(readlink -f "$(mktemp -d)") # as getcwd names it, for the messages that name the folder
mounted=""
cleanup() { [ -n "$mounted" ] && umount "$mounted" 2>/dev/null; chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
skipped=0
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

# row NAME EXPECTED_STATUS EXPECTED_STDERR STATUS STDERR DISK_OK
report() {
  local name=$1 want_status=$2 want_err=$3 status=$4 err=$5 disk=$6 dir=$7
  local temps
  temps=$(find "$dir" -name '.orvanta-*.tmp' 2>/dev/null | wc -l)
  if [ "$status" = "$want_status" ] && [ "$err" = "$want_err" ] && [ "$disk" = ok ] && [ "$temps" = 0 ]; then
    printf 'PASS  %-34s status %-3s %s\n' "$name" "$status" "$err"
  else
    printf 'FAIL  %-34s status %s (want %s), stderr "%s" (want "%s"), disk %s, temporaries %s\n' \
      "$name" "$status" "$want_status" "$err" "$want_err" "$disk" "$temps"
    failures=$((failures + 1))
  fi
}
skip() { printf 'SKIP  %-34s %s\n' "$1" "$2"; skipped=$((skipped + 1)); }

# Runs the CLI in folder $1 with the remaining arguments; sets status and err.
run_in() {
  local dir=$1; shift
  err=$(cd "$dir" && env LANG=C.UTF-8 "$@" 2>&1 >/dev/null)
  status=$?
}
# A copy of the program that nobody may run: the build tree may sit in a folder only its
# owner can enter (a home of mode 700). Sets ncli; false without root or setpriv.
nobody_cli() {
  [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || return 1
  # With a runtime folder of nobody's own: Qt would make one in the temporary folder.
  ncli=$work/nobody/orvanta-cli
  if [ ! -x "$ncli" ]; then
    chmod 755 "$work"; mkdir -p "$work/nobody/runtime"; cp "$cli" "$work/nobody/orvanta-cli.bin"
    chown 65534:65534 "$work/nobody/runtime"; chmod 700 "$work/nobody/runtime"
    printf '#!/bin/sh\nXDG_RUNTIME_DIR=%s exec %s "$@"\n' "$work/nobody/runtime" "$work/nobody/orvanta-cli.bin" >"$ncli"
    chmod 755 "$work/nobody" "$ncli" "$work/nobody/orvanta-cli.bin"
  fi
  setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$ncli"
}
same() { cmp -s "$1" "$2" && echo ok || echo changed; }
fresh() { local d="$work/$1"; mkdir -p "$d"; echo "$d"; }
page_bytes() { echo $((54 + ((3 * $1 + 3) / 4 * 4) * $2)); }

if want 1; then
# 1. A full file system part-way through the write.
d=$(fresh full)
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k tmpfs "$d" 2>/dev/null; then
  mounted=$d
  printf 'old page' > "$d/monat_January.bmp"
  run_in "$d" "$cli"
  [ "$(cat "$d/monat_January.bmp")" = "old page" ] && disk=ok || disk=changed
  report "full file system" 1 "orvanta-cli: Stream write error: Auf dem Gerät ist kein Speicherplatz mehr verfügbar ($d)" "$status" "$err" "$disk" "$d"
  umount "$d"; mounted=""
else
  skip "full file system" "no tmpfs mount here; the file-size limit row covers it"
fi
fi

if want 2; then
# 2. A file-size limit: SIGXFSZ must not kill the process mid-write.
d=$(fresh fsize)
printf 'old page' > "$d/monat_January.bmp"
run_in "$d" bash -c 'ulimit -f 100 && exec "$0"' "$cli"
[ "$(cat "$d/monat_January.bmp")" = "old page" ] && disk=ok || disk=changed
report "file-size limit" 1 "orvanta-cli: Stream write error: Datei zu groß ($d)" "$status" "$err" "$disk" "$d"
fi

if want 3; then
# 3. A folder this user may not write, as an unprivileged user.
d=$(fresh locked)
chmod 755 "$d"
if nobody_cli; then
  run_in "$d" setpriv --reuid=65534 --regid=65534 --clear-groups "$ncli"
  [ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
  report "folder not writable (nobody)" 1 "orvanta-cli: Unable to create file \"monat_January.bmp\": Keine Berechtigung ($d)" "$status" "$err" "$disk" "$d"
else
  skip "folder not writable (nobody)" "needs root and setpriv"
fi
fi

if want 4; then
# 4. A read-only file of that name (read-only even for root).
d=$(fresh readonly)
printf 'keep' > "$d/monat_January.bmp"; chmod 444 "$d/monat_January.bmp"
run_in "$d" "$cli"
[ "$(cat "$d/monat_January.bmp")" = keep ] && disk=ok || disk=changed
report "read-only file" 1 "orvanta-cli: Unable to create file \"monat_January.bmp\": die Datei ist schreibgeschützt ($d)" "$status" "$err" "$disk" "$d"
fi

if want 5; then
# 5. A folder where the file should be.
d=$(fresh dir)
mkdir "$d/monat_January.bmp"; touch "$d/monat_January.bmp/inside"
run_in "$d" "$cli"
[ -f "$d/monat_January.bmp/inside" ] && disk=ok || disk=changed
report "folder in place of the file" 1 "orvanta-cli: Unable to create file \"monat_January.bmp\": an seiner Stelle steht ein Ordner ($d)" "$status" "$err" "$disk" "$d"
fi

if want 6; then
# 6. A month name with a path separator, from a locale built for the test.
d=$(fresh separator)
loc="$work/locales"
mkdir -p "$loc"
if localedef -i "$data/orvanta_test_locale" -f UTF-8 "$loc/xx_ORV.UTF-8" >/dev/null 2>&1; then
  mkdir "$d/monat_Jan"
  err=$(cd "$d" && env LOCPATH="$loc" LANG=xx_ORV.UTF-8 "$cli" 2>&1 >/dev/null); status=$?
  [ -z "$(ls -A "$d/monat_Jan")" ] && [ "$(ls -A "$d")" = monat_Jan ] && disk=ok || disk=changed
  report "path separator in a month name" 1 'orvanta-cli: Unable to create file "monat_Jan/uar.bmp": ein Dateiname darf kein "/" enthalten' "$status" "$err" "$disk" "$d"
else
  skip "path separator in a month name" "localedef could not build the test locale"
fi
fi

if want 7; then
# 7. An output folder that cannot be made: a file stands where a parent should.
d=$(fresh missing)
printf x > "$d/plain"
run_in "$d" "$cli" --output-dir=plain/nowhere
[ "$(ls -A "$d")" = plain ] && disk=ok || disk=changed
report "output folder cannot be made" 1 'orvanta-cli: Ausgabeordner "plain/nowhere" lässt sich nicht anlegen: Kein Verzeichnis' "$status" "$err" "$disk" "$d"
fi

if want 8; then
# 8. A page too large for the memory the process may have.
d=$(fresh memory)
run_in "$d" prlimit --as=400000000 "$cli" --width=12000 --height=12000
[ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
report "address-space limit" 1 "orvanta-cli: Out of memory" "$status" "$err" "$disk" "$d"
fi

if want 9; then
# 9. A page whose file would pass the BMP's 4 GiB limit: refused from the request alone,
#    before memory is taken, so a 30 GB page says so too and not "Out of memory".
for size in 37838 99999; do
  d=$(fresh "huge$size")
  run_in "$d" prlimit --as=2000000000 "$cli" --width=$size --height=$size
  [ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
  report "file beyond 4 GiB ($size²)" 1 "orvanta-cli: Die Seite ist zu groß für eine BMP-Datei: $(page_bytes $size $size) Bytes, höchstens 4294967295 sind möglich" "$status" "$err" "$disk" "$d"
done
fi

if want 10; then
# 10. Killed (SIGKILL) while writing a large page: the old file stays whole.
d=$(fresh killed)
(cd "$d" && "$cli" --width=100 --height=100 >/dev/null)
cp "$d/monat_January.bmp" "$work/old.bmp"
(cd "$d" && exec "$cli" --width=8000 --height=8000 >/dev/null 2>&1) &
pid=$!
killed=no
for _ in $(seq 2000); do
  tmp=$(find "$d" -name '.orvanta-*.tmp' -size +1k 2>/dev/null | head -n 1)
  if [ -n "$tmp" ]; then kill -9 "$pid" 2>/dev/null && killed=yes; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.005
done
wait "$pid" 2>/dev/null
if cmp -s "$d/monat_January.bmp" "$work/old.bmp"; then disk=ok
elif [ "$(stat -c %s "$d/monat_January.bmp")" = "$(page_bytes 8000 8000)" ]; then disk=ok  # the new one, whole
else disk=truncated; fi
left=$(find "$d" -name '.orvanta-*.tmp' | wc -l)
# The next start removes what the killed process left.
(cd "$d" && "$cli" --width=10 --height=10 --month=2 >/dev/null)
[ "$killed" = yes ] && note="killed mid-write, $left temporary left, removed at next start" || note="finished before the kill"
report "SIGKILL during the write" 0 "" 0 "" "$disk" "$d"
echo "      ($note)"
fi

if want 11; then
# 11. A whole year failing at April: January to March written whole, April to December untouched.
d=$(fresh year)
for m in January February March; do printf 'old' > "$d/monat_$m.bmp"; done
mkdir "$d/monat_April.bmp"
for m in May June July August September October November December; do printf "old $m" > "$d/monat_$m.bmp"; done
run_in "$d" "$cli" --whole-year --width=30 --height=20
disk=ok
for m in January February March; do
  [ "$(stat -c %s "$d/monat_$m.bmp")" = "$(page_bytes 30 20)" ] && [ "$(head -c 2 "$d/monat_$m.bmp")" = BM ] || disk=changed
done
[ -d "$d/monat_April.bmp" ] || disk=changed
for m in May June July August September October November December; do
  [ "$(cat "$d/monat_$m.bmp")" = "old $m" ] || disk=changed
done
report "whole year failing at April" 1 "orvanta-cli: Unable to create file \"monat_April.bmp\": an seiner Stelle steht ein Ordner ($d)" "$status" "$err" "$disk" "$d"
fi

if want 12; then
# 12. Interrupted (SIGINT, SIGTERM, SIGHUP) while writing: the temporary goes, the old
#     file stays, and the status is the signal's own (128 + signal). The process is
#     stopped once its temporary is there, so that the signal surely arrives mid-write; an
#     attempt where the page was finished before the stop does not count, and after five of
#     those the row fails.
for sig in INT TERM HUP; do
  result=""
  for attempt in 1 2 3 4 5; do
    d=$(fresh "signal$sig-$attempt")
    printf 'old page' > "$d/monat_January.bmp"
    (cd "$d" && exec "$cli" --width=8000 --height=8000 >/dev/null 2>&1) &
    pid=$!
    for _ in $(seq 2000); do
      [ -n "$(find "$d" -name '.orvanta-*.tmp' -size +1k 2>/dev/null | head -n 1)" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.005
    done
    kill -STOP "$pid" 2>/dev/null
    midway=$(find "$d" -name '.orvanta-*.tmp' 2>/dev/null | head -n 1)
    kill -"$sig" "$pid" 2>/dev/null
    kill -CONT "$pid" 2>/dev/null
    wait "$pid"; status=$?
    [ "$(cat "$d/monat_January.bmp")" = "old page" ] && disk=ok || disk="replaced (finished before the signal)"
    result="$status|$disk"
    [ -n "$midway" ] && break
    echo "note  SIG$sig: attempt $attempt finished its page before it could be stopped; again"
  done
  IFS='|' read -r status disk <<<"$result"
  report "SIG$sig during the write" $((128 + $(kill -l "$sig"))) "" "$status" "" "$disk" "$d"
done
fi

if want 13; then
# 13. The list of files cannot be written: every file is still made, the failure is said
#     once, the status is 1. The reader closes the pipe before the first line, not after
#     it: a reader that read one line first races the writer on a busy machine.
d=$(fresh devfull)
err=$(cd "$d" && env LANG=C.UTF-8 "$cli" --whole-year --width=20 --height=20 2>&1 >/dev/full); status=$?
[ "$(ls "$d" | wc -l)" = 12 ] && disk=ok || disk="$(ls "$d" | wc -l) files"
report "stdout on a full device" 1 "orvanta-cli: die Liste der geschriebenen Dateien lässt sich nicht ausgeben: Auf dem Gerät ist kein Speicherplatz mehr verfügbar" "$status" "$err" "$disk" "$d"
d=$(fresh pipe)
err=$( { (cd "$d" && env LANG=C.UTF-8 "$cli" --whole-year --width=3000 --height=3000; echo "status $?" >&3) | true; } 3>"$work/pipe.status" 2>&1)
status=$(sed 's/status //' "$work/pipe.status")
[ "$(ls "$d" | wc -l)" = 12 ] && disk=ok || disk="$(ls "$d" | wc -l) files"
report "stdout closed early (| true)" 1 "orvanta-cli: die Liste der geschriebenen Dateien lässt sich nicht ausgeben: Datenübergabe unterbrochen (broken pipe)" "$status" "$err" "$disk" "$d"
fi

if want 14; then
# 14. Fatal toolkit messages are said, with status 1, not an abort without a word.
d=$(fresh fatal)
run_in "$d" env QT_FATAL_WARNINGS=1 XDG_RUNTIME_DIR= "$cli"
case $err in "orvanta-cli: Qt: "*) shown="$err" ;; *) shown="unexpected: $err" ;; esac
[ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
report "QT_FATAL_WARNINGS=1" 1 "$shown" "$status" "$shown" "$disk" "$d"
fi

if want 15; then
# 15. No usable font at all: every text would be a missing-glyph box.
d=$(fresh nofont)
mkdir -p "$work/nofonts"
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s/cache</cachedir></fontconfig>\n' \
  "$work/nofonts" "$work/nofonts" > "$work/nofonts/fonts.conf"
run_in "$d" env FONTCONFIG_FILE="$work/nofonts/fonts.conf" "$cli"
err=$(grep -v '^Fontconfig' <<<"$err")
[ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
report "no usable font" 1 "orvanta-cli: Keine Schrift verfügbar: fontconfig findet keine Schriftart mit Ziffern, jeder Text würde als leeres Kästchen gezeichnet" "$status" "$err" "$disk" "$d"
fi

if want 16; then
# 16. Little address space, with the font cache as cold as on a fresh machine: at every
#     limit around the edge where the year starts to fit, the outcome is the right pages or
#     "Out of memory" alone (with only right pages written), never a page in a stand-in
#     face, a note about fonts, or a crash. Lower limits end before main, in the dynamic
#     loader or in the start-up of libgomp (which Qt's hashing library brings). The edge
#     is found on this machine.
d=$(fresh vlimit)
fc="$work/vlimit-fonts"
mkdir -p "$fc/home"
printf '<?xml version="1.0"?>\n<fontconfig><dir>/usr/share/fonts</dir><cachedir>%s/cache</cachedir><include ignore_missing="yes">/etc/fonts/conf.d</include></fontconfig>\n' \
  "$fc" > "$fc/cold.conf"
vrun() { # DIR KIB ENV...: a year under ulimit -v KIB (unlimited when empty), caches emptied first
  local dir=$1 kib=$2; shift 2
  rm -rf "$fc/cache" "$fc/home/.cache"
  err=$(cd "$dir" && env LANG=C.UTF-8 HOME="$fc/home" XDG_CACHE_HOME="$fc/home/.cache" "$@" \
    bash -c '[ -z "$1" ] || ulimit -v "$1"; exec "$0" --whole-year' "$cli" "$kib" 2>&1 >/dev/null)
  status=$?
}
for variant in "no per-user cache" "cold cache"; do
  case $variant in "cold cache") fenv=(FONTCONFIG_FILE="$fc/cold.conf") ;; *) fenv=() ;; esac
  ref="$work/vlimit-ref"; rm -rf "$ref"; mkdir -p "$ref"
  vrun "$ref" "" "${fenv[@]}"
  bad=""
  [ "$status" = 0 ] && [ -z "$err" ] && [ "$(ls "$ref" | wc -l)" = 12 ] || bad="no limit: status $status: $err"
  # The smallest limit (in steps of 250 KiB) at which the year is written.
  lo=16000 hi=1000000
  while [ -z "$bad" ] && [ $((hi - lo)) -gt 250 ]; do
    mid=$(( (lo + hi) / 2 / 250 * 250 )); rm -rf "$d"/*
    vrun "$d" "$mid" "${fenv[@]}"
    if [ "$status" = 0 ]; then hi=$mid; else lo=$mid; fi
  done
  for ((kib = hi - 7500; kib <= hi + 1000 && ${#bad} == 0; kib += 250)); do
    rm -rf "$d"/*
    vrun "$d" "$kib" "${fenv[@]}"
    right=yes
    for f in "$d"/*; do [ -e "$f" ] || continue; cmp -s "$f" "$ref/${f##*/}" || right="no: ${f##*/} differs"; done
    if [ "$status" = 0 ] && [ -z "$err" ] && [ "$(ls "$d" | wc -l)" = 12 ] && [ "$right" = yes ]; then :
    elif [ "$status" = 1 ] && [ "$err" = "orvanta-cli: Out of memory" ] && [ "$right" = yes ]; then :
    elif [ -z "$(ls -A "$d")" ] && { [[ $status == 127 && $err == *"error while loading shared libraries"* ]] ||
           [[ $status == 1 && $(echo $err) == "libgomp: Out of memory"* ]]; }; then :
    else bad="at $kib KiB: status $status, pages right: $right: $err"; fi
  done
  [ -z "$bad" ] && status=0 err="" || { status=1 err=$bad; }
  report "address space, $variant" 0 "" "$status" "$err" ok "$d"
  echo "      (the year fits from $hi KiB; $((hi - 7500)) to $((hi + 1000)) KiB tried)"
done
fi

if want 17; then
# 17. A folder that may be written and searched but not listed (-wx) is a place to save.
d=$(fresh wx)
if nobody_cli; then
  chown 65534:65534 "$d"; chmod 300 "$d"
  err=$(cd "$work" && env LANG=C.UTF-8 setpriv --reuid=65534 --regid=65534 --clear-groups "$ncli" -o "$d" 2>&1 >/dev/null); status=$?
  chmod 700 "$d"
  [ -f "$d/monat_January.bmp" ] && disk=ok || disk=missing
  report "output folder mode -wx (nobody)" 0 "" "$status" "$err" "$disk" "$d"
else
  skip "output folder mode -wx (nobody)" "needs root and setpriv"
fi
fi

if want 18; then
# 18. Another job's temporary is not taken for a dead one across pid namespaces: a job in
#     its own namespace cleans up while a large year is being written; both succeed.
d=$(fresh namespaces)
why=""
if [ "$(id -u)" != 0 ]; then
  why="needs root"
elif ! command -v unshare >/dev/null; then
  why="needs unshare (util-linux)"
elif ! ns_err=$(unshare --pid --fork --mount-proc true 2>&1); then
  # Root and unshare are there; the kernel or the sandbox refused the namespaces.
  ns_err=${ns_err%%$'\n'*}
  why="no pid and mount namespace here (${ns_err:-unshare failed})"
fi
if [ -z "$why" ]; then
  (cd "$d" && exec env LANG=C.UTF-8 "$cli" --width=6000 --height=6000 --whole-year >/dev/null 2>"$work/first.err") &
  pid=$!
  for _ in $(seq 2000); do
    [ -n "$(find "$d" -name '.orvanta-*.tmp' 2>/dev/null | head -n 1)" ] && break
    sleep 0.005
  done
  err=$(env LANG=C.UTF-8 unshare --pid --fork --mount-proc "$cli" --width=10 --height=10 --month=2 -o "$d" 2>&1 >/dev/null); second=$?
  wait "$pid"; first=$?
  status=$(( first + second ))
  err="$(cat "$work/first.err")$err"
  [ "$(ls "$d" | wc -l)" = 12 ] && disk=ok || disk="$(ls "$d" | wc -l) files"
  report "clean-up from another pid namespace" 0 "" "$status" "$err" "$disk" "$d"
else
  skip "clean-up from another pid namespace" "$why"
fi
fi

if want 19; then
# 19. Two large pages started together in a memory cgroup (limit 1.6 GB) that holds one
#     of them: none is killed without a word; one may be refused with "Out of memory".
d=$(fresh cgroup)
cg=""
if [ "$(id -u)" = 0 ] && [ -w /sys/fs/cgroup/memory ] && mkdir "/sys/fs/cgroup/memory/orvanta-fault-$$" 2>/dev/null; then
  cg=/sys/fs/cgroup/memory/orvanta-fault-$$; echo 1600000000 > "$cg/memory.limit_in_bytes"
elif [ "$(id -u)" = 0 ] && [ -f /sys/fs/cgroup/cgroup.controllers ] && mkdir "/sys/fs/cgroup/orvanta-fault-$$" 2>/dev/null; then
  cg=/sys/fs/cgroup/orvanta-fault-$$; echo 1600000000 > "$cg/memory.max" 2>/dev/null || { rmdir "$cg"; cg=""; }
fi
if [ -n "$cg" ]; then
  mkdir "$d/a" "$d/b"
  for x in a b; do
    (env LANG=C.UTF-8 sh -c 'echo $$ > "$1/cgroup.procs" && exec "$2" --width=18000 --height=18000 -o "$3"' sh \
       "$cg" "$cli" "$d/$x" >/dev/null 2>"$d/$x.err"; echo $? >"$d/$x.status") &
  done
  wait
  status=0; err=""
  for x in a b; do
    s=$(cat "$d/$x.status"); e=$(cat "$d/$x.err")
    if [ "$s" = 0 ] && [ -f "$d/$x/monat_January.bmp" ]; then :
    elif [ "$s" = 1 ] && [ "$e" = "orvanta-cli: Out of memory" ]; then :
    else status=$s; err="job $x: $e"; fi
    rm -f "$d/$x/monat_January.bmp"
  done
  rmdir "$cg" 2>/dev/null
  report "two large pages, one cgroup" 0 "" "$status" "$err" ok "$d"
else
  skip "two large pages, one cgroup" "needs root and a memory cgroup to make"
fi
fi

if want 20; then
# 20. A signal while two workers each have a month in flight: every temporary goes, and
#     what carries a month's name is a whole page.
d=$(fresh parallel)
(cd "$d" && exec env LANG=C.UTF-8 "$cli" --whole-year --jobs=2 --format=bmp,png --width=5000 --height=5000 >/dev/null 2>&1) &
pid=$!
for _ in $(seq 4000); do
  [ "$(find "$d" -name '.orvanta-*.tmp' 2>/dev/null | wc -l)" -ge 3 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.005
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"; status=$?
disk=ok
for f in "$d"/monat_*.bmp; do
  [ -e "$f" ] || continue
  [ "$(stat -c %s "$f")" = "$(page_bytes 5000 5000)" ] || disk="$f is not whole"
done
report "SIGTERM during a parallel year" 143 "" "$status" "" "$disk" "$d"
fi

if want 21; then
# 21. More workers asked for than pages fit in memory: fewer are used, with a note, and
#     the year is written whole.
d=$(fresh fewer)
run_in "$d" bash -c 'ulimit -v 350000 && exec "$0" --whole-year --jobs=12 --width=4000 --height=4000' "$cli"
case $err in
  "orvanta-cli: Hinweis: nur "[1-9]" Seite"*" zugleich in den Speicher: das Jahr wird mit "[1-9]" statt 12 Aufträgen gezeichnet") shown=$err ;;
  *) shown="unexpected: $err" ;;
esac
[ "$(ls "$d" | wc -l)" = 12 ] && disk=ok || disk="$(ls "$d" | wc -l) files"
report "--jobs=12 in 350 MB of address space" 0 "$shown" "$status" "$err" "$disk" "$d"
fi

if want 22; then
# 22. A closed stdout (>&-): its descriptor is not handed to a page, whose bytes stay the
#     page's own; the list's loss is said, the status is 1.
d=$(fresh closed)
(cd "$d" && "$cli" --width=30 --height=20 --format=bmp,png >/dev/null)
mkdir "$d/ref"; mv "$d"/monat_* "$d/ref/"
err=$(cd "$d" && env LANG=C.UTF-8 "$cli" --width=30 --height=20 --format=bmp,png 2>&1 >&-); status=$?
disk=ok
for f in monat_January.bmp monat_January.png; do cmp -s "$d/$f" "$d/ref/$f" || disk="$f differs"; done
report "stdout closed (>&-)" 1 "orvanta-cli: die Liste der geschriebenen Dateien lässt sich nicht ausgeben: die Standardausgabe ist geschlossen" "$status" "$err" "$disk" "$d"
fi

if want 23; then
# 23. A list read by someone who has seen enough (| head) ends quietly with 0, as Unix tools
#     do; into a full device it is still an error. The reader is gone before the first
#     byte (a pipe whose read end is closed): a real head races the writer.
d=$(fresh lists)
closed_pipe() {
  (cd "$d" && env LANG=C.UTF-8 /usr/bin/python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
p = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE)
sys.stderr.write(p.stderr.decode("utf-8", "replace"))
sys.exit(p.returncode)' "$@")
}
for args in "--list-colors" "--list-devices" "--help" "--version" \
            "--list-holidays -y 2027 --whole-year --holidays=DE-BY"; do
  # shellcheck disable=SC2086
  err=$(closed_pipe "$cli" $args 2>&1); status=$?
  report "closed pipe: ${args%% *}" 0 "" "$status" "$err" ok "$d"
  # shellcheck disable=SC2086
  err=$( { (cd "$d" && env LANG=C.UTF-8 "$cli" $args; echo "status $?" >&3) | head -n 1 >/dev/null; } 3>"$work/head.status" 2>&1)
  status=$(sed 's/status //' "$work/head.status")
  report "| head -n 1: ${args%% *}" 0 "" "$status" "$err" ok "$d"
done
err=$(cd "$d" && env LANG=C.UTF-8 "$cli" --list-colors 2>&1 >/dev/full); status=$?
report "--list-colors on a full device" 1 "orvanta-cli: die Ausgabe lässt sich nicht schreiben: Auf dem Gerät ist kein Speicherplatz mehr verfügbar" "$status" "$err" ok "$d"
err=$(cd "$d" && env LANG=C.UTF-8 "$cli" --list-holidays -y 2027 --whole-year --holidays=DE-BY 2>&1 >/dev/full); status=$?
report "--list-holidays on a full device" 1 "orvanta-cli: die Liste der markierten Tage lässt sich nicht ausgeben: Auf dem Gerät ist kein Speicherplatz mehr verfügbar" "$status" "$err" ok "$d"
fi

if [ "$failures" -gt 0 ]; then echo "$failures row(s) failed"; exit 1; fi
if [ "$skipped" -gt 0 ]; then echo "$skipped row(s) could not run here"; exit 77; fi
echo "fault table: every row left the disk as it must"
