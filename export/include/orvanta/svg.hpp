// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A laid-out page as SVG 1.1: its fills on whole pixels, its texts as text in their font
// family with a generic fallback.
#pragma once

#include "orvanta/encoder.hpp"

#include <string>
#include <string_view>

namespace orvanta {

class TSvgEncoder final : public TPageEncoder {
public:
    std::string_view Extension() const override { return ExtensionOf(TOutputFormat::Svg); }
    void CheckSize(std::int32_t, std::int32_t, int) const override {}
    bool NeedsPixels() const override { return false; }
    // The physical size is pixels / the page's pixels per inch.
    void Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const override;
};

// "#rrggbb", for the vector formats.
std::string HexColor(TRgb color);
// The text as valid UTF-8 of XML 1.0 characters only: each broken UTF-8 sequence, control
// character and U+FFFE or U+FFFF becomes U+FFFD. Names come from files and the locale
// and may hold anything; an SVG that a reader refuses is no page.
std::string ValidXmlText(std::string_view utf8);
// The CSS generic family a face belongs to, judged by its name.
std::string_view GenericFamily(std::string_view family);

} // namespace orvanta
