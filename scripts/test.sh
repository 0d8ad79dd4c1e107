#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: once optimised, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run build test

jobs=$(nproc)
bash scripts/check-format.sh

for preset in release sanitizers; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# A short fuzzing run of every target on its kept corpus.
bash scripts/fuzz.sh "${ORVANTA_FUZZ_SECONDS:-60}"
