#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What photos cost a year: file size, peak memory and time, against the same year without.

Generates twelve photo-like JPEGs (4000 x 3000, smooth light and fine grain, as a phone
takes them) and one of 50 megapixels, then runs, alternating with and without photos:
an A4 wall year at 300 dpi as one PDF, the same year as PNG pages, and one PNG page with
the 50-megapixel picture. Prints the PDF's size, each run's peak resident memory and the
time ratio per pair (median, min, max). Needs Pillow.

    /usr/bin/python3 bench/photo_year.py [--cli build/cli/orvanta-cli] [--rounds 3]
"""
import argparse
import colorsys
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

MEASURE = """
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
print(os.waitstatus_to_exitcode(status), usage.ru_maxrss, time.perf_counter() - start)
"""


def run(cmd, cwd):
    """Status, peak RSS (KiB) and wall seconds, measured from a small process of its own."""
    out = subprocess.run([sys.executable, "-c", MEASURE] + cmd, cwd=cwd, capture_output=True, text=True,
                         env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}, check=True).stdout.split()
    if int(out[0]) != 0:
        raise SystemExit(f"failed: {' '.join(cmd)}")
    return int(out[1]), float(out[2])


def photo(month, width, height):
    light = Image.linear_gradient("L").resize((width, height)).convert("RGB")
    r, g, b = colorsys.hsv_to_rgb((month - 1) / 12.0, 0.6, 0.9)
    tint = Image.new("RGB", (width, height), (int(r * 255), int(g * 255), int(b * 255)))
    grain = Image.effect_noise((width, height), 24).convert("RGB")
    return Image.blend(Image.blend(light, tint, 0.6), grain, 0.15)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/cli/orvanta-cli")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "bilder")
        os.mkdir(folder)
        for month in range(1, 13):
            photo(month, 4000, 3000).save(os.path.join(folder, f"{month:02d}.jpg"), quality=90)
        photo(1, 8660, 5774).save(os.path.join(tmp, "riesig.jpg"), quality=90)
        sizes = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
        print(f"twelve 4000 x 3000 JPEGs: {sizes / 2**20:.1f} MiB; "
              f"the 50 MP JPEG: {os.path.getsize(os.path.join(tmp, 'riesig.jpg')) / 2**20:.1f} MiB")
        wall = [cli, "--layout=wall", "--paper=A4", "-y", "2027"]
        cases = [
            ("A4 300 dpi year, PDF", wall + ["--whole-year", "--format=pdf"], ["--photos=bilder"]),
            ("A4 300 dpi year, PNG", wall + ["--whole-year", "--format=png"], ["--photos=bilder"]),
            ("A4 300 dpi page, PNG, 50 MP picture", wall + ["-m", "1", "--format=png"], ["--photo=riesig.jpg"]),
        ]
        for name, base, photos in cases:
            ratios, peaks, plain_peaks, seconds = [], [], [], []
            for k in range(args.rounds):
                out_plain, out_photo = os.path.join(tmp, f"ohne{k}"), os.path.join(tmp, f"mit{k}")
                plain_kib, plain_s = run(base + ["-o", out_plain], tmp)
                photo_kib, photo_s = run(base + photos + ["-o", out_photo], tmp)
                ratios.append(photo_s / plain_s)
                seconds.append((photo_s, plain_s))
                peaks.append(photo_kib)
                plain_peaks.append(plain_kib)
            print(f"{name}: with photos / without = {statistics.median(ratios):.2f} "
                  f"({min(ratios):.2f}-{max(ratios):.2f}), median "
                  f"{statistics.median(a for a, _ in seconds):.2f} s / {statistics.median(b for _, b in seconds):.2f} s; "
                  f"peak {max(peaks) // 1024} MiB with, "
                  f"{max(plain_peaks) // 1024} MiB without")
            pdf = os.path.join(tmp, "mit0", "jahr_2027.pdf")
            if "--format=pdf" in base and os.path.exists(pdf):
                print(f"    the photo year's PDF: {os.path.getsize(pdf) / 2**20:.1f} MiB")


if __name__ == "__main__":
    main()
