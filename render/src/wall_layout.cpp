// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wall calendar: the month and year as a title, a short weekday row, a narrow week
// column, six week rows of cells with the number in the upper corner and room to write,
// everything inside the print margins, sized in proportion to the sheet. Below a photo
// the room is smaller: only the week rows the month needs, so that each keeps more height.
#include "orvanta/layout.hpp"
#include "orvanta/utf8.hpp"

#include "entries.hpp"
#include "lanes.hpp"
#include "sheet.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvanta {

namespace {

// Light enough for an ordinary printer.
constexpr TRgb kOutside{0xF7, 0xF7, 0xF7};
constexpr TRgb kLine{0x70, 0x70, 0x70};
constexpr TRgb kMiniText{0x60, 0x60, 0x60};

// "08:30": a start on the clock, minutes after midnight.
std::string ClockTime(std::int32_t minute) {
    const std::int32_t h = minute / 60 % 24, m = minute % 60;
    return {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':', static_cast<char>('0' + m / 10),
            static_cast<char>('0' + m % 10)};
}

// The photo's room and, below a gap, the calendar's.
std::pair<TPixelRect, TPixelRect> PhotoAndCalendar(const TWallPageRequest& r, int ppi) {
    const TPixelRect c = InsideMargins(r, ppi);
    const std::int32_t percent = r.Wall.Photos ? std::clamp(r.Wall.Photos->HeightPercent, 1, 99) : 0;
    const std::int32_t height = Round(c.H * percent / 100.0), gap = Round(c.H * 0.02);
    const std::int32_t top = c.Y + height + gap;
    return {{c.X, c.Y, c.W, height}, {c.X, top, c.W, c.Y + c.H - top}};
}

// A period over days of one week row: a multi-day event's bar or a shaded period's name,
// in the lanes it takes in that row.
struct TPeriodRun {
    std::string Name;
    bool Bar = false;
    TLaneRun Span; // its row, its columns, its period among the page's runs, its name's lines
    std::int32_t FirstDay = 0;
    TRgb Fill{}, Ink{};
    std::int32_t Lane = 0;
    bool Label = true;       // the period's longest run in the row carries its name
    bool Wrapped = false;    // the name broken over Span.Lanes lines
    bool TooFewDays = false; // the name fits its days neither on one line nor over kLabelLines
    bool Shortened = false;  // the name cut before it came to the page
};

// A period's name wraps over at most this many lanes; beyond, the days' own entries lose their room.
constexpr std::int32_t kLabelLines = 3;

class TWallPage {
public:
    TWallPage(const TWallPageRequest& r, const TRenderContext& context, const TPageLanguage& language,
              TTextMeasurer& measurer, const TResolvedPicture* photo)
        : r_(r), language_(language), photo_(photo), sheet_(r, context, measurer, r.Monat),
          background_(sheet_.Rgb(r.HintergrundFarbe)) {}

    TResolvedPage Make();

private:
    TFontSpec Font(const std::optional<TFontSpec>& given, double pixels, TFontStyles style, TColor color) const {
        return given ? *given : TFontSpec{kDefaultFace, sheet_.Points(pixels), style, color};
    }
    TPixelRect Cell(std::int32_t row, std::int32_t column) const; // column 0: the week column
    // A cell less the grid lines around it.
    TPixelRect Interior(TPixelRect cell) const;
    // A text whose box is moved down to y and clipped anew.
    void MoveDown(TResolvedText& text, std::int32_t y, const TPixelRect& clip) const;

    // The steps of a page, in drawing order.
    void Frame();
    void Grid();
    void Title();
    void WeekdayBand();
    void Weeks();
    void PeriodRuns();
    void DayTexts();
    void ChooseEntrySize();
    void PeriodLanes();
    void DayCells();
    void SmallMonths();
    void MiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room);
    // On a page with marked days: with weekday initials, Sundays and holidays in their colours,
    // no box behind the numbers, in the page's one size `font`; left out where that size does
    // not fit the room.
    void MarkedMiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room, const TFontSpec& font);
    // A small month's room less its padding, its day columns, and the largest size at which
    // `lines` lines of it fit (the name, a weekday row where it has one, six weeks); Size 0
    // where that is unreadable.
    struct TMiniFit {
        TPixelRect Inner;
        std::int32_t ColumnWidth = 0, Size = 0;
    };
    TMiniFit MiniMonthFit(const TPixelRect& room, std::int32_t lines, std::int32_t columns = 7) const;
    // Below a photo, where the rows are too low for a month of eight lines: the weeks in two
    // halves side by side, the first three on the left, under one name and weekday row.
    void HalvedMiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room, const TFontSpec& font);
    // The least legible entry size of this sheet: 7 pt on A4 upright, 6 pt across or below
    // a photo, other papers in proportion to their shorter side.
    std::int32_t LegibleFloor() const;
    // The size entries take on this sheet where they have room: 9 pt on A4, upright, across
    // or below a photo, other papers in proportion to their shorter side.
    std::int32_t NaturalEntrySize() const;
    // Whether the month has anything to write in its cells: entries, bars or periods.
    bool AnyEntry() const;

    // A day's cell and what it holds, whatever the entry size.
    struct TDay {
        TPixelRect Cell;
        TRgb Ground;
        std::int32_t NumberBottom = 0;
        std::vector<TEntryText> Texts;
        std::vector<std::string> Names; // as the warnings call them: without the time
    };
    // Where a run goes: its strip (a bar's fill) and the room its name is written in.
    struct TRunPlace {
        TPixelRect Strip, Room;
    };
    // What the page shows at the entry size set: the entries shown in full, the periods
    // named, and whether that is all of them.
    struct TEntryOutcome {
        std::size_t Entries = 0, Periods = 0;
        bool Whole = true;
    };
    void SetEntrySize(std::int32_t size);
    void LabelLines(TPeriodRun& run) const;
    // None where its row has no room for it.
    std::optional<TRunPlace> PlaceOf(const TPeriodRun& run) const;
    TFittedEntries FitLabel(const TPeriodRun& run, const TRunPlace& place) const;
    TPixelRect DayRoom(std::int32_t day) const;
    TFittedEntries FitDay(std::int32_t day, std::int32_t size) const;
    TEntryOutcome Outcome() const;
    void Tints();

    const TWallPageRequest& r_;
    const TPageLanguage& language_;
    const TResolvedPicture* photo_;
    TSheet sheet_;
    const TRgb background_;
    TPixelRect calendar_;                 // the content, or below the photo
    std::int32_t first_ = 0, length_ = 0; // the month's first weekday column, its days
    std::int32_t line_ = 1, pad_ = 1;     // grid line width, the space inside a cell
    std::int32_t titleHeight_ = 0, bandHeight_ = 0, gridTop_ = 0, rowsTop_ = 0, weekWidth_ = 0;
    std::int32_t rowHeight_ = 0, cellWidth_ = 0;
    std::int32_t rows_ = 6;           // week rows drawn
    std::array<std::int32_t, 9> x_{}; // column bounds: week column, then the seven days
    std::array<std::int32_t, 7> y_{}; // week row bounds
    TRgb band_{};
    std::size_t underTheLines_ = 0;           // where the shaded periods' tint goes
    TFontSpec weekFont_, dayFont_, nameFont_; // nameFont_: the page's one entry size
    std::int32_t nameFloor_ = 1;              // the least size an entry may take (points)
    TEntryStyle entryStyle_;
    std::int32_t numberHeight_ = 0, laneHeight_ = 1; // of a day number, of a period's lane
    std::int32_t spacing_ = 1, lanesShown_ = 1;      // between lanes; lanes a row has room for
    std::vector<TRgb> shade_;                        // by day: its period's tint
    std::vector<bool> shaded_;
    std::vector<TPeriodRun> runs_; // row by row, each row's in the order they begin
    std::size_t periods_ = 0;
    std::vector<TDay> days_;                     // by day of the month, from 1
    std::array<std::int32_t, 42> lanesOfSlot_{}; // lanes the periods take in each cell
};

