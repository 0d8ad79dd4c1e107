// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a page must look like away from its texts, computed pixel by pixel from the
// rules a user can check with a ruler, not from the drawing code.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/page.hpp"
#include "test_support.hpp"

#include <string>
#include <variant>
#include <vector>

namespace orvanta::testing {

struct TBox {
    std::int32_t X, Y, W, H;
    bool Contains(std::int32_t x, std::int32_t y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
};

inline TRgb ExpectedNonTextPixel(const TGridPageRequest& r, std::int32_t x, std::int32_t y, bool withBand,
                                 const TSystemPalette& palette = DefaultSystemPalette()) {
    // A grid line at p that is w pixels wide covers p - w/2 ... p - w/2 + w - 1.
    const std::int32_t w = r.CellStyle.LineWidth;
    const auto onLine = [w](std::int32_t v, std::int32_t p) { return v >= p - w / 2 && v < p - w / 2 + w; };
    const std::int32_t stepX = (r.Breite % 8 == 4) ? (r.Breite / 8 + (r.Breite / 8) % 2) : (r.Breite + 3) / 8;
    const std::int32_t stepY = (r.Hoehe % 8 == 4) ? (r.Hoehe / 8 + (r.Hoehe / 8) % 2) : (r.Hoehe + 3) / 8;
    const TRgb black{0, 0, 0};
    if (withBand && y < stepY) {
        if (x == r.Breite - 1 || y == stepY - 1) return black;
        return ResolveColor(r.MonatFarbe, palette);
    }
    for (std::int32_t i = 0; i <= 9; ++i)
        if (onLine(x, i * stepX) || onLine(y, i * stepY)) return black;
    return ResolveColor(r.HintergrundFarbe, palette);
}

// The box the canvas's TextOut fills for utf8 in its current font: advance width x line height.
inline TSize TextBox(const TCanvas& canvas, std::string_view utf8) {
    const TTextMetrics m = Measurer().Measure(utf8, canvas.Font(), canvas.Context.PixelsPerInch);
    return {m.Width, m.Height};
}

// The boxes of every text of a page, in drawing order, measured in each text's own font.
inline std::vector<TBox> TextBoxes(const TPageDescription& page, TCanvas& canvas) {
    std::vector<TBox> boxes;
    for (const TPageOp& op : page.Ops)
        if (const auto* t = std::get_if<TTextOp>(&op)) {
            canvas.ApplyFont(t->Font);
            const TSize s = TextBox(canvas, t->Text);
            boxes.push_back({t->X, t->Y, s.Width, s.Height});
        }
    return boxes;
}

// The pixels away from every box that break the rules, "x,y" each, at most five.
inline std::vector<std::string> WrongNonTextPixels(const TSurface& surface, const TGridPageRequest& r,
                                                   const std::vector<TBox>& boxes) {
    std::vector<std::string> wrong;
    for (std::int32_t y = 0; y < surface.Height(); ++y)
        for (std::int32_t x = 0; x < surface.Width(); ++x) {
            bool inText = false;
            for (const TBox& b : boxes) inText |= b.Contains(x, y);
            if (!inText && surface.Pixel(x, y) != ExpectedNonTextPixel(r, x, y, true) && wrong.size() < 5)
                wrong.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    return wrong;
}

} // namespace orvanta::testing
