#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the pages of a fixed matrix of requests with orvanta-cli and prints one line per
# file: case, file name, SHA-256. The same program state must always print the same lines.
#   matrix.sh ORVANTA_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  "default|C.UTF-8|"
  "year2017-de|de_DE.UTF-8|--whole-year"
  "year2016|C.UTF-8|--whole-year --year=2016 --width=1001 --height=604"
  "year2000|C.UTF-8|--whole-year --year=2000 --width=300 --height=200"
  "year1900|C.UTF-8|--whole-year --year=1900 --width=37 --height=300"
  "tiny1|C.UTF-8|--width=1 --height=1"
  "tiny4|C.UTF-8|--width=4 --height=4 --month=2"
  "small|C.UTF-8|--width=100 --height=100 --month=7 --year=2024"
  "fonts|de_DE.UTF-8|--width=900 --height=700 --month=3 --year=2026 --day-font=Liberation Serif:12:italic:clNavy --weekday-font=Liberation Sans Narrow:9:underline:#804020 --month-font=Liberation Mono:20:bold,italic:clMaroon --week-font=Liberation Sans:7:strikeout:clGreen"
  "colors|C.UTF-8|--width=640 --height=480 --month=12 --year=2030 --band-color=clSkyBlue --background-color=#FFFFF0"
  "syscolors|C.UTF-8|--width=500 --height=400 --month=5 --band-color=clBtnFace --background-color=clInfoBk --day-font=:11::clHighlight"
  "big|C.UTF-8|--width=2480 --height=3508 --month=9 --year=2027 --month-font=:48:bold --day-font=:30"
  "wide|C.UTF-8|--width=3000 --height=90 --month=6 --year=1"
  "year9999|C.UTF-8|--month=12 --year=9999"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name locale args <<<"$c"
  dir="$work/$name"
  mkdir "$dir"
  # shellcheck disable=SC2086 # the argument list is split on purpose; font names hold no IFS
  IFS=$'\n' read -r -d '' -a argv < <(printf '%s' "$args" | sed -E 's/ --/\n--/g'; printf '\0') || true
  LANG=$locale LC_ALL= LC_TIME= "$cli" --output-dir="$dir" "${argv[@]}" >/dev/null
  (cd "$dir" && for f in *; do printf '%s %s %s\n' "$name" "$f" "$(sha256sum <"$f" | cut -c1-64)"; done)
done
