// What a page must look like away from its texts, computed pixel by pixel from the
// rules a user can check with a ruler, not from the drawing code.
#pragma once

#include "orvanta/calendar.hpp"
#include "orvanta/canvas.hpp"
#include "orvanta/geometry.hpp"
#include "orvanta/page.hpp"

#include <vector>

namespace orvanta::testing {

struct TBox {
    std::int32_t X, Y, W, H;
    bool Contains(std::int32_t x, std::int32_t y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
};

inline TRgb ExpectedNonTextPixel(const TPageRequest& r, std::int32_t x, std::int32_t y, bool withBand) {
    const std::int32_t stepX = (r.Breite % 8 == 4) ? (r.Breite / 8 + (r.Breite / 8) % 2) : (r.Breite + 3) / 8;
    const std::int32_t stepY = (r.Hoehe % 8 == 4) ? (r.Hoehe / 8 + (r.Hoehe / 8) % 2) : (r.Hoehe + 3) / 8;
    const TRgb black{0, 0, 0};
    if (withBand && y < stepY) {
        if (x == r.Breite - 1 || y == stepY - 1) return black;
        return ResolveColor(r.MonatFarbe);
    }
    for (std::int32_t i = 0; i <= 9; ++i)
        if (x == i * stepX || y == i * stepY) return black;
    return ResolveColor(r.HintergrundFarbe);
}

// The boxes of every text of the page, in drawing order.
inline std::vector<TBox> TextBoxes(const TPageRequest& r, TCanvas& canvas) {
    std::vector<TBox> boxes;
    const TPageGrid g = BuildPageGrid(r.Breite, r.Hoehe);
    auto add = [&](const TFontSpec& font, TPoint at, const std::string& text) {
        canvas.ApplyFont(font);
        const TSize s = canvas.TextExtent(text);
        boxes.push_back({at.X, at.Y, s.Width, s.Height});
    };
    const std::int32_t go = FirstWeekdayColumn(r.Jahr, r.Monat);
    for (const TCellEntry& e : LayoutMonth(go, MonthLength(r.Jahr, r.Monat))) {
        if (e.Kind == TCellKind::DayNumber) add(r.ZahlenFont, CellAnchor(g, e.I, e.I2), std::to_string(e.Tag));
        else add(r.KWFont, CellAnchor(g, e.I, 0), std::to_string(CalendarWeek(r.Jahr, r.Monat, e.Tag)));
    }
    add(r.MonatFont, MonthNameAnchor(g, r.Breite), LongMonthName(r.Monat));
    const char* names[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    for (std::int32_t k = 1; k <= 7; ++k) add(r.WochentageFont, CellAnchor(g, 1, k), names[k - 1]);
    return boxes;
}

} // namespace orvanta::testing
