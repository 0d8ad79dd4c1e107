#!/usr/bin/env bash
# Faults met by orvanta-cli as a real process. Each row names the fault, the message,
# the exit status, and what must be on disk afterwards; after every row no temporary
# file may remain. Rows that need what this machine lacks (root, a mount, setpriv)
# say SKIP. Exit status 1 if any row fails.
set -uo pipefail
cli=$(readlink -f "$1")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
mounted=""
cleanup() { [ -n "$mounted" ] && umount "$mounted" 2>/dev/null; chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0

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
skip() { printf 'SKIP  %-34s %s\n' "$1" "$2"; }

# Runs the CLI in folder $1 with the remaining arguments; sets status and err.
run_in() {
  local dir=$1; shift
  err=$(cd "$dir" && env LANG=C.UTF-8 "$@" 2>&1 >/dev/null)
  status=$?
}
same() { cmp -s "$1" "$2" && echo ok || echo changed; }
fresh() { local d="$work/$1"; mkdir -p "$d"; echo "$d"; }
page_bytes() { echo $((54 + ((3 * $1 + 3) / 4 * 4) * $2)); }

# 1. A full file system part-way through the write.
d=$(fresh full)
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k tmpfs "$d" 2>/dev/null; then
  mounted=$d
  printf 'old page' > "$d/monat_January.bmp"
  run_in "$d" "$cli"
  [ "$(cat "$d/monat_January.bmp")" = "old page" ] && disk=ok || disk=changed
  report "full file system" 1 "orvanta-cli: Stream write error" "$status" "$err" "$disk" "$d"
  umount "$d"; mounted=""
else
  skip "full file system" "no tmpfs mount here; the file-size limit row covers it"
fi

# 2. A file-size limit: SIGXFSZ must not kill the process mid-write.
d=$(fresh fsize)
printf 'old page' > "$d/monat_January.bmp"
run_in "$d" bash -c 'ulimit -f 100 && exec "$0"' "$cli"
[ "$(cat "$d/monat_January.bmp")" = "old page" ] && disk=ok || disk=changed
report "file-size limit" 1 "orvanta-cli: Stream write error" "$status" "$err" "$disk" "$d"

# 3. A folder this user may not write, as an unprivileged user.
d=$(fresh locked)
chmod 755 "$d"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
   setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$cli" 2>/dev/null; then
  chmod 755 "$work"
  run_in "$d" setpriv --reuid=65534 --regid=65534 --clear-groups "$cli"
  [ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
  report "folder not writable (nobody)" 1 'orvanta-cli: Unable to create file "monat_January.bmp"' "$status" "$err" "$disk" "$d"
else
  skip "folder not writable (nobody)" "needs root, setpriv and a program nobody may run"
fi

# 4. A read-only file of that name (read-only even for root).
d=$(fresh readonly)
printf 'keep' > "$d/monat_January.bmp"; chmod 444 "$d/monat_January.bmp"
run_in "$d" "$cli"
[ "$(cat "$d/monat_January.bmp")" = keep ] && disk=ok || disk=changed
report "read-only file" 1 'orvanta-cli: Unable to create file "monat_January.bmp"' "$status" "$err" "$disk" "$d"

# 5. A folder where the file should be.
d=$(fresh dir)
mkdir "$d/monat_January.bmp"; touch "$d/monat_January.bmp/inside"
run_in "$d" "$cli"
[ -f "$d/monat_January.bmp/inside" ] && disk=ok || disk=changed
report "folder in place of the file" 1 'orvanta-cli: Unable to create file "monat_January.bmp"' "$status" "$err" "$disk" "$d"

# 6. A month name with a path separator, from a locale built for the test.
d=$(fresh separator)
loc="$work/locales"
mkdir -p "$loc"
if localedef -i "$data/orvanta_test_locale" -f UTF-8 "$loc/xx_ORV.UTF-8" >/dev/null 2>&1; then
  mkdir "$d/monat_Jan"
  err=$(cd "$d" && env LOCPATH="$loc" LANG=xx_ORV.UTF-8 "$cli" 2>&1 >/dev/null); status=$?
  [ -z "$(ls -A "$d/monat_Jan")" ] && [ "$(ls -A "$d")" = monat_Jan ] && disk=ok || disk=changed
  report "path separator in a month name" 1 'orvanta-cli: Unable to create file "monat_Jan/uar.bmp"' "$status" "$err" "$disk" "$d"
else
  skip "path separator in a month name" "localedef could not build the test locale"
fi

# 7. An output folder that does not exist.
d=$(fresh missing)
run_in "$d" "$cli" --output-dir=nowhere
[ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
report "output folder missing" 1 'orvanta-cli: Ausgabeordner "nowhere" lässt sich nicht öffnen: No such file or directory' "$status" "$err" "$disk" "$d"

# 8. A page too large for the memory the process may have.
d=$(fresh memory)
run_in "$d" prlimit --as=400000000 "$cli" --width=12000 --height=12000
[ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
report "address-space limit" 1 "orvanta-cli: Out of memory" "$status" "$err" "$disk" "$d"

# 9. A page whose file would pass the BMP's 4 GiB limit (it is drawn, then refused).
d=$(fresh huge)
run_in "$d" "$cli" --width=37838 --height=37838
[ -z "$(ls -A "$d")" ] && disk=ok || disk=changed
report "file beyond 4 GiB" 1 "orvanta-cli: Die Seite ist zu groß für eine BMP-Datei: $(page_bytes 37838 37838) Bytes, höchstens 4294967295 sind möglich" "$status" "$err" "$disk" "$d"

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
report "whole year failing at April" 1 'orvanta-cli: Unable to create file "monat_April.bmp"' "$status" "$err" "$disk" "$d"

if [ "$failures" -gt 0 ]; then echo "$failures row(s) failed"; exit 1; fi
echo "fault table: every row left the disk as it must"
