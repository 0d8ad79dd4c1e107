// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A text measured once and put in its place: the one way every layout makes a text run.
#pragma once

#include "orvanta/layout.hpp"

#include <optional>
#include <string>

namespace orvanta {

// The box a and b have in common; empty (W or H 0) when none.
TPixelRect Intersect(const TPixelRect& a, const TPixelRect& b);

// A text measured once in `font` and placed at (x, y), or centred in `clip` where it has one;
// it inks only inside clip and `sheet`. Role, row, column and day are left for the caller.
TResolvedText PlacedText(TTextRole role, std::string text, const TFontSpec& font, TRgb color, TRgb brush,
                         const std::optional<TPixelRect>& clip, const TPixelRect& sheet, std::int32_t x, std::int32_t y,
                         bool centred, int pixelsPerInch, TTextMeasurer& measurer);

} // namespace orvanta
