// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One text role's font, as a request names it.
#pragma once

#include "orvanta/color.hpp"

#include <cstdint>
#include <string>

namespace orvanta {

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

// The face every text role asks for unless the request names another; the font session
// resolves it to what the machine has (Liberation Sans where Arial is missing).
inline constexpr const char* kDefaultFace = "Arial";

struct TFontSpec {
    std::string Name;
    std::int32_t Size = 10; // whole points
    TFontStyles Style = 0;
    TColor Color = 0;
    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

} // namespace orvanta
