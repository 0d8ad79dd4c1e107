#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every e-paper panel's files, read back as the panels' own firmware and drivers read them.

The test program writes one test picture for every profile in each of its formats, with a
preview PNG of what the panel shows. Here, with nothing of the program's:
- the TRMNL BMP passes the header check of the TRMNL firmware (lib/trmnl/src/bmp.cpp,
  re-implemented below) with the palette it calls standard, and is 48 062 bytes;
- every PNG passes pngcheck, has the promised bit depth and colour type in its IHDR (read
  here byte by byte), no palette or transparency where a grey PNG is promised, and is
  read by Pillow at the panel's size;
- every raw buffer is unpacked as its driver's documentation describes it (Waveshare's
  epd7in5_V2.py and epd7in5b_V2.py, Pimoroni's inky_e673.py, inky_el133uf1.py,
  inky_uc8159.py), coloured with the inks' published colours, turned back as the panel
  hangs, and compared pixel for pixel with the preview;
- the Inky PNGs give the same codes through Pimoroni's own set_image() steps (Pillow's
  quantize against its pure palette, then its remap), the reTerminal's through its
  firmware's nearest-colour table (src/color_reduce.cpp);
- every file stays within its firmware's limit, and the frame at the edges is there;
- a second run writes the same bytes.

Then orvanta-cli --list-devices names every panel once, a line each, with its size, its
greys or inks and its formats, the default first.

    device_files_check.py ORVANTA_DEVICE_FILES ORVANTA_CLI
Exit 77 where Pillow or pngcheck is missing.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from PIL import Image
except ImportError:
    print("skipped: Pillow missing")
    sys.exit(77)
if shutil.which("pngcheck") is None:
    print("skipped: pngcheck missing")
    sys.exit(77)

PROGRAM = os.path.abspath(sys.argv[1])
CLI = os.path.abspath(sys.argv[2])
failures = 0


def check(name, ok, detail=""):
    global failures
    print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok else ': ' + str(detail)}")
    failures += 0 if ok else 1
    return ok


# The panels as their sources give them: size of the file, greys or inks (code: the colour
# the panel shows, from Pimoroni's SATURATED_PALETTE where there is one), the formats and
# the firmware's limit.
SPECTRA6_SHOWN = {0: (0, 0, 0), 1: (161, 164, 165), 2: (208, 190, 71), 3: (156, 72, 75), 5: (61, 59, 94),
                  6: (58, 91, 70)}
SPECTRA6_PURE = {0: (0, 0, 0), 1: (255, 255, 255), 2: (255, 255, 0), 3: (255, 0, 0), 5: (0, 0, 255),
                 6: (0, 255, 0)}
ACEP7_SHOWN = {0: (57, 48, 57), 1: (255, 255, 255), 2: (58, 91, 70), 3: (61, 59, 94), 4: (156, 72, 75),
               5: (208, 190, 71), 6: (177, 106, 73)}
ACEP7_PURE = {0: (0, 0, 0), 1: (255, 255, 255), 2: (0, 255, 0), 3: (0, 0, 255), 4: (255, 0, 0), 5: (255, 255, 0),
              6: (255, 140, 0)}
# bb_epaper's order in the TRMNL firmware's Spectra 6 table: black, white, yellow, red, blue, green.
RETERMINAL_SHOWN = {0: (0, 0, 0), 1: (161, 164, 165), 2: (208, 190, 71), 3: (156, 72, 75), 4: (61, 59, 94),
                    5: (58, 91, 70)}
BWR_SHOWN = {0: (0, 0, 0), 1: (255, 255, 255), 2: (255, 0, 0)}

