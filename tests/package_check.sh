#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user meets it: lintian, desktop-file-validate and appstreamcli
# on what it holds; then, as root on a machine without Orvanta installed, it is installed,
# its orvanta-cli writes the same page as the build's, and removing it leaves nothing.
#   package_check.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { if [ "$2" = 0 ]; then echo "PASS  $1"; else echo "FAIL  $1"; failures=$((failures + 1)); fi; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/orvanta_*.deb)
# lintian leaves a cache of its own (mldbm-elf-*) in the temporary folder: in this one.
TMPDIR=$work lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges'
check "lintian: no error, no warning" "${PIPESTATUS[0]}"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.orvanta.Orvanta.desktop"
check "desktop-file-validate" $?
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.orvanta.Orvanta.metainfo.xml" >/dev/null
check "appstreamcli validate --no-net" $?
grep -qx 'Icon=org.orvanta.Orvanta' "$work/root/usr/share/applications/org.orvanta.Orvanta.desktop" &&
  [ -f "$work/root/usr/share/icons/hicolor/scalable/apps/org.orvanta.Orvanta.svg" ]
check "menu entry names the installed icon" $?
# The network libraries come with the feeds module, which the package must hold.
[ -f "$work/root/usr/lib/orvanta/modules/orvanta-feeds.so" ] &&
  ! ldd "$work/root/usr/bin/orvanta-cli" | grep -q libcurl
check "the feeds module is in the package, libcurl only behind it" $?
[ -x "$work/root/usr/bin/orvanta-serve" ] && [ -f "$work/root/usr/lib/systemd/user/orvanta-serve.service" ] &&
  [ -f "$work/root/usr/share/man/man1/orvanta-serve.1.gz" ]
check "orvanta-serve with its user unit and manual page" $?
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libmicrohttpd' <<<"$depends"
check "depends on libmicrohttpd (from orvanta-serve): $depends" $?
grep -q 'fonts-liberation' <<<"$depends" && grep -q 'libqt6gui6' <<<"$depends" &&
  grep -q 'qt6-translations-l10n' <<<"$depends" && grep -q 'libsecret-1-0' <<<"$depends"
check "depends on the fonts, on Qt and libsecret (from the binaries) and on Qt's German catalogues: $depends" $?

if [ "$(id -u)" != 0 ] || dpkg -s orvanta >/dev/null 2>&1; then
  echo "SKIP  install and remove: needs root and a machine without an orvanta package"
else
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1
  check "dpkg -i" $?
  mapfile -t owned < <(dpkg -L orvanta | grep -v '^/\.$')
  mkdir "$work/installed" "$work/built"
  (cd "$work/installed" && LANG=C.UTF-8 /usr/bin/orvanta-cli --width=300 --height=200 >/dev/null)
  (cd "$work/built" && LANG=C.UTF-8 "$build/cli/orvanta-cli" --width=300 --height=200 >/dev/null)
  cmp -s "$work/installed/monat_January.bmp" "$work/built/monat_January.bmp"
  check "installed orvanta-cli writes the build's page" $?
  # A URL opens the installed module: its own refusal, not a missing module.
  XDG_CACHE_HOME="$work/cache" LANG=C.UTF-8 /usr/bin/orvanta-cli --offline --events=https://127.0.0.1:1/k.ics \
    2>"$work/offline.err" >/dev/null
  [ $? = 1 ] && grep -q 'keine zwischengespeicherte Fassung' "$work/offline.err"
  check "installed orvanta-cli opens its feeds module: $(cat "$work/offline.err")" $?
  man -w orvanta-cli >/dev/null 2>&1 && man -w orvanta >/dev/null 2>&1
  check "man finds orvanta-cli(1) and orvanta(1)" $?
  env -u DISPLAY /usr/bin/orvanta --version | grep -q '^orvanta '
  check "installed orvanta --version" $?
  dpkg --purge orvanta >>"$work/dpkg.log" 2>&1
  check "dpkg --purge" $?
  left=0
  # Every file and link the package brought is gone, and so are its own folders; folders
  # it shares with the system (/usr/share/man/man1, ...) stay.
  for path in "${owned[@]}" /usr/lib/orvanta /usr/share/doc/orvanta; do
    if { [ -e "$path" ] || [ -L "$path" ]; } && { [ ! -d "$path" ] || [[ $path == */orvanta ]]; }; then
      echo "      left behind: $path"; left=1
    fi
  done
  check "nothing of the package is left" "$left"
fi
[ "$failures" = 0 ] && echo "package: every check passed"
exit $((failures > 0))
