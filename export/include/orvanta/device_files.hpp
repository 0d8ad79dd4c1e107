// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A panel image as the exact bytes a panel's firmware or driver takes, and a preview of
// what the panel will show.
#pragma once

#include "orvanta/devices.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace orvanta {

// The image turned clockwise by 0, 90, 180 or 270 degrees.
TPanelImage Rotated(const TPanelImage& image, int degrees);

// The file of `format` (one of the profile's) for an image of the profile's size in the
// file's orientation. Raises FileTooLarge, in German, for a file beyond the firmware's
// limit; an image of another size or with values the panel has not is a caller's error.
std::vector<std::uint8_t> EncodeDeviceFile(const TDeviceProfile& profile, const TDeviceFormat& format,
                                           const TPanelImage& image);
// 24-bit RGB PNG of the image in the panel's colours as measured (grey panels: their grey).
std::vector<std::uint8_t> EncodeDevicePreview(const TDeviceProfile& profile, const TPanelImage& image);
// The preview's pixels: 3 bytes each, R G B, rows top-down.
std::vector<std::uint8_t> DevicePreviewRgb(const TDeviceProfile& profile, const TPanelImage& image);

// The encodings one by one, for any size.
// 1-bpp BMP of levels 0 (black) and 1 (white): palette black then white, bottom-up rows
// padded to 4 bytes, the leftmost pixel in the most significant bit.
std::vector<std::uint8_t> EncodeMonoBmp(const TPanelImage& levels);
// zlib's levels for the PNGs: its default, and its smallest for a file near a limit.
constexpr int kPngEffortFast = 6, kPngEffortBest = 9;
// Greyscale PNG (colour type 0) of `bitDepth` bits of levels 0 to levelCount - 1, spread
// evenly over the samples.
std::vector<std::uint8_t> EncodeGreyPng(const TPanelImage& levels, int levelCount, int bitDepth,
                                        int effort = kPngEffortFast);
// Paletted PNG whose index is the ink's code; the palette holds the inks' pure colours,
// a code no ink has is white.
std::vector<std::uint8_t> EncodeInkPng(const TPanelImage& codes, std::span<const TInk> inks,
                                       int effort = kPngEffortFast);
// 1 bit a pixel, rows of ceil(width / 8) bytes, MSB the leftmost pixel, 1 black.
std::vector<std::uint8_t> EncodeRawMono(const TPanelImage& levels);
// The black/white plane (1 white) then the red plane (1 red), each as EncodeRawMono packs.
std::vector<std::uint8_t> EncodeRawBlackRed(const TPanelImage& codes);
// Two pixels a byte, the first in the high nibble, the pixels in row order.
std::vector<std::uint8_t> EncodeNibbles(const TPanelImage& codes);
// Turned 90 degrees clockwise, then the left half of the columns and the right half, each
// packed as EncodeNibbles does.
std::vector<std::uint8_t> EncodeNibblesSplit(const TPanelImage& codes);
// 24-bit RGB PNG of width x height pixels, 3 bytes each, rows top-down.
std::vector<std::uint8_t> EncodeRgbPng(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb);

} // namespace orvanta
