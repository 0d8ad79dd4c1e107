// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The raster back end: a laid-out page painted onto a canvas's surface.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/layout.hpp"

#include <cstdint>

namespace orvanta {

// Makes the canvas's surface exactly Breite x Hoehe; "Out of memory" when it cannot be had.
void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe);

// Sizes the surface to the page and executes it in order: each fill, each text run in
// its place; a page with a Failure raises it after its last item.
void PaintPage(const TResolvedPage& page, TCanvas& canvas);

} // namespace orvanta