TPixelRect TWallPage::Cell(std::int32_t row, std::int32_t column) const {
    const auto c = static_cast<std::size_t>(column), w = static_cast<std::size_t>(row);
    return {x_[c], y_[w], x_[c + 1] - x_[c], y_[w + 1] - y_[w]};
}

TPixelRect TWallPage::Interior(TPixelRect cell) const {
    const std::int32_t before = line_ - line_ / 2, after = line_ / 2;
    return Intersect(TPixelRect{cell.X + after, cell.Y + after, cell.W - after - before, cell.H - after - before},
                     calendar_);
}

void TWallPage::MoveDown(TResolvedText& text, std::int32_t y, const TPixelRect& clip) const {
    text.Box.Y = y;
    text.Visible.reset();
    if (const TPixelRect v = Intersect(Intersect(text.Box, clip), calendar_); v.W > 0 && v.H > 0) text.Visible = v;
}

// A small calendar of another month in empty cells: its name, then its days in the page's
// columns; left out when it cannot be read at that size.
void TWallPage::MiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room) {
    if (year < 1 || year > 9999) return;
    const auto [inner, columnWidth, size] = MiniMonthFit(room, 7);
    if (size == 0) return; // not readable: left out
    const TFontSpec font{kDefaultFace, size, 0, RgbToColor(kMiniText.R, kMiniText.G, kMiniText.B)};
    sheet_.Fill(room, kOutside); // over the line between the cells it spans
    const std::int32_t lineHeight = sheet_.Measure("30", font).Height;
    const TPixelRect header{inner.X, inner.Y, inner.W, lineHeight};
    TFontSpec bold = font;
    bold.Style = fsBold;
    const std::string name = language_.Months[static_cast<std::size_t>(month - 1)] + " " + std::to_string(year);
    TResolvedText& title = sheet_.Text(TTextRole::MiniMonth, name, sheet_.Shrunk(bold, name, inner.W),
                                       sheet_.Rgb(r_.HintergrundFarbe), header, 0, 0, true);
    title.Day = 0;
    const std::int32_t first = FirstWeekdayColumn(year, month);
    const std::int32_t length = MonthLength(year, month);
    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1;
        const TPixelRect at{inner.X + (slot % 7) * columnWidth, inner.Y + (1 + slot / 7) * lineHeight, columnWidth,
                            lineHeight};
        TResolvedText& run = sheet_.Text(TTextRole::MiniMonth, std::to_string(day), font,
                                         sheet_.Rgb(r_.HintergrundFarbe), at, 0, 0, true);
        run.Day = day;
        run.Row = slot / 7;
        run.Column = slot % 7 + 1;
    }
}

TResolvedPage TWallPage::Make() {
    Frame();
    try {
        first_ = FirstWeekdayColumn(r_.Jahr, r_.Monat);
        length_ = MonthLength(r_.Jahr, r_.Monat);
        sheet_.Page().Name = LongMonthName(language_.Months, r_.Monat);
    } catch (const Error& e) {
        sheet_.Page().Failure = e;
        return sheet_.Finish();
    }
    Grid();
    Title();
    WeekdayBand();
    Weeks();
    PeriodRuns();
    DayTexts();
    ChooseEntrySize();
    PeriodLanes();
    DayCells();
    SmallMonths();
    // The periods' are told before the days' entries are laid out.
    std::stable_sort(sheet_.Page().LeftOut.begin(), sheet_.Page().LeftOut.end(),
                     [](const TLeftOutEntry& a, const TLeftOutEntry& b) { return a.Date < b.Date; });
    return sheet_.Finish();
}

// The paper, the background and the photo.
void TWallPage::Frame() {
    calendar_ = sheet_.Content();
    if (photo_ == nullptr) {
        sheet_.Paper();
        sheet_.Fill(calendar_, background_);
        return;
    }
    sheet_.PaperAround();
    // Nothing lies under the photo: the background goes around it.
    const auto [room, below] = PhotoAndCalendar(r_, sheet_.Ppi());
    calendar_ = below;
    sheet_.FillAround({room.X, room.Y, room.W, below.Y - room.Y}, photo_->Rect, background_);
    sheet_.Fill(below, background_);
    sheet_.Page().Items.emplace_back(*photo_);
}

