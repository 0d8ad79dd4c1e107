// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The text step: the only part of the render layer that uses Qt's font engine.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/layout.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <optional>
#include <vector>

namespace orvanta {

class TTextEngine {
public:
    // Fills the text's box with bg, then draws the glyphs in fg, clipped to the box and
    // to the surface. Returns the box size.
    TSize Draw(TSurface& surface, std::int32_t X, std::int32_t Y, std::string_view utf8, const TFontSpec& spec, TRgb fg,
               TRgb bg, int ppi, const std::optional<TPixelRect>& clip = std::nullopt);
    // A laid-out run: its box filled with its brush, its glyphs at its baseline, inside Visible.
    void Paint(TSurface& surface, const TResolvedText& run, int ppi);
    // The box, the baseline in it, the pixel size and the face really used.
    TTextMetrics Measure(std::string_view utf8, const TFontSpec& spec, int ppi);

    static QFont MakeFont(const TFontSpec& spec, int ppi);

private:
    struct Entry {
        TFontSpec spec;
        int ppi;
        QFont font;
        QFontMetrics metrics;
        std::string family; // asked for only when measured
    };
    Entry& Lookup(const TFontSpec& spec, int ppi);
    void Render(TSurface& surface, const TPixelRect& area, std::int32_t x, std::int32_t baseline, const QFont& font,
                const QString& text, TRgb fg, TRgb bg);

    std::vector<Entry> cache_; // a page uses four fonts; resolved once each
    QImage scratch_;
};

} // namespace orvanta
