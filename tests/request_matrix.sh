#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A change to how requests are prepared must not change a byte: runs a matrix of requests
# (every format, both layouts, photos, the year page, holidays, events, names, dpi, paper,
# refused combinations) with a reference orvanta-cli and with the one under test, and
# compares every file with cmp, the file lists, the messages and the exit status. Wall and
# year pages name their year: without one they take today's.
#   request_matrix.sh REFERENCE_CLI ORVANTA_CLI
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
reference=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
events="$here/data/events"

# Photos of different shapes, drawn by the reference so that both programs read the same.
photos="$work/photos"
mkdir -p "$photos"
for m in $(seq 1 12); do
  w=$((300 + 40 * m)) h=$((500 - 25 * m))
  LANG=C.UTF-8 "$reference" --output-dir="$work/draw" --format=png --width=$w --height=$h --month=$m \
    --file-name="p$m" >/dev/null
  mv "$work/draw/p$m.png" "$photos/$(printf '%02d' "$m").png"
done

all="--format=bmp,png,pdf,svg"
cases=(
  "grid|$all --month=3 --year=2026"
  "grid-year|--format=bmp,pdf --whole-year --year=2025 --width=300 --height=240 --jobs=2"
  "grid-marks|$all --month=5 --year=2026 --holidays=DE-BY --events=$events/family.ics --names --ages"
  "grid-colors|$all --month=12 --holidays=DE --holiday-color=clBlue --sunday-color=#800000 --saturday-color=clGreen"
  "grid-dpi|$all --month=10 --year=2027 --dpi=150 --align=center --line-width=3"
  "grid-paper|--format=png,pdf --paper=A5 --dpi=100 --landscape --month=2 --year=2028"
  "grid-name|--format=svg,bmp --file-name=m_%Y_%m_%B_%% --month=7"
  "wall|$all --layout=wall --month=10 --year=2027 --width=900 --height=1200"
  "wall-marks|$all --layout=wall --month=8 --year=2026 --paper=A6 --dpi=120 --holidays=DE-BW --events=$events/family.ics --events=$events/trip.ics --shade=$events/ferien.ics --shade-color=#DDEEFF --names --name-font=Liberation Serif:7:italic"
  "wall-fonts|--format=png,svg --layout=wall --month=4 --year=2017 --width=800 --height=600 --margin=5 --day-font=Liberation Serif:14 --band-color=clNavy --line-width=2"
  "wall-photos|$all --layout=wall --month=6 --year=2026 --width=700 --height=1000 --photos=$photos --photo-height=40"
  "wall-photo|--format=png,pdf --layout=wall --month=2 --year=2017 --paper=A6 --dpi=90 --photo=$photos/07.png --photo-fit=contain"
  "wall-photo-year|--format=png,pdf --layout=wall --whole-year --year=2026 --width=400 --height=560 --photos=$photos --jobs=2"
  "cover-wall|--format=png,pdf --layout=wall --whole-year --year=2027 --width=400 --height=560 --photos=$photos --cover=$photos/03.png --year-page --jobs=2"
  "cover-grid|--format=bmp,pdf --whole-year --year=2026 --width=300 --height=300 --cover=$photos/05.png --photo-fit=contain --year-page --margin=12 --day-font=:14"
  "year-page|$all --year-page --year=2026 --holidays=DE --width=1200 --height=900"
  "year-page-start|$all --year-page --start-month=9 --year=2026 --holidays=DE-BY --events=$events/family.ics --paper=A5 --dpi=96"
  "year-page-wall|--format=png,pdf --year-page --layout=wall --margin=15 --year=2027 --width=800 --height=1100"
  "year-page-whole|--format=pdf,bmp --year-page --start-month=4 --whole-year --year=2026 --width=360 --height=260 --holidays=AT"
  "list|--list-holidays --whole-year --holidays=DE-BY --events=$events/family.ics --year=2026"
  "note-names|--names --month=2 --width=200 --height=200"
  "bad-paper-size|--paper=A4 --width=300"
  "bad-landscape|--landscape"
  "bad-margin|--margin=5"
  "bad-margin-room|--layout=wall --year=2017 --margin=100 --width=200 --height=200"
  "bad-photo-grid|--photos=$photos"
  "bad-photo-fit|--photo-fit=cover"
  "bad-shade|--shade=$events/ferien.ics"
  "bad-start|--start-month=3"
  "bad-name|--file-name=a/b"
  "bad-name-pattern|--file-name=%Q"
  "bad-paper-dpi|--paper=A3 --dpi=9600"
  "bad-events|--events=$events/broken.ics"
  "bad-photos-few|--layout=wall --whole-year --year=2017 --photos=$events"
  "bad-option|--frobnicate"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name args <<<"$c"
  IFS=$'\n' read -r -d '' -a argv < <(printf '%s' "$args" | sed -E 's/ --/\n--/g'; printf '\0') || true
  for side in ref new; do
    program=$reference
    [ "$side" = new ] && program=$cli
    dir="$work/$side/$name"
    mkdir -p "$dir"
    status=0
    (cd "$dir" && LANG=C.UTF-8 LC_ALL= LC_TIME= TZ=Europe/Berlin "$program" --output-dir=out "${argv[@]}" \
      >"$work/$side.$name.out" 2>"$work/$side.$name.err") || status=$?
    echo "$status" >"$work/$side.$name.status"
  done
  for part in out err status; do
    if ! diff "$work/ref.$name.$part" "$work/new.$name.$part" >"$work/diff"; then
      echo "FAIL $name: $part differs"
      head -n 10 "$work/diff"
      failed=1
    fi
  done
  if ! diff <(cd "$work/ref/$name" && find . -type f | sort) <(cd "$work/new/$name" && find . -type f | sort); then
    echo "FAIL $name: other files"
    failed=1
    continue
  fi
  files=0
  while IFS= read -r f; do
    files=$((files + 1))
    if ! cmp "$work/ref/$name/$f" "$work/new/$name/$f"; then failed=1; fi
  done < <(cd "$work/ref/$name" && find . -type f | sort)
  echo "$name: $files files, status $(cat "$work/new.$name.status")"
done
if [ "$failed" = 0 ]; then echo "all requests give the same bytes"; else exit 1; fi
