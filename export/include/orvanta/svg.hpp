// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page description as SVG 1.1: fills on whole pixels, texts as text in their font
// family with a generic fallback. Needs a measured description (MeasurePage).
#pragma once

#include "orvanta/encoder.hpp"

#include <string>
#include <string_view>

namespace orvanta {

class TSvgEncoder final : public TPageEncoder {
public:
    // The physical size is pixels / dpi inches; the system colours resolve in palette.
    TSvgEncoder(int dpi, const TSystemPalette& palette) : dpi_(dpi), palette_(palette) {}
    std::string_view Extension() const override { return ".svg"; }
    void CheckSize(std::int32_t, std::int32_t) const override {}
    void Encode(const TRenderedPage& page, TByteSink& sink) const override;

private:
    int dpi_;
    TSystemPalette palette_;
};

// "#rrggbb" of a colour in a palette, for the vector formats.
std::string HexColor(TColor color, const TSystemPalette& palette);
// The text as valid UTF-8 of XML 1.0 characters only: each broken UTF-8 sequence, control
// character and U+FFFE or U+FFFF becomes U+FFFD. Names come from files and the locale
// and may hold anything; an SVG that a reader refuses is no page.
std::string ValidXmlText(std::string_view utf8);
// The CSS generic family a face belongs to, judged by its name.
std::string_view GenericFamily(std::string_view family);

} // namespace orvanta
