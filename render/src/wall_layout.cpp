// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wall calendar: the month and year as a title, a short weekday row, a narrow week
// column, six week rows of cells with the number in the upper corner and room to write,
// everything inside the print margins, sized in proportion to the sheet.
#include "orvanta/layout.hpp"

#include "entries.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvanta {

namespace {

// Light enough for an ordinary printer.
constexpr TRgb kOutside{0xF7, 0xF7, 0xF7};
constexpr TRgb kLine{0x70, 0x70, 0x70};
constexpr TRgb kMiniText{0x60, 0x60, 0x60};

std::int32_t Round(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// The photo's room and, below a gap, the calendar's.
std::pair<TPixelRect, TPixelRect> PhotoAndCalendar(const TPageRequest& r, int ppi) {
    const TPixelRect c = InsideMargins(r, ppi);
    const std::int32_t percent = r.Wall.Photos ? std::clamp(r.Wall.Photos->HeightPercent, 1, 99) : 0;
    const std::int32_t height = Round(c.H * percent / 100.0), gap = Round(c.H * 0.02);
    const std::int32_t top = c.Y + height + gap;
    return {{c.X, c.Y, c.W, height}, {c.X, top, c.W, c.Y + c.H - top}};
}

// A colour mixed with white: a bar or a shade one writes on.
TRgb Light(TRgb c) {
    const auto mix = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 3 + 0xFF * 7 + 5) / 10); };
    return {mix(c.R), mix(c.G), mix(c.B)};
}

// A colour dark enough to be read on its own light version.
TRgb Ink(TRgb c) {
    if (c.R * 299 + c.G * 587 + c.B * 114 < 140 * 1000) return c;
    const auto dark = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 4 / 10); };
    return {dark(c.R), dark(c.G), dark(c.B)};
}

// A period over days of one week row: a multi-day event's bar or a shaded period's name,
// in the lane it takes in that row.
struct TPeriodRun {
    std::string Name;
    bool Bar = false;
    std::int32_t Row = 0, FirstColumn = 0, LastColumn = 0, FirstDay = 0;
    TRgb Fill{}, Ink{};
    std::int32_t Lane = 0;
};

class TWallPage {
public:
    TWallPage(const TPageRequest& r, const TRenderContext& context, const TPageLanguage& language,
              TTextMeasurer& measurer, const TResolvedPicture* photo)
        : r_(r), context_(context), language_(language), measurer_(measurer), photo_(photo),
          ppi_(context.PixelsPerInch) {}

    TResolvedPage Make();

private:
    // Whole points for a height in pixels (at least one).
    std::int32_t Points(double pixels) const { return std::max(1, static_cast<std::int32_t>(pixels * 72.0 / ppi_)); }
    TFontSpec Font(const std::optional<TFontSpec>& given, double pixels, TFontStyles style, TColor color) const {
        return given ? *given : TFontSpec{"Arial", Points(pixels), style, color};
    }
    TRgb Rgb(TColor c) const { return ResolveColor(c, context_.Palette); }
    void Fill(const TPixelRect& rect, TRgb color) {
        const TPixelRect clipped = Intersect(rect, content_);
        if (clipped.W > 0 && clipped.H > 0) page_.Items.emplace_back(TResolvedFill{clipped, color});
    }
    // A text at (x, y), or centred in `centreIn` where given; drawn only inside clip.
    TResolvedText& Text(TTextRole role, std::string text, const TFontSpec& font, TRgb brush, const TPixelRect& clip,
                        std::int32_t x, std::int32_t y, bool centred = false);
    // The largest size, from the font's own down, at which the text fits the width.
    TFontSpec Shrunk(TFontSpec font, const std::string& text, std::int32_t width);
    TPixelRect Cell(std::int32_t row, std::int32_t column) const; // column 0: the week column
    void MiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room);

    const TPageRequest& r_;
    const TRenderContext& context_;
    const TPageLanguage& language_;
    TTextMeasurer& measurer_;
    const TResolvedPicture* photo_;
    const int ppi_;
    TResolvedPage page_;
    TPixelRect content_;
    std::int32_t line_ = 1;
    std::array<std::int32_t, 9> x_{}; // column bounds: week column, then the seven days
    std::array<std::int32_t, 7> y_{}; // week row bounds
};

