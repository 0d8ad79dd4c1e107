// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP encoder over random small surfaces, checked by decoding the bytes back with
// a reader written from the format alone.
#include "orvanta/bmp.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace orvanta;

namespace {
// Reads a little-endian 32-bit field; the top byte is widened first so its shift by 24 cannot
// overflow an int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Width and height fall in 1 to 64: a byte of 255 gives 255 % 64 + 1 = 64.
    const std::int32_t w = data[0] % 64 + 1, h = data[1] % 64 + 1;
    TSurface s;
    s.Resize(w, h);
    std::size_t k = 2;
    // Past the input's end, bytes come from k * 31 cut to a byte, so short inputs still fill every
    // pixel.
    auto next = [&]() -> std::uint8_t { return k < size ? data[k++] : static_cast<std::uint8_t>(k++ * 31); };
    std::vector<TRgb> pixels(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const TRgb c{next(), next(), next()};
            pixels[static_cast<std::size_t>(y) * w + x] = c;
            s.FillSpan(y, x, x + 1, c);
        }

    const std::vector<std::uint8_t> file = EncodeBitmapFile(s);
    // Rows are padded to four bytes: w = 5 gives 15 bytes, rounded to 16.
    const std::size_t stride = (3 * static_cast<std::size_t>(w) + 3) / 4 * 4;
    // The header is 54 bytes: file size at 2, pixel offset at 10, info size 40 at 14, width,
    // height, image size at 34.
    if (file.size() != 54 + stride * h || file[0] != 'B' || file[1] != 'M' || U32(file, 2) != file.size() ||
        U32(file, 10) != 54 || U32(file, 14) != 40 || U32(file, 18) != static_cast<std::uint32_t>(w) ||
        U32(file, 22) != static_cast<std::uint32_t>(h) || U32(file, 34) != stride * h)
        std::abort();
    for (std::int32_t row = 0; row < h; ++row) {
        const std::uint8_t* line = &file[54 + static_cast<std::size_t>(row) * stride];
        // File row 0 holds the surface's bottom row.
        const std::int32_t y = h - 1 - row; // bottom-up
        for (std::int32_t x = 0; x < w; ++x) {
            const TRgb c = pixels[static_cast<std::size_t>(y) * w + x];
            // Each pixel is stored blue, green, red.
            if (line[3 * x] != c.B || line[3 * x + 1] != c.G || line[3 * x + 2] != c.R) std::abort();
        }
        for (std::size_t pad = 3 * static_cast<std::size_t>(w); pad < stride; ++pad)
            if (line[pad] != 0) std::abort();
    }
    return 0;
}
