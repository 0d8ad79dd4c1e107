// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TColor: $00BBGGRR, or $80000000 + index for a colour of the desktop's palette,
// resolved whenever it is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanta {

using TColor = std::uint32_t;

struct TRgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

constexpr TColor kSystemColorFlag = 0x80000000u;
constexpr TColor SystemColor(std::uint8_t index) { return kSystemColorFlag | index; }
constexpr TColor RgbToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

// The colours the defaults and the tests name.
constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWhite = 0xFFFFFF;

// The desktop's system colours by index, as plain TColor values. The window fills one
// from the desktop; without a desktop a job uses DefaultSystemPalette().
using TSystemPalette = std::array<TColor, 32>;
// Windows 10's default values, so a page made without a desktop is still defined.
const TSystemPalette& DefaultSystemPalette();

// The colour a TColor stands for in a palette. An index beyond the palette is black.
TRgb ResolveColor(TColor c, const TSystemPalette& palette);

struct TNamedColor {
    std::string_view Name;
    TColor Value;
};
// The 51 colours the colour boxes offer, in their order.
extern const std::array<TNamedColor, 51> NamedColors;
// The 148 colour names of CSS, lower case.
extern const std::array<TNamedColor, 148> WebColors;
// A colour as a user writes it: a name of either table in any letter case, #RGB or #RRGGBB.
std::optional<TColor> ParseColorText(std::string_view text);

} // namespace orvanta
