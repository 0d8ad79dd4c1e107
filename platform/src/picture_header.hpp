// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a picture file says of itself before any pixel is decoded: which of the formats
// Orvanta reads it is, its size, its EXIF orientation, and for a JPEG whether it is
// progressive (which the decoder must hold whole, as coefficients, to read at any scale).
#pragma once

#include "orvanta/picture.hpp"

#include <cstdint>
#include <string_view>

namespace orvanta {

struct TPictureHeader {
    TPictureFormat Format = TPictureFormat::Unknown;
    std::int32_t Width = 0, Height = 0; // as stored; 0 where the header did not say
    int Orientation = 1;                // EXIF: 1 upright ... 8
    bool Progressive = false;
    bool Palette = false;               // a PNG of indexed colours
    std::uint64_t CoefficientBytes = 0; // a progressive JPEG's coefficients, as the decoder keeps them
};

// Reads the header of the open file `fd` with pread, never past what its structure
// allows; a file it cannot make out is Unknown, or a format with what it found.
TPictureHeader ReadPictureHeader(int fd);

// The orientation in an EXIF block (TIFF data, with or without the "Exif\0\0" prefix): 1
// where it holds none or is damaged.
int ExifOrientation(std::string_view exif);

} // namespace orvanta
