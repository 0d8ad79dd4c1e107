#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The print formats as the tools people use read them.

PNG, PDF and SVG of real orvanta-cli runs are read by Pillow, pngcheck, ImageMagick,
pdfinfo, pdffonts, pdftotext, pdftoppm, qpdf, rsvg-convert and xmllint: the PNG equals the BMP
pixel for pixel, the rasterised PDF and SVG equal it outside the text boxes, every text
is found, the same request gives the same bytes, bad values are refused.

    print_check.py ORVANTA_CLI
Exit 77 where a reader is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("skipped: Pillow missing")
    sys.exit(77)
for tool in ("pngcheck", "identify", "pdfinfo", "pdffonts", "pdftotext", "pdftoppm", "qpdf", "rsvg-convert", "xmllint"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} missing")
        sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def run(args, cwd, env=None, status=0):
    e = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"]}
    e.update(env or {})
    p = subprocess.run([CLI] + args, cwd=cwd, env=e, capture_output=True, text=True)
    if p.returncode != status:
        raise SystemExit(f"orvanta-cli {' '.join(args)}: status {p.returncode}, {p.stderr}")
    return p


def text_boxes(svg_path):
    """The boxes of the texts: the SVG clips each text to its box."""
    boxes = []
    for m in re.finditer(r'<clipPath id="t\d+"><rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"', open(svg_path).read()):
        x, y, w, h = map(int, m.groups())
        boxes.append((x, y, x + w, y + h))
    return boxes


def differing_outside(a, b, boxes):
    """Pixels that differ between two images of one size, away from every text box."""
    a, b = a.convert("RGB"), b.convert("RGB")
    if a.size != b.size:
        return [f"size {a.size} against {b.size}"]
    pa, pb = a.load(), b.load()
    inside = set()
    for x0, y0, x1, y1 in boxes:
        for y in range(y0, y1):
            for x in range(x0, x1):
                inside.add((x, y))
    bad = []
    for y in range(a.size[1]):
        for x in range(a.size[0]):
            if (x, y) not in inside and pa[x, y] != pb[x, y]:
                bad.append((x, y, pa[x, y], pb[x, y]))
    return bad


def ink_offsets(a, b, boxes):
    """The mean offset (dx, dy) of b's ink against a's over the text boxes: each box's
    centroid of darkness, so that anti-aliasing evens out and a shifted text does not."""
    a, b = a.convert("RGB"), b.convert("RGB")
    pa, pb = a.load(), b.load()
    dx, dy = [], []
    for x0, y0, x1, y1 in boxes:
        sums = []
        for px in (pa, pb):
            sx = sy = total = 0
            for y in range(y0, y1):
                for x in range(x0, x1):
                    d = 765 - sum(px[x, y])
                    sx, sy, total = sx + d * x, sy + d * y, total + d
            sums.append((sx / total, sy / total) if total else None)
        if sums[0] and sums[1]:
            dx.append(sums[1][0] - sums[0][0])
            dy.append(sums[1][1] - sums[0][1])
    return (sum(dx) / len(dx), sum(dy) / len(dy)) if dx else (float("inf"), float("inf"))


