// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/quantise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace orvanta {

namespace {

// Grey value that a level index prints as, rounded half up from level * 255 / (levels - 1); for
// example, with levels = 4, level 1 gives (510 + 3) / 6 = 85 and level 2 gives 170. It needs
// levels >= 2, which Quantise guarantees on the grey path.
int LevelGrey(int level, int levels) { return (2 * level * 255 + (levels - 1)) / (2 * (levels - 1)); }

const TInkRgb& ColourOf(const TInk& ink, bool measured) { return measured ? ink.Measured : ink.Nominal; }

// Carried error can push a value outside 0..255, so it is brought back into the byte range before
// a level or ink is chosen.
int Clamp(int v) { return std::clamp(v, 0, 255); }

// Errors are kept in sixteenths, so that the 7/3/5/1 shares add up exactly.
int Carry(int sixteenths) { return (sixteenths + 8) >> 4; }

// Floyd–Steinberg error diffusion over the rectangle r, writing level indices into out. cur and
// next hold the error for the current row and the row below. Column i sits at slot i + 1, so slot
// i is its left neighbour and slot i + 2 its right. The two extra guard slots absorb error that
// falls off either edge of r.
void DitherGrey(const TPixelView& page, int levels, const TPixelBounds& r, TPanelImage& out) {
    const std::size_t w = static_cast<std::size_t>(r.X1 - r.X0);
    std::vector<int> cur(w + 2, 0), next(w + 2, 0);
    for (std::int32_t y = r.Y0; y < r.Y1; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::size_t i = 0; i < w; ++i) {
            const std::int32_t x = r.X0 + static_cast<std::int32_t>(i);
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            // Page bytes are stored blue, green, red, so p[2] is red. The carried error is added
            // before the level is chosen.
            const int v = Clamp(Luminance(p[2], p[1], p[0]) + Carry(cur[i + 1]));
            const std::uint8_t level = NearestLevel(v, levels);
            out.At(x, y) = level;
            // The error is taken against the grey the chosen level actually prints, not against
            // the input. For example, with levels = 4 and v = 100, the level is (300 + 127) / 255
            // = 1, which prints as grey 85, so e = 15.
            const int e = v - LevelGrey(level, levels);
            // Weights 7 (right), 3 (below left), 5 (below) and 1 (below right) sum to 16, matching
            // the sixteenths that Carry divides out. For example, e = 16 puts 112 here, and
            // Carry(112) = 7.
            cur[i + 2] += 7 * e;
            next[i] += 3 * e;
            next[i + 1] += 5 * e;
            next[i + 2] += e;
        }
        // The row below becomes the current row. next is cleared so that error reaches only one
        // row down.
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), 0);
    }
}

// Same diffusion as DitherGrey, kept separately for each of the red, green and blue channels. Inks
// are matched by their measured colour, so the error carried on is the difference from what the
// panel really shows.
void DitherInks(const TPixelView& page, std::span<const TInk> inks, const TPixelBounds& r, TPanelImage& out) {
    const std::size_t w = static_cast<std::size_t>(r.X1 - r.X0);
    std::vector<std::array<int, 3>> cur(w + 2, {0, 0, 0}), next(w + 2, {0, 0, 0});
    for (std::int32_t y = r.Y0; y < r.Y1; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::size_t i = 0; i < w; ++i) {
            const std::int32_t x = r.X0 + static_cast<std::int32_t>(i);
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            const std::array<int, 3> v = {Clamp(p[2] + Carry(cur[i + 1][0])), Clamp(p[1] + Carry(cur[i + 1][1])),
                                          Clamp(p[0] + Carry(cur[i + 1][2]))};
            const std::uint8_t code = NearestInk(v[0], v[1], v[2], inks, true);
            out.At(x, y) = code;
            // NearestInk returns a code taken from the table, and Quantise calls this only with a
            // non-empty table, so shown is found. If several inks share a code, the last one's
            // measured colour is used.
            const TInkRgb* shown = nullptr;
            for (const TInk& ink : inks)
                if (ink.Code == code) shown = &ink.Measured;
            const std::array<int, 3> e = {v[0] - shown->R, v[1] - shown->G, v[2] - shown->B};
            for (int c = 0; c < 3; ++c) {
                cur[i + 2][c] += 7 * e[c];
                next[i][c] += 3 * e[c];
                next[i + 1][c] += 5 * e[c];
                next[i + 2][c] += e[c];
            }
        }
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    }
}

} // namespace

