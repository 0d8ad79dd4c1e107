// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The year on one page: the year as a title and twelve small months, each with its name, a
// short weekday row and a narrow ISO week column, in the wall page's style and margins.
#include "orvanta/layout.hpp"

#include "sheet.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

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
    // Whether a date lies in the twelve months shown.
    bool Shown(const TDate& date) const {
        const std::int32_t k = date.Jahr * 12 + date.Monat - 1, first = r_.Jahr * 12 + r_.YearPage.StartMonth - 1;
        return k >= first && k < first + 12;
    }
    // The foot: a swatch for each source and colour of the shaded periods with their names,
    // then the holidays with their dates, in lines as the width allows; its height on the
    // page (0: nothing to show), which the months leave it.
    struct TFootPiece {
        std::optional<TRgb> Swatch;
        std::string Text;
        TDate Date;
        bool Shortened = false;
        bool NewLine = false; // the holidays begin a line of their own
        std::int32_t Width = 0, Line = 0, X = 0;
    };
    std::int32_t PlanFoot(std::int32_t width, std::int32_t most);
    void Foot(const TPixelRect& room);
    // Which days carry an event's mark: those with an all-day event or a one-off; an
    // appointment that comes back on other days would mark every week and tell nothing.
    void MarkableEvents();

    const TYearPageRequest& r_;
    const TPageLanguage& language_;
    TSheet sheet_;
    TFontSpec nameFont_, weekdayFont_, weekFont_, dayFont_;
    TFontSpec footFont_;
    std::int32_t footLine_ = 0, footText_ = 0, swatch_ = 0, space_ = 0;
    std::vector<TFootPiece> foot_;
    std::set<std::pair<std::string, std::string>> repeated_; // timed events by name and source, on several days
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
        // A day with an all-day event or a one-off underlined in the first such event's colour,
        // below its number.
        const auto event = std::find_if(marking.Days.begin(), marking.Days.end(), [&](const TMarkedDay& d) {
            return d.Date == date && d.Kind == TMarkKind::Event &&
                   (d.StartMinute < 0 || d.Span > 1 || repeated_.count({d.Name, d.Source}) == 0);
        });
        if (event != marking.Days.end()) {
            const std::optional<TColor> own = event->Color.empty() ? std::nullopt : ParseColorText(event->Color);
            const std::int32_t thick = std::max(1, Round(at.H * 0.08));
            const std::int32_t y = std::min(run.Box.Y + run.Box.H, at.Y + at.H - thick);
            sheet_.Fill(Intersect({run.Box.X, y, run.Box.W, thick}, at), sheet_.Rgb(own.value_or(marking.EventColor)));
        }
    }
}

void TYearPage::MarkableEvents() {
    std::map<std::pair<std::string, std::string>, TDate> firstDay;
    for (const TMarkedDay& d : r_.Marking.Days) {
        if (d.Kind != TMarkKind::Event || d.StartMinute < 0 || d.Span > 1) continue;
        const auto [at, added] = firstDay.try_emplace({d.Name, d.Source}, d.Date);
        if (!added && at->second != d.Date) repeated_.insert(at->first);
    }
}

