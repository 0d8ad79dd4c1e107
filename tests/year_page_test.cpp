// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The year on one page laid out: every month's days under their weekday and beside their
// ISO week, the months 3 x 4 upright and 4 x 3 across, holidays and weekends in their
// colours, the title and the months from a later start, nothing outside the margins; and
// the request policy and file name around it.
#include "orvanta/holidays.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/plan.hpp"
#include "orvanta/request.hpp"
#include "orvanta/save.hpp"
#include "policy_text.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

using namespace orvanta;

namespace {

// One sheet to lay out: Breite and Hoehe are its size in pixels, which go into the request and
// also bound the content area in the margin test. Dpi goes only into the render context. Columns
// and Rows give the grid of small months that the layout test expects on it.
struct TSheet {
    std::int32_t Breite, Hoehe;
    int Dpi;
    std::int32_t Columns, Rows; // of months
};
// A4 upright and across at 300 dpi, a small screen page across at 96.
constexpr TSheet kSheets[] = {{2480, 3508, 300, 3, 4}, {3508, 2480, 300, 4, 3}, {1000, 700, 96, 4, 3}};

// Builds a bare year-page request straight from a sheet, without going through PrepareRequest.
// Holiday and Sunday colours are both set to red here, so the layout tests never depend on the
// planner's defaults.
TYearPageRequest YearRequest(const TSheet& s, std::int32_t year, std::int32_t startMonth = 1) {
    TYearPageRequest r;
    r.Breite = s.Breite;
    r.Hoehe = s.Hoehe;
    r.Jahr = year;
    r.YearPage.StartMonth = startMonth;
    r.Marking.HolidayColor = clRed;
    r.Marking.SundayColor = clRed;
    return r;
}

// The sheet's pixel size travels in the request and only the resolution in the context. The German
// page language supplies the texts that the tests compare against, and the test measurer supplies
// text sizes.
TResolvedPage Lay(const TYearPageRequest& r, int dpi) {
    TRenderContext context;
    context.PixelsPerInch = dpi;
    return LayOutYearPage(r, context, GermanPageLanguage(), orvanta::testing::Measurer());
}

// One small month's runs, as they follow its name in drawing order.
struct TMonthRuns {
    // Points to the month's MiniMonth run, which opens the group.
    const TResolvedText* Name = nullptr;
    // Keyed maps, so a second header for the same column or a second week number for the same row
    // would overwrite the first rather than add to the count.
    std::map<std::int32_t, const TResolvedText*> Weekdays, Weeks; // by column, by week row
    std::vector<const TResolvedText*> Days;
};

// Walks the items in drawing order and opens a new group at each MiniMonth run. Each later
// weekday, week-number or day run is filed into the newest group. Fills and any other role, such
// as the foot's DayName runs, are ignored. A run that comes before the first month is reported as
// a failure, but the walk goes on.
std::vector<TMonthRuns> Months(const TResolvedPage& page) {
    std::vector<TMonthRuns> months;
    for (const TResolvedItem& item : page.Items) {
        const auto* t = std::get_if<TResolvedText>(&item);
        // The MonthName run is the page title, which the title test expects exactly once, so it
        // belongs to no month.
        if (t == nullptr || t->Role == TTextRole::MonthName) continue;
        if (t->Role == TTextRole::MiniMonth) {
            months.push_back({t, {}, {}, {}});
            continue;
        }
        if (months.empty()) {
            ADD_FAILURE() << "\"" << t->Text << "\" before any month's name";
            continue;
        }
        TMonthRuns& m = months.back();
        if (t->Role == TTextRole::WeekdayName) m.Weekdays[t->Column] = t;
        else if (t->Role == TTextRole::WeekNumber) m.Weeks[t->Row] = t;
        else if (t->Role == TTextRole::DayNumber) m.Days.push_back(t);
    }
    return months;
}

// Every text run of one role, in drawing order; the result is empty if there are none.
std::vector<const TResolvedText*> Runs(const TResolvedPage& page, TTextRole role) {
    std::vector<const TResolvedText*> runs;
    for (const TResolvedItem& item : page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Role == role) runs.push_back(t);
    return runs;
}

// Edges count as inside. For example, inner {10,10,5,5} lies within outer {0,0,15,15} because 10+5
// ≤ 0+15 on both axes.
bool Within(const TPixelRect& inner, const TPixelRect& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.W <= outer.X + outer.W &&
           inner.Y + inner.H <= outer.Y + outer.H;
}

// Monday 1 ... Sunday 7.
std::int32_t IsoWeekday(std::int32_t y, std::int32_t m, std::int32_t d) {
    // The shift maps a WeekdayOf result of 1 to 7 and 2 to 1. It therefore reads WeekdayOf's 1 as
    // Sunday and its 7 as Saturday.
    return (WeekdayOf(DayNumber(y, m, d)) + 5) % 7 + 1;
}

// Integer division drops half a pixel on odd widths, one reason the centring check allows a
// difference of 1.
std::int32_t CentreX(const TPixelRect& r) { return r.X + r.W / 2; }

// The month and year at place 1..12 of a page beginning with startMonth of year.
std::pair<std::int32_t, std::int32_t> MonthAt(std::int32_t year, std::int32_t startMonth, std::int32_t place) {
    // k counts months from January of the given year, starting at 0. For year 2027, startMonth 8
    // and place 6: k = 7+5 = 12, so the result is {2028, 1}.
    const std::int32_t k = startMonth - 1 + place - 1;
    return {year + k / 12, k % 12 + 1};
}

// Runs every sheet against every year and start month. It checks each month's name, its seven
// headers, one run per day, and each day's position against its weekday header and its ISO week
// number.
TEST(YearPage, EveryDayUnderItsWeekdayBesideItsIsoWeek) {
    struct TCase {
        std::int32_t Year, StartMonth;
    };
    // 2028 a leap year (and its February reached from August 2027), 2021 beginning in ISO week 53.
    const TCase cases[] = {{2027, 1}, {2028, 1}, {2021, 1}, {2027, 8}, {2026, 12}};
    for (const TSheet& sheet : kSheets)
        for (const TCase& c : cases) {
            // The case {2026, 12} puts December 2026 first and January to November 2027 after it,
            // so the year change falls between the first two places.
            const TResolvedPage page = Lay(YearRequest(sheet, c.Year, c.StartMonth), sheet.Dpi);
            ASSERT_FALSE(page.Failure);
            const std::vector<TMonthRuns> months = Months(page);
            ASSERT_EQ(months.size(), 12u);
            for (std::int32_t place = 1; place <= 12; ++place) {
                const TMonthRuns& m = months[static_cast<std::size_t>(place - 1)];
                const auto [year, month] = MonthAt(c.Year, c.StartMonth, place);
                const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + " " +
                                         std::to_string(year) + "-" + std::to_string(month);
                // A small month's Row holds its place on the page (1..12) and its Column the
                // calendar month, not its position in the grid.
                EXPECT_EQ(m.Name->Text, GermanPageLanguage().Months[static_cast<std::size_t>(month - 1)]) << what;
                EXPECT_EQ(m.Name->Row, place) << what;
                EXPECT_EQ(m.Name->Column, month) << what;
                ASSERT_EQ(m.Weekdays.size(), 7u) << what;
                for (const auto& [column, run] : m.Weekdays)
                    EXPECT_EQ(run->Text, GermanPageLanguage().ShortWeekdays[static_cast<std::size_t>(column - 1)]);
                // MonthLength decides the count, for example 29 runs for February 2028.
                ASSERT_EQ(static_cast<std::int32_t>(m.Days.size()), MonthLength(year, month)) << what;
                for (const TResolvedText* d : m.Days) {
                    const std::string where = what + "-" + d->Text;
                    // Day carries the number itself; the text must be that number in plain decimal
                    // without padding.
                    EXPECT_EQ(d->Text, std::to_string(d->Day)) << where;
                    ASSERT_TRUE(d->Visible) << where;
                    // A visible rectangle equal to the box means the run is not clipped at all.
                    EXPECT_EQ(*d->Visible, d->Box) << where << ": shown whole";
                    // Under the header of its weekday, by the text's own position.
                    const TResolvedText& header = *m.Weekdays.at(IsoWeekday(year, month, d->Day));
                    EXPECT_EQ(d->Column, header.Column) << where;
                    EXPECT_LE(std::abs(CentreX(d->Box) - CentreX(header.Box)), 1) << where;
                    // The header's Clip is taken as its column's cell: the day must lie inside it
                    // horizontally as well as being centred.
                    EXPECT_GE(d->Box.X, header.Clip->X) << where;
                    EXPECT_LE(d->Box.X + d->Box.W, header.Clip->X + header.Clip->W) << where;
                    EXPECT_GT(d->Box.Y, header.Box.Y) << where;
                    // Beside the number of its ISO week, on that week's line.
                    ASSERT_EQ(m.Weeks.count(d->Row), 1u) << where;
                    const TResolvedText& week = *m.Weeks.at(d->Row);
                    EXPECT_EQ(week.Text, std::to_string(CalendarWeek(year, month, d->Day))) << where;
                    // The week number ends strictly left of the day, and the two vertical checks
                    // below require the day to overlap the week's row.
                    EXPECT_LT(week.Box.X + week.Box.W, d->Box.X) << where;
                    EXPECT_GE(d->Box.Y + d->Box.H, week.Clip->Y) << where;
                    EXPECT_LE(d->Box.Y, week.Clip->Y + week.Clip->H) << where;
                }
            }
        }
}

// Month k goes to column k % Columns and row k / Columns. Upright (3 columns), k = 4 sits in row
// 1, column 1: it is compared with k = 3 to its left and with k = 1 above it. The distinct x and y
// values must then number exactly Columns and Rows.
TEST(YearPage, MonthsThreeByFourUprightFourByThreeAcross) {
    for (const TSheet& sheet : kSheets) {
        const TResolvedPage page = Lay(YearRequest(sheet, 2027), sheet.Dpi);
        const std::vector<TMonthRuns> months = Months(page);
        ASSERT_EQ(months.size(), 12u);
        std::set<std::int32_t> xs, ys;
        for (std::size_t k = 0; k < 12; ++k) {
            const TPixelRect& box = *months[k].Name->Clip;
            xs.insert(box.X);
            ys.insert(box.Y);
            const auto column = static_cast<std::int32_t>(k) % sheet.Columns;
            const auto row = static_cast<std::int32_t>(k) / sheet.Columns;
            if (column > 0) { // left to right within a row ...
                const TPixelRect& left = *months[k - 1].Name->Clip;
                EXPECT_EQ(box.Y, left.Y) << k;
                EXPECT_GE(box.X, left.X + left.W) << k;
            }
            if (row > 0) { // ... rows top to bottom, each month below the one above it
                const TPixelRect& above = *months[k - static_cast<std::size_t>(sheet.Columns)].Name->Clip;
                EXPECT_EQ(box.X, above.X) << k;
                // The last day run of the month above is its lowest line, so the next row must
                // begin below that whole month and not merely below its name.
                const TResolvedText* lowest = months[k - static_cast<std::size_t>(sheet.Columns)].Days.back();
                EXPECT_GE(box.Y, lowest->Box.Y + lowest->Box.H) << k;
            }
        }
        EXPECT_EQ(static_cast<std::int32_t>(xs.size()), sheet.Columns) << sheet.Breite;
        EXPECT_EQ(static_cast<std::int32_t>(ys.size()), sheet.Rows) << sheet.Breite;
    }
}

TEST(YearPage, HolidaysAndWeekendsInTheirColours) {
    TRequestSettings settings;
    settings.Year = 2027;
    settings.Paper = PaperByName("A4");
    settings.YearPage = true;
    settings.StartMonth = 8; // into 2028: its holidays are marked too
    settings.HolidayRegion = "DE-BY";
    settings.SaturdayColor = RgbToColor(0, 0, 0xFF);
    // The planner supplies the year page's defaults here. Saturdays are given blue explicitly, and
    // the holiday colour is left to its default.
    TJobPlan prepared = PrepareRequest(settings);
    ASSERT_TRUE(prepared.YearPage);
    // Marked days are read for both calendar years because the page runs from August 2027 into
    // 2028.
    prepared.YearPage->Marking.Days = ReadMarkedDays(settings, 2027, 2028, "UTC");
    // An event's day is no holiday: its number keeps the weekday's colour.
    for (const TDate date : {TDate{2027, 9, 7}, TDate{2027, 10, 13}, TDate{2028, 2, 9}}) {
        TMarkedDay event;
        event.Date = date;
        event.Name = "Termin";
        event.Source = "termine.ics";
        event.Kind = TMarkKind::Event;
        prepared.YearPage->Marking.Days.push_back(event);
    }
    const TResolvedPage page = Lay(*prepared.YearPage, 300);
    // The set also holds holidays outside the twelve months shown, but only days on the page are
    // ever looked up in it.
    std::set<TDate> holidays;
    for (const std::int32_t year : {2027, 2028})
        for (const TMarkedDay& d : PublicHolidays("DE-BY", year)) holidays.insert(d.Date);
    constexpr TRgb kRed{0xFF, 0, 0}, kBlue{0, 0, 0xFF}, kBlack{0, 0, 0};
    int holidaysSeen = 0;
    const std::vector<TMonthRuns> months = Months(page);
    ASSERT_EQ(months.size(), 12u);
    for (std::int32_t place = 1; place <= 12; ++place) {
        const auto [year, month] = MonthAt(2027, 8, place);
        for (const TResolvedText* d : months[static_cast<std::size_t>(place - 1)].Days) {
            const TDate date{year, month, d->Day};
            const bool holiday = holidays.count(date) != 0;
            holidaysSeen += holiday ? 1 : 0;
            // A holiday or a day in column 7 (Sunday) is red, a day in column 6 (Saturday) blue,
            // and any other day black. The event dates added above must therefore keep their
            // weekday's colour.
            const TRgb want = holiday || d->Column == 7 ? kRed : d->Column == 6 ? kBlue : kBlack;
            EXPECT_EQ(d->Color, want) << year << "-" << month << "-" << d->Day;
        }
    }
    // August 2027 to July 2028 in Bavaria: 15 August, 3 October, 1 November, 25/26 December,
    // 1 and 6 January, Good Friday, Easter Monday, 1 May, Ascension, Whit Monday, Corpus Christi.
    EXPECT_EQ(holidaysSeen, 13);
}

// For each start month, checks the title text, that it is unclipped, the output file name, and
// which months come first and last on the page.
TEST(YearPage, TitleNamesTheYearOrBothYears) {
    struct TCase {
        std::int32_t StartMonth;
        std::string Title, FileName;
    };
    const std::vector<TCase> cases = {
        {1, "2027", "jahr_2027_uebersicht.png"},
        {8, "August 2027 \u2013 Juli 2028", "jahr_2027-2028_uebersicht.png"},
        {2, "Februar 2027 \u2013 Januar 2028", "jahr_2027-2028_uebersicht.png"},
        {12, "Dezember 2027 \u2013 November 2028", "jahr_2027-2028_uebersicht.png"},
    };
    for (const TSheet& sheet : kSheets)
        for (const TCase& c : cases) {
            const TResolvedPage page = Lay(YearRequest(sheet, 2027, c.StartMonth), sheet.Dpi);
            const auto titles = Runs(page, TTextRole::MonthName);
            ASSERT_EQ(titles.size(), 1u);
            EXPECT_EQ(titles[0]->Text, c.Title);
            ASSERT_TRUE(titles[0]->Visible);
            EXPECT_EQ(*titles[0]->Visible, titles[0]->Box) << c.Title << ": shown whole";
            EXPECT_EQ(YearPageFileName(2027, c.StartMonth, ".png"), c.FileName);
            const std::vector<TMonthRuns> months = Months(page);
            ASSERT_EQ(months.size(), 12u);
            // The months wrap at the year's end: start month 8 runs to 7 (July), while start month
            // 1 runs to 12.
            EXPECT_EQ(months.front().Name->Column, c.StartMonth);
            EXPECT_EQ(months.back().Name->Column, c.StartMonth == 1 ? 12 : c.StartMonth - 1);
        }
    EXPECT_EQ(YearPageFileName(2027, 1, ".pdf"), "jahr_2027_uebersicht.pdf");
    // The year page and the year's other output must not share a file name.
    EXPECT_NE(YearPageFileName(2027, 1, ".pdf"), YearFileName(2027, ".pdf"));
}

// Checks every margin on every sheet. Each fill after the first, and each visible text run, must
// lie inside the content rectangle, clipped or not.
TEST(YearPage, NothingInkedOutsideTheMargins) {
    for (const TSheet& sheet : kSheets)
        for (const double margin : {0.0, 10.0, 25.0}) {
            TYearPageRequest r = YearRequest(sheet, 2027, 8);
            r.Wall.MarginMm = margin;
            r.HintergrundFarbe = RgbToColor(0xFF, 0xFF, 0xE0);           // ink of its own
            r.Wall.TitleFont = TFontSpec{"Arial", 400, fsBold, clBlack}; // shrunk to the width
            const TResolvedPage page = Lay(r, sheet.Dpi);
            // Millimetres become pixels rounded to the nearest whole. For example, 10 mm at 300
            // dpi is 118.11, giving 118, and 25 mm at 96 dpi is 94.49, giving 94.
            const auto m = static_cast<std::int32_t>(std::lround(margin / 25.4 * sheet.Dpi));
            const TPixelRect content{m, m, sheet.Breite - 2 * m, sheet.Hoehe - 2 * m};
            ASSERT_FALSE(page.Items.empty());
            // Only the first fill may cover the whole sheet, and it is white. The light background
            // set above must therefore be a later fill inside the margins, which is why the loop
            // starts at 1.
            EXPECT_EQ(std::get<TResolvedFill>(page.Items.front()).Color, (TRgb{0xFF, 0xFF, 0xFF})) << "the sheet";
            int texts = 0;
            for (std::size_t i = 1; i < page.Items.size(); ++i) {
                if (const auto* f = std::get_if<TResolvedFill>(&page.Items[i])) {
                    EXPECT_TRUE(Within(f->Rect, content)) << margin << " mm";
                } else if (const auto& t = std::get<TResolvedText>(page.Items[i]); t.Visible) {
                    ++texts;
                    EXPECT_TRUE(Within(*t.Visible, content)) << t.Text << ", " << margin << " mm";
                    EXPECT_TRUE(Within(t.Box, content)) << t.Text << " is cut, " << margin << " mm";
                }
            }
            // The page must show more runs than twelve months of seven headers and 28 days, which
            // is 420.
            EXPECT_GT(texts, 12 * (7 + 28)) << margin << " mm";
        }
}

// A school year with holidays, shaded periods of two files (one with a colour of its own)
// and appointments, some before and after the twelve months shown, planned as a job plans it.
class SchoolYearPage : public ::testing::Test {
protected:
    void SetUp() override {
        // All-day DTEND dates are exclusive under iCalendar, so Herbstferien covers 2 to 5
        // November and Weihnachtsferien ends on 7 January. The Oster- and first Pfingstferien fall
        // before August 2027 and the Sommerferien reach past July 2028.
        const std::string ferien =
            Write("ferien.ics",
                  {Period("Osterferien", "20270322", "20270403"), Period("Pfingstferien", "20270518", "20270529"),
                   Period("Herbstferien", "20271102", "20271106"), Period("Weihnachtsferien", "20271223", "20280108"),
                   Period("Pfingstferien", "20280606", "20280617"), Period("Sommerferien", "20280731", "20280912")});
        // The only period with a COLOR of its own, so its tint must differ from that of the
        // holiday file.
        const std::string fest = Write("fest.ics", {Period("Schulfest", "20280310", "20280311", "orange")});
        // One all-day event, one timed one-off in 2028, and a weekly timed series starting 14
        // September 2027 with ten occurrences.
        const std::string termine =
            Write("termine.ics", {Period("Einschulung", "20270907", "20270908"),
                                  "BEGIN:VEVENT\r\nUID:zahnarzt\r\nSUMMARY:Zahnarzt\r\n"
                                  "DTSTART:20280209T100000Z\r\nDTEND:20280209T110000Z\r\nEND:VEVENT\r\n",
                                  "BEGIN:VEVENT\r\nUID:chor\r\nSUMMARY:Chor\r\nDTSTART:20270914T170000Z\r\n"
                                  "DTEND:20270914T183000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\nEND:VEVENT\r\n"});
        settings_.Year = 2027;
        settings_.Paper = PaperByName("A4");
        settings_.Dpi = 150;
        settings_.YearPage = true;
        settings_.StartMonth = 8;
        settings_.HolidayRegion = "DE-BY";
        settings_.ShadeFiles = {ferien, fest};
        settings_.EventFiles = {termine};
        // The plan reads the files named in the settings, so the request here carries shaded
        // periods and events exactly as a real job would.
        const TJobPlan plan = PlanJob(settings_, TJobScope::NoMonth(), TJobEnvironment{});
        ASSERT_TRUE(plan.YearPage);
        request_ = *plan.YearPage;
        page_ = Lay(request_, 150);
        // The foot follows the last month's days.
        const TResolvedText* last = Months(page_).back().Days.back();
        for (const TResolvedItem& item : page_.Items) {
            const auto* t = std::get_if<TResolvedText>(&item);
            if (t != nullptr && t->Role == TTextRole::DayName && t->Box.Y > last->Box.Y) foot_.push_back(t);
        }
    }