// Integer form of the 0.299 / 0.587 / 0.114 luma weights. The + 500 rounds to nearest, and white
// gives (255000 + 500) / 1000 = 255, so the result stays a byte.
std::uint8_t Luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Maps 0..255 evenly onto 0..levels - 1, rounding to nearest. For example, with levels = 2, grey
// 127 gives 254 / 255 = 0 and grey 128 gives 255 / 255 = 1.
std::uint8_t NearestLevel(int grey, int levels) noexcept {
    return static_cast<std::uint8_t>((Clamp(grey) * (levels - 1) + 127) / 255);
}

// Plain squared RGB distance, compared against either the measured or the nominal colour. An empty
// table yields code 0.
std::uint8_t NearestInk(int r, int g, int b, std::span<const TInk> inks, bool measured) noexcept {
    std::uint8_t best = inks.empty() ? 0 : inks.front().Code;
    // Starting at the int maximum means the first ink is always taken, since no distance between
    // byte colours comes near it.
    int bestDistance = std::numeric_limits<int>::max();
    for (const TInk& ink : inks) { // the first of equals wins: the table's order decides
        const TInkRgb& c = ColourOf(ink, measured);
        const int dr = r - c.R, dg = g - c.G, db = b - c.B;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = ink.Code;
        }
    }
    return best;
}

// Contrast ratio of two colours from their sRGB-linearised relative luminances, ranging from 1 for
// equal colours up to 21 for black against white, which gives (1 + 0.05) / (0 + 0.05).
double ContrastRatio(TInkRgb a, TInkRgb b) noexcept {
    const auto linear = [](std::uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](TInkRgb c) {
        return 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Picks the nominal ink nearest to the colour, leaving out the paper ink, meaning the one whose
// nominal colour is white (the last such wins). It keeps that ink only if its measured colour
// reaches at least 2:1 contrast against the measured paper. Otherwise, including when there are no
// inks other than paper, the result is black.
TInkRgb TextInk(TInkRgb colour, std::span<const TInk> inks) noexcept {
    constexpr TInkRgb black{0, 0, 0}, white{255, 255, 255};
    const TInk* paper = nullptr;
    for (const TInk& ink : inks)
        if (ink.Nominal == white) paper = &ink;
    const TInk* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (const TInk& ink : inks) { // the first of equals wins, as in NearestInk
        if (&ink == paper) continue;
        const int dr = colour.R - ink.Nominal.R, dg = colour.G - ink.Nominal.G, db = colour.B - ink.Nominal.B;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = &ink;
        }
    }
    if (best == nullptr) return black;
    // Without a white ink in the table, the paper is taken as pure white.
    const TInkRgb shownPaper = paper != nullptr ? paper->Measured : white;
    return ContrastRatio(best->Measured, shownPaper) >= 2.0 ? best->Nominal : black;
}

// The first pass gives every pixel its nearest level or nominal ink, without dithering. The second
// pass overwrites each photo rectangle, clipped to the page, with a dithered result based on
// measured ink colours. Where photo rectangles overlap, the later one's result stands.
TPanelImage Quantise(const TPixelView& page, const TDeviceProfile& profile, std::span<const TPixelBounds> photos) {
    // A panel must have at least two grey levels or some inks. Inks take precedence when both are
    // set.
    if (profile.Inks.empty() && profile.GreyLevels < 2) throw std::logic_error("a panel of neither greys nor inks");
    TPanelImage out(page.Width, page.Height);
    const bool inks = !profile.Inks.empty();
    // Flat colours repeat: the last one's answer is kept.
    std::uint32_t lastColour = 0xFFFFFFFFu;
    std::uint8_t lastValue = 0;
    for (std::int32_t y = 0; y < page.Height; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::int32_t x = 0; x < page.Width; ++x) {
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            // Packing the three bytes into the low 24 bits means the start value, which has its
            // top byte set, never matches a pixel, so the first pixel is always computed. The
            // cache also runs on across row ends.
            const std::uint32_t colour = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                         static_cast<std::uint32_t>(p[2]) << 16;
            if (colour != lastColour) {
                lastColour = colour;
                lastValue = inks ? NearestInk(p[2], p[1], p[0], profile.Inks, false)
                                 : NearestLevel(Luminance(p[2], p[1], p[0]), profile.GreyLevels);
            }
            out.At(x, y) = lastValue;
        }
    }
    // Bounds are copied and clipped to the page. Empty or inverted rectangles are skipped, and
    // each rectangle starts its dithering with zero error.
    for (TPixelBounds r : photos) {
        r.X0 = std::max(r.X0, 0);
        r.Y0 = std::max(r.Y0, 0);
        r.X1 = std::min(r.X1, page.Width);
        r.Y1 = std::min(r.Y1, page.Height);
        if (r.X0 >= r.X1 || r.Y0 >= r.Y1) continue;
        if (inks) DitherInks(page, profile.Inks, r, out);
        else DitherGrey(page, profile.GreyLevels, r, out);
    }
    return out;
}

} // namespace orvanta