// The bounds of the title, the band, the week column and the six week rows.
void TWallPage::Grid() {
    const TPixelRect& c = calendar_;
    line_ = r_.Wall.LineWidth.value_or(std::max(1, Round(std::min(c.W, c.H) / 900.0)));
    titleHeight_ = Round(c.H * 0.08);
    const std::int32_t gap = Round(c.H * 0.01);
    bandHeight_ = Round(c.H * 0.035);
    gridTop_ = c.Y + titleHeight_ + gap;
    if (photo_ != nullptr) {
        rows_ = (first_ - 1 + length_ + 6) / 7;
        // The weekday names keep the proportion to the day numbers they have on a page without
        // a photo (0.6 of their size), and stay two points above the entries' floor and one
        // above the largest size the page's entries may take (a pixel more, as sizes are
        // whole points of whole pixels).
        const double rowsRoom = c.Y + c.H - gridTop_;
        const std::int32_t floor = r_.Marking.NameMinSize.value_or(LegibleFloor());
        const std::int32_t above =
            std::max(floor + 2, !r_.Wall.NameFont && AnyEntry() ? std::max(floor, NaturalEntrySize()) + 1 : 0);
        const double abovePixels = (above * sheet_.Ppi() / 72.0 + 1) / 0.55;
        bandHeight_ = Round(std::max(0.24 * rowsRoom / (rows_ + 0.24), abovePixels));
    }
    rowsTop_ = gridTop_ + bandHeight_;
    weekWidth_ = Round(c.W * 0.05);
    x_[0] = c.X;
    for (std::size_t k = 0; k <= 7; ++k)
        x_[k + 1] = c.X + weekWidth_ + Round(static_cast<double>(k) * (c.W - weekWidth_) / 7.0);
    for (std::size_t k = 0; k <= static_cast<std::size_t>(rows_); ++k)
        y_[k] = rowsTop_ + Round(static_cast<double>(k) * (c.Y + c.H - rowsTop_) / static_cast<double>(rows_));
    rowHeight_ = y_[1] - y_[0];
    cellWidth_ = x_[2] - x_[1];
    pad_ = std::max(1, Round(cellWidth_ * 0.04));
    band_ = r_.Wall.BandColor ? sheet_.Rgb(*r_.Wall.BandColor) : kWallBand;
    weekFont_ =
        Font(r_.Wall.WeekFont, rowHeight_ * 0.11, 0, RgbToColor(kWallWeekText.R, kWallWeekText.G, kWallWeekText.B));
    dayFont_ = Font(r_.Wall.DayFont, rowHeight_ * 0.22, fsBold, clBlack);
    nameFont_ = Font(r_.Wall.NameFont, rowHeight_ * 0.085, 0, clBlack);
    nameFloor_ = std::max(1, r_.Marking.NameMinSize.value_or(LegibleFloor()));
    if (!r_.Wall.NameFont) nameFont_.Size = std::max(nameFont_.Size, nameFloor_);
    numberHeight_ = sheet_.Measure("28", dayFont_).Height;
}

std::int32_t TWallPage::LegibleFloor() const {
    const bool across = r_.Breite > r_.Hoehe || photo_ != nullptr;
    const double shorterMm = std::min(r_.Breite, r_.Hoehe) * 25.4 / sheet_.Ppi();
    return std::max(1, Round((across ? 6.0 : 7.0) * shorterMm / 210.0));
}

bool TWallPage::AnyEntry() const {
    for (std::int32_t day = 1; day <= length_; ++day)
        if (!EntriesOf(r_.Marking, {r_.Jahr, r_.Monat, day}).empty()) return true;
    return std::any_of(r_.Marking.Shaded.begin(), r_.Marking.Shaded.end(), [&](const TMarkedDay& d) {
        return d.Date.Jahr == r_.Jahr && d.Date.Monat == r_.Monat && d.Date.Tag >= 1 && d.Date.Tag <= length_;
    });
}

std::int32_t TWallPage::NaturalEntrySize() const {
    const double shorterMm = std::min(r_.Breite, r_.Hoehe) * 25.4 / sheet_.Ppi();
    return std::max(1, Round(9.0 * shorterMm / 210.0));
}

// The month and the year, large.
void TWallPage::Title() {
    const TPixelRect& c = calendar_;
    const TPixelRect titleRoom{c.X, c.Y, c.W, titleHeight_};
    const std::string title = sheet_.Page().Name + " " + std::to_string(r_.Jahr);
    const TFontSpec titleFont =
        sheet_.Shrunk(Font(r_.Wall.TitleFont, titleHeight_ * 0.62, fsBold, clBlack), title, c.W);
    TResolvedText& heading = sheet_.Text(TTextRole::MonthName, title, titleFont, background_, titleRoom, c.X, 0);
    MoveDown(heading, static_cast<std::int32_t>(c.Y + (std::int64_t{titleHeight_} - heading.Box.H) / 2), titleRoom);
}

