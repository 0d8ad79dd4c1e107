#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building needs, builds the programs and makes the Debian package
# build-app/orvanta_<version>_amd64.deb; install it with: sudo apt install ./build-app/orvanta_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run build
cmake --preset app
cmake --build --preset app -j "$(nproc)"
(cd build-app && cpack -G DEB)
ls build-app/orvanta_*.deb
