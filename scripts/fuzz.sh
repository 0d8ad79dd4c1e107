#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while on a
# copy of its corpus. A missing target, a crash, a sanitizer finding or a failed check
# fails the run. The targets are the ones fuzz/CMakeLists.txt defines (its targets.txt).
#   bash scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

mapfile -t targets < build-fuzz/fuzz/targets.txt
if [ "${#targets[@]}" -eq 0 ]; then
  echo "FAIL: build-fuzz/fuzz/targets.txt names no target"; exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  program=$root/build-fuzz/fuzz/$t
  if [ ! -x "$program" ]; then
    echo "FAIL: $t was not built ($program)"; exit 1
  fi
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t"/
  echo "== $t: ${seconds}s"
  status=0
  (cd "$work" && UBSAN_OPTIONS=halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
     LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
     "$program" -max_total_time="$seconds" -print_final_stats=1 "$t") >"$work/$t.log" 2>&1 \
    || status=$?
  grep -E "^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" \
    "$work/$t.log" || echo "(no summary lines in the log)"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$t.log"
    echo "FAIL: $t ended with status $status"; exit 1
  fi
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
    echo "FAIL: $t found a failing input"; exit 1
  fi
done
echo "fuzzing: all ${#targets[@]} targets clean"
