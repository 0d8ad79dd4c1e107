// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The year on one page: the year as a title and twelve small months, each with its name, a
// short weekday row and a narrow ISO week column, in the wall page's style and margins.
#include "orvanta/layout.hpp"

#include "entries.hpp"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

std::int32_t Round(double v) { return static_cast<std::int32_t>(std::lround(v)); }

class TYearPage {
public:
    TYearPage(const TPageRequest& r, const TRenderContext& context, const TPageLanguage& language,
              TTextMeasurer& measurer)
        : r_(r), context_(context), language_(language), measurer_(measurer), ppi_(context.PixelsPerInch) {}

    TResolvedPage Make();

private:
    std::int32_t Points(double pixels) const { return std::max(1, static_cast<std::int32_t>(pixels * 72.0 / ppi_)); }
    TRgb Rgb(TColor c) const { return ResolveColor(c, context_.Palette); }
    void Fill(const TPixelRect& rect, TRgb color) {
        const TPixelRect clipped = Intersect(rect, content_);
        if (clipped.W > 0 && clipped.H > 0) page_.Items.emplace_back(TResolvedFill{clipped, color});
    }
    // A text centred in its cell and drawn only inside it.
    TResolvedText& Centred(TTextRole role, std::string text, const TFontSpec& font, TRgb brush, const TPixelRect& cell);
    TFontSpec Shrunk(TFontSpec font, const std::string& text, std::int32_t width, std::int32_t height) {
        while (font.Size > 1) {
            const TTextMetrics m = measurer_.Measure(text, font, ppi_);
            if (m.Width <= width && m.Height <= height) break;
            --font.Size;
        }
        return font;
    }
    void Month(std::int32_t place, std::int32_t year, std::int32_t month, const TPixelRect& box);

    const TPageRequest& r_;
    const TRenderContext& context_;
    const TPageLanguage& language_;
    TTextMeasurer& measurer_;
    const int ppi_;
    TResolvedPage page_;
    TPixelRect content_;
    TFontSpec nameFont_, weekdayFont_, weekFont_, dayFont_;
};

TResolvedText& TYearPage::Centred(TTextRole role, std::string text, const TFontSpec& font, TRgb brush,
                                  const TPixelRect& cell) {
    page_.Items.emplace_back(
        PlacedText(role, std::move(text), font, Rgb(font.Color), brush, cell, content_, 0, 0, true, ppi_, measurer_));
    return std::get<TResolvedText>(page_.Items.back());
}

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
    const TRgb background = Rgb(r_.HintergrundFarbe);
    const TRgb band = r_.Wall.BandColor ? Rgb(*r_.Wall.BandColor) : kWallBand;
    const TPixelRect nameLine{box.X, lineY(0), box.W, lineY(1) - lineY(0)};
    TResolvedText& name =
        Centred(TTextRole::MiniMonth, LongMonthName(language_.Months, month), nameFont_, background, nameLine);
    name.Row = place;
    name.Column = month;
    const TPixelRect header{box.X, lineY(1), box.W, lineY(2) - lineY(1)};
    Fill(header, band);
    Fill({box.X, lineY(2), weekWidth, lineY(8) - lineY(2)}, kWallWeekColumn);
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
        const bool holiday = std::any_of(marking.Days.begin(), marking.Days.end(), [&](const TMarkedDay& d) {
            return d.Date == date && d.Kind == TMarkKind::Holiday;
        });
        TFontSpec font = dayFont_;
        if (holiday && marking.HolidayColor) font.Color = *marking.HolidayColor;
        else if (column == 7 && marking.SundayColor) font.Color = *marking.SundayColor;
        else if (column == 6 && marking.SaturdayColor) font.Color = *marking.SaturdayColor;
        TResolvedText& run =
            Centred(TTextRole::DayNumber, std::to_string(day), font, background, cell(row + 1, column));
        run.Row = row;
        run.Column = column;
        run.Day = day;
    }
}

