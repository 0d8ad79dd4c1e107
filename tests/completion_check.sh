#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Tab completion of orvanta-cli as bash-completion runs it: options, colour names, months.
#   completion_check.sh ORVANTA_CLI COMPLETION_FILE
set -uo pipefail
cli=$1 file=$2
[ -r /usr/share/bash-completion/bash_completion ] || { echo "skipped: bash-completion missing"; exit 77; }
PATH="$(dirname "$cli"):$PATH"
source /usr/share/bash-completion/bash_completion
source "$file"
failures=0
complete_line() { # the words of a command line, the last one being completed
  COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
  _orvanta_cli orvanta-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() { # NAME WANTED-WORD OUTPUT
  if grep -qx -- "$2" <<<"$3"; then echo "PASS  $1"; else echo "FAIL  $1: no \"$2\" in: $(tr '\n' ' ' <<<"$3")"; failures=$((failures + 1)); fi
}
expect "options" "--whole-year" "$(complete_line orvanta-cli --wh)"
expect "option with value" "--band-color=" "$(complete_line orvanta-cli --band)"
expect "colour names" "clSkyBlue" "$(complete_line orvanta-cli --band-color clSk)"
expect "web colour names" "rebeccapurple" "$(complete_line orvanta-cli --background-color reb)"
expect "shade colour names" "clSkyBlue" "$(complete_line orvanta-cli --shade-color clSk)"
expect "months" "12" "$(complete_line orvanta-cli -m 1)"
expect "the year page" "--year-page" "$(complete_line orvanta-cli --year-p)"
expect "start months" "12" "$(complete_line orvanta-cli --start-month 1)"
expect "formats" "pdf" "$(complete_line orvanta-cli --format p)"
expect "a second format" "png,svg" "$(complete_line orvanta-cli --format png,s)"
expect "paper" "A4" "$(complete_line orvanta-cli --paper A)"
# Every option once: a word offered twice (an option named again in a wrapped help line)
# is a fault of the help text as much as of the completion.
twice=$(complete_line orvanta-cli -- | sort | uniq -d | tr '\n' ' ')
all=$(complete_line orvanta-cli -- | wc -l)
if [ -z "$twice" ] && [ "$all" -gt 20 ]; then echo "PASS  every option offered once ($all)"
else echo "FAIL  options offered twice: ${twice:-none}, $all offered"; failures=$((failures + 1)); fi
mkdir -p "${TMPDIR:-/tmp}/orvanta-completion-$$/pages" && cd "${TMPDIR:-/tmp}/orvanta-completion-$$"
expect "folders for -o" "pages" "$(complete_line orvanta-cli -o pa)"
expect "folders for --photos" "pages" "$(complete_line orvanta-cli --photos pa)"
touch paris.jpg paris.txt
offered=$(complete_line orvanta-cli --photo par)
expect "pictures for --photo" "paris.jpg" "$offered"
if grep -qx paris.txt <<<"$offered"; then echo "FAIL  --photo offers paris.txt"; failures=$((failures + 1)); fi
expect "photo fit" "contain" "$(complete_line orvanta-cli --photo-fit co)"
touch ferien.ics ferien.txt
for option in --events --shade; do
  offered=$(complete_line orvanta-cli "$option" fer)
  expect "calendars for $option" "ferien.ics" "$offered"
  if grep -qx ferien.txt <<<"$offered"; then echo "FAIL  $option offers ferien.txt"; failures=$((failures + 1)); fi
done
cd / && rm -rf "${TMPDIR:-/tmp}/orvanta-completion-$$"
exit $((failures > 0))
