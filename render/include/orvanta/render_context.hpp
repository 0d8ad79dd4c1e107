// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The few values drawing shares with layout: a rectangle of pixels, and the context a
// page is made in.
#pragma once

#include "orvanta/color.hpp"

#include <cstdint>

namespace orvanta {

// A rectangle of pixels: x in [X, X + W), y in [Y, Y + H).
struct TPixelRect {
    std::int32_t X = 0, Y = 0, W = 0, H = 0;
    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

// What a page reads besides its request: how points become pixels (also the page's
// physical resolution) and which colours the system colours stand for. A value: each job
// brings its own.
struct TRenderContext {
    int PixelsPerInch = 96;
    TSystemPalette Palette = DefaultSystemPalette();
    friend bool operator==(const TRenderContext&, const TRenderContext&) = default;
};

} // namespace orvanta
