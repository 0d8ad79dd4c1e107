#!/usr/bin/env bash
# Installs what is missing, builds, and writes the default month page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
./build/cli/orvanta-cli "$@"