TResolvedText& TWallPage::Text(TTextRole role, std::string text, const TFontSpec& font, TRgb brush,
                               const TPixelRect& clip, std::int32_t x, std::int32_t y, bool centred) {
    page_.Items.emplace_back(PlacedText(role, std::move(text), font, Rgb(font.Color), brush, clip, content_, x, y,
                                        centred, ppi_, measurer_));
    return std::get<TResolvedText>(page_.Items.back());
}

TFontSpec TWallPage::Shrunk(TFontSpec font, const std::string& text, std::int32_t width) {
    while (font.Size > 1 && measurer_.Measure(text, font, ppi_).Width > width) --font.Size;
    return font;
}

TPixelRect TWallPage::Cell(std::int32_t row, std::int32_t column) const {
    const auto c = static_cast<std::size_t>(column), w = static_cast<std::size_t>(row);
    return {x_[c], y_[w], x_[c + 1] - x_[c], y_[w + 1] - y_[w]};
}

// A small calendar of another month in empty cells: its name, then its days in the page's
// columns; left out when it cannot be read at that size.
void TWallPage::MiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room) {
    if (year < 1 || year > 9999) return;
    const std::int32_t pad = std::max(1, room.H / 16);
    const TPixelRect inner{room.X + pad, room.Y + pad, room.W - 2 * pad, room.H - 2 * pad};
    // Seven lines: the name and at most six weeks.
    const double linePixels = inner.H / 7.0;
    TFontSpec font{"Arial", Points(linePixels * 0.8), 0, RgbToColor(kMiniText.R, kMiniText.G, kMiniText.B)};
    const std::int32_t columnWidth = inner.W / 7;
    while (font.Size > 1 && (measurer_.Measure("30", font, ppi_).Width > columnWidth * 9 / 10 ||
                             measurer_.Measure("30", font, ppi_).Height * 7 > inner.H))
        --font.Size;
    if (font.Size < 4 || columnWidth <= 0) return; // not readable: left out
    Fill(room, kOutside);                          // over the line between the cells it spans
    const std::int32_t lineHeight = measurer_.Measure("30", font, ppi_).Height;
    const TPixelRect header{inner.X, inner.Y, inner.W, lineHeight};
    TFontSpec bold = font;
    bold.Style = fsBold;
    const std::string name = language_.Months[static_cast<std::size_t>(month - 1)] + " " + std::to_string(year);
    TResolvedText& title =
        Text(TTextRole::MiniMonth, name, Shrunk(bold, name, inner.W), Rgb(r_.HintergrundFarbe), header, 0, 0, true);
    title.Day = 0;
    const std::int32_t first = FirstWeekdayColumn(year, month);
    const std::int32_t length = MonthLength(year, month);
    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1;
        const TPixelRect at{inner.X + (slot % 7) * columnWidth, inner.Y + (1 + slot / 7) * lineHeight, columnWidth,
                            lineHeight};
        TResolvedText& run =
            Text(TTextRole::MiniMonth, std::to_string(day), font, Rgb(r_.HintergrundFarbe), at, 0, 0, true);
        run.Day = day;
        run.Row = slot / 7;
        run.Column = slot % 7 + 1;
    }
}

