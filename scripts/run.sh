#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the window; without a display it says so
# and writes the default month page with the command line instead.
set -euo pipefail
# The page goes where the caller stands, as the README says, not into the repository.
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh run build
cmake --preset app
cmake --build --preset app -j "$(nproc)"
if [ -n "${WAYLAND_DISPLAY:-}" ] || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  cd "$caller"
  exec "$root/build-app/app/orvanta"
fi
echo "Kein Bildschirm erreichbar: das Standardblatt entsteht mit orvanta-cli." >&2
cd "$caller"
exec "$root/build-app/cli/orvanta-cli" "$@"
