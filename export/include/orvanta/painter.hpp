// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A resolved page on any QPainter: the PDF writer and the window's printer draw through
// this one routine, so that a printed page is the PDF's page.
#pragma once

#include "orvanta/layout.hpp"

class QPainter;

namespace orvanta {

// Fills and texts in page pixels, each text clipped to its box as on the raster.
void DrawPage(QPainter& painter, const TResolvedPage& page);

} // namespace orvanta
