// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes every panel's files of one test picture for device_files_check.py to read back
// with readers of its own: device_files OUTDIR. The picture has what a page has (a frame,
// lines, antialiasing greys, the colours of holidays and calendars) and a photo to dither.
// Beside the files, manifest.txt names each: profile, format, file, rotation, preview.
#include "orvanta/device_files.hpp"
#include "orvanta/quantise.hpp"
#include "orvanta/surface.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace orvanta;

namespace {

void Paint(TSurface& s) {
    const std::int32_t w = s.Width(), h = s.Height();
    s.FillRect(0, 0, w, h, {255, 255, 255});
    // A frame of 2 px at the very edges: nothing may be lost at the right or bottom.
    s.FillRect(0, 0, w, 2, {0, 0, 0});
    s.FillRect(0, h - 2, w, h, {0, 0, 0});
    s.FillRect(0, 0, 2, h, {0, 0, 0});
    s.FillRect(w - 2, 0, w, h, {0, 0, 0});
    // Antialiasing greys as a text's edges leave them, and the colours a page uses.
    const TRgb flat[] = {{0, 0, 0},     {64, 64, 64},    {127, 127, 127}, {128, 128, 128}, {200, 200, 200},
                         {192, 0, 0},   {255, 0, 0},     {255, 255, 0},   {0, 0, 255},     {0, 128, 0},
                         {255, 140, 0}, {230, 230, 230}, {30, 60, 200},   {220, 20, 60},   {255, 255, 255}};
    const std::int32_t band = w / 16;
    for (std::int32_t i = 0; i < 15; ++i) s.FillRect(4 + i * band, 4, 4 + i * band + band - 2, h / 4, flat[i]);
    // A diagonal stroke, one pixel a row.
    for (std::int32_t y = h / 4; y < h / 2; ++y) s.FillSpan(y, y % w, y % w + 1, {0, 0, 0});
    // The photo: a hue sweep left to right, dark to light top to bottom.
    for (std::int32_t y = h / 2; y < h - 4; ++y)
        for (std::int32_t x = 4; x < w - 4; ++x) {
            const int t = static_cast<int>(255 * (x - 4) / (w - 9));
            const int v = static_cast<int>(255 * (y - h / 2) / (h / 2 - 5));
            const TRgb c{static_cast<std::uint8_t>((t * v) / 255), static_cast<std::uint8_t>(((255 - t) * v) / 255),
                         static_cast<std::uint8_t>(v / 2 + t / 4)};
            s.FillSpan(y, x, x + 1, c);
        }
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: device_files OUTDIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream manifest(dir + "/manifest.txt");
    for (const TDeviceProfile& profile : DeviceProfiles()) {
        const std::vector<int> rotations = profile.Rotatable ? std::vector<int>{0, 90, 180, 270} : std::vector<int>{0};
        for (int rotation : rotations) {
            // The page is drawn as it hangs; the file is in the panel's orientation.
            const bool sideways = rotation == 90 || rotation == 270;
            TSurface page;
            page.Resize(sideways ? profile.Height : profile.Width, sideways ? profile.Width : profile.Height);
            Paint(page);
            const TPixelRect photo{4, page.Height() / 2, page.Width() - 4, page.Height() - 4};
            const TPanelImage shown = Quantise(page.View(), profile, {&photo, 1});
            // Turning the page clockwise by `rotation` puts it into the panel's frame.
            const TPanelImage file = Rotated(shown, rotation);
            const std::string stem = std::string(profile.Name) + "-r" + std::to_string(rotation);
            if (!Write(dir + "/" + stem + ".preview.png", EncodeDevicePreview(profile, shown))) return 1;
            for (const TDeviceFormat& format : profile.Formats) {
                const std::string name = stem + "-" + std::string(format.Name) + std::string(format.Extension);
                if (!Write(dir + "/" + name, EncodeDeviceFile(profile, format, file))) return 1;
                manifest << profile.Name << ' ' << format.Name << ' ' << name << ' ' << rotation << ' ' << stem
                         << ".preview.png\n";
            }
        }
    }
    return manifest ? 0 : 1;
}