PANELS = {
    "trmnl": dict(size=(800, 480), levels=2, formats={"bmp": ("bmp",), "png": ("grey", 1)}, limit=90000),
    "trmnl-4grey": dict(size=(800, 480), levels=4, formats={"png": ("grey", 2)}, limit=90000),
    "trmnl-x": dict(size=(1872, 1404), levels=16, formats={"png": ("grey", 4)}, limit=750000),
    "kindle": dict(size=(600, 800), levels=16, formats={"png": ("grey", 8)}, rotations=(0, 90, 180, 270)),
    "kindle-paperwhite": dict(size=(1072, 1448), levels=16, formats={"png": ("grey", 8)},
                              rotations=(0, 90, 180, 270)),
    "waveshare-7in5": dict(size=(800, 480), levels=2, formats={"raw": ("mono", 48000)}),
    "waveshare-7in5-bwr": dict(size=(800, 480), inks=BWR_SHOWN, formats={"raw": ("bwr", 96000)}),
    "inky-impression-7.3": dict(size=(800, 480), inks=SPECTRA6_SHOWN, pure=SPECTRA6_PURE,
                                formats={"raw": ("nibbles", 192000), "png": ("inks", 4)}),
    "inky-impression-13.3": dict(size=(1600, 1200), inks=SPECTRA6_SHOWN, pure=SPECTRA6_PURE,
                                 formats={"raw": ("split", 960000), "png": ("inks", 4)}),
    "inky-impression-5.7": dict(size=(600, 448), inks=ACEP7_SHOWN, pure=ACEP7_PURE,
                                formats={"raw": ("nibbles", 134400), "png": ("inks", 4)}),
    "reterminal-e1002": dict(size=(800, 480), inks=RETERMINAL_SHOWN, formats={"png": ("inks", 4)}, limit=750000),
    "inkplate-10": dict(size=(1200, 825), levels=8, formats={"png": ("grey", 8)}),
    "m5paper": dict(size=(960, 540), levels=16, formats={"png": ("grey", 8)}),
}


# ---- the TRMNL firmware's parseBMPHeader(), lib/trmnl/src/bmp.cpp -------------------------
BMP_NO_ERR, BMP_NOT_BMP, BMP_BAD_SIZE, BMP_COLOR_SCHEME_FAILED, BMP_INVALID_OFFSET = range(5)


def trmnl_parse_bmp_header(data):
    """Returns (error, reversed) as the firmware does for its 48 062-byte buffer."""
    if data[0] != ord("B") or data[1] != ord("M"):
        return BMP_NOT_BMP, False
    width, height = struct.unpack_from("<II", data, 18)
    bits_per_pixel = struct.unpack_from("<H", data, 28)[0]
    image_data_size = struct.unpack_from("<I", data, 34)[0]
    color_table_entries = struct.unpack_from("<I", data, 46)[0]
    if color_table_entries == 0:
        color_table_entries = 1 << bits_per_pixel
    if width != 800 or height != 480 or bits_per_pixel != 1 or image_data_size != 48000 or color_table_entries != 2:
        return BMP_BAD_SIZE, False
    data_offset = struct.unpack_from("<I", data, 10)[0]
    if data_offset <= 54:
        return BMP_INVALID_OFFSET, False
    if data[54:62] == bytes([0, 0, 0, 0, 255, 255, 255, 0]):
        return BMP_NO_ERR, False
    if data[54:62] == bytes([255, 255, 255, 0, 0, 0, 0, 0]):
        return BMP_NO_ERR, True
    return BMP_COLOR_SCHEME_FAILED, False


# ---- PNG chunks, read here ----------------------------------------------------------------
def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        crc = struct.unpack_from(">I", data, at + 8 + length)[0]
        assert zlib.crc32(kind + body) == crc, f"bad CRC in {kind}"
        chunks.append((kind.decode("ascii"), body))
        at += 12 + length
    return chunks


def png_ihdr(chunks):
    width, height, depth, colour_type = struct.unpack(">IIBB", chunks[0][1][:10])
    return width, height, depth, colour_type


# ---- the raw buffers, unpacked as the drivers describe them --------------------------------
def unpack_bits(data, width, height, one_means, zero_means):
    """MSB the leftmost pixel, rows of width / 8 bytes, top row first."""
    out = bytearray(width * height)
    row_bytes = width // 8
    for y in range(height):
        for bx in range(row_bytes):
            byte = data[y * row_bytes + bx]
            for bit in range(8):
                out[y * width + bx * 8 + bit] = one_means if byte & (0x80 >> bit) else zero_means
    return out


