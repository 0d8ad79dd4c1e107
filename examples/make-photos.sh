#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes pictures for the README's photo calendar, drawn here (no photographs): twelve
# landscapes, one a month, in bilder/ (01.jpg … 12.jpg) and a title picture titel.jpg, in
# the folder given (default: the current one). The same files each time. Needs ImageMagick.
#   bash make-photos.sh [FOLDER]
set -euo pipefail
folder=${1:-.}
if ! command -v convert >/dev/null; then
  echo "make-photos.sh: ImageMagick fehlt (apt install imagemagick)" >&2
  exit 1
fi
mkdir -p "$folder/bilder"
# Sky and hills of each month, from winter blue through summer green to autumn brown.
skies=(B9D3EA C4DDF0 9FCBEF 86C2F0 6FB7E8 5AAEE6 4FA8E6 63B2E8 86BEE0 A9C6DA B4C4D2 C2D1E0)
hills=(E8EEF2 C9D6C2 8DB86E 6BAA4F 4F9A3E 3D8A35 4A8F2F 7A9A35 A8922F B0742A 8A6A4A D6DEE4)
for m in $(seq 1 12); do
  sky=${skies[m - 1]} hill=${hills[m - 1]}
  convert -seed "$m" -size 1800x1200 gradient:"#$sky"-'#FFF1CF' \
    \( -size 600x160 plasma:"#$hill"-'#2E4B3B' -resize 1800x480! \) -gravity south -composite \
    -quality 88 "$folder/bilder/$(printf %02d "$m").jpg"
done
# Upright, as the cover's room is.
convert -seed 13 -size 2000x2400 gradient:'#F6C28B'-'#6FB7E8' \
  \( -size 500x200 plasma:'#4F9A3E'-'#2E4B3B' -resize 2000x800! \) -gravity south -composite \
  -quality 88 "$folder/titel.jpg"
echo "$folder/bilder: 12 Bilder, $folder/titel.jpg"
