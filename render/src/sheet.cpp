// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet.hpp"

namespace orvanta {

// The margin in pixels is mm / 25.4 * ppi, rounded. It is capped at (min side - 1) / 2 so that at
// least one pixel remains. For example, 5 mm at 300 ppi gives 59, so a 1000 × 800 page yields {59,
// 59, 882, 682}.
TPixelRect InsideMargins(std::int32_t breite, std::int32_t hoehe, double marginMm, int pixelsPerInch) {
    const std::int32_t margin = std::clamp(static_cast<std::int32_t>(std::lround(marginMm / 25.4 * pixelsPerInch)), 0,
                                           std::max(0, (std::min(breite, hoehe) - 1) / 2));
    return {margin, margin, breite - 2 * margin, hoehe - 2 * margin};
}

// The constructor only records the page size, year, month and pixel density. The item list starts
// empty.
TSheet::TSheet(std::int32_t breite, std::int32_t hoehe, std::int32_t jahr, const TPixelRect& content,
               const TRenderContext& context, TTextMeasurer& measurer, std::int32_t month)
    : context_(context), measurer_(measurer), ppi_(context.PixelsPerInch), content_(content) {
    page_.Breite = breite;
    page_.Hoehe = hoehe;
    page_.PixelsPerInch = ppi_;
    page_.Jahr = jahr;
    page_.Monat = month;
}

// Steps down one size at a time, measuring at each step, so the cost grows with how far the text
// must shrink. It stops at size 1 even when the text still does not fit.
TFontSpec TSheet::Shrunk(TFontSpec font, const std::string& text, std::int32_t width, std::int32_t height) const {
    while (font.Size > 1) {
        const TTextMetrics m = Measure(text, font);
        if (m.Width <= width && m.Height <= height) break;
        --font.Size;
    }
    return font;
}

// Rectangles are clipped to the content room, and any part of a fill outside the margins is
// dropped. A fill that clips to nothing adds no item.
void TSheet::Fill(const TPixelRect& rect, TRgb color) {
    const TPixelRect clipped = Intersect(rect, content_);
    if (clipped.W > 0 && clipped.H > 0) page_.Items.emplace_back(TResolvedFill{clipped, color});
}

// The four strips cover the area above the hole, to its left, to its right and below it. The top
// and bottom strips span the room's full width. Strips with zero or negative size, as when the
// hole touches an edge, are dropped by Fill.
void TSheet::FillAround(const TPixelRect& room, const TPixelRect& hole, TRgb color) {
    Fill({room.X, room.Y, room.W, hole.Y - room.Y}, color);
    Fill({room.X, hole.Y, hole.X - room.X, hole.H}, color);
    Fill({hole.X + hole.W, hole.Y, room.X + room.W - hole.X - hole.W, hole.H}, color);
    Fill({room.X, hole.Y + hole.H, room.W, room.Y + room.H - hole.Y - hole.H}, color);
}

namespace {
constexpr TRgb kPaper{0xFF, 0xFF, 0xFF};
} // namespace

// Covers the whole page, margins included, without clipping to the content room.
void TSheet::Paper() { page_.Items.emplace_back(TResolvedFill{{0, 0, page_.Breite, page_.Hoehe}, kPaper}); }

// The top and bottom strips span the full width, while the left and right strips span only the
// content height, so the four strips never overlap.
void TSheet::PaperAround() {
    const TPixelRect& c = content_;
    const std::int32_t w = page_.Breite, h = page_.Hoehe;
    for (const TPixelRect& strip : {TPixelRect{0, 0, w, c.Y}, TPixelRect{0, c.Y + c.H, w, h - c.Y - c.H},
                                    TPixelRect{0, c.Y, c.X, c.H}, TPixelRect{c.X + c.W, c.Y, w - c.X - c.W, c.H}})
        if (strip.W > 0 && strip.H > 0) page_.Items.emplace_back(TResolvedFill{strip, kPaper});
}

// The font's own colour is resolved through the palette as the text colour, and brush is the
// background. Placement and clipping to clip and the content room happen in PlacedText.
TResolvedText& TSheet::Text(TTextRole role, std::string text, const TFontSpec& font, TRgb brush, const TPixelRect& clip,
                            std::int32_t x, std::int32_t y, bool centred) {
    page_.Items.emplace_back(PlacedText(role, std::move(text), font, Rgb(font.Color), brush, clip, content_, x, y,
                                        centred, ppi_, measurer_));
    return std::get<TResolvedText>(page_.Items.back());
}

// An empty Color string means the period has no colour of its own.
TRgb TSheet::ShadeOf(const TMarkedDay& period, const TDayMarking& marking) const {
    const std::optional<TColor> own = period.Color.empty() ? std::nullopt : ParseColorText(period.Color);
    return own ? Light(Rgb(*own)) : Rgb(marking.ShadeColor);
}

} // namespace orvanta