TResolvedPage TWallPage::Make() {
    page_.Breite = r_.Breite;
    page_.Hoehe = r_.Hoehe;
    page_.PixelsPerInch = ppi_;
    page_.Jahr = r_.Jahr;
    page_.Monat = r_.Monat;
    const TPixelRect sheet{0, 0, r_.Breite, r_.Hoehe};
    content_ = InsideMargins(r_, ppi_);
    // The sheet is left white outside the margins: nothing is inked there.
    constexpr TRgb kPaper{0xFF, 0xFF, 0xFF};
    if (photo_ == nullptr) {
        page_.Items.emplace_back(TResolvedFill{sheet, kPaper});
    } else {
        const TPixelRect& c = content_;
        for (const TPixelRect& strip :
             {TPixelRect{0, 0, sheet.W, c.Y}, TPixelRect{0, c.Y + c.H, sheet.W, sheet.H - c.Y - c.H},
              TPixelRect{0, c.Y, c.X, c.H}, TPixelRect{c.X + c.W, c.Y, sheet.W - c.X - c.W, c.H}})
            if (strip.W > 0 && strip.H > 0) page_.Items.emplace_back(TResolvedFill{strip, kPaper});
    }
    const TRgb background = Rgb(r_.HintergrundFarbe);
    TPixelRect calendar = content_;
    if (photo_ == nullptr) {
        Fill(content_, background);
    } else {
        // Nothing lies under the photo: the background goes around it.
        const auto [room, below] = PhotoAndCalendar(r_, ppi_);
        calendar = below;
        const TPixelRect& p = photo_->Rect;
        Fill({room.X, room.Y, room.W, p.Y - room.Y}, background);
        Fill({room.X, p.Y, p.X - room.X, p.H}, background);
        Fill({p.X + p.W, p.Y, room.X + room.W - p.X - p.W, p.H}, background);
        Fill({room.X, p.Y + p.H, room.W, below.Y - p.Y - p.H}, background);
        Fill(below, background);
        page_.Items.emplace_back(*photo_);
    }

    std::int32_t first = 0, length = 0;
    try {
        first = FirstWeekdayColumn(r_.Jahr, r_.Monat);
        length = MonthLength(r_.Jahr, r_.Monat);
        page_.MonthName = LongMonthName(language_.Months, r_.Monat);
    } catch (const Error& e) {
        page_.Failure = e;
        return std::move(page_);
    }

    const TPixelRect& c = calendar;
    line_ = r_.Wall.LineWidth.value_or(std::max(1, Round(std::min(c.W, c.H) / 900.0)));
    const std::int32_t titleHeight = Round(c.H * 0.08), gap = Round(c.H * 0.01), bandHeight = Round(c.H * 0.035);
    const std::int32_t gridTop = c.Y + titleHeight + gap, rowsTop = gridTop + bandHeight;
    const std::int32_t weekWidth = Round(c.W * 0.05);
    x_[0] = c.X;
    for (std::size_t k = 0; k <= 7; ++k)
        x_[k + 1] = c.X + weekWidth + Round(static_cast<double>(k) * (c.W - weekWidth) / 7.0);
    for (std::size_t k = 0; k <= 6; ++k) y_[k] = rowsTop + Round(static_cast<double>(k) * (c.Y + c.H - rowsTop) / 6.0);
    const std::int32_t rowHeight = y_[1] - y_[0], cellWidth = x_[2] - x_[1];

    // Title: the month and the year, large.
    const TPixelRect titleRoom{c.X, c.Y, c.W, titleHeight};
    const std::string title = page_.MonthName + " " + std::to_string(r_.Jahr);
    const TFontSpec titleFont = Shrunk(Font(r_.Wall.TitleFont, titleHeight * 0.62, fsBold, clBlack), title, c.W);
    TResolvedText& heading = Text(TTextRole::MonthName, title, titleFont, background, titleRoom, c.X, 0);
    heading.Box.Y = static_cast<std::int32_t>(c.Y + (std::int64_t{titleHeight} - heading.Box.H) / 2);
    heading.Visible.reset();
    if (const TPixelRect v = Intersect(Intersect(heading.Box, titleRoom), c); v.W > 0 && v.H > 0) heading.Visible = v;

    // The weekday row and the week column, lightly filled; the days outside the month lighter still.
    const TRgb band = r_.Wall.BandColor ? Rgb(*r_.Wall.BandColor) : kWallBand;
    const TPixelRect bandRoom{c.X, gridTop, c.W, bandHeight};
    Fill(bandRoom, band);
    Fill({x_[0], rowsTop, weekWidth, c.Y + c.H - rowsTop}, kWallWeekColumn);
    for (std::int32_t slot = 0; slot < 42; ++slot)
        if (slot < first - 1 || slot >= first - 1 + length) Fill(Cell(slot / 7, slot % 7 + 1), kOutside);
    const std::size_t underTheLines = page_.Items.size(); // where the shaded periods' tint goes

    // Lines: every bound of the grid, inside the content.
    const TRgb lineColor = kLine;
    for (const std::int32_t y : {gridTop, rowsTop}) Fill({c.X, y - line_ / 2, c.W, line_}, lineColor);
    for (const std::int32_t y : y_) Fill({c.X, y - line_ / 2, c.W, line_}, lineColor);
    for (const std::int32_t x : x_) Fill({x - line_ / 2, gridTop - line_ / 2, line_, c.Y + c.H - gridTop}, lineColor);
    const auto interior = [&](TPixelRect cell) {
        const std::int32_t before = line_ - line_ / 2, after = line_ / 2;
        return Intersect(TPixelRect{cell.X + after, cell.Y + after, cell.W - after - before, cell.H - after - before},
                         c);
    };

    // Weekday names in full where all of them fit, else short.
    const TFontSpec weekdayFont = Font(r_.Wall.WeekdayFont, bandHeight * 0.55, fsBold, clBlack);
    const std::int32_t pad = std::max(1, Round(cellWidth * 0.04));
    bool full = true;
    for (const std::string& name : language_.Weekdays)
        full = full && measurer_.Measure(name, weekdayFont, ppi_).Width <= cellWidth - 2 * pad;
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string& name = full ? language_.Weekdays[k] : language_.ShortWeekdays[k];
        TResolvedText& run = Text(TTextRole::WeekdayName, name, weekdayFont, band,
                                  interior({x_[k + 1], gridTop, cellWidth, bandHeight}), 0, 0, true);
        run.Column = static_cast<std::int32_t>(k) + 1;
        run.Row = 1;
    }
    const TFontSpec weekFont =
        Font(r_.Wall.WeekFont, rowHeight * 0.11, 0, RgbToColor(kWallWeekText.R, kWallWeekText.G, kWallWeekText.B));
    TResolvedText& label =
        Text(TTextRole::WeekNumber, language_.WeekLabel, Shrunk(weekFont, language_.WeekLabel, weekWidth - 2), band,
             interior({x_[0], gridTop, weekWidth, bandHeight}), 0, 0, true);
    label.Row = 1;

    // The week rows: the ISO week, then each day's number in its cell's upper corner and its entries below.
    const TFontSpec dayFont = Font(r_.Wall.DayFont, rowHeight * 0.22, fsBold, clBlack);
    const TFontSpec nameFont = Font(r_.Wall.NameFont, rowHeight * 0.085, 0, clBlack);
    const TDayMarking& marking = r_.Marking;
    for (std::int32_t row = 0; row < 6; ++row) {
        const std::int32_t firstSlot = row * 7;
        const std::int32_t dayOfRow = std::clamp(firstSlot - (first - 1) + 1, 1, length);
        if (firstSlot - (first - 1) + 1 > length) break; // a sixth row the month does not reach
        const TPixelRect weekCell = interior(Cell(row, 0));
        TResolvedText& week = Text(TTextRole::WeekNumber, std::to_string(CalendarWeek(r_.Jahr, r_.Monat, dayOfRow)),
                                   Shrunk(weekFont, "53", weekCell.W - 2), kWallWeekColumn, weekCell, 0, 0, true);
        week.Box.Y = weekCell.Y + pad;
        week.Visible.reset();
        if (const TPixelRect v = Intersect(Intersect(week.Box, weekCell), c); v.W > 0 && v.H > 0) week.Visible = v;
        week.Row = row + 2;
        week.Day = dayOfRow;
    }
    // Multi-day events and shaded periods: one run a week row over their consecutive days,
    // each in a lane of its own under the day numbers; the entries of the days start below.
    const std::int32_t numberHeight = measurer_.Measure("28", dayFont, ppi_).Height;
    const std::int32_t laneHeight = std::max(1, measurer_.Measure("Ag", nameFont, ppi_).Height * 5 / 4);
    std::vector<TPeriodRun> runs;
    std::map<std::pair<bool, std::string>, std::size_t> lastRun; // of each bar's or period's name
    std::vector<TRgb> shade(static_cast<std::size_t>(length) + 1);
    std::vector<bool> shaded(static_cast<std::size_t>(length) + 1);
    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1, row = slot / 7, column = slot % 7 + 1;
        const TDate date{r_.Jahr, r_.Monat, day};
        const auto extend = [&](const std::string& name, bool bar, TRgb fill, TRgb ink) {
            const auto [last, fresh] = lastRun.try_emplace({bar, name}, runs.size());
            if (!fresh) {
                TPeriodRun& run = runs[last->second];
                if (run.Row == row && run.LastColumn == column - 1) {
                    run.LastColumn = column;
                    return;
                }
                last->second = runs.size();
            }
            runs.push_back({name, bar, row, column, column, day, fill, ink});
        };
        for (const TDayEntry& e : EntriesOf(marking, date))
            if (e.Kind == TMarkKind::Event && e.Span > 1) extend(e.Text, true, Light(Rgb(e.Color)), Ink(Rgb(e.Color)));
        std::vector<std::string_view> seen;
        for (const TMarkedDay& d : marking.Shaded) {
            if (d.Date != date || std::find(seen.begin(), seen.end(), d.Name) != seen.end()) continue;
            seen.push_back(d.Name);
            const std::optional<TColor> own = d.Color.empty() ? std::nullopt : ParseColorText(d.Color);
            const TRgb fill = own ? Light(Rgb(*own)) : Rgb(marking.ShadeColor);
            shade[static_cast<std::size_t>(day)] = fill;
            shaded[static_cast<std::size_t>(day)] = true;
            extend(d.Name, false, fill, own ? Ink(Rgb(*own)) : kWallWeekText);
        }
    }
    // The lowest lane free over a run's days, bars and periods alike; the runs come row by
    // row, each row's in the order they begin. Lanes below the cell are all one: not shown.
    std::array<std::int32_t, 42> lanesOfSlot{};
    const std::int32_t lanesShown = rowHeight / laneHeight + 1;
    std::vector<std::int32_t> laneEnd; // the last column taken in each lane of the row
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TPeriodRun& run = runs[i];
        if (i == 0 || runs[i - 1].Row != run.Row) laneEnd.assign(static_cast<std::size_t>(lanesShown), 0);
        std::int32_t lane = 0;
        while (lane < lanesShown && laneEnd[static_cast<std::size_t>(lane)] >= run.FirstColumn) ++lane;
        if (lane < lanesShown) laneEnd[static_cast<std::size_t>(lane)] = run.LastColumn;
        run.Lane = lane;
        for (std::int32_t k = run.FirstColumn; k <= run.LastColumn; ++k) {
            std::int32_t& lanes = lanesOfSlot[static_cast<std::size_t>(run.Row * 7 + k - 1)];
            lanes = std::max(lanes, lane + 1);
        }
    }
    // The tint under the lines, as the days outside the month are.
    std::vector<TResolvedItem> tints;
    for (std::int32_t day = 1; day <= length; ++day)
        if (shaded[static_cast<std::size_t>(day)]) {
            const std::int32_t slot = first - 1 + day - 1;
            const TPixelRect cell = Intersect(Cell(slot / 7, slot % 7 + 1), content_);
            if (cell.W > 0 && cell.H > 0) tints.emplace_back(TResolvedFill{cell, shade[static_cast<std::size_t>(day)]});
        }
    page_.Items.insert(page_.Items.begin() + static_cast<std::ptrdiff_t>(underTheLines), tints.begin(), tints.end());
    for (const TPeriodRun& run : runs) {
        const TPixelRect a = interior(Cell(run.Row, run.FirstColumn)), b = interior(Cell(run.Row, run.LastColumn));
        const std::int32_t top = a.Y + pad / 2 + numberHeight + run.Lane * laneHeight;
        const std::int32_t spacing = std::max(1, laneHeight / 10);
        const TPixelRect rowRoom{a.X, a.Y, b.X + b.W - a.X, a.H};
        const TPixelRect strip = Intersect({a.X, top + spacing / 2, b.X + b.W - a.X, laneHeight - spacing}, rowRoom);
        const TPixelRect room{strip.X + pad, strip.Y, strip.W - 2 * pad, strip.H};
        if (run.Lane >= lanesShown || room.W <= 0 || room.H <= 0) {
            page_.LeftOut.push_back({{r_.Jahr, r_.Monat, run.FirstDay}, run.Name});
            continue;
        }
        if (run.Bar) Fill(strip, run.Fill);
        TFittedEntries fitted =
            FitEntries({{run.Name, run.Ink}}, room, strip, c, nameFont, marking.NameMinSize, run.Fill, ppi_, measurer_);
        for (TResolvedText& text : fitted.Runs) {
            text.Row = run.Row + 2;
            text.Column = run.FirstColumn;
            text.Day = run.FirstDay;
            page_.Items.emplace_back(std::move(text));
        }
        if (!fitted.NotShown.empty()) page_.LeftOut.push_back({{r_.Jahr, r_.Monat, run.FirstDay}, run.Name});
    }

    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1, row = slot / 7, column = slot % 7 + 1;
        const TPixelRect cell = interior(Cell(row, column));
        const std::vector<TDayEntry> entries = EntriesOf(marking, {r_.Jahr, r_.Monat, day});
        const TRgb ground = shaded[static_cast<std::size_t>(day)] ? shade[static_cast<std::size_t>(day)] : background;
        TFontSpec numberFont = dayFont;
        const bool holiday = std::any_of(entries.begin(), entries.end(),
                                         [](const TDayEntry& e) { return e.Kind == TMarkKind::Holiday; });
        if (holiday && marking.HolidayColor) numberFont.Color = *marking.HolidayColor;
        else if (column == 7 && marking.SundayColor) numberFont.Color = *marking.SundayColor;
        else if (column == 6 && marking.SaturdayColor) numberFont.Color = *marking.SaturdayColor;
        TResolvedText& number =
            Text(TTextRole::DayNumber, std::to_string(day), numberFont, ground, cell, cell.X + pad, cell.Y + pad / 2);
        number.Row = row + 2;
        number.Column = column;
        number.Day = day;
        const std::int32_t lanes = lanesOfSlot[static_cast<std::size_t>(slot)];
        const std::int32_t top =
            lanes > 0 ? cell.Y + pad / 2 + numberHeight + lanes * laneHeight : number.Box.Y + number.Box.H;
        std::vector<TEntryText> texts;
        // A multi-day event is its bar.
        for (const TDayEntry& e : entries)
            if (e.Kind != TMarkKind::Event || e.Span <= 1) texts.push_back({e.Text, Rgb(e.Color)});
        const TPixelRect room{cell.X + pad, top, cell.W - 2 * pad, cell.Y + cell.H - pad / 2 - top};
        TFittedEntries fitted =
            FitEntries(texts, room, cell, c, nameFont, marking.NameMinSize, ground, ppi_, measurer_);
        for (TResolvedText& run : fitted.Runs) {
            run.Row = row + 2;
            run.Column = column;
            run.Day = day;
            page_.Items.emplace_back(std::move(run));
        }
        for (const std::size_t i : fitted.NotShown) page_.LeftOut.push_back({{r_.Jahr, r_.Monat, day}, texts[i].Text});
    }

    // The months before and after in the empty cells, two at most each.
    const std::int32_t lead = first - 1, used = lead + length;
    const std::int32_t trailing = used <= 35 ? 7 : 42 - used;
    const auto span = [&](std::int32_t row, std::int32_t fromColumn, std::int32_t count) {
        const TPixelRect a = interior(Cell(row, fromColumn)), b = interior(Cell(row, fromColumn + count - 1));
        return TPixelRect{a.X, a.Y, b.X + b.W - a.X, a.H};
    };
    const std::int32_t prevYear = r_.Monat == 1 ? r_.Jahr - 1 : r_.Jahr, prevMonth = r_.Monat == 1 ? 12 : r_.Monat - 1;
    const std::int32_t nextYear = r_.Monat == 12 ? r_.Jahr + 1 : r_.Jahr, nextMonth = r_.Monat == 12 ? 1 : r_.Monat + 1;
    if (lead > 0) MiniMonth(prevYear, prevMonth, span(0, 1, std::min(lead, 2)));
    else if (trailing == 7) MiniMonth(prevYear, prevMonth, span(5, 1, 2));
    if (trailing > 0) {
        const std::int32_t count = std::min(trailing, 2);
        MiniMonth(nextYear, nextMonth, span(5, 8 - count, count));
    }
    return std::move(page_);
}

} // namespace

