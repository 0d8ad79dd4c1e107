// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The year on one page: the year as a title and twelve small months, each with its name, a
// short weekday row and a narrow ISO week column, in the wall page's style and margins.
#include "orvanta/layout.hpp"

#include "sheet.hpp"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

class TYearPage {
public:
    TYearPage(const TYearPageRequest& r, const TRenderContext& context, const TPageLanguage& language,
              TTextMeasurer& measurer)
        : r_(r), language_(language), sheet_(r, context, measurer, r.YearPage.StartMonth) {}

    TResolvedPage Make();

private:
    // A text centred in its cell and drawn only inside it.
    TResolvedText& Centred(TTextRole role, std::string text, const TFontSpec& font, TRgb brush,
                           const TPixelRect& cell) {
        return sheet_.Text(role, std::move(text), font, brush, cell, 0, 0, true);
    }
    void Month(std::int32_t place, std::int32_t year, std::int32_t month, const TPixelRect& box);
    void Legend(const TPixelRect& room);

    const TYearPageRequest& r_;
    const TPageLanguage& language_;
    TSheet sheet_;
    TFontSpec nameFont_, weekdayFont_, weekFont_, dayFont_;
};

// Eight lines: the name, the weekdays, six weeks; the week column a little narrower than a day's.
void TYearPage::Month(std::int32_t place, std::int32_t year, std::int32_t month, const TPixelRect& box) {
    const std::int32_t first = FirstWeekdayColumn(year, month), length = MonthLength(year, month);
    const auto lineY = [&](std::int32_t k) { return box.Y + Round(k * box.H / 8.0); };
    const std::int32_t weekWidth = Round(box.W * 0.1);
    const auto columnX = [&](std::int32_t k) { // k = 0: the week column, 1..7 the days, 8 the right edge
        return k == 0 ? box.X : box.X + weekWidth + Round((k - 1) * (box.W - weekWidth) / 7.0);
    };
    const auto cell = [&](std::int32_t line, std::int32_t column) {
        return TPixelRect{columnX(column), lineY(line), columnX(column + 1) - columnX(column),
                          lineY(line + 1) - lineY(line)};
    };
    const TRgb background = sheet_.Rgb(r_.HintergrundFarbe);
    const TRgb band = r_.Wall.BandColor ? sheet_.Rgb(*r_.Wall.BandColor) : kWallBand;
    const TPixelRect nameLine{box.X, lineY(0), box.W, lineY(1) - lineY(0)};
    TResolvedText& name =
        Centred(TTextRole::MiniMonth, LongMonthName(language_.Months, month), nameFont_, background, nameLine);
    name.Row = place;
    name.Column = month;
    const TPixelRect header{box.X, lineY(1), box.W, lineY(2) - lineY(1)};
    sheet_.Fill(header, band);
    sheet_.Fill({box.X, lineY(2), weekWidth, lineY(8) - lineY(2)}, kWallWeekColumn);
    for (std::int32_t k = 1; k <= 7; ++k) {
        TResolvedText& run = Centred(TTextRole::WeekdayName, language_.ShortWeekdays[static_cast<std::size_t>(k - 1)],
                                     weekdayFont_, band, cell(1, k));
        run.Column = k;
    }
    for (std::int32_t row = 1; row <= 6; ++row) {
        const std::int32_t day = (row - 1) * 7 - (first - 1) + 1;
        if (day > length) break; // a sixth row the month does not reach
        const std::int32_t dayOfRow = std::max(day, 1);
        TResolvedText& week = Centred(TTextRole::WeekNumber, std::to_string(CalendarWeek(year, month, dayOfRow)),
                                      weekFont_, kWallWeekColumn, cell(row + 1, 0));
        week.Row = row;
        week.Day = dayOfRow;
    }
    const TDayMarking& marking = r_.Marking;
    for (std::int32_t day = 1; day <= length; ++day) {
        const std::int32_t slot = first - 1 + day - 1, row = slot / 7 + 1, column = slot % 7 + 1;
        const TDate date{year, month, day};
        const std::vector<TDayEntry> entries = EntriesOf(marking, date);
        TFontSpec font = dayFont_;
        font.Color = DayNumberColor(marking, TColoredDays::Holidays, entries, column, dayFont_.Color);
        // A shaded period's day tinted, the first period's tint where several meet.
        TRgb ground = background;
        const auto period = std::find_if(marking.Shaded.begin(), marking.Shaded.end(),
                                         [&](const TMarkedDay& d) { return d.Date == date; });
        const TPixelRect at = cell(row + 1, column);
        if (period != marking.Shaded.end()) {
            ground = sheet_.ShadeOf(*period, marking);
            sheet_.Fill(at, ground);
        }
        TResolvedText& run = Centred(TTextRole::DayNumber, std::to_string(day), font, ground, at);
        run.Row = row;
        run.Column = column;
        run.Day = day;
        // A day with events underlined in the first event's colour, below its number.
        const auto event =
            std::find_if(entries.begin(), entries.end(), [](const TDayEntry& e) { return e.Kind == TMarkKind::Event; });
        if (event != entries.end()) {
            const std::int32_t thick = std::max(1, Round(at.H * 0.08));
            const std::int32_t y = std::min(run.Box.Y + run.Box.H, at.Y + at.H - thick);
            sheet_.Fill(Intersect({run.Box.X, y, run.Box.W, thick}, at), sheet_.Rgb(event->Color));
        }
    }
}

