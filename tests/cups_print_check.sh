#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Printing through a real CUPS: a cupsd of its own (own config, spool, cache and logs, a
# private domain socket), a virtual PDF printer (cups-pdf) on it, and the window's
# Drucken… of March and of the whole year sent to that queue. The queue's PDFs must
# rasterise to orvanta-cli's PDF of the same page size and resolution, outside the text
# boxes, and hold the month names and day numbers as text.
#   cups_print_check.sh MENU_TESTS
# Exit 77 where cupsd, cups-pdf or the PDF tools are missing, or cups-pdf cannot run
# (it must be started as root and reads its instance's settings from /etc/cups).
set -euo pipefail
menu_tests=$1
for tool in pdftoppm pdftotext pdfinfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "skipped: Pillow missing"; exit 77; }

work=$(mktemp -d)
cleanup() { stop_cups; rm -rf "$work"; }
trap cleanup EXIT
source "$(dirname "$0")/cups_session.sh"
start_cups "$work" || exit $?
mkdir "$work/print"

ORVANTA_TEST_PRINTER=OrvantaPDF ORVANTA_TEST_PRINT_DIR="$work/print" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  HOME=$work XDG_CONFIG_HOME=$work/config "$menu_tests" printToTheQueue >"$work/log/menu.out" 2>&1 ||
  { cat "$work/log/menu.out"; echo "FAIL: the window did not print"; exit 1; }
grep -q "^PASS   : MenuTest::printToTheQueue" "$work/log/menu.out" ||
  { cat "$work/log/menu.out"; echo "FAIL: the window's print case did not run"; exit 1; }

# Both jobs through the queue, each a PDF in cups-pdf's folder.
wait_for_pdfs "$work" 2

/usr/bin/python3 - "$work" <<'PY'
import glob, re, subprocess, sys
from PIL import Image, ImageChops, ImageDraw

work = sys.argv[1]
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def rasterised(pdf, dpi, prefix):
    subprocess.run(["pdftoppm", "-r", str(dpi), "-png", pdf, prefix], check=True)
    return sorted(glob.glob(prefix + "-*.png"))


def text_boxes(svg):
    """The texts' boxes, grown by a pixel: the print path's clip may let a glyph's edge
    into the next pixel."""
    found = re.finditer(r'<clipPath id="t\d+"><rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"', open(svg).read())
    return [(x - 1, y - 1, x + w, y + h) for x, y, w, h in (map(int, m.groups()) for m in found)]


def differing_outside(printed, expected, boxes):
    """How many pixels differ outside the boxes; the queue's paper may be a pixel larger
    (its sizes are whole points), the rest of it must be blank."""
    a, b = Image.open(printed).convert("RGB"), Image.open(expected).convert("RGB")
    if not (0 <= a.width - b.width <= 1 and 0 <= a.height - b.height <= 1):
        return f"size {a.size} against {b.size}"
    rest = a.copy()
    ImageDraw.Draw(rest).rectangle((0, 0, b.width - 1, b.height - 1), fill=(255, 255, 255))
    if rest.getextrema() != ((255, 255), (255, 255), (255, 255)):
        return "ink beyond the page"
    d = ImageChops.difference(a.crop((0, 0, b.width, b.height)), b)
    draw = ImageDraw.Draw(d)
    for x0, y0, x1, y1 in boxes:
        draw.rectangle((x0, y0, x1, y1), fill=(0, 0, 0))
    box = d.getbbox()
    if box is None:
        return ""
    px = d.load()
    bad = [(x, y) for y in range(box[1], box[3]) for x in range(box[0], box[2]) if px[x, y] != (0, 0, 0)]
    return f"{len(bad)} pixels, first at {bad[0]}"


def dpi_of(svg):
    # the CLI's SVG keeps the page's physical size: width in inches times dpi = pixels
    m = re.search(r'<svg[^>]* width="([\d.]+)(\w+)"[^>]* viewBox="0 0 (\d+) (\d+)"', open(svg).read())
    size, unit, pixels = float(m.group(1)), m.group(2), int(m.group(3))
    inches = size / {"in": 1, "mm": 25.4, "cm": 2.54, "pt": 72}[unit]
    return round(pixels / inches)


printed = {pages(p): p for p in glob.glob(f"{work}/out/*.pdf")}
check("the queue made a PDF of one page and one of twelve", sorted(printed) == [1, 12], str(sorted(printed)))
months = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
cases = [("March", printed.get(1), f"{work}/print/cli-march", ["monat_March"], [3]),
         ("the year", printed.get(12), f"{work}/print/cli-year", [f"monat_{m}" for m in months], range(1, 13))]
for name, pdf, cli, stems, numbers in cases:
    if pdf is None:
        continue
    dpi = dpi_of(f"{cli}/{stems[0]}.svg")
    cli_pdf = f"{cli}/monat_March.pdf" if len(stems) == 1 else glob.glob(f"{cli}/jahr_*.pdf")[0]
    mine = rasterised(pdf, dpi, f"{work}/printed-{len(stems)}")
    theirs = rasterised(cli_pdf, dpi, f"{work}/cli-{len(stems)}")
    check(f"{name}: as many pages as orvanta-cli's PDF", len(mine) == len(theirs) == len(stems))
    for stem, a, b in zip(stems, mine, theirs):
        detail = differing_outside(a, b, text_boxes(f"{cli}/{stem}.svg"))
        check(f"{name}: {stem} as orvanta-cli's PDF at {dpi} dpi outside the text boxes", detail == "", detail)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    page_texts = text.split("\f")
    for page_text, month in zip(page_texts, numbers):
        words = set(page_text.split())
        last = 28 if month == 2 else 30 if month in (4, 6, 9, 11) else 31
        missing = [str(d) for d in range(1, last + 1) if str(d) not in words]
        check(f"{name}: the text of {months[month - 1]}'s page holds its name and days 1 to {last}",
              months[month - 1] in words and not missing, f"missing {missing[:5]} in {sorted(words)[:20]}")
print(f"{'cups print ok' if failures == 0 else f'{failures} failed'}")
sys.exit(1 if failures else 0)
PY