    // The UID joins the name and the first day, so the two Pfingstferien get different
    // identifiers. A COLOR line is written only when a colour is given.
    static std::string Period(const std::string& name, const std::string& first, const std::string& end,
                              const std::string& color = {}) {
        return "BEGIN:VEVENT\r\nUID:" + name + first + "\r\nSUMMARY:" + name + "\r\nDTSTART;VALUE=DATE:" + first +
               "\r\nDTEND;VALUE=DATE:" + end + "\r\n" + (color.empty() ? "" : "COLOR:" + color + "\r\n") +
               "END:VEVENT\r\n";
    }
    // Wraps the events in one calendar using CRLF endings. Binary mode keeps the stream from
    // translating them, and the full path is returned for the settings.
    std::string Write(const std::string& name, const std::vector<std::string>& events) const {
        const std::string path = (folder_.Path() / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//orvanta//tests//DE\r\n";
        for (const std::string& e : events) out << e;
        out << "END:VCALENDAR\r\n";
        return path;
    }
    // A day's number on the page and the item after it.
    std::pair<const TResolvedText*, const TResolvedItem*> Day(const TDate& date) const {
        // The page starts in August 2027, so for example 10 March 2028 is place (1)*12 + 3 - 8 + 1
        // = 8.
        const std::int32_t place = (date.Jahr - 2027) * 12 + date.Monat - 8 + 1;
        std::int32_t seen = 0;
        for (std::size_t i = 0; i < page_.Items.size(); ++i) {
            const auto* t = std::get_if<TResolvedText>(&page_.Items[i]);
            if (t == nullptr) continue;
            if (t->Role == TTextRole::MiniMonth) ++seen;
            // The place-th MiniMonth seen marks the month, and within it the run with the wanted
            // Day. The second value is null when that run is the last item, and both values are
            // null if the day is never found.
            if (seen == place && t->Role == TTextRole::DayNumber && t->Day == date.Tag)
                return {t, i + 1 < page_.Items.size() ? &page_.Items[i + 1] : nullptr};
        }
        return {nullptr, nullptr};
    }

    // A member initializer runs while the fixture is built for a test, when current_test_info
    // already names that test.
    orvanta::testing::TTestFolder folder_{"orvanta-year",
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    TRequestSettings settings_;
    TYearPageRequest request_;
    TResolvedPage page_;
    std::vector<const TResolvedText*> foot_;
};

TEST_F(SchoolYearPage, TheLegendASwatchForEachFileAndColourWithThePeriodsOfTheMonthsShown) {
    ASSERT_GE(foot_.size(), 2u);
    // Only the periods that touch August 2027 to July 2028 appear, in date order. The two
    // Pfingstferien in the file thus show up once.
    EXPECT_EQ(foot_[0]->Text, "Herbstferien, Weihnachtsferien, Pfingstferien, Sommerferien");
    EXPECT_EQ(foot_[1]->Text, "Schulfest");
    // Each swatch just before its names, in the tint its days have.
    std::vector<TRgb> swatches;
    // Starting at 1 keeps the lookup of the item before each run valid.
    for (std::size_t i = 1; i < page_.Items.size(); ++i)
        if (const auto* t = std::get_if<TResolvedText>(&page_.Items[i]); t == foot_[0] || t == foot_[1]) {
            const auto* swatch = std::get_if<TResolvedFill>(&page_.Items[i - 1]);
            ASSERT_NE(swatch, nullptr) << t->Text;
            EXPECT_LT(swatch->Rect.X + swatch->Rect.W, t->Box.X);
            EXPECT_LE(swatch->Rect.H, t->Box.H);
            swatches.push_back(swatch->Color);
        }
    ASSERT_EQ(swatches.size(), 2u);
    EXPECT_NE(swatches[0], swatches[1]);
    // 3 November lies in the Herbstferien and 10 March in the Schulfest, so their brushes must
    // match the first and second swatch.
    ASSERT_TRUE(Day({2027, 11, 3}).first && Day({2028, 3, 10}).first);
    EXPECT_EQ(Day({2027, 11, 3}).first->Brush, swatches[0]);
    EXPECT_EQ(Day({2028, 3, 10}).first->Brush, swatches[1]);
    // LeftOut is expected to be empty, meaning nothing was left out of the page.
    EXPECT_TRUE(page_.LeftOut.empty());
}

TEST_F(SchoolYearPage, TheHolidaysOfTheMonthsShownListedUnderTheLegend) {
    std::vector<std::string> listed;
    // Every foot run after the two legend lines counts as a listed holiday.
    for (const TResolvedText* t : foot_)
        if (t != foot_[0] && t != foot_[1]) {
            listed.push_back(t->Text);
            EXPECT_GT(t->Box.Y, foot_[1]->Box.Y) << t->Text << ": below the legend";
            ASSERT_TRUE(t->Visible);
            EXPECT_EQ(*t->Visible, t->Box) << t->Text << ": shown whole";
        }
    // August 2027 to July 2028 in Bavaria; 6 January 2027 and 3 October 2028 lie outside.
    const std::vector<std::string> want = {"15.8. Mariä Himmelfahrt",   "3.10. Tag der Deutschen Einheit",
                                           "1.11. Allerheiligen",       "25.12. 1. Weihnachtstag",
                                           "26.12. 2. Weihnachtstag",   "1.1. Neujahr",
                                           "6.1. Heilige Drei Könige",  "14.4. Karfreitag",
                                           "17.4. Ostermontag",         "1.5. Tag der Arbeit",
                                           "25.5. Christi Himmelfahrt", "5.6. Pfingstmontag",
                                           "15.6. Fronleichnam"};
    // The comparison includes the order, so the list must run by date across the year change.
    EXPECT_EQ(listed, want);
}

TEST_F(SchoolYearPage, ShadedDaysTintedInBothYearsAndNoOthers) {
    // Each period's first and last days are tinted. A day just after an exclusive end (6 November,
    // 8 January) and a day outside every period are not.
    for (const auto& [date, shaded] : std::vector<std::pair<TDate, bool>>{{{2027, 11, 2}, true},
                                                                          {{2027, 12, 31}, true},
                                                                          {{2028, 1, 7}, true},
                                                                          {{2028, 7, 31}, true},
                                                                          {{2027, 11, 6}, false},
                                                                          {{2028, 1, 8}, false},
                                                                          {{2027, 8, 2}, false}}) {
        const auto [number, next] = Day(date);
        ASSERT_NE(number, nullptr) << date.Jahr << "-" << date.Monat << "-" << date.Tag;
        // An untinted day's brush is white.
        const bool tinted = number->Brush != TRgb{0xFF, 0xFF, 0xFF};
        EXPECT_EQ(tinted, shaded) << date.Jahr << "-" << date.Monat << "-" << date.Tag;
        if (!shaded) continue;
        // The tint fills the day's cell before its number is drawn on it.
        bool filled = false;
        // Only items drawn before the number are scanned, so the tint must be painted beneath it,
        // in the number's brush and covering its box.
        for (const TResolvedItem& item : page_.Items) {
            if (const auto* t = std::get_if<TResolvedText>(&item); t == number) break;
            if (const auto* f = std::get_if<TResolvedFill>(&item))
                filled = filled || (f->Color == number->Brush && Within(number->Box, f->Rect));
        }
        EXPECT_TRUE(filled) << date.Jahr << "-" << date.Monat << "-" << date.Tag;
    }
}

TEST_F(SchoolYearPage, AllDayEventsAndOneOffsMarkedInTheNextYearTooAWeeklyOneNot) {
    // The expected mark colour is the default event colour resolved through the default palette.
    const TRgb eventColor = ResolveColor(TDayMarking{}.EventColor, TRenderContext{}.Palette);
    for (const auto& [date, marked] : std::vector<std::pair<TDate, bool>>{
             {{2027, 9, 7}, true}, {{2028, 2, 9}, true}, {{2027, 9, 14}, false}, {{2027, 10, 12}, false}}) {
        const auto [number, next] = Day(date);
        ASSERT_NE(number, nullptr);
        // The mark must be the very next item: a fill in the event colour starting no higher than
        // the number's top.
        const auto* mark = next != nullptr ? std::get_if<TResolvedFill>(next) : nullptr;
        const bool underlined = mark != nullptr && mark->Color == eventColor && mark->Rect.Y >= number->Box.Y;
        // The weekly series is checked on its first day and on a day four weeks later.
        EXPECT_EQ(underlined, marked) << date.Jahr << "-" << date.Monat << "-" << date.Tag;
    }
}

// Checks the year page's defaults, the values carried over from the settings, and the rejection
// messages for out-of-range or misplaced options.
TEST(YearPageRequest, TheWallsDefaultsOnlyForTheYearPage) {
    TRequestSettings grid;
    grid.Paper = PaperByName("A4");
    // Without the year-page switch the plan carries no year-page request.
    EXPECT_FALSE(PrepareRequest(grid).YearPage);

    grid.YearPage = true;
    const TJobPlan p = PrepareRequest(grid);
    ASSERT_TRUE(p.YearPage);
    EXPECT_EQ(p.YearPage->Wall.MarginMm, 10);
    EXPECT_EQ(p.YearPage->Marking.SundayColor, clRed);
    EXPECT_EQ(p.YearPage->YearPage.StartMonth, 1);
    // The default request width equals A4 across 300 dpi, as in the first sheet of kSheets.
    EXPECT_EQ(p.YearPage->Breite, 2480);
    EXPECT_FALSE(SheetOf(p.Page).Marking.SundayColor) << "the months' pages stay as they were";
    // The month pages keep their own file-name pattern.
    EXPECT_EQ(p.Context.FileName, "monat_%B");

    grid.MarginMm = 15; // the year page's margins, also beside the grid
    grid.StartMonth = 8;
    grid.HolidayColor = clGray;
    const TJobPlan given = PrepareRequest(grid);
    EXPECT_EQ(given.YearPage->Wall.MarginMm, 15);
    EXPECT_EQ(given.YearPage->YearPage.StartMonth, 8);
    EXPECT_EQ(given.YearPage->Marking.SundayColor, clGray) << "Sundays follow the holiday colour";

    // Zero, thirteen and negative values are each rejected with the same message.
    for (const std::int32_t bad : {0, 13, -1}) {
        grid.StartMonth = bad;
        EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(grid); }),
                  "--start-month muss ein Monat von 1 bis 12 sein")
            << bad;
    }
    grid.StartMonth = 8;
    grid.YearPage = false;
    // The margin is still 15 at this point, yet the start-month message wins, so that option is
    // checked first.
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(grid); }),
              "--start-month gilt nur zusammen mit --year-page");
    grid.StartMonth.reset();
    // With the start month removed, the margin alone is rejected outside the wall layout and the
    // year page.
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(grid); }),
              "--margin gilt nur zusammen mit --layout=wall oder --year-page");
}

} // namespace