TResolvedPage LayOutWallPage(const TPageRequest& request, const TRenderContext& context, const TPageLanguage& language,
                             TTextMeasurer& measurer, const TResolvedPicture* photo) {
    return TWallPage(request, context, language, measurer, photo).Make();
}

TPixelRect PhotoRoom(const TPageRequest& request, int pixelsPerInch) {
    return PhotoAndCalendar(request, pixelsPerInch).first;
}

TPhotoPlan PlanPhoto(std::int32_t sourceWidth, std::int32_t sourceHeight, const TPixelRect& room, TPhotoFit fit,
                     int pixelsPerInch) {
    TPhotoPlan plan;
    if (sourceWidth <= 0 || sourceHeight <= 0 || room.W <= 0 || room.H <= 0) return plan;
    const double sx = static_cast<double>(room.W) / sourceWidth, sy = static_cast<double>(room.H) / sourceHeight;
    const double scale = fit == TPhotoFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const auto within = [](double v, std::int32_t most) { return std::clamp(Round(v), 1, most); };
    if (fit == TPhotoFit::Cover) {
        const std::int32_t w = within(room.W / scale, sourceWidth), h = within(room.H / scale, sourceHeight);
        plan.Cut = {(sourceWidth - w) / 2, (sourceHeight - h) / 2, w, h};
        plan.Rect = room;
    } else {
        const std::int32_t w = within(sourceWidth * scale, room.W), h = within(sourceHeight * scale, room.H);
        plan.Cut = {0, 0, sourceWidth, sourceHeight};
        plan.Rect = {room.X + (room.W - w) / 2, room.Y + (room.H - h) / 2, w, h};
    }
    // Scaled down to the pixels it covers, never up: the back ends enlarge what is smaller.
    plan.Width = std::min(plan.Rect.W, plan.Cut.W);
    plan.Height = std::min(plan.Rect.H, plan.Cut.H);
    plan.Dpi = pixelsPerInch / scale;
    return plan;
}

} // namespace orvanta
