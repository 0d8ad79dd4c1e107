// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet the wall page and the year page are built on: the resolved page they fill, the
// room inside the print margins, and the few ways they put fills and texts on it.
#pragma once

#include "text_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace orvanta {

inline std::int32_t Round(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// The wall calendar's light fills and grey texts, shared by its month and year pages so
// that they print alike.
inline constexpr TRgb kWallBand{0xDC, 0xE4, 0xEC};
inline constexpr TRgb kWallWeekColumn{0xF0, 0xF3, 0xF6};
inline constexpr TRgb kWallWeekText{0x50, 0x50, 0x50};

// A colour mixed with white: a bar or a shade one writes on.
inline TRgb Light(TRgb c) {
    const auto mix = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 3 + 0xFF * 7 + 5) / 10); };
    return {mix(c.R), mix(c.G), mix(c.B)};
}

// A colour dark enough to be read on its own light version.
inline TRgb Ink(TRgb c) {
    if (c.R * 299 + c.G * 587 + c.B * 114 < 140 * 1000) return c;
    const auto dark = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 4 / 10); };
    return {dark(c.R), dark(c.G), dark(c.B)};
}

// The room inside a sheet's print margins.
TPixelRect InsideMargins(std::int32_t breite, std::int32_t hoehe, double marginMm, int pixelsPerInch);
inline TPixelRect InsideMargins(const TWallPageRequest& r, int ppi) {
    return InsideMargins(r.Breite, r.Hoehe, r.Wall.MarginMm, ppi);
}
inline TPixelRect InsideMargins(const TYearPageRequest& r, int ppi) {
    return InsideMargins(r.Breite, r.Hoehe, r.Wall.MarginMm, ppi);
}
inline TPixelRect InsideMargins(const TCoverRequest& r, int ppi) {
    return InsideMargins(r.Breite, r.Hoehe, r.MarginMm, ppi);
}

class TSheet {
public:
    // A page of the request's size with nothing on it yet; month is the page's Monat.
    template <class Request>
    TSheet(const Request& r, const TRenderContext& context, TTextMeasurer& measurer, std::int32_t month)
        : TSheet(r.Breite, r.Hoehe, r.Jahr, InsideMargins(r, context.PixelsPerInch), context, measurer, month) {}

    // Whole points for a height in pixels (at least one).
    std::int32_t Points(double pixels) const { return std::max(1, static_cast<std::int32_t>(pixels * 72.0 / ppi_)); }
    TRgb Rgb(TColor c) const { return ResolveColor(c, context_.Palette); }
    TTextMetrics Measure(std::string_view text, const TFontSpec& font) const {
        return measurer_.Measure(text, font, ppi_);
    }
    // The largest size, from the font's own down, at which the text fits width and height.
    TFontSpec Shrunk(TFontSpec font, const std::string& text, std::int32_t width,
                     std::int32_t height = std::numeric_limits<std::int32_t>::max()) const;
    // Inside the margins only.
    void Fill(const TPixelRect& rect, TRgb color);
    // `room` filled but for `hole` (a picture, which nothing lies under), in four strips.
    void FillAround(const TPixelRect& room, const TPixelRect& hole, TRgb color);
    // The paper, white, for all that lies on it; around the margins only, where a picture
    // must have nothing under it. Outside the margins nothing else is inked.
    void Paper();
    void PaperAround();
    // A text at (x, y), or centred in `clip` where asked; drawn only inside clip and the margins.
    TResolvedText& Text(TTextRole role, std::string text, const TFontSpec& font, TRgb brush, const TPixelRect& clip,
                        std::int32_t x, std::int32_t y, bool centred = false);

    // A shaded period's tint: its own COLOR made light, else the marking's shade colour.
    TRgb ShadeOf(const TMarkedDay& period, const TDayMarking& marking) const;

    const TPixelRect& Content() const { return content_; }
    int Ppi() const { return ppi_; }
    TTextMeasurer& Measurer() const { return measurer_; }
    TResolvedPage& Page() { return page_; }
    TResolvedPage Finish() { return std::move(page_); }

private:
    TSheet(std::int32_t breite, std::int32_t hoehe, std::int32_t jahr, const TPixelRect& content,
           const TRenderContext& context, TTextMeasurer& measurer, std::int32_t month);
    const TRenderContext& context_;
    TTextMeasurer& measurer_;
    const int ppi_;
    TResolvedPage page_;
    TPixelRect content_;
};

} // namespace orvanta
