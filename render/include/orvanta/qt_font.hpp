// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one place a font spec becomes a Qt font, for the raster's text engine and the PDF
// writer alike. For code that already uses Qt; layout sees only TTextMeasurer.
#pragma once

#include "orvanta/font.hpp"

#include <QFont>

#include <string_view>

namespace orvanta {

// The face `family` (the font's own name, or the face a measurement found) at pixelSize,
// in the font's style, with hinting and anti-aliasing pinned so that a page does not
// change with one user's fontconfig settings.
QFont FaceFont(const TFontSpec& spec, std::string_view family, int pixelSize);

} // namespace orvanta
