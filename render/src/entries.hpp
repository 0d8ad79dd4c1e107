// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A day's entries fitted into the room of its cell, for both layouts: one under the other,
// wrapped at spaces (on the wall page at hyphens and syllables too), the font shrunk down to its least size, then the
// last line elided and the rest counted ("+N weitere"). What is not shown in full is told, never dropped silently.
#pragma once

#include "text_run.hpp"

#include <cstddef>
#include <vector>

namespace orvanta {

struct TEntryText {
    std::string Text;
    TRgb Color;
    bool Shortened = false; // cut before it came here: never shown in full, wherever it fits
};

struct TFittedEntries {
    std::vector<TResolvedText> Runs;   // the lines, top down, then "+N weitere" where some are left out
    std::vector<std::size_t> NotShown; // the entries the room does not show in full, by index
    std::vector<std::size_t> Told;     // those and the Shortened ones: all that are to be named, by index
};

// How entries are told apart and broken; the default is the grid page's.
struct TEntryStyle {
    bool Break = false;      // also after hyphens and slashes and at syllables, not at spaces only
    std::int32_t Gap = 0;    // pixels between two entries
    std::int32_t Indent = 0; // an entry's further lines begin this far in
};

// Lines begin at room.X; each run is clipped to `clip` (the cell) and `sheet`.
TFittedEntries FitEntries(const std::vector<TEntryText>& entries, const TPixelRect& room, const TPixelRect& clip,
                          const TPixelRect& sheet, const TFontSpec& font, std::int32_t minSize, TRgb brush,
                          int pixelsPerInch, TTextMeasurer& measurer, const TEntryStyle& style = {});

} // namespace orvanta
