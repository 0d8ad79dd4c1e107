// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/canvas.hpp"

#include "text_engine.hpp"

#include <algorithm>
#include <cstdlib>

namespace orvanta {

namespace {
// Clips a half-open interval [a, b) to [0, n).
bool Clip(std::int64_t& a, std::int64_t& b, std::int64_t n) {
    // Works in 64-bit so callers can pass right + 1 or left + 1 of any 32-bit coordinate without
    // overflow; false means nothing is left to draw, and the callers then skip the fill.
    a = std::max<std::int64_t>(a, 0);
    b = std::min<std::int64_t>(b, n);
    return a < b;
}
} // namespace

// Rounds points * ppi / 72 to the nearest pixel, halves away from zero, and keeps the sign. For
// example, 10 pt at 96 ppi gives n = 960 and (1920 + 72) / 144 = 13, while 3 pt at 12 ppi gives
// exactly 0.5 and rounds up to 1.
std::int32_t FontPixelHeight(std::int32_t points, int ppi) {
    const std::int64_t n = static_cast<std::int64_t>(points) * ppi; // em = n / 72, halves away from zero
    const std::int64_t em = (std::llabs(n) * 2 + 72) / 144;
    return static_cast<std::int32_t>(n < 0 ? -em : em);
}

// The canvas keeps only a pointer to the surface, so the surface must outlive it; the text engine
// is owned and lives as long as the canvas.
TCanvas::TCanvas(TSurface& surface) : surface_(&surface), text_(std::make_unique<TTextEngine>()) {}
TCanvas::~TCanvas() = default;

// X2 and Y2 are exclusive, as in a half-open rectangle. The outermost rows and columns get the pen
// colour as a 1-pixel ring and the inside gets the brush. For example, (0, 0, 4, 3) fills only (1,
// 1) and (2, 1) with the brush and rings rows 0 and 2 and columns 0 and 3. Every part is clipped
// to the surface on its own.
void TCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
    if (X1 >= X2 || Y1 >= Y2) return;
    TSurface& s = *surface_;
    const TRgb pen = ResolveColor(PenColor, Context.Palette);
    const TRgb brush = ResolveColor(BrushColor, Context.Palette);
    // The bounds are 64-bit so that right + 1 and left + 1 stay exact at the ends of the 32-bit
    // range.
    const std::int64_t W = s.Width(), H = s.Height();
    const std::int64_t left = X1, top = Y1, right = std::int64_t{X2} - 1, bottom = std::int64_t{Y2} - 1;

    // Inside the ring.
    std::int64_t ix0 = left + 1, ix1 = right, iy0 = top + 1, iy1 = bottom;
    // For a rectangle one or two pixels wide or high the inside is empty after this step, and only
    // the ring is drawn.
    if (Clip(ix0, ix1, W) && Clip(iy0, iy1, H))
        s.FillRect(static_cast<std::int32_t>(ix0), static_cast<std::int32_t>(iy0), static_cast<std::int32_t>(ix1),
                   static_cast<std::int32_t>(iy1), brush);

    // The ring: top and bottom rows, left and right columns.
    std::int64_t rx0 = left, rx1 = right + 1;
    if (Clip(rx0, rx1, W)) {
        // When the rectangle is one row high, top equals bottom and the same row is filled twice,
        // which changes nothing.
        for (const std::int64_t y : {top, bottom})
            if (y >= 0 && y < H)
                s.FillSpan(static_cast<std::int32_t>(y), static_cast<std::int32_t>(rx0), static_cast<std::int32_t>(rx1),
                           pen);
    }
    std::int64_t ry0 = top, ry1 = bottom + 1;
    if (Clip(ry0, ry1, H)) {
        // Corners already drawn by the rows are filled again; one-column rectangles draw the same
        // column twice.
        for (const std::int64_t x : {left, right})
            if (x >= 0 && x < W)
                s.FillRect(static_cast<std::int32_t>(x), static_cast<std::int32_t>(ry0),
                           static_cast<std::int32_t>(x + 1), static_cast<std::int32_t>(ry1), pen);
    }
}

// Draws from the current position to (X, Y) in the pen colour, leaving out the end point so that
// chained LineTo calls do not paint a shared vertex twice. The position then moves to (X, Y).
void TCanvas::LineTo(std::int32_t X, std::int32_t Y) {
    TSurface& s = *surface_;
    const TRgb pen = ResolveColor(PenColor, Context.Palette);
    const std::int64_t W = s.Width(), H = s.Height();
    std::int64_t x0 = posX_, y0 = posY_;
    const std::int64_t x1 = X, y1 = Y;
    if (y0 == y1) { // horizontal: [min, max) without the end point
        // Going left, both ends shift by one so the start stays included and the end is left out.
        // For example, x0 = 5 and x1 = 2 give [3, 6), which paints 5, 4 and 3. A zero-length line
        // gives an empty span and draws nothing.
        std::int64_t a = std::min(x0, x1) + (x1 < x0 ? 1 : 0), b = std::max(x0, x1) + (x1 < x0 ? 1 : 0);
        if (y0 >= 0 && y0 < H && Clip(a, b, W))
            s.FillSpan(static_cast<std::int32_t>(y0), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), pen);
    } else if (x0 == x1) {
        // The same half-open rule applies to a vertical line, by rows.
        std::int64_t a = std::min(y0, y1) + (y1 < y0 ? 1 : 0), b = std::max(y0, y1) + (y1 < y0 ? 1 : 0);
        if (x0 >= 0 && x0 < W && Clip(a, b, H))
            s.FillRect(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(a), static_cast<std::int32_t>(x0 + 1),
                       static_cast<std::int32_t>(b), pen);
    } else { // Bresenham, the end point excluded
        // Keeping dy negative lets one error term decide each step. When e2 >= dy the line moves
        // in x, when e2 <= dx it moves in y, and on a diagonal it moves in both. Each pixel is
        // clipped separately, so a line may run off the surface and back on.
        const std::int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
        const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        std::int64_t err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            if (x0 >= 0 && x0 < W && y0 >= 0 && y0 < H)
                s.FillSpan(static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x0),
                           static_cast<std::int32_t>(x0 + 1), pen);
            const std::int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // The position moves even when nothing was drawn, as with a line wholly off the surface.
    posX_ = X;
    posY_ = Y;
}

void TCanvas::TextOut(std::int32_t X, std::int32_t Y, std::string_view utf8) {
    // The text is drawn in the font colour over the brush colour and clipped to TextClip. Both
    // colours pass through the context's palette, so system colours follow the job's context.
    const TSize box = text_->Draw(*surface_, X, Y, utf8, font_, ResolveColor(font_.Color, Context.Palette),
                                  ResolveColor(BrushColor, Context.Palette), Context.PixelsPerInch, TextClip);
    // The next TextOut continues where this box ends, on the same Y.
    posX_ = static_cast<std::int32_t>(std::int64_t{X} + box.Width);
    posY_ = Y;
}

// This path takes the resolution from the caller, not from Context.PixelsPerInch, and uses no pen,
// brush or font of the canvas.
void TCanvas::TextRun(const TResolvedText& run, int pixelsPerInch) { text_->Paint(*surface_, run, pixelsPerInch); }

} // namespace orvanta
