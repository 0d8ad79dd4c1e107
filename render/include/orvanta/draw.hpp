// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing a page description onto a canvas's raster surface.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/page.hpp"

#include <cstdint>

namespace orvanta {

// Makes the canvas's surface exactly Breite x Hoehe; "Out of memory" when it cannot be had.
void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe);

// Sizes the surface to the page and executes its list in order with the context's
// resolution and palette; a page with a Failure raises it after its last item.
void DrawPage(const TPageDescription& page, const TRenderContext& context, TCanvas& canvas);

// DescribeMonthPage, then DrawPage; returns the description drawn.
TPageDescription DrawMonthPage(const TPageRequest& request, const TMonthNames& monthNames,
                               const TRenderContext& context, TCanvas& canvas);

} // namespace orvanta