def unpack_nibbles(data):
    """Two pixels a byte, the first in the high nibble (Pimoroni: buf[::2] << 4 | buf[1::2])."""
    out = bytearray(2 * len(data))
    out[0::2] = data.translate(bytes(b >> 4 for b in range(256)))
    out[1::2] = data.translate(bytes(b & 15 for b in range(256)))
    return out


def unsplit_13in3(data, width, height):
    """inky_el133uf1.py: region = rot90(buf, -1); buf_a = region[:, :600], buf_b = region[:, 600:]."""
    half = len(data) // 2
    a, b = unpack_nibbles(data[:half]), unpack_nibbles(data[half:])
    turned_w, turned_h = height, width  # the turned region: `width` rows of `height` columns
    cols_a = turned_w // 2
    region = bytearray()
    for i in range(turned_h):
        region += a[i * cols_a:(i + 1) * cols_a] + b[i * (turned_w - cols_a):(i + 1) * (turned_w - cols_a)]
    turned = Image.frombytes("L", (turned_w, turned_h), bytes(region))
    # rot90 by -1 is a quarter turn clockwise; a quarter turn back is Pillow's positive one.
    return turned.rotate(90, expand=True).tobytes()


def coloured(codes, size, colours):
    image = Image.frombytes("P", size, bytes(codes))
    palette = []
    for code in range(256):
        palette += colours.get(code, (255, 0, 255))
    image.putpalette(palette)
    return image.convert("RGB")


def greys(levels):
    return {level: (round(level * 255 / (levels - 1)),) * 3 for level in range(levels)}


def trmnl_spectra_code(r, g, b):
    """src/color_reduce.cpp: CreateSpectra6Pal() and GetSpectraPixel()."""
    table = [(0, 0, 0), (192, 192, 192), (192, 192, 0), (192, 0, 0), (0, 0, 192), (0, 192, 0)]
    rgb333 = (r >> 5) + ((g & 0xE0) >> 2) + ((b & 0xE0) << 1)
    rr, gg, bb = (rgb333 & 7) * 36, ((rgb333 >> 3) & 7) * 36, (rgb333 >> 6) * 36
    dists = [(rr - t[0]) ** 2 + (gg - t[1]) ** 2 + (bb - t[2]) ** 2 for t in table]
    return dists.index(min(dists))


def pimoroni_set_image_codes(image):
    """inky_e673.py / inky_el133uf1.py set_image() for a "P" image of six colours."""
    desaturated = [[0, 0, 0], [255, 255, 255], [255, 255, 0], [255, 0, 0], [0, 0, 255], [0, 255, 0],
                   [255, 255, 255]]
    palette_image = Image.new("P", (1, 1))
    palette_image.putpalette([c for rgb in desaturated for c in rgb])
    dither = Image.Dither.NONE if len(image.palette.colors) == 6 else Image.Dither.FLOYDSTEINBERG
    quantised = image.convert("RGB").quantize(6, palette=palette_image, dither=dither)
    remap = [0, 1, 2, 3, 5, 6]
    return bytes(remap[i] for i in quantised.tobytes()), dither


