// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/page.hpp"

#include "orvanta/checked.hpp"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

// Monday first, indexed by column - 1.
const std::array<std::string_view, 7> WeekdayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

namespace {

// The pixels of cell (row, column) inside its grid lines, on the page.
TPixelRect CellInterior(const TPageGrid& g, std::int32_t row, std::int32_t column, std::int32_t lineWidth,
                        std::int32_t Breite, std::int32_t Hoehe) {
    // A line of width w on a grid bound takes w / 2 pixels before the bound and the rest after it.
    // For example, w = 3 between bounds 100 and 200 gives x0 = 102 and x1 = 199, so the width is
    // 97. The result is clamped to the page and never has a negative size.
    const std::int64_t before = lineWidth / 2, after = lineWidth - lineWidth / 2;
    const std::int64_t x0 = std::max<std::int64_t>(0, std::int64_t{g.ProzenteX[checked::index(column, 11)]} + after);
    const std::int64_t x1 =
        std::min<std::int64_t>(Breite, std::int64_t{g.ProzenteX[checked::index(column + 1, 11)]} - before);
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t{g.ProzenteY[checked::index(row, 11)]} + after);
    const std::int64_t y1 =
        std::min<std::int64_t>(Hoehe, std::int64_t{g.ProzenteY[checked::index(row + 1, 11)]} - before);
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(std::max<std::int64_t>(0, x1 - x0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(0, y1 - y0))};
}

// Only the anchor, font, brush, text and row/column are set. Cell, Centered, Below and Day keep
// the op's defaults.
TTextOp Text(TTextRole role, TPoint at, const TFontSpec& font, TColor brush, std::string text, std::int32_t row,
             std::int32_t column) {
    TTextOp t;
    t.Role = role;
    t.X = at.X;
    t.Y = at.Y;
    t.Font = font;
    t.Brush = brush;
    t.Text = std::move(text);
    t.Row = row;
    t.Column = column;
    return t;
}

void ApplyLayout(TTextOp& text, const TGridPageRequest& r, const TPageGrid& g) {
    // Without CenterTexts, a text keeps its anchor point and has no cell.
    if (!r.CellStyle.CenterTexts) return;
    text.Centered = true;
    // The band's cell ends one pixel short of the width and of the first row bound, which is
    // inside the black ring the month band's rectangle draws.
    if (text.Role == TTextRole::MonthName) // the band, inside its own black ring
        text.Cell = TPixelRect{0, 0, std::max(0, r.Breite - 1), std::max(0, g.ProzenteY[1] - 1)};
    else text.Cell = CellInterior(g, text.Row, text.Column, r.CellStyle.LineWidth, r.Breite, r.Hoehe);
}

void AddWeekRows(TPageDescription& page, const TGridPageRequest& r) {
    // The page's first calendar call: a date the calendar refuses ends the page here.
    const std::int32_t Go = FirstWeekdayColumn(r.Jahr, r.Monat);
    const std::int32_t length = MonthLength(r.Jahr, r.Monat);
    const TDayMarking& marking = r.Marking;
    // The ops for a day are emitted in a fixed order: first the number, then each entry as a
    // DayName op right after it. LayOutGridPage relies on that order to stack the entries below
    // the number.
    for (const TCellEntry& e : LayoutMonth(Go, length)) {
        const TPoint at = CellAnchor(page.Grid, e.I, e.I2);
        if (e.Kind == TCellKind::WeekNumber) {
            TTextOp week = Text(TTextRole::WeekNumber, at, r.KWFont, r.HintergrundFarbe,
                                std::to_string(CalendarWeek(r.Jahr, r.Monat, e.Tag)), e.I, e.I2);
            week.Day = e.Tag;
            ApplyLayout(week, r, page.Grid);
            page.Ops.emplace_back(std::move(week));
            continue;
        }
        TTextOp day =
            Text(TTextRole::DayNumber, at, r.ZahlenFont, r.HintergrundFarbe, std::to_string(e.Tag), e.I, e.I2);
        day.Day = e.Tag;
        const std::vector<TDayEntry> entries = EntriesOf(marking, {r.Jahr, r.Monat, e.Tag});
        // Under AnyMarked, any entry of the day, not only a holiday, gives the number the holiday
        // colour.
        day.Font.Color = DayNumberColor(marking, TColoredDays::AnyMarked, entries, e.I2, day.Font.Color);
        ApplyLayout(day, r, page.Grid);
        const bool centered = day.Centered;
        page.Ops.emplace_back(std::move(day));
        if (!marking.ShowNames) continue;
        for (const TDayEntry& entry : entries) {
            TTextOp name = Text(TTextRole::DayName, at, marking.NameFont, r.HintergrundFarbe, entry.Text, e.I, e.I2);
            name.Font.Color = entry.Color;
            name.Day = e.Tag;
            name.Centered = centered;
            name.Cell = CellInterior(page.Grid, e.I, e.I2, r.CellStyle.LineWidth, r.Breite, r.Hoehe);
            name.Below = true; // the day's entries are stacked, wrapped and fitted when measured
            name.Shortened = entry.Shortened;
            page.Ops.emplace_back(std::move(name));
        }
    }
}

} // namespace

