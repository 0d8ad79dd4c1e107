// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A photo as a page carries it: already cut and scaled for its place, upright.
#pragma once

#include <cstdint>
#include <vector>

namespace orvanta {

enum class TPhotoFit : std::uint8_t {
    Cover,   // fills its place, cut around the centre
    Contain, // shown whole, the background around it
};

// Pixels of 8-bit RGB, rows top-down without padding.
struct TPicture {
    std::int32_t Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
    bool Photographic = false; // read from a JPEG: a lossy copy of it loses nothing more
};

// A part of an upright picture, in its own pixels.
struct TPictureCut {
    std::int32_t X = 0, Y = 0, W = 0, H = 0;
    friend bool operator==(const TPictureCut&, const TPictureCut&) = default;
};

} // namespace orvanta