def check_file(panel_name, panel, fmt, path, rotation, preview_path):
    name = f"{os.path.basename(path)}"
    data = open(path, "rb").read()
    width, height = panel["size"]
    kind = panel["formats"][fmt]
    if "limit" in panel:
        check(f"{name}: within the firmware's {panel['limit']} bytes", len(data) <= panel["limit"], len(data))
    preview = Image.open(preview_path)
    check(f"{name}: preview is RGB", preview.mode == "RGB", preview.mode)
    # The preview is the page as it hangs; the file is that turned clockwise by `rotation`.
    expected = preview.convert("RGB").rotate(-rotation, expand=True)
    if not check(f"{name}: preview turned is the panel's size", expected.size == (width, height), expected.size):
        return
    colours = panel.get("inks") or greys(panel["levels"])

    if kind[0] == "bmp":
        error, reversed_ = trmnl_parse_bmp_header(data)
        check(f"{name}: TRMNL firmware accepts the header", error == BMP_NO_ERR, error)
        check(f"{name}: palette black then white (not shown inverted)", not reversed_)
        check(f"{name}: 48 062 bytes", len(data) == 48062, len(data))
        check(f"{name}: pixels at offset 62", struct.unpack_from("<I", data, 10)[0] == 62)
        # Bottom-up rows of 100 bytes, MSB the leftmost pixel, 1 = palette entry 1 = white.
        rows = [data[62 + (height - 1 - y) * 100:62 + (height - y) * 100] for y in range(height)]
        levels = unpack_bits(b"".join(rows), width, height, 1, 0)
        pillow = Image.open(path).convert("L")
        check(f"{name}: Pillow reads the same pixels",
              pillow.tobytes() == bytes(255 if v else 0 for v in levels))
        shown = coloured(levels, (width, height), colours)
    elif kind[0] in ("grey", "inks"):
        result = subprocess.run(["pngcheck", path], capture_output=True, text=True)
        check(f"{name}: pngcheck", result.returncode == 0, result.stdout + result.stderr)
        chunks = png_chunks(data)
        w, h, depth, colour_type = png_ihdr(chunks)
        kinds = {k for k, _ in chunks}
        check(f"{name}: {width} x {height}", (w, h) == (width, height), (w, h))
        check(f"{name}: bit depth {kind[1]}", depth == kind[1], depth)
        image = Image.open(path)
        check(f"{name}: Pillow reads {width} x {height}", image.size == (width, height), image.size)
        if kind[0] == "grey":
            check(f"{name}: colour type 0 (grey), no palette, no alpha",
                  colour_type == 0 and "PLTE" not in kinds and "tRNS" not in kinds, (colour_type, kinds))
            samples = image.convert("L").tobytes()
            levels_n = panel["levels"]
            levels = bytes(round(v * (levels_n - 1) / 255) for v in range(256))
            level_of = samples.translate(levels)
            # Every sample is one of the panel's levels, spread over the bit depth.
            exact = {round(level * 255 / (levels_n - 1)) for level in range(levels_n)}
            check(f"{name}: only the panel's {levels_n} greys", set(samples) <= exact, sorted(set(samples) - exact))
            shown = coloured(level_of, (width, height), colours)
        else:
            check(f"{name}: colour type 3 (palette)", colour_type == 3, colour_type)
            codes = image.tobytes()
            palette = image.getpalette()[:3 * (max(colours) + 1)]
            if "pure" in panel:
                for code, rgb in panel["pure"].items():
                    check(f"{name}: palette entry {code} is the pure ink {rgb}",
                          tuple(palette[3 * code:3 * code + 3]) == rgb, palette[3 * code:3 * code + 3])
            if panel_name in ("inky-impression-7.3", "inky-impression-13.3"):
                via_driver, dither = pimoroni_set_image_codes(image)
                check(f"{name}: Pimoroni's set_image() does not dither it", dither == Image.Dither.NONE)
                check(f"{name}: Pimoroni's set_image() gives the same codes", via_driver == codes)
            if panel_name == "reterminal-e1002":
                used = sorted(set(codes))
                mapped = {i: trmnl_spectra_code(*palette[3 * i:3 * i + 3]) for i in used}
                check(f"{name}: the firmware maps every colour to its own ink",
                      all(mapped[i] == i for i in used), mapped)
                check(f"{name}: only pure inks", all(v in (0, 255) for i in used for v in palette[3 * i:3 * i + 3]))
            shown = coloured(codes, (width, height), colours)
    elif kind[0] == "mono":
        check(f"{name}: {kind[1]} bytes", len(data) == kind[1], len(data))
        # epd7in5_V2.getbuffer(): PIL's 1-bit bytes inverted, so 1 = black, 0 = white.
        shown = coloured(unpack_bits(data, width, height, 0, 1), (width, height), colours)
    elif kind[0] == "bwr":
        check(f"{name}: {kind[1]} bytes", len(data) == kind[1], len(data))
        plane = len(data) // 2
        # Sent to the controller: 0x10 the black/white plane (1 white), 0x13 the red (1 red).
        bw = unpack_bits(data[:plane], width, height, 1, 0)
        red = unpack_bits(data[plane:], width, height, 1, 0)
        shown = coloured(bytes(2 if r else w for w, r in zip(bw, red)), (width, height), colours)
    elif kind[0] == "nibbles":
        check(f"{name}: {kind[1]} bytes", len(data) == kind[1], len(data))
        shown = coloured(unpack_nibbles(data), (width, height), colours)
    elif kind[0] == "split":
        check(f"{name}: {kind[1]} bytes, two halves of 600 columns", len(data) == kind[1], len(data))
        shown = coloured(unsplit_13in3(data, width, height), (width, height), colours)
    else:
        check(f"{name}: known kind", False, kind)
        return

    same = shown.tobytes() == expected.tobytes()
    if not same:
        a, b = shown.tobytes(), expected.tobytes()
        first = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) // 3
        detail = f"first difference at x={first % width}, y={first // width}"
    else:
        detail = ""
    check(f"{name}: pixel for pixel the preview", same, detail)
    # The frame at the page's very edges is black on the panel, also right and bottom.
    px = shown.load()
    black = colours[0]
    edges = [px[width - 1, height // 3], px[width // 3, height - 1], px[0, height // 3], px[width // 3, 0]]
    check(f"{name}: the frame reaches every edge", all(p == black for p in edges), edges)


def check_list_devices():
    env = {"LANG": "C.UTF-8", "PATH": os.environ["PATH"]}
    result = subprocess.run([CLI, "--list-devices"], capture_output=True, text=True, env=env)
    check("--list-devices exits 0 and writes nothing to stderr", result.returncode == 0 and not result.stderr,
          result.stderr)
    lines = result.stdout.splitlines()
    check("--list-devices: one line a panel", len(lines) == len(PANELS), len(lines))
    for line in lines:
        fields = line.split()
        name = fields[0]
        panel = PANELS.get(name)
        if not check(f"--list-devices: {name} is a panel", panel is not None):
            continue
        check(f"--list-devices: {name} size", fields[1] == "%dx%d" % panel["size"], fields[1])
        if "inks" in panel:
            check(f"--list-devices: {name} inks", fields[2] == str(len(panel["inks"])) and fields[3] == "Farben:",
                  fields[2:4])
        else:
            check(f"--list-devices: {name} greys", fields[2:4] == [str(panel["levels"]), "Graustufen"], fields[2:4])
        formats = fields[-1].split(",")
        check(f"--list-devices: {name} formats, the default first", formats == list(panel["formats"]), formats)


def main():
    check_list_devices()
    with tempfile.TemporaryDirectory() as out:
        result = subprocess.run([PROGRAM, out], capture_output=True, text=True)
        if not check("the test program writes every file", result.returncode == 0, result.stderr):
            return 1
        lines = open(os.path.join(out, "manifest.txt")).read().split("\n")
        seen = {}
        for line in filter(None, lines):
            panel_name, fmt, file_name, rotation, preview = line.split(" ")
            seen.setdefault(panel_name, set()).add((fmt, int(rotation)))
            panel = PANELS.get(panel_name)
            if not check(f"{panel_name}: a panel the test knows", panel is not None):
                continue
            if not check(f"{file_name}: a format the panel offers", fmt in panel["formats"], fmt):
                continue
            check_file(panel_name, panel, fmt, os.path.join(out, file_name), int(rotation),
                       os.path.join(out, preview))
        with tempfile.TemporaryDirectory() as again:
            subprocess.run([PROGRAM, again], capture_output=True, check=True)
            differing = [n for n in sorted(os.listdir(out))
                         if open(os.path.join(out, n), "rb").read() != open(os.path.join(again, n), "rb").read()]
            check("a second run writes the same bytes", not differing, differing)
        for panel_name, panel in PANELS.items():
            wanted = {(f, r) for f in panel["formats"] for r in panel.get("rotations", (0,))}
            check(f"{panel_name}: every format and rotation written", seen.get(panel_name) == wanted,
                  seen.get(panel_name))
    print(f"{failures} failures")
    return 1 if failures else 0


sys.exit(main())