// The weekday row and the week column, lightly filled; the days outside the month lighter
// still; the lines; the weekday names in full where all of them fit, else short.
void TWallPage::WeekdayBand() {
    const TPixelRect& c = calendar_;
    sheet_.Fill({c.X, gridTop_, c.W, bandHeight_}, band_);
    sheet_.Fill({x_[0], rowsTop_, weekWidth_, c.Y + c.H - rowsTop_}, kWallWeekColumn);
    for (std::int32_t slot = 0; slot < rows_ * 7; ++slot)
        if (slot < first_ - 1 || slot >= first_ - 1 + length_) sheet_.Fill(Cell(slot / 7, slot % 7 + 1), kOutside);
    underTheLines_ = sheet_.Page().Items.size();

    // Every bound of the grid, inside the content.
    // A line on the content's far edge would lie wholly outside it where it is one pixel
    // wide: its last pixel stays inside.
    const auto start = [&](std::int32_t at, std::int32_t end) { return std::min(at - line_ / 2, end - 1); };
    for (const std::int32_t y : {gridTop_, rowsTop_}) sheet_.Fill({c.X, y - line_ / 2, c.W, line_}, kLine);
    for (std::size_t k = 0; k <= static_cast<std::size_t>(rows_); ++k)
        sheet_.Fill({c.X, start(y_[k], c.Y + c.H), c.W, line_}, kLine);
    for (const std::int32_t x : x_)
        sheet_.Fill({start(x, c.X + c.W), gridTop_ - line_ / 2, line_, c.Y + c.H - gridTop_}, kLine);

    const TFontSpec weekdayFont = Font(r_.Wall.WeekdayFont, bandHeight_ * 0.55, fsBold, clBlack);
    bool full = true;
    for (const std::string& name : language_.Weekdays)
        full = full && sheet_.Measure(name, weekdayFont).Width <= cellWidth_ - 2 * pad_;
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string& name = full ? language_.Weekdays[k] : language_.ShortWeekdays[k];
        TResolvedText& run = sheet_.Text(TTextRole::WeekdayName, name, weekdayFont, band_,
                                         Interior({x_[k + 1], gridTop_, cellWidth_, bandHeight_}), 0, 0, true);
        run.Column = static_cast<std::int32_t>(k) + 1;
        run.Row = 1;
    }
    TResolvedText& label = sheet_.Text(TTextRole::WeekNumber, language_.WeekLabel,
                                       sheet_.Shrunk(weekFont_, language_.WeekLabel, weekWidth_ - 2), band_,
                                       Interior({x_[0], gridTop_, weekWidth_, bandHeight_}), 0, 0, true);
    label.Row = 1;
}

// Each week row's ISO week in the week column.
void TWallPage::Weeks() {
    for (std::int32_t row = 0; row < rows_; ++row) {
        const std::int32_t firstSlot = row * 7;
        const std::int32_t dayOfRow = std::clamp(firstSlot - (first_ - 1) + 1, 1, length_);
        if (firstSlot - (first_ - 1) + 1 > length_) break; // a sixth row the month does not reach
        const TPixelRect weekCell = Interior(Cell(row, 0));
        TResolvedText& week =
            sheet_.Text(TTextRole::WeekNumber, std::to_string(CalendarWeek(r_.Jahr, r_.Monat, dayOfRow)),
                        sheet_.Shrunk(weekFont_, "53", weekCell.W - 2), kWallWeekColumn, weekCell, 0, 0, true);
        MoveDown(week, weekCell.Y + pad_, weekCell);
        week.Row = row + 2;
        week.Day = dayOfRow;
    }
}

// Multi-day events and shaded periods: one run a week row over their consecutive days; the
// shaded days' tints. A period's runs are all those of its name, a bar's those of its days
// in a row, so two events that share a name stay two.
void TWallPage::PeriodRuns() {
    const TDayMarking& marking = r_.Marking;
    std::map<std::pair<bool, std::string>, std::size_t> lastRun; // of each bar's or period's name
    shade_.assign(static_cast<std::size_t>(length_) + 1, TRgb{});
    shaded_.assign(static_cast<std::size_t>(length_) + 1, false);
    for (std::int32_t day = 1; day <= length_; ++day) {
        const std::int32_t slot = first_ - 1 + day - 1, row = slot / 7, column = slot % 7 + 1;
        const TDate date{r_.Jahr, r_.Monat, day};
        const auto extend = [&](const std::string& name, bool bar, TRgb fill, TRgb ink, bool shortened) {
            const auto [last, fresh] = lastRun.try_emplace({bar, name}, runs_.size());
            std::size_t period = periods_;
            if (!fresh) {
                TPeriodRun& run = runs_[last->second];
                if (run.Span.Row == row && run.Span.LastColumn == column - 1) {
                    run.Span.LastColumn = column;
                    return;
                }
                const bool onTheDayBefore = run.FirstDay + run.Span.LastColumn - run.Span.FirstColumn == day - 1;
                if (!bar || onTheDayBefore) period = run.Span.Period;
                last->second = runs_.size();
            }
            if (period == periods_) ++periods_;
            TPeriodRun& run = runs_.emplace_back();
            run.Name = name;
            run.Bar = bar;
            run.Span = {row, column, column, period};
            run.FirstDay = day;
            run.Fill = fill;
            run.Ink = ink;
            run.Shortened = shortened;
        };
        for (const TDayEntry& e : EntriesOf(marking, date))
            if (e.Kind == TMarkKind::Event && e.Span > 1) {
                const std::size_t before = runs_.size();
                extend(e.Text, true, Light(sheet_.Rgb(e.Color)), Ink(sheet_.Rgb(e.Color)), e.Shortened);
                // A timed trip's bar says its start where it begins.
                if (runs_.size() > before && marking.StartTimes && e.StartMinute >= 0)
                    runs_.back().Name = ClockTime(e.StartMinute) + " " + e.Text;
            }
        std::vector<std::string_view> seen;
        for (const TMarkedDay& d : marking.Shaded) {
            if (d.Date != date || std::find(seen.begin(), seen.end(), d.Name) != seen.end()) continue;
            seen.push_back(d.Name);
            const std::optional<TColor> own = d.Color.empty() ? std::nullopt : ParseColorText(d.Color);
            const TRgb fill = own ? Light(sheet_.Rgb(*own)) : sheet_.Rgb(marking.ShadeColor);
            shade_[static_cast<std::size_t>(day)] = fill;
            shaded_[static_cast<std::size_t>(day)] = true;
            extend(d.Name, false, fill, own ? Ink(sheet_.Rgb(*own)) : kWallWeekText, d.Shortened);
        }
    }
    std::vector<TLaneRun> spans;
    for (const TPeriodRun& run : runs_) spans.push_back(run.Span);
    const std::vector<bool> named = NamedRuns(spans);
    for (std::size_t i = 0; i < runs_.size(); ++i) runs_[i].Label = named[i];
}

