// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A painted page brought to a panel's few levels or inks. Text, lines and fills are
// thresholded to the nearest level or pure ink, so no antialiasing grey turns into noise
// on a 1-bit panel; only photos are dithered (Floyd-Steinberg, against the inks as the
// panel shows them), since the panels themselves only threshold. The same pixels always
// give the same result.
#pragma once

#include "orvanta/devices.hpp"
#include "orvanta/surface.hpp"

#include <cstdint>
#include <span>

namespace orvanta {

// Pixels x0 <= x < x1, y0 <= y < y1 of the page (by its bounds, not by width and height as
// a layout's TPixelRect).
struct TPixelBounds {
    std::int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// The page as the panel's levels or ink codes; `photos` are dithered, the rest thresholded.
// Photo rectangles are clipped to the page; where they overlap, the later one is dithered
// again over the earlier.
TPanelImage Quantise(const TPixelView& page, const TDeviceProfile& profile, std::span<const TPixelBounds> photos = {});

// The grey a colour has on a grey panel (ITU-R BT.601 weights), 0 to 255.
std::uint8_t Luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
// The nearest of `levels` evenly spread greys (0 black).
std::uint8_t NearestLevel(int grey, int levels) noexcept;
// The code of the nearest ink by the colours it is measured (`measured`) or meant as.
std::uint8_t NearestInk(int r, int g, int b, std::span<const TInk> inks, bool measured) noexcept;

// The ink text in `colour` (a calendar's, say) is drawn in on a panel, as its pure colour:
// the nearest ink by the colours meant, the paper's white left out; black where that ink
// shows too faint on the panel's white to be read (a contrast under 2:1 by WCAG's formula,
// between the two as the panel shows them: Spectra's yellow has 1.3:1, its red 2.4:1), and
// black on a panel of greys (no inks).
TInkRgb TextInk(TInkRgb colour, std::span<const TInk> inks) noexcept;
// WCAG 2's contrast ratio of two colours, 1 to 21.
double ContrastRatio(TInkRgb a, TInkRgb b) noexcept;

} // namespace orvanta
