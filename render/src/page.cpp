// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/page.hpp"

#include "orvanta/checked.hpp"

namespace orvanta {

const std::array<std::string_view, 7> WeekdayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

namespace {

void AddWeekRows(TPageDescription& page, const TPageRequest& r) {
    // The page's first calendar call: a date the calendar refuses ends the page here.
    const std::int32_t Go = FirstWeekdayColumn(r.Jahr, r.Monat);
    const std::int32_t length = MonthLength(r.Jahr, r.Monat);
    for (const TCellEntry& e : LayoutMonth(Go, length)) {
        const TPoint at = CellAnchor(page.Grid, e.I, e.I2);
        TTextOp text;
        text.X = at.X;
        text.Y = at.Y;
        text.Brush = r.HintergrundFarbe;
        text.Row = e.I;
        text.Column = e.I2;
        text.Day = e.Tag;
        if (e.Kind == TCellKind::DayNumber) {
            text.Role = TTextRole::DayNumber;
            text.Font = r.ZahlenFont;
            text.Text = std::to_string(e.Tag);
        } else {
            text.Role = TTextRole::WeekNumber;
            text.Font = r.KWFont;
            text.Text = std::to_string(CalendarWeek(r.Jahr, r.Monat, e.Tag));
        }
        page.Ops.emplace_back(std::move(text));
    }
}

} // namespace

TPageDescription DescribeMonthPage(const TPageRequest& r, const TMonthNames& monthNames) {
    TPageDescription page;
    page.Breite = r.Breite;
    page.Hoehe = r.Hoehe;
    page.Jahr = r.Jahr;
    page.Monat = r.Monat;
    page.Grid = BuildPageGrid(r.Breite, r.Hoehe);
    const TPageGrid& grid = page.Grid;

    // Background: the pen ring lies wholly outside the surface.
    page.Ops.emplace_back(
        TRectangleOp{-1, -1, checked::add(r.Breite, 1), checked::add(r.Hoehe, 1), r.HintergrundFarbe});
    for (std::size_t I = 0; I <= 9; ++I) {
        page.Ops.emplace_back(TLineOp{grid.ProzenteX[0], grid.ProzenteY[I], checked::add(grid.ProzenteX[I], r.Breite),
                                      grid.ProzenteY[I]});
        page.Ops.emplace_back(
            TLineOp{grid.ProzenteX[I], grid.ProzenteY[0], grid.ProzenteX[I], checked::add(grid.ProzenteY[I], r.Hoehe)});
    }

    try {
        AddWeekRows(page, r);
        page.MonthName = LongMonthName(monthNames, r.Monat);
    } catch (const Error& e) {
        page.Failure = e;
        return page;
    }

    page.Ops.emplace_back(TRectangleOp{-1, -1, r.Breite, grid.ProzenteY[1], r.MonatFarbe});
    const TPoint band = MonthNameAnchor(grid, r.Breite);
    page.Ops.emplace_back(
        TTextOp{TTextRole::MonthName, band.X, band.Y, r.MonatFont, r.MonatFarbe, page.MonthName, 0, 0, 0});

    for (std::int32_t k = 1; k <= 7; ++k) {
        const TPoint at = CellAnchor(grid, 1, k);
        page.Ops.emplace_back(TTextOp{TTextRole::WeekdayName, at.X, at.Y, r.WochentageFont, r.HintergrundFarbe,
                                      std::string(WeekdayNames[static_cast<std::size_t>(k - 1)]), 1, k, 0});
    }
    return page;
}

} // namespace orvanta