// Each day's cell, ground and entries, as every entry size shows them.
void TWallPage::DayTexts() {
    const TDayMarking& marking = r_.Marking;
    days_.assign(static_cast<std::size_t>(length_) + 1, {});
    for (std::int32_t day = 1; day <= length_; ++day) {
        TDay& d = days_[static_cast<std::size_t>(day)];
        const std::int32_t slot = first_ - 1 + day - 1;
        d.Cell = Interior(Cell(slot / 7, slot % 7 + 1));
        d.Ground = shaded_[static_cast<std::size_t>(day)] ? shade_[static_cast<std::size_t>(day)] : background_;
        d.NumberBottom = d.Cell.Y + pad_ / 2 + sheet_.Measure(std::to_string(day), dayFont_).Height;
        // A multi-day event is its bar.
        std::vector<TDayEntry> shown;
        for (const TDayEntry& e : EntriesOf(marking, {r_.Jahr, r_.Monat, day}))
            if (e.Kind != TMarkKind::Event || e.Span <= 1) shown.push_back(e);
        const auto timed = [&](const TDayEntry& e) { return marking.StartTimes && e.StartMinute >= 0; };
        if (marking.StartTimes)
            std::stable_sort(shown.begin(), shown.end(), [&](const TDayEntry& a, const TDayEntry& b) {
                return (timed(a) ? a.StartMinute : -1) < (timed(b) ? b.StartMinute : -1);
            });
        for (const TDayEntry& e : shown) {
            d.Texts.push_back(
                {timed(e) ? ClockTime(e.StartMinute) + " " + e.Text : e.Text, sheet_.Rgb(e.Color), e.Shortened});
            d.Names.push_back(e.Text);
        }
    }
}

// The lanes a labelled run's name needs at the entry size: one where it fits its days on a
// line, else as few as it wraps into within them, at most kLabelLines.
void TWallPage::LabelLines(TPeriodRun& run) const {
    run.Span.Lanes = 1;
    run.Wrapped = false;
    run.TooFewDays = false;
    if (!run.Label) return;
    const auto room = [&](std::int32_t lanes) {
        const TPixelRect a = Interior(Cell(run.Span.Row, run.Span.FirstColumn)),
                         b = Interior(Cell(run.Span.Row, run.Span.LastColumn));
        return TPixelRect{a.X + pad_, 0, b.X + b.W - a.X - 2 * pad_, lanes * laneHeight_ - spacing_};
    };
    const TPixelRect line = room(1);
    if (line.W <= 0 || FitEntries({{run.Name, run.Ink}}, line, line, line, nameFont_, nameFont_.Size, run.Fill,
                                  sheet_.Ppi(), sheet_.Measurer())
                           .NotShown.empty())
        return;
    const TEntryStyle wrapping{true, 0, 0};
    for (std::int32_t lanes = 2; lanes <= kLabelLines; ++lanes) {
        const TPixelRect within = room(lanes);
        if (FitEntries({{run.Name, run.Ink}}, within, within, within, nameFont_, nameFont_.Size, run.Fill, sheet_.Ppi(),
                       sheet_.Measurer(), wrapping)
                .NotShown.empty()) {
            run.Span.Lanes = lanes;
            run.Wrapped = true;
            return;
        }
    }
    run.TooFewDays = true;
}

// The entry size and all that follows from it: the lanes' height, the entries' gap and
// indent, each name's lines and each run's lanes.
void TWallPage::SetEntrySize(std::int32_t size) {
    nameFont_.Size = size;
    laneHeight_ = std::max(1, sheet_.Measure("Ag", nameFont_).Height * 5 / 4);
    spacing_ = std::max(1, laneHeight_ / 10);
    const double namePixels = size * sheet_.Ppi() / 72.0;
    entryStyle_ = {true, std::max(1, Round(namePixels * 0.3)), Round(namePixels * 0.6)};
    for (TPeriodRun& run : runs_) LabelLines(run);
    lanesShown_ = rowHeight_ / laneHeight_ + 1;
    std::vector<TLaneRun> spans;
    for (const TPeriodRun& run : runs_) spans.push_back(run.Span);
    const TLanes lanes = AllocateLanes(spans, lanesShown_);
    for (std::size_t i = 0; i < runs_.size(); ++i) runs_[i].Lane = lanes.Lane[i];
    lanesOfSlot_ = lanes.OfSlot;
}

std::optional<TWallPage::TRunPlace> TWallPage::PlaceOf(const TPeriodRun& run) const {
    const TPixelRect a = Interior(Cell(run.Span.Row, run.Span.FirstColumn)),
                     b = Interior(Cell(run.Span.Row, run.Span.LastColumn));
    const std::int32_t top = a.Y + pad_ / 2 + numberHeight_ + run.Lane * laneHeight_;
    const TPixelRect rowRoom{a.X, a.Y, b.X + b.W - a.X, a.H};
    const TPixelRect strip =
        Intersect({a.X, top + spacing_ / 2, b.X + b.W - a.X, run.Span.Lanes * laneHeight_ - spacing_}, rowRoom);
    const TPixelRect room{strip.X + pad_, strip.Y, strip.W - 2 * pad_, strip.H};
    if (run.Lane >= lanesShown_ || room.W <= 0 || room.H <= 0) return std::nullopt;
    return TRunPlace{strip, room};
}

TFittedEntries TWallPage::FitLabel(const TPeriodRun& run, const TRunPlace& place) const {
    const TEntryStyle wrapping{true, 0, 0};
    return FitEntries({{run.Name, run.Ink}}, place.Room, place.Strip, calendar_, nameFont_, nameFont_.Size, run.Fill,
                      sheet_.Ppi(), sheet_.Measurer(), run.Wrapped ? wrapping : TEntryStyle{});
}

TPixelRect TWallPage::DayRoom(std::int32_t day) const {
    const TDay& d = days_[static_cast<std::size_t>(day)];
    const std::int32_t lanes = lanesOfSlot_[static_cast<std::size_t>(first_ - 1 + day - 1)];
    const std::int32_t top = lanes > 0 ? d.Cell.Y + pad_ / 2 + numberHeight_ + lanes * laneHeight_ : d.NumberBottom;
    return {d.Cell.X + pad_, top, d.Cell.W - 2 * pad_, d.Cell.Y + d.Cell.H - pad_ / 2 - top};
}

TFittedEntries TWallPage::FitDay(std::int32_t day, std::int32_t size) const {
    const TDay& d = days_[static_cast<std::size_t>(day)];
    TFontSpec font = nameFont_;
    font.Size = size;
    return FitEntries(d.Texts, DayRoom(day), d.Cell, calendar_, font, size, d.Ground, sheet_.Ppi(), sheet_.Measurer(),
                      entryStyle_);
}

