#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Photo wall calendars as a real process writes them, read back by Pillow, poppler and rsvg.

Twelve generated pictures of distinct colours, each with a white mark in its upper left
(a JPEG, a PNG and a WebP of them stored on their side with EXIF orientations 6 and 8): every month's page shows its own
picture in the photo room, upright, in PNG, in the rasterised PDF and in the SVG; cover
fills the room to its edges, contain keeps the whole picture with background around it;
JPEG stays JPEG in the PDF, PNG stays lossless; a broken JPEG, a text file named .jpg and
a folder with too few pictures are refused with status 2 and nothing written; a picture
of too little resolution is warned about; a year of large photos stays below 30 MB as a
PDF and holds a few of its pages at a time, not the year; a 50-megapixel JPEG costs the
job no more than its scaled copy and 100 MB.

    photo_check.py ORVANTA_CLI [--sanitized]
Exit 77 where a reader is missing. With --sanitized (a build under AddressSanitizer, whose
shadow memory and quarantine are its own) the peaks are printed but not held to a bound.
"""
import colorsys
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageDraw
except ImportError:
    print("skipped: Pillow missing")
    sys.exit(77)
for tool in ("pdftoppm", "pdfimages", "rsvg-convert"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} missing")
        sys.exit(77)

CLI = os.path.abspath(sys.argv[1])
SANITIZED = "--sanitized" in sys.argv[2:]
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + detail}")
    failures += 0 if ok else 1


def run(args, cwd):
    env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC"}
    return subprocess.run([CLI] + args, cwd=cwd, env=env, capture_output=True, text=True)


# Run from a small process of its own: a child forked from this one, which holds the
# generated pictures, would be charged this process's memory as its own.
MEASURE = """
import os, subprocess, sys
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
print(os.waitstatus_to_exitcode(status), usage.ru_maxrss)
"""


def peak_kib(args, cwd):
    """Status and peak resident memory (KiB) of one run."""
    env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"], "TZ": "UTC"}
    out = subprocess.run([sys.executable, "-c", MEASURE, CLI] + args, cwd=cwd, env=env, capture_output=True,
                         text=True, check=True).stdout.split()
    return int(out[0]), int(out[1])


def hue(month):
    r, g, b = colorsys.hsv_to_rgb((month - 1) / 12.0, 0.85, 0.85)
    return (int(r * 255), int(g * 255), int(b * 255))


def picture(colour, width, height):
    """An upright picture: its colour, and a white mark in the upper left only."""
    im = Image.new("RGB", (width, height), colour)
    ImageDraw.Draw(im).rectangle([width * 30 // 100, height * 30 // 100, width * 40 // 100, height * 40 // 100],
                                 fill=(255, 255, 255))
    return im


def save_on_its_side(upright, path, orientation=6, **options):
    """Stored turned a quarter left (6) or right (8), with the EXIF orientation that turns it back."""
    exif = Image.Exif()
    exif[0x0112] = orientation
    upright.rotate(90 if orientation == 6 else -90, expand=True).save(path, exif=exif.tobytes(), **options)


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# 100 dpi A4: 827 x 1169 pixels; 10 mm margins are 39 pixels; the photo takes half of the
# 1091 pixels inside them.
DPI = 100
MARGIN = 39
ROOM = (MARGIN, MARGIN, 827 - 2 * MARGIN, round(1091 * 0.5))


def marks(page, room, colour):
    """Where the room's pixels are white instead of the picture's colour, by quadrant; and
    the share of sampled room pixels that are neither (something drawn over the photo)."""
    x0, y0, w, h = room
    quadrants = {"upper left": 0, "upper right": 0, "lower left": 0, "lower right": 0}
    foreign = samples = 0
    for y in range(y0 + 3, y0 + h - 3, 4):
        for x in range(x0 + 3, x0 + w - 3, 4):
            p = page.getpixel((x, y))[:3]
            samples += 1
            if near(p, (255, 255, 255), 40):
                quadrants[("upper " if y < y0 + h / 2 else "lower ") + ("left" if x < x0 + w / 2 else "right")] += 1
            elif not near(p, colour, 40):
                foreign += 1
    return quadrants, foreign / samples


def upright_in_room(name, page, month, room=ROOM):
    quadrants, foreign = marks(page, room, hue(month))
    others = sum(v for k, v in quadrants.items() if k != "upper left")
    check(f"{name}: month {month}'s own picture fills the room, mark upper left",
          quadrants["upper left"] > 20 and others == 0 and foreign < 0.01, f"{quadrants}, foreign {foreign:.3f}")


with tempfile.TemporaryDirectory() as tmp:
    photos = os.path.join(tmp, "bilder")
    os.mkdir(photos)
    for month in range(1, 13):
        path = os.path.join(photos, f"{month:02d}.jpg")
        if month == 4:  # WebP, read by Debian's Qt image-format plugins, on its side
            save_on_its_side(picture(hue(month), 1500, 2000), os.path.join(photos, "04.webp"), 8, lossless=True)
        elif month == 6:  # a PNG on its side
            save_on_its_side(picture(hue(month), 1500, 2000), os.path.join(photos, "06.png"), 6)
        elif month == 3:
            save_on_its_side(picture(hue(month), 1500, 2000), path, 6, quality=92)
        else:
            picture(hue(month), 1200, 900).save(path, quality=92)
    open(os.path.join(photos, "liesmich.txt"), "w").write("kein Bild\n")  # not a picture's name: ignored
    picture((0, 0, 0), 1200, 900).save(os.path.join(photos, ".versteckt.jpg"), quality=92)  # hidden: ignored

    # A photo year in PNG and PDF: each month its own picture, upright.
    out = os.path.join(tmp, "jahr")
    base = ["--layout=wall", "--paper=A4", f"--dpi={DPI}", "-y", "2027"]
    result = run(base + ["--whole-year", "--photos=bilder", "--format=png,pdf", "-o", out], tmp)
    # The three upright pictures lose almost half their height to the landscape room, and say so.
    cropped = sorted(re.findall(r'Hinweis: Bild "bilder/(\d\d)\.\w+" wird beschnitten', result.stderr))
    others = [line for line in result.stderr.splitlines() if "wird beschnitten" not in line]
    check("photo year written, the upright pictures' cut said", result.returncode == 0 and
          cropped == ["03", "04", "06"] and others == [], result.stderr)
    pdf = os.path.join(out, "jahr_2027.pdf")
    if result.returncode == 0:
        subprocess.run(["pdftoppm", "-r", str(DPI), "-png", pdf, os.path.join(tmp, "seite")], check=True)
        for month in range(1, 13):
            with Image.open(os.path.join(out, f"kalender_2027-{month:02d}.png")) as png:
                upright_in_room("PNG", png.convert("RGB"), month)
                # Cover: to the room's edges, and not a pixel beyond.
                x0, y0, w, h = ROOM
                inside = [png.getpixel(p)[:3] for p in ((x0, y0 + h // 2), (x0 + w - 1, y0 + h // 2),
                                                        (x0 + w // 2, y0 + h - 1), (x0 + w // 2, y0))]
                outside = [png.getpixel(p)[:3] for p in ((x0 - 1, y0 + h // 2), (x0 + w, y0 + h // 2),
                                                         (x0 + w // 2, y0 + h), (x0 + w // 2, y0 - 1))]
                if month == 1:
                    check("cover: the picture reaches every edge of the room",
                          all(near(p, hue(1), 40) for p in inside), str(inside))
                    check("cover: nothing of it outside the room",
                          all(near(p, (255, 255, 255), 8) for p in outside), str(outside))
            with Image.open(os.path.join(tmp, f"seite-{month:02d}.png")) as page:
                upright_in_room("PDF", page.convert("RGB"), month)
        images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
        encodings = [line.split()[8] for line in images]
        check("PDF: the JPEGs embedded as JPEG, the WebP and the PNG lossless",
              encodings == ["jpeg"] * 3 + ["image", "jpeg", "image"] + ["jpeg"] * 6, str(encodings))
        widths = [int(line.split()[3]) for line in images]
        check("PDF: no picture above its own resolution", all(w <= 1200 for w in widths), str(widths))

    # SVG: the picture is inside the file.
    result = run(base + ["--month=3", "--photos=bilder", "--format=svg", "-o", "svg"], tmp)
    svg = os.path.join(tmp, "svg", "kalender_2027-03.svg")
    if result.returncode == 0:
        subprocess.run(["rsvg-convert", "-w", "827", "-h", "1169", "-o", os.path.join(tmp, "svg.png"), svg], check=True)
        with Image.open(os.path.join(tmp, "svg.png")) as page:
            upright_in_room("SVG", page.convert("RGB"), 3)
    else:
        check("SVG written", False, result.stderr)

    # Contain: a wide PNG shown whole, centred, background above and below; kept lossless.
    wide = os.path.join(tmp, "breit.png")
    picture(hue(5), 1600, 400).save(wide)
    result = run(base + ["--month=5", "--photo=breit.png", "--photo-fit=contain", "--format=png,pdf", "-o", "c"], tmp)
    check("contain written", result.returncode == 0, result.stderr)
    if result.returncode == 0:
        x0, y0, w, h = ROOM
        fitted_h = round(400 * w / 1600)
        top = y0 + (h - fitted_h) // 2
        with Image.open(os.path.join(tmp, "c", "kalender_2027-05.png")) as png:
            png = png.convert("RGB")
            upright_in_room("contain", png, 5, (x0, top, w, fitted_h))
            column = [png.getpixel((x0 + w // 2, y))[:3] for y in (y0, top - 2, top + fitted_h + 1, y0 + h - 1)]
            check("contain: background above and below the whole picture",
                  all(near(p, (255, 255, 255), 8) for p in column), str(column))
            check("contain: the picture's width is the room's",
                  near(png.getpixel((x0, top + fitted_h // 2))[:3], hue(5), 40) and
                  near(png.getpixel((x0 - 1, top + fitted_h // 2))[:3], (255, 255, 255), 8))
        images = subprocess.run(["pdfimages", "-list", os.path.join(tmp, "c", "kalender_2027-05.pdf")],
                                capture_output=True, text=True).stdout.splitlines()[2:]
        check("PDF: a PNG's picture stays lossless", [line.split()[8] for line in images] == ["image"],
              str(images))

    # A palette PNG with a transparent entry: its colours as they are, not dithered.
    palette = picture(hue(9), 1200, 900).convert("P", palette=Image.ADAPTIVE, colors=8)
    palette.save(os.path.join(tmp, "palette.png"), transparency=0)
    expected = palette.convert("RGB").getpixel((900, 700))
    result = run(base + ["--month=9", "--photo=palette.png", "--format=png", "-o", "p"], tmp)
    if result.returncode == 0:
        with Image.open(os.path.join(tmp, "p", "kalender_2027-09.png")) as png:
            x0, y0, w, h = ROOM
            got = {png.getpixel((x, y))[:3] for x in range(x0 + w * 3 // 4, x0 + w * 3 // 4 + 8)
                   for y in range(y0 + h * 3 // 4, y0 + h * 3 // 4 + 8)}
            check("palette PNG: a flat colour stays that colour", got == {expected}, f"{got} for {expected}")
    else:
        check("palette PNG written", False, result.stderr)

    # Refusals: status 2, the German reason naming the file or folder and nothing else (no
    # line of a library's own), nothing written.
    def refused(name, folder_setup, args, message):
        folder = os.path.join(tmp, name)
        os.mkdir(folder)
        folder_setup(folder)
        target = os.path.join(tmp, name + "-aus")
        result = run(base + args(folder) + ["-o", target], tmp)
        check(f"refused: {name}", result.returncode == 2 and re.search(message, result.stderr) is not None
              and "libpng" not in result.stderr and not os.path.exists(target),
              f"status {result.returncode}, {result.stderr!r}")

    # A PNG damaged where libpng itself notices: cut in its pixel data, a pixel chunk's
    # checksum wrong, the header alone.
    def png_damaged(how):
        def setup(folder):
            path = os.path.join(folder, "1.png")
            picture(hue(1), 600, 450).save(path)
            data = bytearray(open(path, "rb").read())
            idat = data.index(b"IDAT")
            if how == "cut":
                data = data[: idat + 200]
            elif how == "checksum":
                length = int.from_bytes(data[idat - 4: idat], "big")
                data[idat + 4 + length] ^= 0xFF
            else:
                data = data[: idat - 4]
            open(path, "wb").write(bytes(data))
        return setup

    for how in ("cut", "checksum", "header"):
        refused(f"png-{how}", png_damaged(how), lambda f: ["--month=1", f"--photo={f}/1.png"],
                r'Bild "[^"]*/1\.png" lässt sich nicht verwenden: die Bilddaten sind beschädigt oder unvollständig')

    def with_broken_june(folder):
        for month in range(1, 13):
            picture(hue(month), 600, 450).save(os.path.join(folder, f"{month:02d}.jpg"), quality=90)
        data = open(os.path.join(folder, "06.jpg"), "rb").read()
        open(os.path.join(folder, "06.jpg"), "wb").write(data[: len(data) // 2])

    refused("kaputt", with_broken_june, lambda f: ["--whole-year", f"--photos={f}"],
            r'Bild "[^"]*kaputt/06\.jpg" lässt sich nicht verwenden: die Bilddaten sind beschädigt oder unvollständig')
    refused("text", lambda f: open(os.path.join(f, "a.jpg"), "w").write("Urlaubsfoto\n"),
            lambda f: ["--month=1", f"--photos={f}"],
            r'Bild "[^"]*text/a\.jpg" lässt sich nicht verwenden: kein Bild in einem lesbaren Format')
    refused("leer", lambda f: None, lambda f: ["--month=1", f"--photos={f}"],
            r'Im Bilderordner "[^"]*leer" sind 0 Bilder')
    refused("wenige", lambda f: [picture(hue(m), 60, 40).save(os.path.join(f, f"{m}.png")) for m in (1, 2, 3)],
            lambda f: ["--whole-year", f"--photos={f}"],
            r'Im Bilderordner "[^"]*wenige" sind 3 Bilder .*für ein ganzes Jahr werden 12 gebraucht')
    result = run(["--photos=bilder", "--month=1"], tmp)
    check("photos need the wall layout", result.returncode == 2 and "--layout=wall" in result.stderr, result.stderr)

    # Too little resolution for print: said, and the page is still made.
    small = os.path.join(tmp, "klein.jpg")
    picture(hue(7), 300, 225).save(small, quality=90)
    result = run(["--layout=wall", "--paper=A4", "--year=2017", "--month=7", "--photo=klein.jpg", "--format=pdf", "-o",
                  "w"], tmp)
    check("a soft picture is warned about, with its dpi",
          result.returncode == 0 and re.search(r'Warnung: Bild "klein\.jpg" hat auf dem Papier nur \d+ dpi '
                                                r'\(weniger als 150\)', result.stderr) is not None
          and os.path.exists(os.path.join(tmp, "w", "kalender_2017-07.pdf")), result.stderr)
    result = run(base + ["--month=7", "--photo=bilder/07.jpg", "--format=pdf", "-o", "w2"], tmp)
    check("enough resolution: no warning", result.returncode == 0 and result.stderr == "", result.stderr)

    # A print year of large photos: below 30 MB. Photo-like: smooth light, fine grain.
    big = os.path.join(tmp, "gross")
    os.mkdir(big)
    for month in range(1, 13):
        base_image = Image.linear_gradient("L").resize((4000, 3000)).convert("RGB")
        tint = Image.new("RGB", (4000, 3000), hue(month))
        grain = Image.effect_noise((4000, 3000), 24).convert("RGB")
        Image.blend(Image.blend(base_image, tint, 0.6), grain, 0.15).save(os.path.join(big, f"{month:02d}.jpg"),
                                                                          quality=90)
    # Each page goes into the document as soon as it is made: the year holds a page or two
    # and the document, not twelve scaled pictures (held to December, it took 12 of them).
    year = ["--layout=wall", "--paper=A4", "-y", "2027", "--whole-year", "--format=pdf", "--jobs=1"]
    status_year, year_peak = peak_kib(year + ["--photos=gross", "-o", "druck"], tmp)
    status_plain_year, plain_year_peak = peak_kib(year + ["-o", "druck-ohne"], tmp)
    size = os.path.getsize(os.path.join(tmp, "druck", "jahr_2027.pdf")) if status_year == 0 else 0
    check("A4 300 dpi photo year as PDF below 30 MB", 0 < size < 30 * 2**20, f"{size} bytes, status {status_year}")
    scaled_kib = 2244 * 1636 * 3 // 1024
    check("photo year PDF: peak within the plain year's, the document and 8 scaled pictures",
          status_plain_year == 0 and (SANITIZED or year_peak - plain_year_peak <= size // 1024 + 8 * scaled_kib),
          f"{plain_year_peak} KiB without photos, {year_peak} KiB with")
    print(f"      photo year: {size / 2**20:.1f} MiB, peak {year_peak // 1024} MiB "
          f"(without photos {plain_year_peak // 1024} MiB)")

    # A 50-megapixel JPEG: decoded scaled, never whole.
    huge = os.path.join(tmp, "riesig.jpg")
    Image.linear_gradient("L").resize((8660, 5774)).convert("RGB").save(huge, quality=85)
    page = ["--layout=wall", "--paper=A4", "--month=4", "--format=png"]
    status_plain, plain = peak_kib(page + ["-o", "ohne"], tmp)
    status_photo, photo = peak_kib(page + ["--photo=riesig.jpg", "-o", "mit"], tmp)
    scaled_kib = 2244 * 1636 * 3 // 1024
    check("50 MP photo: peak within the page, its scaled copy and 100 MB",
          status_plain == 0 and status_photo == 0 and (SANITIZED or photo - plain <= scaled_kib + 100 * 1024),
          f"{plain} KiB without, {photo} KiB with")
    print(f"      peak without photo {plain // 1024} MiB, with the 50 MP photo {photo // 1024} MiB")

sys.exit(1 if failures else 0)
