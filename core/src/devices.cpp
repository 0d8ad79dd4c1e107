// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every figure here is taken from the devices' public firmware and drivers; docs/devices.md
// says which file each comes from.
#include "orvanta/devices.hpp"

#include <array>

namespace orvanta {

namespace {

using E = TDeviceEncoding;

// Pimoroni's Spectra 6 driver codes (4 is no ink) with its "saturated" palette as measured
// and its "desaturated" one as the pure colours.
constexpr std::array<TInk, 6> kSpectra6 = {{
    {"schwarz", 0, {0, 0, 0}, {0, 0, 0}},
    {"weiß", 1, {161, 164, 165}, {255, 255, 255}},
    {"gelb", 2, {208, 190, 71}, {255, 255, 0}},
    {"rot", 3, {156, 72, 75}, {255, 0, 0}},
    {"blau", 5, {61, 59, 94}, {0, 0, 255}},
    {"grün", 6, {58, 91, 70}, {0, 255, 0}},
}};

// Pimoroni's 7-colour ACeP (UC8159) codes and palettes.
constexpr std::array<TInk, 7> kAcep7 = {{
    {"schwarz", 0, {57, 48, 57}, {0, 0, 0}},
    {"weiß", 1, {255, 255, 255}, {255, 255, 255}},
    {"grün", 2, {58, 91, 70}, {0, 255, 0}},
    {"blau", 3, {61, 59, 94}, {0, 0, 255}},
    {"rot", 4, {156, 72, 75}, {255, 0, 0}},
    {"gelb", 5, {208, 190, 71}, {255, 255, 0}},
    {"orange", 6, {177, 106, 73}, {255, 140, 0}},
}};

// The reTerminal's firmware maps each pixel to the nearest of its own six colours; the
// codes are its order (bb_epaper's), the measured colours those of the same Spectra 6 film.
constexpr std::array<TInk, 6> kReTerminalSpectra6 = {{
    {"schwarz", 0, {0, 0, 0}, {0, 0, 0}},
    {"weiß", 1, {161, 164, 165}, {255, 255, 255}},
    {"gelb", 2, {208, 190, 71}, {255, 255, 0}},
    {"rot", 3, {156, 72, 75}, {255, 0, 0}},
    {"blau", 4, {61, 59, 94}, {0, 0, 255}},
    {"grün", 5, {58, 91, 70}, {0, 255, 0}},
}};

// Waveshare publishes no measured colours for its B/W/R film: the pure ones stand in.
constexpr std::array<TInk, 3> kBlackWhiteRed = {{
    {"schwarz", kBwrBlack, {0, 0, 0}, {0, 0, 0}},
    {"weiß", kBwrWhite, {255, 255, 255}, {255, 255, 255}},
    {"rot", kBwrRed, {255, 0, 0}, {255, 0, 0}},
}};

constexpr std::array<TDeviceFormat, 2> kTrmnlFormats = {{
    {"bmp", E::Bmp1, ".bmp", 1},
    {"png", E::PngGrey, ".png", 1},
}};
constexpr std::array<TDeviceFormat, 1> kPng2 = {{{"png", E::PngGrey, ".png", 2}}};
constexpr std::array<TDeviceFormat, 1> kPng4 = {{{"png", E::PngGrey, ".png", 4}}};
constexpr std::array<TDeviceFormat, 1> kPng8 = {{{"png", E::PngGrey, ".png", 8}}};
constexpr std::array<TDeviceFormat, 1> kRawMono = {{{"raw", E::RawMono, ".bin", 1}}};
constexpr std::array<TDeviceFormat, 1> kRawBlackRed = {{{"raw", E::RawBlackRed, ".bin", 1}}};
constexpr std::array<TDeviceFormat, 2> kInkyFormats = {{
    {"raw", E::RawNibbles, ".bin", 4},
    {"png", E::PngInks, ".png", 4},
}};
constexpr std::array<TDeviceFormat, 2> kInkySplitFormats = {{
    {"raw", E::RawNibblesSplit, ".bin", 4},
    {"png", E::PngInks, ".png", 4},
}};
constexpr std::array<TDeviceFormat, 1> kPngInks = {{{"png", E::PngInks, ".png", 4}}};

// The TRMNL firmware's receive buffer: 90 000 bytes in static RAM, 750 000 with PSRAM.
constexpr std::uint64_t kTrmnlStaticRam = 90000;
constexpr std::uint64_t kTrmnlPsram = 750000;

constexpr std::array<TDeviceProfile, 13> kProfiles = {{
    {"trmnl", "TRMNL OG, 7,5\" 1 Bit", 800, 480, false, 2, {}, kTrmnlFormats, kTrmnlStaticRam},
    {"trmnl-4grey", "TRMNL OG 4 Graustufen, reTerminal E1001", 800, 480, false, 4, {}, kPng2, kTrmnlStaticRam},
    {"trmnl-x", "TRMNL X, 10,3\"", 1872, 1404, false, 16, {}, kPng4, kTrmnlPsram},
    {"kindle", "Kindle (600 × 800)", 600, 800, true, 16, {}, kPng8, 0},
    {"kindle-paperwhite", "Kindle Paperwhite 3 und später", 1072, 1448, true, 16, {}, kPng8, 0},
    {"waveshare-7in5", "Waveshare 7,5\" V2", 800, 480, false, 2, {}, kRawMono, 0},
    {"waveshare-7in5-bwr", "Waveshare 7,5\" B V2 (schwarz/weiß/rot)", 800, 480, false, 0, kBlackWhiteRed, kRawBlackRed,
     0},
    {"inky-impression-7.3", "Pimoroni Inky Impression 7,3\" (Spectra 6)", 800, 480, false, 0, kSpectra6, kInkyFormats,
     0},
    {"inky-impression-13.3", "Pimoroni Inky Impression 13,3\" (Spectra 6)", 1600, 1200, false, 0, kSpectra6,
     kInkySplitFormats, 0},
    {"inky-impression-5.7", "Pimoroni Inky Impression 5,7\" (7 Farben)", 600, 448, false, 0, kAcep7, kInkyFormats, 0},
    {"reterminal-e1002", "Seeed reTerminal E1002 (Spectra 6)", 800, 480, false, 0, kReTerminalSpectra6, kPngInks,
     kTrmnlPsram},
    {"inkplate-10", "Inkplate 10", 1200, 825, false, 8, {}, kPng8, 0},
    {"m5paper", "M5Paper", 960, 540, false, 16, {}, kPng8, 0},
}};

} // namespace

std::span<const TDeviceProfile> DeviceProfiles() { return kProfiles; }

const TDeviceProfile* FindDevice(std::string_view name) {
    for (const TDeviceProfile& p : kProfiles)
        if (p.Name == name) return &p;
    return nullptr;
}

const TDeviceFormat* FindDeviceFormat(const TDeviceProfile& profile, std::string_view name) {
    for (const TDeviceFormat& f : profile.Formats)
        if (f.Name == name) return &f;
    return nullptr;
}

const TInk* FindInk(const TDeviceProfile& profile, std::uint8_t code) {
    for (const TInk& ink : profile.Inks)
        if (ink.Code == code) return &ink;
    return nullptr;
}

} // namespace orvanta