TWallPage::TEntryOutcome TWallPage::Outcome() const {
    TEntryOutcome outcome;
    for (std::int32_t day = 1; day <= length_; ++day) {
        const TDay& d = days_[static_cast<std::size_t>(day)];
        if (d.Texts.empty()) continue;
        const std::size_t notShown = FitDay(day, nameFont_.Size).NotShown.size();
        outcome.Entries += d.Texts.size() - notShown;
        outcome.Whole = outcome.Whole && notShown == 0;
    }
    std::vector<bool> named(periods_, true);
    for (const TPeriodRun& run : runs_) {
        const std::optional<TRunPlace> place = PlaceOf(run);
        if (!place || (run.Label && !FitLabel(run, *place).NotShown.empty())) named[run.Span.Period] = false;
    }
    outcome.Periods = static_cast<std::size_t>(std::count(named.begin(), named.end(), true));
    outcome.Whole = outcome.Whole && outcome.Periods == periods_;
    return outcome;
}

// One entry size for the page: the user's, or the largest from the sheet's natural size
// down to the floor at which the page shows as many entries in full, and names as many
// periods, as at the floor. A day too crowded for the floor keeps its "+N weitere".
void TWallPage::ChooseEntrySize() {
    // Below a photo the weekday names are sized to stay above the natural size: no more.
    std::int32_t most = nameFont_.Size;
    if (!r_.Wall.NameFont)
        most = photo_ != nullptr ? std::max(NaturalEntrySize(), nameFloor_)
                                 : std::max({most, NaturalEntrySize(), nameFloor_});
    SetEntrySize(most);
    const bool anyEntry = std::any_of(days_.begin(), days_.end(), [](const TDay& d) { return !d.Texts.empty(); });
    if (r_.Wall.NameFont || most <= nameFloor_ || (!anyEntry && runs_.empty())) return;
    const TEntryOutcome atMost = Outcome();
    if (atMost.Whole) return;
    SetEntrySize(nameFloor_);
    const TEntryOutcome atFloor = Outcome();
    const auto keeps = [&](const TEntryOutcome& o) {
        return o.Entries >= atFloor.Entries && o.Periods >= atFloor.Periods;
    };
    if (keeps(atMost)) {
        SetEntrySize(most);
        return;
    }
    for (std::int32_t size = most - 1; size > nameFloor_; --size) {
        SetEntrySize(size);
        if (keeps(Outcome())) return;
    }
    SetEntrySize(nameFloor_);
}

// The shaded days' tints under the lines, as the days outside the month are.
void TWallPage::Tints() {
    TResolvedPage& page = sheet_.Page();
    std::vector<TResolvedItem> tints;
    for (std::int32_t day = 1; day <= length_; ++day)
        if (shaded_[static_cast<std::size_t>(day)]) {
            const std::int32_t slot = first_ - 1 + day - 1;
            const TPixelRect cell = Intersect(Cell(slot / 7, slot % 7 + 1), sheet_.Content());
            if (cell.W > 0 && cell.H > 0)
                tints.emplace_back(TResolvedFill{cell, shade_[static_cast<std::size_t>(day)]});
        }
    page.Items.insert(page.Items.begin() + static_cast<std::ptrdiff_t>(underTheLines_), tints.begin(), tints.end());
}

// Each run in its lanes under the day numbers: a bar filled, a name where its run carries
// it. A name left out is told once a period, however many rows leave it out; that only
// these rows' days are too few is said only where another row of the period shows it.
void TWallPage::PeriodLanes() {
    Tints();
    TResolvedPage& page = sheet_.Page();
    std::vector<const TPeriodRun*> leftOut;
    std::vector<bool> named(periods_, false);
    for (const TPeriodRun& run : runs_) {
        const std::optional<TRunPlace> place = PlaceOf(run);
        if (!place) {
            leftOut.push_back(&run);
            continue;
        }
        if (run.Bar) sheet_.Fill(place->Strip, run.Fill);
        if (!run.Label) continue;
        TFittedEntries fitted = FitLabel(run, *place);
        if (!fitted.NotShown.empty()) { // too few days in this row, or the cell full below
            leftOut.push_back(&run);
            continue;
        }
        named[run.Span.Period] = true;
        for (TResolvedText& text : fitted.Runs) {
            text.Row = run.Span.Row + 2;
            text.Column = run.Span.FirstColumn;
            text.Day = run.FirstDay;
            page.Items.emplace_back(std::move(text));
        }
    }
    std::vector<bool> told(periods_, false);
    for (const TPeriodRun* run : leftOut) {
        if (told[run->Span.Period]) continue;
        told[run->Span.Period] = true;
        const bool tooFewDays = run->TooFewDays && named[run->Span.Period];
        page.LeftOut.push_back({{r_.Jahr, r_.Monat, run->FirstDay}, run->Name, tooFewDays});
    }
    // A name cut before it came here is not shown in full where it stands either.
    for (const TPeriodRun& run : runs_)
        if (run.Shortened && named[run.Span.Period] && !told[run.Span.Period]) {
            told[run.Span.Period] = true;
            page.LeftOut.push_back({{r_.Jahr, r_.Monat, run.FirstDay}, run.Name});
        }
}