TResolvedPage TYearPage::Make() {
    page_.Breite = r_.Breite;
    page_.Hoehe = r_.Hoehe;
    page_.PixelsPerInch = ppi_;
    page_.Jahr = r_.Jahr;
    page_.Monat = r_.YearPage.StartMonth;
    page_.MonthName = "Übersicht";
    page_.Items.emplace_back(TResolvedFill{{0, 0, r_.Breite, r_.Hoehe}, TRgb{0xFF, 0xFF, 0xFF}});
    content_ = InsideMargins(r_, ppi_);
    Fill(content_, Rgb(r_.HintergrundFarbe));
    const TPixelRect& c = content_;
    const std::int32_t start = r_.YearPage.StartMonth;
    if (start < 1 || start > 12) {
        page_.Failure = Error::RangeCheck();
        return std::move(page_);
    }

    const std::int32_t titleHeight = Round(c.H * 0.08), gap = Round(c.H * 0.015);
    std::string title = std::to_string(r_.Jahr);
    if (start != 1)
        title = LongMonthName(language_.Months, start) + " " + std::to_string(r_.Jahr) + " \u2013 " +
                LongMonthName(language_.Months, start - 1) + " " + std::to_string(r_.Jahr + 1);
    const TFontSpec titleFont =
        r_.Wall.TitleFont.value_or(TFontSpec{"Arial", Points(titleHeight * 0.62), fsBold, clBlack});
    Centred(TTextRole::MonthName, title, Shrunk(titleFont, title, c.W, titleHeight), Rgb(r_.HintergrundFarbe),
            {c.X, c.Y, c.W, titleHeight});

    const bool portrait = r_.Hoehe >= r_.Breite;
    const std::int32_t columns = portrait ? 3 : 4, rows = portrait ? 4 : 3;
    const std::int32_t top = c.Y + titleHeight + gap;
    const std::int32_t gapX = Round(c.W * 0.04), gapY = Round((c.Y + c.H - top) * 0.03);
    const std::int32_t boxW = (c.W - (columns - 1) * gapX) / columns;
    const std::int32_t boxH = (c.Y + c.H - top - (rows - 1) * gapY) / rows;
    // One size for all twelve months: the widest the narrowest cell still holds.
    const std::int32_t lineH = boxH / 8, dayW = (boxW - Round(boxW * 0.1)) / 7;
    const TColor black = clBlack;
    dayFont_ = Shrunk({"Arial", Points(lineH * 0.62), 0, black}, "30", dayW * 9 / 10, lineH);
    weekdayFont_ = Shrunk({"Arial", dayFont_.Size, fsBold, black}, "Mo", dayW * 9 / 10, lineH);
    for (const std::string& name : language_.ShortWeekdays)
        weekdayFont_ = Shrunk(weekdayFont_, name, dayW * 9 / 10, lineH);
    weekFont_ = Shrunk(
        {"Arial", std::max(1, dayFont_.Size * 3 / 4), 0, RgbToColor(kWallWeekText.R, kWallWeekText.G, kWallWeekText.B)},
        "53", Round(boxW * 0.1) - 1, lineH);
    nameFont_ = {"Arial", Points(lineH * 0.7), fsBold, black};
    for (const std::string& name : language_.Months) nameFont_ = Shrunk(nameFont_, name, boxW, lineH);

    try {
        for (std::int32_t place = 0; place < 12; ++place) {
            const std::int32_t month = (start - 1 + place) % 12 + 1, year = r_.Jahr + (start - 1 + place) / 12;
            const std::int32_t col = place % columns, row = place / columns;
            Month(place + 1, year, month, {c.X + col * (boxW + gapX), top + row * (boxH + gapY), boxW, boxH});
        }
    } catch (const Error& e) { page_.Failure = e; } // a year the calendar refuses
    return std::move(page_);
}

} // namespace

TResolvedPage LayOutYearPage(const TPageRequest& request, const TRenderContext& context, const TPageLanguage& language,
                             TTextMeasurer& measurer) {
    return TYearPage(request, context, language, measurer).Make();
}

} // namespace orvanta