// The matching days are found by a linear scan of marking.Days. `seen` runs parallel to `entries`,
// so a name's index in one is its entry in the other. The views point into marking.Days, which
// outlives the loop.
std::vector<TDayEntry> EntriesOf(const TDayMarking& marking, const TDate& date) {
    std::vector<TDayEntry> entries;
    std::vector<std::string_view> seen; // the entries' names
    for (const TMarkedDay& d : marking.Days) {
        if (d.Date != date) continue;
        // A name several times a day is entered once, at its earliest start (all day before any).
        if (const auto same = std::find(seen.begin(), seen.end(), d.Name); same != seen.end()) {
            std::int32_t& start = entries[static_cast<std::size_t>(same - seen.begin())].StartMinute;
            // A negative start means all day and is never replaced. For example, starts 600, then
            // 480, then -1 for one name give 480 and then -1.
            if (start >= 0 && (d.StartMinute < 0 || d.StartMinute < start)) start = d.StartMinute;
            continue;
        }
        seen.push_back(d.Name);
        TDayEntry entry{d.Name, marking.NameFont.Color, d.Kind, d.Span, d.StartMinute, d.Shortened};
        if (d.Kind == TMarkKind::Holiday) {
            // Without a holiday colour, a holiday keeps the name font's colour.
            if (marking.HolidayColor) entry.Color = *marking.HolidayColor;
        } else {
            const std::optional<TColor> own = d.Color.empty() ? std::nullopt : ParseColorText(d.Color);
            // An empty colour text, or one that does not parse, falls back to the marking's event
            // colour.
            entry.Color = own.value_or(marking.EventColor);
        }
        // The age is only added for years strictly before the page's year. For example, a first
        // year of 1990 on a page of 2025 appends " (35)".
        if (marking.Ages && d.FirstYear > 0 && d.FirstYear < date.Jahr)
            entry.Text += " (" + std::to_string(date.Jahr - d.FirstYear) + ")";
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The ops go in draw order: background, grid lines, week rows, month band, weekday names. If the
// calendar refuses the date, the page keeps only the background and the lines, with Failure set.
TPageDescription DescribeMonthPage(const TGridPageRequest& r, const TMonthNames& monthNames) {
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
    // For each index 0 to 9 there is one horizontal and one vertical line. The far end is shifted
    // by the page's size, and PixelFills clips whatever lies beyond the page.
    for (std::size_t I = 0; I <= 9; ++I) {
        page.Ops.emplace_back(TLineOp{grid.ProzenteX[0], grid.ProzenteY[I], checked::add(grid.ProzenteX[I], r.Breite),
                                      grid.ProzenteY[I], r.CellStyle.LineWidth});
        page.Ops.emplace_back(TLineOp{grid.ProzenteX[I], grid.ProzenteY[0], grid.ProzenteX[I],
                                      checked::add(grid.ProzenteY[I], r.Hoehe), r.CellStyle.LineWidth});
    }

    // Both calls can throw Error. The ops added so far stay, and Failure tells the caller why the
    // rest is missing.
    try {
        AddWeekRows(page, r);
        page.MonthName = LongMonthName(monthNames, r.Monat);
    } catch (const Error& e) {
        page.Failure = e;
        return page;
    }

    // The band starts at -1, so its ring's top and left sides fall off the page. Its right and
    // bottom sides land at Breite - 1 and ProzenteY[1] - 1, the edges of the month name's centred
    // cell.
    page.Ops.emplace_back(TRectangleOp{-1, -1, r.Breite, grid.ProzenteY[1], r.MonatFarbe});
    const TPoint band = MonthNameAnchor(grid, r.Breite);
    TTextOp name = Text(TTextRole::MonthName, band, r.MonatFont, r.MonatFarbe, page.MonthName, 0, 0);
    ApplyLayout(name, r, grid);
    page.Ops.emplace_back(std::move(name));

    for (std::int32_t k = 1; k <= 7; ++k) {
        // The weekday names stand in grid row 1, columns 1 to 7.
        const TPoint at = CellAnchor(grid, 1, k);
        TTextOp day = Text(TTextRole::WeekdayName, at, r.WochentageFont, r.HintergrundFarbe,
                           std::string(WeekdayNames[static_cast<std::size_t>(k - 1)]), 1, k);
        ApplyLayout(day, r, grid);
        page.Ops.emplace_back(std::move(day));
    }
    return page;
}

namespace {
// [a, b) clipped to [0, n); false when nothing is left.
bool ClipSpan(std::int64_t& a, std::int64_t& b, std::int64_t n) {
    a = std::max<std::int64_t>(a, 0);
    b = std::min<std::int64_t>(b, n);
    return a < b;
}
void AddFill(std::vector<TFill>& fills, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
             std::int32_t Breite, std::int32_t Hoehe, TColor color) {
    // An empty span in either axis adds nothing. The remaining span is half-open and is stored as
    // position and size.
    if (!ClipSpan(x0, x1, Breite) || !ClipSpan(y0, y1, Hoehe)) return;
    fills.push_back({{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
                      static_cast<std::int32_t>(y1 - y0)},
                     color});
}
} // namespace

// X2 and Y2 are exclusive. The outermost pixel rows and columns become a one-pixel black ring and
// the inside gets the brush. For example, (0, 0, 4, 3) fills x 1–2, y 1 with the brush and rings x
// 0–3, y 0–2.
std::vector<TFill> PixelFills(const TRectangleOp& op, std::int32_t Breite, std::int32_t Hoehe) {
    std::vector<TFill> fills;
    if (op.X1 >= op.X2 || op.Y1 >= op.Y2) return fills;
    const std::int64_t left = op.X1, top = op.Y1, right = std::int64_t{op.X2} - 1, bottom = std::int64_t{op.Y2} - 1;
    AddFill(fills, left + 1, right, top + 1, bottom, Breite, Hoehe, op.Brush);
    AddFill(fills, left, right + 1, top, top + 1, Breite, Hoehe, clBlack);
    // A rectangle one pixel high or wide would draw the same side twice, so the second side is
    // skipped.
    if (bottom != top) AddFill(fills, left, right + 1, bottom, bottom + 1, Breite, Hoehe, clBlack);
    AddFill(fills, left, left + 1, top, bottom + 1, Breite, Hoehe, clBlack);
    if (right != left) AddFill(fills, right, right + 1, top, bottom + 1, Breite, Hoehe, clBlack);
    return fills;
}

std::vector<TFill> PixelFills(const TLineOp& op, std::int32_t Breite, std::int32_t Hoehe) {
    std::vector<TFill> fills;
    // A line's thickness is at least one pixel and is centred on its coordinate. For example,
    // width 3 at Y 50 covers rows 49 to 51.
    const std::int64_t before = op.Width / 2, across = std::max(1, op.Width);
    if (op.Y1 == op.Y2) { // [min, max), shifted by one when drawn leftwards: the end point is left out
        const std::int64_t shift = op.X2 < op.X1 ? 1 : 0;
        AddFill(fills, std::int64_t{std::min(op.X1, op.X2)} + shift, std::int64_t{std::max(op.X1, op.X2)} + shift,
                op.Y1 - before, op.Y1 - before + across, Breite, Hoehe, clBlack);
    } else if (op.X1 == op.X2) {
        const std::int64_t shift = op.Y2 < op.Y1 ? 1 : 0;
        AddFill(fills, op.X1 - before, op.X1 - before + across, std::int64_t{std::min(op.Y1, op.Y2)} + shift,
                std::int64_t{std::max(op.Y1, op.Y2)} + shift, Breite, Hoehe, clBlack);
    } else {
        // Anything slanted throws rather than being drawn.
        throw std::logic_error("a page's lines are horizontal or vertical");
    }
    return fills;
}

TColor DayNumberColor(const TDayMarking& marking, TColoredDays which, const std::vector<TDayEntry>& entries,
                      std::int32_t column, TColor plain) {
    // Unless `which` is AnyMarked, only a holiday entry marks the day.
    const bool marked = which == TColoredDays::AnyMarked
                            ? !entries.empty()
                            : std::any_of(entries.begin(), entries.end(),
                                          [](const TDayEntry& e) { return e.Kind == TMarkKind::Holiday; });
    // The marked colour wins over Sunday, which wins over Saturday.
    if (marked && marking.HolidayColor) return *marking.HolidayColor;
    if (column == 7 && marking.SundayColor) return *marking.SundayColor;
    if (column == 6 && marking.SaturdayColor) return *marking.SaturdayColor;
    return plain;
}

TLayoutKind KindOf(const TPageRequest& page) noexcept {
    // The build fails if the request variant stops having exactly three alternatives. Index 0, and
    // anything else, counts as a grid.
    static_assert(std::variant_size_v<TPageRequest> == 3);
    switch (page.index()) {
    case 1:
        return TLayoutKind::Wall;
    case 2:
        return TLayoutKind::Panel;
    default:
        return TLayoutKind::Grid;
    }
}

const TMonthSheet& SheetOf(const TPageRequest& page) noexcept {
    // Every alternative binds to const TMonthSheet&, so the result refers into `page` itself.
    return std::visit([](const TMonthSheet& sheet) -> const TMonthSheet& { return sheet; }, page);
}

TPageRequest ForMonth(const TPageRequest& page, std::int32_t month) {
    // A copy with only Monat replaced, whatever the page's kind.
    TPageRequest other = page;
    std::visit([month](TMonthSheet& sheet) { sheet.Monat = month; }, other);
    return other;
}

} // namespace orvanta