// Each day's number in its cell's upper corner, its entries below it (and below the lanes),
// all in the page's entry size; where a day does not fit whole, one smaller size for the
// page (no less than the floor), taken only by the days it lets fit whole.
void TWallPage::DayCells() {
    const TDayMarking& marking = r_.Marking;
    TResolvedPage& page = sheet_.Page();
    std::int32_t smaller = 0; // the page's second size, 0: none
    for (std::int32_t day = 1; day <= length_; ++day) {
        const TDay& d = days_[static_cast<std::size_t>(day)];
        const std::int32_t slot = first_ - 1 + day - 1, row = slot / 7, column = slot % 7 + 1;
        TFontSpec numberFont = dayFont_;
        numberFont.Color = DayNumberColor(marking, TColoredDays::Holidays, EntriesOf(marking, {r_.Jahr, r_.Monat, day}),
                                          column, dayFont_.Color);
        TResolvedText& number = sheet_.Text(TTextRole::DayNumber, std::to_string(day), numberFont, d.Ground, d.Cell,
                                            d.Cell.X + pad_, d.Cell.Y + pad_ / 2);
        number.Row = row + 2;
        number.Column = column;
        number.Day = day;
        if (d.Texts.empty() || FitDay(day, nameFont_.Size).NotShown.empty()) continue;
        if (smaller > 0 && FitDay(day, smaller).NotShown.empty()) continue;
        for (std::int32_t size = (smaller > 0 ? smaller : nameFont_.Size) - 1; size >= nameFloor_; --size)
            if (FitDay(day, size).NotShown.empty()) {
                smaller = size;
                break;
            }
    }
    for (std::int32_t day = 1; day <= length_; ++day) {
        const TDay& d = days_[static_cast<std::size_t>(day)];
        if (d.Texts.empty()) continue;
        const std::int32_t slot = first_ - 1 + day - 1;
        TFittedEntries fitted = FitDay(day, nameFont_.Size);
        if (!fitted.NotShown.empty() && smaller > 0)
            if (TFittedEntries less = FitDay(day, smaller); less.NotShown.empty()) fitted = std::move(less);
        for (TResolvedText& run : fitted.Runs) {
            run.Row = slot / 7 + 2;
            run.Column = slot % 7 + 1;
            run.Day = day;
            page.Items.emplace_back(std::move(run));
        }
        for (const std::size_t i : fitted.Told) page.LeftOut.push_back({{r_.Jahr, r_.Monat, day}, d.Names[i]});
    }
}

TWallPage::TMiniFit TWallPage::MiniMonthFit(const TPixelRect& room, std::int32_t lines, std::int32_t columns) const {
    const std::int32_t pad = std::max(1, room.H / 16);
    TMiniFit fit{{room.X + pad, room.Y + pad, room.W - 2 * pad, room.H - 2 * pad}, 0, 0};
    const TPixelRect& inner = fit.Inner;
    fit.ColumnWidth = inner.W / columns;
    if (fit.ColumnWidth <= 0 || inner.H <= 0) return fit;
    TFontSpec font{kDefaultFace, sheet_.Points(inner.H / static_cast<double>(lines) * 0.8), 0, 0};
    while (font.Size > 1 && (sheet_.Measure("30", font).Width > fit.ColumnWidth * 9 / 10 ||
                             sheet_.Measure("30", font).Height * lines > inner.H))
        --font.Size;
    fit.Size = font.Size < 4 ? 0 : font.Size;
    return fit;
}

void TWallPage::MarkedMiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room, const TFontSpec& font) {
    if (year < 1 || year > 9999 || font.Size <= 0) return;
    const auto [inner, columnWidth, size] = MiniMonthFit(room, 8);
    if (size < font.Size) return;
    sheet_.Fill(room, kOutside); // over the line between the cells it spans
    const std::int32_t lineHeight = sheet_.Measure("30", font).Height;
    TFontSpec bold = font;
    bold.Style = fsBold;
    const std::string name = language_.Months[static_cast<std::size_t>(month - 1)] + " " + std::to_string(year);
    TResolvedText& title = sheet_.Text(TTextRole::MiniMonth, name, sheet_.Shrunk(bold, name, inner.W), kOutside,
                                       {inner.X, inner.Y, inner.W, lineHeight}, 0, 0, true);
    title.Day = 0;
    for (std::int32_t k = 0; k < 7; ++k) {
        const std::string& day = language_.ShortWeekdays[static_cast<std::size_t>(k)];
        const std::size_t initial = day.empty() ? 0 : utf8::Decode(day, 0).Length; // one character
        TFontSpec f = bold;
        f.Color = DayNumberColor(r_.Marking, TColoredDays::Holidays, {}, k + 1, font.Color);
        TResolvedText& run =
            sheet_.Text(TTextRole::MiniMonth, day.substr(0, initial), f, kOutside,
                        {inner.X + k * columnWidth, inner.Y + lineHeight, columnWidth, lineHeight}, 0, 0, true);
        run.Column = k + 1;
    }
    const std::int32_t first = FirstWeekdayColumn(year, month);
    const std::int32_t length = MonthLength(year, month);
    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1;
        TFontSpec f = font;
        f.Color = DayNumberColor(r_.Marking, TColoredDays::Holidays, EntriesOf(r_.Marking, {year, month, day}),
                                 slot % 7 + 1, font.Color);
        const TPixelRect at{inner.X + (slot % 7) * columnWidth, inner.Y + (2 + slot / 7) * lineHeight, columnWidth,
                            lineHeight};
        TResolvedText& run = sheet_.Text(TTextRole::MiniMonth, std::to_string(day), f, kOutside, at, 0, 0, true);
        run.Day = day;
        run.Row = slot / 7;
        run.Column = slot % 7 + 1;
    }
}

// Two halves of seven columns with one column between them; five lines: the name, the
// weekdays, three weeks.
constexpr std::int32_t kHalvedColumns = 15, kHalvedLines = 5;

