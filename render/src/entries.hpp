// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A day's entries fitted into the room of its cell, for both layouts: one under the other,
// wrapped at spaces, the font shrunk down to its least size, then the last line elided and
// the rest counted ("+N weitere"). What is not shown in full is told, never dropped silently.
#pragma once

#include "orvanta/layout.hpp"

#include <cstddef>
#include <vector>

namespace orvanta {

struct TEntryText {
    std::string Text;
    TRgb Color;
};

struct TFittedEntries {
    std::vector<TResolvedText> Runs;   // the lines, top down, then "+N weitere" where some are left out
    std::vector<std::size_t> NotShown; // the entries not shown in full, by index
};

// Lines begin at room.X; each run is clipped to `clip` (the cell) and `sheet`.
TFittedEntries FitEntries(const std::vector<TEntryText>& entries, const TPixelRect& room, const TPixelRect& clip,
                          const TPixelRect& sheet, const TFontSpec& font, std::int32_t minSize, TRgb brush,
                          int pixelsPerInch, TTextMeasurer& measurer);

// The box a and b have in common; empty (W or H 0) when none.
TPixelRect Intersect(const TPixelRect& a, const TPixelRect& b);

// The wall calendar's light fills and grey texts, shared by its month and year pages so
// that they print alike.
inline constexpr TRgb kWallBand{0xDC, 0xE4, 0xEC};
inline constexpr TRgb kWallWeekColumn{0xF0, 0xF3, 0xF6};
inline constexpr TRgb kWallWeekText{0x50, 0x50, 0x50};

// The room inside the wall layout's print margins (request.Wall.MarginMm).
TPixelRect InsideMargins(const TPageRequest& request, int pixelsPerInch);

// A text measured once in `font` and placed at (x, y), or centred in `clip`; it inks only
// inside clip and `sheet`. Role, row, column and day are left for the caller.
TResolvedText PlacedText(TTextRole role, std::string text, const TFontSpec& font, TRgb color, TRgb brush,
                         const TPixelRect& clip, const TPixelRect& sheet, std::int32_t x, std::int32_t y, bool centred,
                         int pixelsPerInch, TTextMeasurer& measurer);

} // namespace orvanta