std::int32_t TYearPage::PlanFoot(std::int32_t width, std::int32_t most) {
    const TDayMarking& marking = r_.Marking;
    // A swatch for each source and colour, its periods' names beside it in date order.
    struct TGroup {
        std::string Source;
        TRgb Color;
        std::vector<const TMarkedDay*> Periods;
    };
    std::vector<TGroup> groups;
    for (const TMarkedDay& d : marking.Shaded) {
        if (!Shown(d.Date)) continue;
        const TRgb color = sheet_.ShadeOf(d, marking);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const TGroup& g) { return g.Source == d.Source && g.Color == color; });
        if (group == groups.end()) group = groups.insert(groups.end(), TGroup{d.Source, color, {}});
        if (std::none_of(group->Periods.begin(), group->Periods.end(),
                         [&](const TMarkedDay* p) { return p->Name == d.Name; }))
            group->Periods.push_back(&d);
    }
    for (const TGroup& g : groups) {
        TFootPiece piece{g.Color, {}, g.Periods.front()->Date};
        for (const TMarkedDay* p : g.Periods) {
            const std::string more = piece.Text.empty() ? p->Name : piece.Text + ", " + p->Name;
            // Names past the line's end are told, not dropped.
            if (swatch_ + space_ / 2 + sheet_.Measure(more, footFont_).Width > width) {
                sheet_.Page().LeftOut.push_back({p->Date, p->Name});
                continue;
            }
            piece.Text = more;
            if (p->Shortened) sheet_.Page().LeftOut.push_back({p->Date, p->Name});
        }
        if (!piece.Text.empty()) foot_.push_back(std::move(piece));
    }
    // The holidays, each once with its date.
    bool first = true;
    for (const TMarkedDay& d : marking.Days) {
        if (d.Kind != TMarkKind::Holiday || !Shown(d.Date)) continue;
        TFootPiece piece{std::nullopt, std::to_string(d.Date.Tag) + "." + std::to_string(d.Date.Monat) + ". " + d.Name,
                         d.Date, d.Shortened, first && !foot_.empty()};
        first = false;
        foot_.push_back(std::move(piece));
    }
    // Into lines, as many as `most`.
    std::int32_t line = 0, x = 0;
    std::vector<TFootPiece> placed;
    for (TFootPiece& piece : foot_) {
        piece.Width = (piece.Swatch ? swatch_ + space_ / 2 : 0) + sheet_.Measure(piece.Text, footFont_).Width;
        if (x > 0 && (piece.NewLine || x + piece.Width > width)) {
            ++line;
            x = 0;
        }
        if (line >= most || piece.Width > width) {
            sheet_.Page().LeftOut.push_back({piece.Date, piece.Text});
            continue;
        }
        if (piece.Shortened) sheet_.Page().LeftOut.push_back({piece.Date, piece.Text});
        piece.Line = line;
        piece.X = x;
        x += piece.Width + space_ * 2;
        placed.push_back(std::move(piece));
    }
    foot_ = std::move(placed);
    return foot_.empty() ? 0 : (foot_.back().Line + 1) * footLine_;
}

void TYearPage::Foot(const TPixelRect& room) {
    const TRgb background = sheet_.Rgb(r_.HintergrundFarbe);
    for (const TFootPiece& piece : foot_) {
        std::int32_t x = room.X + piece.X;
        const std::int32_t y = room.Y + piece.Line * footLine_ + (footLine_ - footText_) / 2;
        if (piece.Swatch) {
            sheet_.Fill({x, y + (footText_ - swatch_) / 2, swatch_, swatch_}, *piece.Swatch);
            x += swatch_ + space_ / 2;
        }
        TResolvedText& text = sheet_.Text(TTextRole::DayName, piece.Text, footFont_, background, room, x, y);
        text.Day = piece.Date.Tag;
        text.Column = piece.Date.Monat;
    }
}

TResolvedPage TYearPage::Make() {
    TResolvedPage& page = sheet_.Page();
    page.Name = "Übersicht";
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
    // The foot: the shaded periods' legend and the holidays, in lines of a size for the sheet,
    // at most a sixth of the room.
    footLine_ = std::max(1, Round(c.H * 0.022));
    footFont_ = sheet_.Shrunk({kDefaultFace, sheet_.Points(footLine_ * 0.62), 0, clBlack}, "Ag", c.W, footLine_);
    footText_ = sheet_.Measure("Ag", footFont_).Height;
    footLine_ = std::max(footLine_, footText_);
    swatch_ = std::max(1, footText_ * 3 / 4);
    space_ = std::max(1, footText_ / 2);
    MarkableEvents();
    const std::int32_t footHeight = PlanFoot(c.W, std::max(1, (c.H - titleHeight) / 6 / footLine_));
    const std::int32_t footGap = footHeight > 0 ? Round(c.H * 0.01) : 0;
    const std::int32_t bottom = c.Y + c.H - footHeight - footGap;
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
        if (footHeight > 0) Foot({c.X, bottom + footGap, c.W, footHeight});
    } catch (const Error& e) { page.Failure = e; } // a year the calendar refuses
    return sheet_.Finish();
}

} // namespace

TResolvedPage LayOutYearPage(const TYearPageRequest& request, const TRenderContext& context,
                             const TPageLanguage& language, TTextMeasurer& measurer) {
    return TYearPage(request, context, language, measurer).Make();
}

} // namespace orvanta
