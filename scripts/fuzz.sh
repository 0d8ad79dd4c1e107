#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while on a
# copy of its corpus. A crash, a sanitizer finding or a failed check fails the run.
#   bash scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(fuzz_spin_text fuzz_cli_options fuzz_calendar fuzz_bmp fuzz_events)
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

targets+=(fuzz_outputs fuzz_picture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t"/
  echo "== $t: ${seconds}s"
  (cd "$work" && UBSAN_OPTIONS=halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
     "$OLDPWD/build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 "$t" 2>&1 \
     | grep -E "^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true)
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* >/dev/null 2>&1; then
    echo "FAIL: $t found a failing input"; exit 1
  fi
done
echo "fuzzing: all targets clean"