void TWallPage::HalvedMiniMonth(std::int32_t year, std::int32_t month, const TPixelRect& room, const TFontSpec& font) {
    if (year < 1 || year > 9999 || font.Size <= 0) return;
    // Named, not bound: lambdas below may not capture structured bindings before clang 16.
    const TMiniFit fit = MiniMonthFit(room, kHalvedLines, kHalvedColumns);
    const TPixelRect inner = fit.Inner;
    const std::int32_t columnWidth = fit.ColumnWidth;
    if (fit.Size < font.Size) return;
    sheet_.Fill(room, kOutside); // over the line between the cells it spans
    const std::int32_t lineHeight = sheet_.Measure("30", font).Height;
    TFontSpec bold = font;
    bold.Style = fsBold;
    const std::string name = language_.Months[static_cast<std::size_t>(month - 1)] + " " + std::to_string(year);
    TResolvedText& title = sheet_.Text(TTextRole::MiniMonth, name, sheet_.Shrunk(bold, name, inner.W), kOutside,
                                       {inner.X, inner.Y, inner.W, lineHeight}, 0, 0, true);
    title.Day = 0;
    const auto at = [&](std::int32_t half, std::int32_t column, std::int32_t line) {
        return TPixelRect{inner.X + (half * 8 + column) * columnWidth, inner.Y + line * lineHeight, columnWidth,
                          lineHeight};
    };
    for (std::int32_t half = 0; half < 2; ++half)
        for (std::int32_t k = 0; k < 7; ++k) {
            const std::string& day = language_.ShortWeekdays[static_cast<std::size_t>(k)];
            TFontSpec f = bold;
            f.Color = DayNumberColor(r_.Marking, TColoredDays::Holidays, {}, k + 1, font.Color);
            TResolvedText& run =
                sheet_.Text(TTextRole::MiniMonth, day.substr(0, day.empty() ? 0 : utf8::Decode(day, 0).Length), f,
                            kOutside, at(half, k, 1), 0, 0, true);
            run.Column = k + 1;
        }
    const std::int32_t first = FirstWeekdayColumn(year, month);
    const std::int32_t length = MonthLength(year, month);
    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1, week = slot / 7;
        TFontSpec f = font;
        f.Color = DayNumberColor(r_.Marking, TColoredDays::Holidays, EntriesOf(r_.Marking, {year, month, day}),
                                 slot % 7 + 1, font.Color);
        TResolvedText& run = sheet_.Text(TTextRole::MiniMonth, std::to_string(day), f, kOutside,
                                         at(week / 3, slot % 7, 2 + week % 3), 0, 0, true);
        run.Day = day;
        run.Row = week;
        run.Column = slot % 7 + 1;
    }
}

// The months before and after in the empty cells, two at most each.
void TWallPage::SmallMonths() {
    const std::int32_t lead = first_ - 1, used = lead + length_;
    const std::int32_t last = rows_ - 1;
    const std::int32_t trailing = rows_ < 6 ? rows_ * 7 - used : used <= 35 ? 7 : 42 - used;
    const auto span = [&](std::int32_t row, std::int32_t fromColumn, std::int32_t count) {
        const TPixelRect a = Interior(Cell(row, fromColumn)), b = Interior(Cell(row, fromColumn + count - 1));
        return TPixelRect{a.X, a.Y, b.X + b.W - a.X, a.H};
    };
    const std::int32_t prevYear = r_.Monat == 1 ? r_.Jahr - 1 : r_.Jahr, prevMonth = r_.Monat == 1 ? 12 : r_.Monat - 1;
    const std::int32_t nextYear = r_.Monat == 12 ? r_.Jahr + 1 : r_.Jahr, nextMonth = r_.Monat == 12 ? 1 : r_.Monat + 1;
    struct TPlace {
        std::int32_t Year, Month;
        TPixelRect Room;
    };
    std::vector<TPlace> places;
    if (lead > 0) places.push_back({prevYear, prevMonth, span(0, 1, std::min(lead, 2))});
    else if (trailing == 7) places.push_back({prevYear, prevMonth, span(last, 1, 2)});
    if (trailing > 0) {
        const std::int32_t count = std::min(trailing, 2);
        places.push_back({nextYear, nextMonth, span(last, 8 - count, count)});
    }
    // Below a photo the cells are low: a small month comes only at one size for the page, and
    // only where it is as legible as the entries.
    const bool marked = !r_.Marking.Days.empty() || !r_.Marking.Shaded.empty() || photo_ != nullptr;
    if (!marked) {
        for (const TPlace& p : places) MiniMonth(p.Year, p.Month, p.Room);
        return;
    }
    // One size for the page: the largest room's; a smaller room keeps it or has none.
    std::int32_t size = 0;
    for (const TPlace& p : places) size = std::max(size, MiniMonthFit(p.Room, 8).Size);
    if (photo_ != nullptr && size < nameFloor_) {
        // Too low for eight lines at the entries' floor: halved, where that reaches it.
        size = 0;
        for (const TPlace& p : places) size = std::max(size, MiniMonthFit(p.Room, kHalvedLines, kHalvedColumns).Size);
        if (size < nameFloor_) return;
        const TFontSpec font{kDefaultFace, size, 0, RgbToColor(kMiniText.R, kMiniText.G, kMiniText.B)};
        for (const TPlace& p : places) HalvedMiniMonth(p.Year, p.Month, p.Room, font);
        return;
    }
    const TFontSpec font{kDefaultFace, size, 0, RgbToColor(kMiniText.R, kMiniText.G, kMiniText.B)};
    for (const TPlace& p : places) MarkedMiniMonth(p.Year, p.Month, p.Room, font);
}

} // namespace

TResolvedPage LayOutWallPage(const TWallPageRequest& request, const TRenderContext& context,
                             const TPageLanguage& language, TTextMeasurer& measurer, const TResolvedPicture* photo) {
    return TWallPage(request, context, language, measurer, photo).Make();
}

TPixelRect PhotoRoom(const TWallPageRequest& request, int pixelsPerInch) {
    return PhotoAndCalendar(request, pixelsPerInch).first;
}

TPhotoPlan PlanPhoto(std::int32_t sourceWidth, std::int32_t sourceHeight, const TPixelRect& room, TPhotoFit fit,
                     int pixelsPerInch, TPhotoFocus focus) {
    TPhotoPlan plan;
    if (sourceWidth <= 0 || sourceHeight <= 0 || room.W <= 0 || room.H <= 0) return plan;
    const double sx = static_cast<double>(room.W) / sourceWidth, sy = static_cast<double>(room.H) / sourceHeight;
    const double scale = fit == TPhotoFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const auto within = [](double v, std::int32_t most) { return std::clamp(Round(v), 1, most); };
    if (fit == TPhotoFit::Cover) {
        const std::int32_t w = within(room.W / scale, sourceWidth), h = within(room.H / scale, sourceHeight);
        const std::int32_t y = focus == TPhotoFocus::Top      ? 0
                               : focus == TPhotoFocus::Bottom ? sourceHeight - h
                                                              : (sourceHeight - h) / 2;
        plan.Cut = {(sourceWidth - w) / 2, y, w, h};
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