// The shaded periods' names, each after a swatch of its tint, in one line below the
// months; a name without room is told, not dropped.
void TYearPage::Legend(const TPixelRect& room) {
    const TDayMarking& marking = r_.Marking;
    std::vector<const TMarkedDay*> periods; // the first day of each name, in date order
    for (const TMarkedDay& d : marking.Shaded)
        if (std::none_of(periods.begin(), periods.end(), [&](const TMarkedDay* p) { return p->Name == d.Name; }))
            periods.push_back(&d);
    TFontSpec font = weekFont_;
    font.Size = std::max(weekFont_.Size, dayFont_.Size * 4 / 5);
    font.Color = clBlack;
    const std::int32_t lineHeight = sheet_.Measure("Ag", font).Height;
    const std::int32_t swatch = std::max(1, lineHeight * 3 / 4), space = std::max(1, lineHeight / 2);
    std::int32_t x = room.X;
    const std::int32_t y = room.Y + (room.H - lineHeight) / 2;
    const TRgb background = sheet_.Rgb(r_.HintergrundFarbe);
    for (const TMarkedDay* p : periods) {
        const std::int32_t width = sheet_.Measure(p->Name, font).Width;
        if (lineHeight > room.H || x + swatch + space / 2 + width > room.X + room.W) {
            sheet_.Page().LeftOut.push_back({p->Date, p->Name});
            continue;
        }
        if (p->Shortened) sheet_.Page().LeftOut.push_back({p->Date, p->Name});
        sheet_.Fill({x, y + (lineHeight - swatch) / 2, swatch, swatch}, sheet_.ShadeOf(*p, marking));
        x += swatch + space / 2;
        TResolvedText& name = sheet_.Text(TTextRole::DayName, p->Name, font, background, room, x, y);
        name.Day = p->Date.Tag;
        x += width + space * 2;
    }
}

TResolvedPage TYearPage::Make() {
    TResolvedPage& page = sheet_.Page();
    page.MonthName = "Übersicht";
    sheet_.Paper();
    const TPixelRect& c = sheet_.Content();
    sheet_.Fill(c, sheet_.Rgb(r_.HintergrundFarbe));
    const std::int32_t start = r_.YearPage.StartMonth;
    if (start < 1 || start > 12) {
        page.Failure = Error::RangeCheck();
        return sheet_.Finish();
    }

    const std::int32_t titleHeight = Round(c.H * 0.08), gap = Round(c.H * 0.015);
    std::string title = std::to_string(r_.Jahr);
    if (start != 1)
        title = LongMonthName(language_.Months, start) + " " + std::to_string(r_.Jahr) + " \u2013 " +
                LongMonthName(language_.Months, start - 1) + " " + std::to_string(r_.Jahr + 1);
    const TFontSpec titleFont =
        r_.Wall.TitleFont.value_or(TFontSpec{kDefaultFace, sheet_.Points(titleHeight * 0.62), fsBold, clBlack});
    Centred(TTextRole::MonthName, title, sheet_.Shrunk(titleFont, title, c.W, titleHeight),
            sheet_.Rgb(r_.HintergrundFarbe), {c.X, c.Y, c.W, titleHeight});

    const bool portrait = r_.Hoehe >= r_.Breite;
    const std::int32_t columns = portrait ? 3 : 4, rows = portrait ? 4 : 3;
    const std::int32_t top = c.Y + titleHeight + gap;
    // The shaded periods' legend takes a line at the foot.
    const std::int32_t legendHeight = r_.Marking.Shaded.empty() ? 0 : Round(c.H * 0.035);
    const std::int32_t bottom = c.Y + c.H - legendHeight;
    const std::int32_t gapX = Round(c.W * 0.04), gapY = Round((bottom - top) * 0.03);
    const std::int32_t boxW = (c.W - (columns - 1) * gapX) / columns;
    const std::int32_t boxH = (bottom - top - (rows - 1) * gapY) / rows;
    // One size for all twelve months: the widest the narrowest cell still holds.
    const std::int32_t lineH = boxH / 8, dayW = (boxW - Round(boxW * 0.1)) / 7;
    const TColor black = clBlack;
    dayFont_ = sheet_.Shrunk({kDefaultFace, sheet_.Points(lineH * 0.62), 0, black}, "30", dayW * 9 / 10, lineH);
    weekdayFont_ = sheet_.Shrunk({kDefaultFace, dayFont_.Size, fsBold, black}, "Mo", dayW * 9 / 10, lineH);
    for (const std::string& name : language_.ShortWeekdays)
        weekdayFont_ = sheet_.Shrunk(weekdayFont_, name, dayW * 9 / 10, lineH);
    weekFont_ = sheet_.Shrunk({kDefaultFace, std::max(1, dayFont_.Size * 3 / 4), 0,
                               RgbToColor(kWallWeekText.R, kWallWeekText.G, kWallWeekText.B)},
                              "53", Round(boxW * 0.1) - 1, lineH);
    nameFont_ = {kDefaultFace, sheet_.Points(lineH * 0.7), fsBold, black};
    for (const std::string& name : language_.Months) nameFont_ = sheet_.Shrunk(nameFont_, name, boxW, lineH);

    try {
        for (std::int32_t place = 0; place < 12; ++place) {
            const std::int32_t month = (start - 1 + place) % 12 + 1, year = r_.Jahr + (start - 1 + place) / 12;
            const std::int32_t col = place % columns, row = place / columns;
            Month(place + 1, year, month, {c.X + col * (boxW + gapX), top + row * (boxH + gapY), boxW, boxH});
        }
        if (legendHeight > 0) Legend({c.X, bottom, c.W, legendHeight});
    } catch (const Error& e) { page.Failure = e; } // a year the calendar refuses
    return sheet_.Finish();
}

} // namespace

TResolvedPage LayOutYearPage(const TYearPageRequest& request, const TRenderContext& context,
                             const TPageLanguage& language, TTextMeasurer& measurer) {
    return TYearPage(request, context, language, measurer).Make();
}

} // namespace orvanta
