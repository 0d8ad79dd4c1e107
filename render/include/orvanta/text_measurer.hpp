// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What layout asks of a font engine, as an object it is handed: the box of a text in a
// font at a resolution. Layout code never reaches a font engine any other way.
#pragma once

#include "orvanta/font.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

// The box the raster fills (advance width x ascent + descent), where the baseline lies in
// it, the face really used and its pixel size.
struct TTextMetrics {
    std::int32_t Width = 0, Height = 0, Ascent = 0;
    std::int32_t PixelSize = 0;
    std::string Family;
    friend bool operator==(const TTextMetrics&, const TTextMetrics&) = default;
};

class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual TTextMetrics Measure(std::string_view utf8, const TFontSpec& spec, int pixelsPerInch) = 0;
};

} // namespace orvanta
