// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The e-paper panels and e-readers a page can be made for, as data: each panel's pixels,
// its colours (grey levels, or inks with their measured colours and the codes its driver
// takes) and the exact files its firmware or driver reads. docs/devices.md names the
// source of every figure.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvanta {

struct TInkRgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TInkRgb&, const TInkRgb&) = default;
};

// One ink of a colour panel.
struct TInk {
    std::string_view Name;
    std::uint8_t Code; // what the driver takes for it (a nibble, a palette index)
    TInkRgb Measured;  // how the panel shows it: for dithering and the preview
    TInkRgb Nominal;   // the pure colour meant by it: for flat areas and PNG palettes
};

// The codes of a black/white/red panel's inks; its driver takes planes, not codes.
constexpr std::uint8_t kBwrBlack = 0, kBwrWhite = 1, kBwrRed = 2;

// The bytes of one file a panel takes.
enum class TDeviceEncoding {
    Bmp1,            // 1-bpp BMP, bottom-up, palette black then white
    PngGrey,         // greyscale PNG (colour type 0) of BitDepth bits, 0 black
    PngInks,         // paletted PNG, the palette index the ink's code, the nominal colours
    RawMono,         // 1 bit a pixel, MSB the leftmost, 1 black
    RawBlackRed,     // two 1-bit planes: black/white (1 white), then red (1 red)
    RawNibbles,      // 4 bits a pixel, the first pixel in the high nibble, the ink codes
    RawNibblesSplit, // as RawNibbles, turned 90 degrees clockwise, then the left and right half
};

struct TDeviceFormat {
    std::string_view Name; // as --format names it
    TDeviceEncoding Encoding;
    std::string_view Extension; // with its dot
    int BitDepth;               // bits a sample in the file
};

struct TDeviceProfile {
    std::string_view Name;
    std::string_view Title;
    // The panel's pixels as its file holds them.
    std::int32_t Width, Height;
    // Whether the file is in a framebuffer's fixed orientation that the page may be turned
    // into (a landscape page on a portrait e-reader, or one hung upside down).
    bool Rotatable;
    // Grey panels: the levels it shows (2, 4, 8, 16); 0 for a panel of inks.
    int GreyLevels;
    std::span<const TInk> Inks;
    std::span<const TDeviceFormat> Formats; // the first is the default
    std::uint64_t MaxFileBytes;             // 0: the firmware sets no limit
};

std::span<const TDeviceProfile> DeviceProfiles();
// Null for a name no profile has.
const TDeviceProfile* FindDevice(std::string_view name);
// Null for a format the profile does not offer.
const TDeviceFormat* FindDeviceFormat(const TDeviceProfile& profile, std::string_view name);
// The ink with that code; null when none has it.
const TInk* FindInk(const TDeviceProfile& profile, std::uint8_t code);

// What a panel is to show, one value a pixel, rows top-down: on a grey panel the level
// (0 black to GreyLevels - 1 white), on a colour panel the ink's code.
struct TPanelImage {
    std::int32_t Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;

    TPanelImage() = default;
    TPanelImage(std::int32_t width, std::int32_t height, std::uint8_t fill = 0)
        : Width(width), Height(height),
          Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}
    std::uint8_t& At(std::int32_t x, std::int32_t y) noexcept {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
    std::uint8_t At(std::int32_t x, std::int32_t y) const noexcept {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
};

} // namespace orvanta
