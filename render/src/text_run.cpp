// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_run.hpp"

#include <algorithm>

namespace orvanta {

// Works in 64 bits so that X + W cannot overflow near the int32 limit; disjoint boxes clamp to 0,
// e.g. {0,0,4,4} and {10,0,4,4} give x0 = 10, x1 = 4, so W = 0.
TPixelRect Intersect(const TPixelRect& a, const TPixelRect& b) {
    const std::int64_t x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const std::int64_t x1 = std::min(std::int64_t{a.X} + a.W, std::int64_t{b.X} + b.W);
    const std::int64_t y1 = std::min(std::int64_t{a.Y} + a.H, std::int64_t{b.Y} + b.H);
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(std::max<std::int64_t>(0, x1 - x0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(0, y1 - y0))};
}

TResolvedText PlacedText(TTextRole role, std::string text, const TFontSpec& font, TRgb color, TRgb brush,
                         const std::optional<TPixelRect>& clip, const TPixelRect& sheet, std::int32_t x, std::int32_t y,
                         bool centred, int pixelsPerInch, TTextMeasurer& measurer) {
    TResolvedText run;
    run.Role = role;
    run.Font = font;
    // Measured before the text is moved into the run, so the size comes from the same string the
    // run keeps.
    run.Metrics = measurer.Measure(text, font, pixelsPerInch);
    run.Text = std::move(text);
    run.Color = color;
    run.Brush = brush;
    run.Clip = clip;
    run.Box = {x, y, run.Metrics.Width, run.Metrics.Height};
    // Centred on whole pixels, the spare pixel to the right and below.
    if (centred && clip) {
        // Example: clip W 11, box W 4 gives (11 − 4) / 2 = 3, so 3 pixels are left and 4 right; a
        // box wider than its clip lands left of clip.X.
        run.Box.X = static_cast<std::int32_t>(clip->X + (std::int64_t{clip->W} - run.Box.W) / 2);
        run.Box.Y = static_cast<std::int32_t>(clip->Y + (std::int64_t{clip->H} - run.Box.H) / 2);
    }
    TPixelRect visible = Intersect(run.Box, sheet);
    if (clip) visible = Intersect(visible, *clip);
    // Visible stays unset when the box misses the sheet or the clip.
    if (visible.W > 0 && visible.H > 0) run.Visible = visible;
    return run;
}

} // namespace orvanta
