#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of the named sets (default: run, build and test). Idempotent;
# asks apt only when something is missing. The one place where package names are kept.
# The bench set is what bench/ compares with; no test needs it.
#   install-deps.sh [run] [build] [test] [bench]
set -euo pipefail

run=(libmicrohttpd12 fontconfig fonts-liberation x11-utils qt6-image-formats-plugins qt6-translations-l10n ca-certificates hyphen-de)
build=(cmake ninja-build g++ pkg-config qt6-base-dev libfontconfig-dev libgl-dev libpng-dev libical-dev dpkg-dev
       libcurl4-openssl-dev libssl-dev libxml2-dev libhyphen-dev libsecret-1-dev libmicrohttpd-dev)
test=(clang libclang-rt-14-dev clang-format libgtest-dev libgmock-dev libbenchmark-dev valgrind
      locales locales-all mount util-linux xvfb xauth xdotool imagemagick
      lintian desktop-file-utils appstream mandoc man-db reuse git bash-completion
      pngcheck poppler-utils qpdf librsvg2-bin python3-pil python3-pdfminer libxml2-utils libxml2-dev libqpdf-dev
      python3-icalendar python3-recurring-ical-events tesseract-ocr tesseract-ocr-deu
      cups cups-client cups-bsd printer-driver-cups-pdf openssl radicale apache2-utils strace curl)
bench=(chromium nginx-light wrk time python3-pil)

sets=("$@")
((${#sets[@]})) || sets=(run build test)
packages=()
for s in "${sets[@]}"; do
  case $s in
    run) packages+=("${run[@]}") ;;
    build) packages+=("${build[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    *) echo "install-deps.sh: unknown set \"$s\" (run, build, test, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
