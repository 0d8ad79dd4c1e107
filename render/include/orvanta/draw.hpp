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

// Asks the font engine for every text's metrics at the context's resolution and places
// the centred texts in their cells. The vector back ends and the print layout need it.
void MeasurePage(TPageDescription& page, const TRenderContext& context);
// Whether a page has texts that MeasurePage must place before they can be drawn.
bool NeedsMeasuring(const TPageDescription& page);

// Sizes the surface to the page and executes its list in order with the context's
// resolution and palette; a page with a Failure raises it after its last item.
// Centred texts must have been measured.
void DrawPage(const TPageDescription& page, const TRenderContext& context, TCanvas& canvas);

// DescribeMonthPage, MeasurePage when the layout centres texts, then DrawPage; returns
// the description drawn.
TPageDescription DrawMonthPage(const TPageRequest& request, const TMonthNames& monthNames,
                               const TRenderContext& context, TCanvas& canvas);

} // namespace orvanta