with tempfile.TemporaryDirectory() as work:
    # A German page with every role in its own face, centred for print, at 150 dpi.
    args = ["--format=bmp,png,pdf,svg", "-y", "2026", "-m", "3", "--width=1240", "--height=1754", "--dpi=150",
            "--align=center", "--line-width=2", "--day-font=Liberation Serif:14", "--week-font=Liberation Sans:9:italic",
            "--weekday-font=Liberation Sans:12:bold", "--month-font=Liberation Sans Narrow:28:bold"]
    env = {"LANG": "de_DE.UTF-8"}
    listed = run(args, work, env).stdout.split()
    check("four files, named on stdout", listed == ["monat_März.bmp", "monat_März.png", "monat_März.pdf",
                                                   "monat_März.svg"], str(listed))
    bmp, png = Image.open(f"{work}/monat_März.bmp"), Image.open(f"{work}/monat_März.png")
    check("PNG equals the BMP pixel for pixel", list(bmp.convert("RGB").getdata()) == list(png.convert("RGB").getdata()))
    check("PNG is 24-bit RGB", png.mode == "RGB", png.mode)
    pc = subprocess.run(["pngcheck", "-v", f"{work}/monat_März.png"], capture_output=True, text=True)
    check("pngcheck accepts the PNG, pHYs says 150 dpi", pc.returncode == 0 and "5906x5906 pixels/meter" in pc.stdout,
          pc.stdout[-300:])
    ident = subprocess.run(["identify", "-format", "%w %h", f"{work}/monat_März.png"], capture_output=True, text=True)
    check("ImageMagick reads the PNG", ident.stdout == "1240 1754", ident.stdout + ident.stderr)
    header = open(f"{work}/monat_März.bmp", "rb").read(54)
    check("BMP resolution fields say 150 dpi", int.from_bytes(header[38:42], "little") == 5906)

    pdf = f"{work}/monat_März.pdf"
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    check("pdfinfo: page is pixels / dpi (595.2 x 841.92 pt)", "Page size:       595.2 x 841.92 pts" in info, info)
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
    check("pdffonts: every font embedded", fonts and all(f.split()[-5] == "yes" for f in fonts), "\n".join(fonts))
    qc = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    check("qpdf --check", qc.returncode == 0, qc.stdout + qc.stderr)
    words = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout.split()
    check("pdftotext finds the month name with its umlaut", "März" in words, " ".join(words[:20]))
    numbers = [w for w in words if w.isdigit()]
    it = iter(numbers)
    check("pdftotext finds every day number in order", all(str(d) in it for d in range(1, 32)), " ".join(numbers))
    check("pdftotext finds the weekday names", all(d in words for d in ("Mo", "Di", "Mi", "Do", "Fr", "Sa", "So")))

    boxes = text_boxes(f"{work}/monat_März.svg")
    check("the SVG holds the 45 texts", len(boxes) == 45, str(len(boxes)))
    subprocess.run(["pdftoppm", "-r", "150", "-png", "-singlefile", pdf, f"{work}/pdf"], check=True)
    bad = differing_outside(bmp, Image.open(f"{work}/pdf.png"), boxes)
    check("rasterised PDF equals the BMP outside the text boxes", not bad, str(bad[:5]))
    subprocess.run(["rsvg-convert", "-w", "1240", "-h", "1754", f"{work}/monat_März.svg", "-o", f"{work}/svg.png"],
                   check=True)
    bad = differing_outside(bmp, Image.open(f"{work}/svg.png"), boxes)
    check("rasterised SVG equals the BMP outside the text boxes", not bad, str(bad[:5]))
    # Inside the boxes the renderers' anti-aliasing differs, but a text one pixel off is seen.
    dx, dy = ink_offsets(bmp, Image.open(f"{work}/svg.png"), boxes)
    check("the SVG's glyphs sit where the BMP's do (mean offset under half a pixel)",
          abs(dx) < 0.5 and abs(dy) < 0.5, f"dx {dx:.2f} dy {dy:.2f}")
    dx, _ = ink_offsets(bmp, Image.open(f"{work}/pdf.png"), boxes)
    check("the PDF's glyphs sit where the BMP's do across (mean offset under half a pixel)", abs(dx) < 0.5,
          f"dx {dx:.2f}")

    os.mkdir(f"{work}/again")
    run(args, f"{work}/again", env)
    same = all(open(f"{work}/{n}", "rb").read() == open(f"{work}/again/{n}", "rb").read() for n in listed)
    check("the same request twice gives the same bytes in every format", same)
    os.mkdir(f"{work}/epoch")
    run(["--format=pdf"], f"{work}/epoch", {"SOURCE_DATE_EPOCH": "1700000000"})
    info = subprocess.run(["pdfinfo", f"{work}/epoch/monat_January.pdf"], capture_output=True, text=True).stdout
    check("SOURCE_DATE_EPOCH dates the PDF", "Nov 14 22:13:20 2023" in info, info)
    # The date is UTC whatever the time zone; the bytes under UTC are the ones written so far.
    for tz in ("UTC", "Europe/Berlin", "America/St_Johns"):
        os.mkdir(f"{work}/tz-{tz.replace('/', '-')}")
        run(["--format=pdf", "--whole-year", "--width=133", "--height=250"], f"{work}/tz-{tz.replace('/', '-')}",
            {"SOURCE_DATE_EPOCH": "1700000000", "TZ": tz})
    years = [open(f"{work}/tz-{tz}/jahr_2017.pdf", "rb").read() for tz in ("UTC", "Europe-Berlin", "America-St_Johns")]
    qc = subprocess.run(["qpdf", "--check", f"{work}/tz-Europe-Berlin/jahr_2017.pdf"], capture_output=True, text=True)
    check("the same SOURCE_DATE_EPOCH gives the same PDF in every time zone", years[0] == years[1] == years[2] and
          b"/CreationDate (D:20231114221320Z)" in years[0] and qc.returncode == 0, qc.stdout + qc.stderr)
    os.mkdir(f"{work}/epoch-far")
    run(["--format=pdf"], f"{work}/epoch-far", {"SOURCE_DATE_EPOCH": "999999999999", "TZ": "Europe/Berlin"})
    check("a SOURCE_DATE_EPOCH past 9999 is the last second a PDF date holds",
          b"/CreationDate (D:99991231235959Z)" in open(f"{work}/epoch-far/monat_January.pdf", "rb").read())

    # Sizes in the SVG never follow the locale's decimal comma.
    for lang in ("de_DE.UTF-8", "fr_FR.UTF-8"):
        d = tempfile.mkdtemp(dir=work)
        run(["--paper=A4", "--format=svg"], d, {"LANG": lang})
        svg = open(f"{d}/{os.listdir(d)[0]}").read()
        check(f"SVG page size with a decimal point under {lang}", ' width="8.26667in" height="11.6933in"' in svg,
              svg[:200])

    # Names with control characters and broken UTF-8, from a calendar file and a font option:
    # the SVG stays XML, the PDF sound.
    d = tempfile.mkdtemp(dir=work)
    open(f"{d}/bad.ics", "wb").write(b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\n"
                                     b"UID:1\r\nDTSTART;VALUE=DATE:20260310\r\nSUMMARY:A\x01\x1b\xff\xef\xbf\xbe&\r\n"
                                     b"END:VEVENT\r\nEND:VCALENDAR\r\n")
    p = subprocess.run([CLI, "-y", "2026", "-m", "3", "--events=bad.ics", "--names", "--width=1600", "--height=1200",
                        "--format=svg,pdf", b"--month-font=M\x01\xff\x1b[7m:16:bold"], cwd=d, capture_output=True,
                       env={"LANG": "C.UTF-8", "PATH": os.environ["PATH"]})
    xl = subprocess.run(["xmllint", "--noout", f"{d}/monat_March.svg"], capture_output=True, text=True)
    qc = subprocess.run(["qpdf", "--check", f"{d}/monat_March.pdf"], capture_output=True, text=True)
    svg = open(f"{d}/monat_March.svg", "rb").read()
    check("bad bytes in names: the SVG is well-formed XML, the PDF passes qpdf --check",
          p.returncode == 0 and xl.returncode == 0 and qc.returncode == 0 and
          "A\ufffd\ufffd\ufffd\ufffd&amp;".encode() in svg, str(p.stderr) + xl.stderr + qc.stdout)

    # A page beyond the 14,400 units a PDF page side may have is refused before drawing.
    d = tempfile.mkdtemp(dir=work)
    p = run(["--dpi=1", "--width=99999", "--format=png,pdf"], d, status=1)
    check("--dpi=1 --width=99999 in PDF is refused in German, nothing written",
          p.stderr == "orvanta-cli: Die Seite ist zu groß für eine PDF-Datei: 7199928 × 36000 Punkt, "
          "höchstens 14400 × 14400 sind möglich\n" and not os.listdir(d), p.stderr)

    # Holiday names are text in the vector formats too.
    os.mkdir(f"{work}/names")
    run(["--format=pdf,svg", "-y", "2026", "-m", "5", "--paper=A4", "--landscape", "--align=center", "--holidays=DE-BY", "--names"], f"{work}/names",
        {"LANG": "de_DE.UTF-8"})
    text = subprocess.run(["pdftotext", f"{work}/names/monat_Mai.pdf", "-"], capture_output=True, text=True).stdout
    svg = open(f"{work}/names/monat_Mai.svg").read()
    check("holiday names are text in PDF and SVG", all(n in text and n in svg for n in
          ("Tag der Arbeit", "Christi Himmelfahrt", "Pfingstmontag")), text)

    # A year for print: twelve pages in one document, small with its fonts.
    os.mkdir(f"{work}/year")
    out = run(["--format=pdf", "--whole-year", "--paper=A4", "--align=center", "-y", "2027"], f"{work}/year").stdout
    doc = f"{work}/year/jahr_2027.pdf"
    info = subprocess.run(["pdfinfo", doc], capture_output=True, text=True).stdout
    check("a year in PDF is one file, jahr_2027.pdf, of twelve A4 pages", "Pages:           12" in info and
          out.split() == ["jahr_2027.pdf"] and os.listdir(f"{work}/year") == ["jahr_2027.pdf"], info + out)
    words = subprocess.run(["pdftotext", doc, "-"], capture_output=True, text=True).stdout.split()
    check("its pages are January to December", [w for w in words if w in ("January", "June", "December")] ==
          ["January", "June", "December"], " ".join(words[:30]))
    check("the year's PDF stays under 150 KB", os.path.getsize(doc) < 150_000, str(os.path.getsize(doc)))

    # Paper sizes at 300 dpi unless --dpi says otherwise.
    for paper, landscape, size in (("A4", False, "2480 3508"), ("a5", True, "2480 1748"), ("Letter", False, "2550 3300")):
        d = tempfile.mkdtemp(dir=work)
        run([f"--paper={paper}", "--format=png"] + (["--landscape"] if landscape else []), d)
        got = subprocess.run(["identify", "-format", "%w %h", f"{d}/monat_January.png"], capture_output=True,
                             text=True).stdout
        check(f"--paper={paper}{' --landscape' if landscape else ''} is {size} pixels", got == size, got)

    # Bad values: status 2 before anything is drawn.
    d = tempfile.mkdtemp(dir=work)
    for bad_args in (["--format=gif"], ["--format=png,"], ["--dpi=0"], ["--dpi=9601"], ["--paper=B5"],
                     ["--paper=A4", "--width=100"], ["--landscape"], ["--align=middle"], ["--line-width=0"]):
        p = run(bad_args, d, status=2)
        check(f"{' '.join(bad_args)} is refused", p.stderr.startswith("orvanta-cli: ") and not os.listdir(d), p.stderr)

    # A failing save of one format ends the year there, as for BMP.
    d = tempfile.mkdtemp(dir=work)
    open(f"{d}/monat_March.png", "w").write("old")
    os.chmod(f"{d}/monat_March.png", 0o444)
    p = run(["--format=bmp,png", "--whole-year", "--width=60", "--height=60"], d, status=1)
    names = sorted(os.listdir(d))
    check("a read-only March PNG stops the year after March's BMP",
          p.stderr == f'orvanta-cli: Unable to create file "monat_March.png": die Datei ist schreibgeschützt ({os.path.realpath(d)})\n' and names ==
          ["monat_February.bmp", "monat_February.png", "monat_January.bmp", "monat_January.png", "monat_March.bmp",
           "monat_March.png"] and open(f"{d}/monat_March.png").read() == "old", p.stderr + str(names))
    d = tempfile.mkdtemp(dir=work)
    open(f"{d}/jahr_2017.pdf", "w").write("old")
    os.chmod(f"{d}/jahr_2017.pdf", 0o444)
    p = run(["--format=bmp,pdf", "--whole-year", "--width=60", "--height=60"], d, status=1)
    check("a read-only year PDF is refused before a month is drawn, and stays",
          p.stderr == f'orvanta-cli: Unable to create file "jahr_2017.pdf": die Datei ist schreibgeschützt ({os.path.realpath(d)})\n' and p.stdout == "" and
          os.listdir(d) == ["jahr_2017.pdf"] and open(f"{d}/jahr_2017.pdf").read() == "old",
          p.stderr + str(sorted(os.listdir(d))))

print(f"print formats: {'every check passed' if failures == 0 else f'{failures} check(s) failed'}")
sys.exit(1 if failures else 0)
