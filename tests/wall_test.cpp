// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wall calendar laid out: days in the cells of their weekday and ISO week, nothing
// outside the margins, one language a page, every entry shown in full or told, holidays and
// events apart, the neighbouring months right; and the request policy and file names around it.
#include "orvanta/events.hpp"
#include "orvanta/hyphenation.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/request.hpp"
#include "orvanta/save.hpp"
#include "orvanta/utf8.hpp"
#include "policy_text.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace orvanta;

namespace {

struct TSheet {
    std::int32_t Breite, Hoehe;
    int Dpi;
};
// A4 portrait and landscape at 300 dpi, a small screen page at 96.
constexpr TSheet kSheets[] = {{2480, 3508, 300}, {3508, 2480, 300}, {800, 600, 96}};

TWallPageRequest WallRequest(const TSheet& s, std::int32_t year, std::int32_t month) {
    TWallPageRequest r;
    r.Breite = s.Breite;
    r.Hoehe = s.Hoehe;
    r.Jahr = year;
    r.Monat = month;
    r.Marking.HolidayColor = clRed;
    r.Marking.SundayColor = clRed;
    return r;
}

TResolvedPage Lay(const TPageRequest& r, int dpi, const TPageLanguage& language = GermanPageLanguage()) {
    TRenderContext context;
    context.PixelsPerInch = dpi;
    return LayOutPage(r, context, EnglishMonthNames(), language, orvanta::testing::Measurer());
}

std::vector<const TResolvedText*> Runs(const TResolvedPage& page, TTextRole role) {
    std::vector<const TResolvedText*> runs;
    for (const TResolvedItem& item : page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Role == role) runs.push_back(t);
    return runs;
}

bool Within(const TPixelRect& inner, const TPixelRect& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.W <= outer.X + outer.W &&
           inner.Y + inner.H <= outer.Y + outer.H;
}

bool Overlap(const TPixelRect& a, const TPixelRect& b) {
    return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

// Monday 1 ... Sunday 7.
std::int32_t IsoWeekday(std::int32_t y, std::int32_t m, std::int32_t d) {
    return (WeekdayOf(DayNumber(y, m, d)) + 5) % 7 + 1;
}

TEST(WallPage, EachDayInTheCellOfItsWeekdayAndIsoWeek) {
    for (const TSheet& sheet : kSheets)
        for (const auto& [year, month] :
             std::vector<std::pair<int, int>>{{2027, 10}, {2027, 2}, {2021, 1}, {2026, 3}}) {
            const TResolvedPage page = Lay(WallRequest(sheet, year, month), sheet.Dpi);
            std::map<std::int32_t, const TResolvedText*> header, weekOfRow;
            for (const TResolvedText* t : Runs(page, TTextRole::WeekdayName)) header[t->Column] = t;
            for (const TResolvedText* t : Runs(page, TTextRole::WeekNumber))
                if (t->Row >= 2) weekOfRow[t->Row] = t;
            ASSERT_EQ(header.size(), 7u);
            const auto days = Runs(page, TTextRole::DayNumber);
            ASSERT_EQ(static_cast<std::int32_t>(days.size()), MonthLength(year, month));
            for (const TResolvedText* d : days) {
                const std::string where = std::to_string(year) + "-" + std::to_string(month) + "-" + d->Text;
                EXPECT_EQ(d->Text, std::to_string(d->Day));
                ASSERT_TRUE(d->Visible) << where;
                EXPECT_TRUE(Within(*d->Visible, *d->Clip)) << where;
                // Under the header of its weekday, beside the week number of its ISO week.
                const TPixelRect& column = *header.at(IsoWeekday(year, month, d->Day))->Clip;
                EXPECT_GE(d->Box.X, column.X) << where;
                EXPECT_LE(d->Box.X + d->Box.W, column.X + column.W) << where;
                ASSERT_EQ(weekOfRow.count(d->Row), 1u) << where;
                const TResolvedText& week = *weekOfRow.at(d->Row);
                EXPECT_EQ(week.Text, std::to_string(CalendarWeek(year, month, d->Day))) << where;
                EXPECT_GE(d->Box.Y, week.Clip->Y) << where;
                EXPECT_LE(d->Box.Y + d->Box.H, week.Clip->Y + week.Clip->H) << where;
                // In the cell's upper corner, large: the number starts in the cell's top quarter.
                EXPECT_LT(d->Box.Y - d->Clip->Y, d->Clip->H / 4) << where;
                EXPECT_GT(d->Box.H, d->Clip->H / 6) << where;
            }
        }
}

TEST(WallPage, NothingInkedOutsideTheMargins) {
    for (const TSheet& sheet : kSheets)
        for (const double margin : {0.0, 10.0, 25.0}) {
            TWallPageRequest r = WallRequest(sheet, 2027, 10);
            r.Wall.MarginMm = margin;
            r.HintergrundFarbe = RgbToColor(0xFF, 0xFF, 0xE0); // ink of its own
            r.Marking.Days = {{{2027, 10, 3}, std::string(300, 'W'), "DE"}};
            const TResolvedPage page = Lay(r, sheet.Dpi);
            const auto m = static_cast<std::int32_t>(std::lround(margin / 25.4 * sheet.Dpi));
            const TPixelRect content{m, m, sheet.Breite - 2 * m, sheet.Hoehe - 2 * m};
            bool first = true;
            for (const TResolvedItem& item : page.Items) {
                if (const auto* f = std::get_if<TResolvedFill>(&item)) {
                    if (first) { // the sheet itself, white: no ink
                        EXPECT_EQ(f->Color, (TRgb{0xFF, 0xFF, 0xFF}));
                        first = false;
                        continue;
                    }
                    EXPECT_TRUE(Within(f->Rect, content)) << margin << " mm";
                } else if (const auto& t = std::get<TResolvedText>(item); t.Visible) {
                    EXPECT_TRUE(Within(*t.Visible, content)) << t.Text << ", " << margin << " mm";
                }
            }
        }
}

TEST(WallPage, OneLanguageAPage) {
    struct TCase {
        std::string Locale, Title, Monday, ShortMonday, Week;
    };
    const std::vector<TCase> cases = {
        {"C", "Oktober 2027", "Montag", "Mo", "KW"},
        {"POSIX", "Oktober 2027", "Montag", "Mo", "KW"},
        {"C.UTF-8", "Oktober 2027", "Montag", "Mo", "KW"},
        {"de_DE.UTF-8", "Oktober 2027", "Montag", "Mo", "KW"},
        {"en_US.UTF-8", "October 2027", "Monday", "Mon", "Wk"},
        {"fr_FR.UTF-8", "octobre 2027", "lundi", "lun.", "Sem."},
        {"xx_NOWHERE.UTF-8", "Oktober 2027", "Montag", "Mo", "KW"},
    };
    for (const TCase& c : cases) {
        const TPageLanguage language = LoadPageLanguageFrom(c.Locale);
        EXPECT_EQ(language.Weekdays[0], c.Monday) << c.Locale;
        EXPECT_EQ(language.ShortWeekdays[0], c.ShortMonday) << c.Locale;
        for (const TSheet& sheet : {kSheets[0], kSheets[2]}) {
            const TResolvedPage page = Lay(WallRequest(sheet, 2027, 10), sheet.Dpi, language);
            const auto titles = Runs(page, TTextRole::MonthName);
            ASSERT_EQ(titles.size(), 1u);
            EXPECT_EQ(titles[0]->Text, c.Title) << c.Locale;
            ASSERT_TRUE(titles[0]->Visible);
            EXPECT_EQ(titles[0]->Visible->W, titles[0]->Box.W) << "the title is shown whole";
            std::vector<std::string> weekdays;
            for (const TResolvedText* t : Runs(page, TTextRole::WeekdayName)) weekdays.push_back(t->Text);
            // Full names where all of them fit their column, else all short: never a mixture.
            EXPECT_TRUE(weekdays == std::vector<std::string>(language.Weekdays.begin(), language.Weekdays.end()) ||
                        weekdays ==
                            std::vector<std::string>(language.ShortWeekdays.begin(), language.ShortWeekdays.end()))
                << c.Locale;
            const auto labels = Runs(page, TTextRole::WeekNumber);
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(labels[0]->Text, c.Week) << c.Locale;
        }
    }
    // A4 portrait has no room for "Donnerstag" in its weekday font.
    const TResolvedPage a4 = Lay(WallRequest(kSheets[0], 2027, 10), 300);
    EXPECT_EQ(Runs(a4, TTextRole::WeekdayName)[3]->Text, "Do");
}

// Words of an entry, as they stand in order in the day's lines (wrapped at spaces).
// Whether the lines hold the entry whole; a line may end at a space, after a hyphen or a
// slash, or at a syllable with a hyphen added, so spaces and hyphens are not compared (an
// entry cut with "…" never matches).
bool ShownInFull(const std::string& entry, const std::vector<std::string>& lines) {
    const auto bare = [](std::string_view text) {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '-') out.push_back(c);
        return out;
    };
    std::string all;
    for (const std::string& l : lines) all += bare(l);
    return all.find(bare(entry)) != std::string::npos;
}

TEST(WallEntries, EveryEntryShownInFullOrToldAsLeftOut) {
    const std::vector<std::string> names = {"Tag der Deutschen Einheit", "Geburtstag Oma Gertrud",
                                            "Internationaler Frauentag", "Zahnarzt",
                                            "Elternabend in der Schule", "Sommerfest",
                                            "Abgabe Steuererklärung",    "Kino",
                                            "Flohmarkt am Rathaus"};
    for (const TSheet& sheet : kSheets)
        for (const std::int32_t nameSize : {0, 8, 20}) // 0: sized for the sheet
            for (const std::size_t perDay : {1u, 2u, 4u, 9u}) {
                TWallPageRequest r = WallRequest(sheet, 2027, 10);
                if (nameSize > 0) r.Wall.NameFont = TFontSpec{"Arial", nameSize, 0, clBlack};
                for (std::int32_t day = 1; day <= 31; day += 5)
                    for (std::size_t k = 0; k < perDay; ++k)
                        r.Marking.Days.push_back({{2027, 10, day},
                                                  names[(k + day) % names.size()],
                                                  "t",
                                                  k == 0 ? TMarkKind::Holiday : TMarkKind::Event});
                const TResolvedPage page = Lay(r, sheet.Dpi);
                const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + ", " +
                                         std::to_string(nameSize) + " pt, " + std::to_string(perDay) + " a day";
                std::map<std::int32_t, std::vector<std::string>> lines;
                std::map<std::int32_t, int> more;
                std::map<std::int32_t, std::vector<TPixelRect>> boxes;
                for (const TResolvedText* t : Runs(page, TTextRole::DayName)) {
                    ASSERT_TRUE(t->Clip);
                    if (t->Visible) { EXPECT_TRUE(Within(*t->Visible, *t->Clip)) << what; }
                    for (const TPixelRect& b : boxes[t->Day]) EXPECT_FALSE(Overlap(b, t->Box)) << what;
                    boxes[t->Day].push_back(t->Box);
                    if (t->Text.ends_with(" weitere")) more[t->Day] = std::stoi(t->Text.substr(1));
                    else lines[t->Day].push_back(t->Text);
                    // Only what shows counts as shown: a line must lie wholly in its cell.
                    if (!t->Text.ends_with(" weitere") && t->Visible) { EXPECT_EQ(*t->Visible, t->Box) << what; }
                }
                for (std::int32_t day = 1; day <= 31; day += 5) {
                    int leftOut = 0;
                    for (std::size_t k = 0; k < perDay; ++k) {
                        const std::string& name = names[(k + static_cast<std::size_t>(day)) % names.size()];
                        const bool told = std::find(page.LeftOut.begin(), page.LeftOut.end(),
                                                    TLeftOutEntry{{2027, 10, day}, name}) != page.LeftOut.end();
                        const bool shown = ShownInFull(name, lines[day]);
                        EXPECT_TRUE(shown != told) << what << ", " << day << ": " << name;
                        leftOut += told;
                    }
                    // "+N weitere" counts the entries that got no line at all.
                    if (more.count(day) != 0) {
                        EXPECT_GT(leftOut, 0) << what;
                        EXPECT_GE(more[day], 1) << what;
                        EXPECT_LE(more[day], leftOut) << what;
                    }
                    if (leftOut > 0) {
                        const bool elided = !lines[day].empty() && lines[day].back().ends_with("\xE2\x80\xA6");
                        EXPECT_TRUE(elided || more.count(day) != 0) << what << ", " << day << ": said in the cell";
                    }
                }
                // A4 with one or two entries a day at the sheet's own size loses nothing.
                if (sheet.Dpi == 300 && nameSize == 0 && perDay <= 2) { EXPECT_TRUE(page.LeftOut.empty()) << what; }
            }
}

TEST(WallEntries, ShrinkToTheLeastSizeBeforeCutting) {
    TWallPageRequest r = WallRequest(kSheets[0], 2027, 10);
    r.Wall.NameFont = TFontSpec{"Arial", 30, 0, clBlack};
    r.Marking.Days = {{{2027, 10, 3}, "Tag der Deutschen Einheit", "DE"}};
    for (const std::int32_t least : {5, 30}) {
        r.Marking.NameMinSize = least;
        const TResolvedPage page = Lay(r, 300);
        const auto runs = Runs(page, TTextRole::DayName);
        ASSERT_FALSE(runs.empty());
        if (least == 5) { // shrunk until the name fits whole
            EXPECT_LT(runs[0]->Font.Size, 30);
            EXPECT_TRUE(page.LeftOut.empty());
        } else { // not allowed to shrink: wrapped over lines, each inside the cell
            EXPECT_EQ(runs[0]->Font.Size, 30);
            EXPECT_GT(runs.size(), 1u);
        }
    }
}

// A name its reader had to cut (longer than a cell shows, or more combining marks on one
// letter than Unicode's stream-safe text allows) is told like one its cell cuts, wherever it
// fits: on the wall page as a day's entry and as a bar, on the grid page; a name kept whole
// is not. The words after a tower of marks stay.
TEST(WallEntries, ANameItsReaderCutIsToldWhereverItFits) {
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xCC\x81"; // U+0301 COMBINING ACUTE ACCENT
    std::string words;
    while (words.size() < 300) words += "Elternabend ";
    const struct {
        const char* what;
        TLayoutKind kind;
        std::string summary, end; // end: the DTEND date, empty for one day
        bool told;
        std::string shows; // a line of the page holds this
    } rows[] = {
        {"marks, a day", TLayoutKind::Wall, "Zahnarzt e" + accents + " Ende", "", true, "Ende"},
        {"marks, a bar", TLayoutKind::Wall, "Reise e" + accents + " Ende", "20271016", true, "Ende"},
        {"marks, the grid", TLayoutKind::Grid, "Zahnarzt e" + accents + " Ende", "", true, "Ende"},
        {"long words, a day", TLayoutKind::Wall, words, "", true, "Elternabend"},
        {"a few marks, whole", TLayoutKind::Wall, "Zahnarzt e\xCC\x81\xCC\x88 Ende", "", false, "Ende"},
        {"plain, whole", TLayoutKind::Wall, "Zahnarzt Ende", "", false, "Zahnarzt Ende"},
    };
    for (const auto& row : rows) {
        const std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                                "SUMMARY:" +
                                row.summary + "\r\nDTSTART;VALUE=DATE:20271013\r\n" +
                                (row.end.empty() ? "" : "DTEND;VALUE=DATE:" + row.end + "\r\n") +
                                "END:VEVENT\r\nEND:VCALENDAR\r\n";
        TWallPageRequest r = WallRequest(kSheets[0], 2027, 10);
        r.Marking.ShowNames = true;
        r.Marking.NameFont = TFontSpec{"Arial", 12, 0, clBlack};
        r.Wall.NameFont = TFontSpec{"Arial", 5, 0, clBlack}; // room for all the reader keeps
        r.Marking.Days = ParseEventDays(ics, "t.ics", 2027, 2027, "UTC");
        ASSERT_FALSE(r.Marking.Days.empty()) << row.what;
        TGridPageRequest grid;
        static_cast<TMonthSheet&>(grid) = r;
        const TResolvedPage page = row.kind == TLayoutKind::Wall ? Lay(r, 300) : Lay(grid, 300);
        const bool told = std::any_of(page.LeftOut.begin(), page.LeftOut.end(), [&](const TLeftOutEntry& e) {
            return e.Date == TDate{2027, 10, 13} && e.Name == r.Marking.Days.front().Name;
        });
        EXPECT_EQ(told, row.told) << row.what;
        if (!row.told) { EXPECT_TRUE(page.LeftOut.empty()) << row.what; }
        std::vector<std::string> lines;
        for (const TResolvedText* t : Runs(page, TTextRole::DayName)) lines.push_back(t->Text);
        EXPECT_TRUE(ShownInFull(row.shows, lines)) << row.what;
    }
}

TEST(WallColours, HolidaysAndEventsApart) {
    TWallPageRequest r = WallRequest(kSheets[0], 2027, 10);
    r.Marking.EventColor = RgbToColor(0x1F, 0x4E, 0x79);
    r.Marking.Days = {
        {{2027, 10, 3}, "Tag der Deutschen Einheit", "DE", TMarkKind::Holiday},
        {{2027, 10, 3}, "Grillen", "f.ics", TMarkKind::Event},
        {{2027, 10, 5}, "Geburtstag Oma Gertrud", "f.ics", TMarkKind::Event},
        {{2027, 10, 6}, "Ausflug", "f.ics", TMarkKind::Event, "green"},
        {{2027, 10, 7}, "Alarm", "f.ics", TMarkKind::Event, "red"}, // the file says so
    };
    const TResolvedPage page = Lay(r, 300);
    std::map<std::int32_t, TRgb> number;
    std::map<std::string, TRgb> entry;
    for (const TResolvedText* t : Runs(page, TTextRole::DayNumber)) number[t->Day] = t->Color;
    std::vector<TRgb> holidayLines; // the 3rd's lines other than "Grillen"
    for (const TResolvedText* t : Runs(page, TTextRole::DayName)) {
        entry[t->Text] = t->Color;
        if (t->Day == 3 && t->Text != "Grillen") holidayLines.push_back(t->Color);
    }
    const TRgb red{0xFF, 0, 0}, black{0, 0, 0};
    EXPECT_EQ(number[3], red) << "a holiday colours its number (a Sunday too)";
    EXPECT_EQ(number[5], black) << "an event does not";
    EXPECT_EQ(number[6], black);
    EXPECT_EQ(number[10], red) << "Sundays in the holiday colour";
    EXPECT_EQ(number[4], black);
    ASSERT_FALSE(holidayLines.empty());
    for (const TRgb c : holidayLines) EXPECT_EQ(c, red);
    EXPECT_EQ(entry["Grillen"], (TRgb{0x1F, 0x4E, 0x79}));
    EXPECT_EQ(entry["Ausflug"], (TRgb{0, 0x80, 0}));
    EXPECT_EQ(entry["Alarm"], red);
    for (const TResolvedText* t : Runs(page, TTextRole::DayName))
        if (t->Day != 3 && t->Text != "Alarm") { EXPECT_NE(t->Color, red) << t->Text; }
}

TEST(WallMiniMonths, TheRightDaysInTheEmptyCellsOnly) {
    struct TCase {
        std::int32_t Year, Month;
        std::string Before, After; // empty: no room for it
    };
    const std::vector<TCase> cases = {
        {2027, 10, "September 2027", "November 2027"}, // starts on a Friday, ends on a Sunday of row 5
        {2027, 1, "Dezember 2026", "Februar 2027"},    // the year changes both ways
        {2027, 2, "Januar 2027", "März 2027"},         // starts on a Monday: both in the empty sixth row
        {2027, 12, "November 2027", "Januar 2028"},
        {2021, 1, "Dezember 2020", "Februar 2021"}, // ends on a Sunday: the sixth row is free
    };
    for (const TCase& c : cases) {
        const TResolvedPage page = Lay(WallRequest(kSheets[0], c.Year, c.Month), 300);
        std::vector<std::string> titles;
        std::map<std::string, std::vector<const TResolvedText*>> daysOf;
        std::string current;
        for (const TResolvedText* t : Runs(page, TTextRole::MiniMonth)) {
            if (t->Day == 0) titles.push_back(current = t->Text);
            else daysOf[current].push_back(t);
        }
        std::vector<std::string> expected;
        for (const std::string& s : {c.Before, c.After})
            if (!s.empty()) expected.push_back(s);
        EXPECT_EQ(titles, expected) << c.Year << "-" << c.Month;
        for (const auto& [title, days] : daysOf) {
            const std::int32_t month = title == c.Before ? (c.Month == 1 ? 12 : c.Month - 1) : (c.Month % 12) + 1;
            const std::int32_t year =
                title == c.Before ? (c.Month == 1 ? c.Year - 1 : c.Year) : (c.Month == 12 ? c.Year + 1 : c.Year);
            ASSERT_EQ(static_cast<std::int32_t>(days.size()), MonthLength(year, month)) << title;
            std::map<std::int32_t, std::int32_t> columnX; // weekday column -> x, the same in every week
            for (std::size_t i = 0; i < days.size(); ++i) {
                EXPECT_EQ(days[i]->Day, static_cast<std::int32_t>(i) + 1);
                EXPECT_EQ(days[i]->Text, std::to_string(i + 1));
                EXPECT_EQ(days[i]->Column, IsoWeekday(year, month, days[i]->Day)) << title;
                const std::int32_t x = days[i]->Clip->X;
                if (columnX.count(days[i]->Column) != 0) { EXPECT_EQ(columnX[days[i]->Column], x) << title; }
                columnX[days[i]->Column] = x;
                // Never over a day of the page.
                for (const TResolvedText* d : Runs(page, TTextRole::DayNumber))
                    EXPECT_FALSE(Overlap(*days[i]->Clip, *d->Clip)) << title;
            }
        }
    }
}

TEST(WallMiniMonths, LeftOutWhereTooSmallToRead) {
    const TResolvedPage page = Lay(WallRequest({300, 300, 96}, 2027, 10), 96);
    EXPECT_TRUE(Runs(page, TTextRole::MiniMonth).empty());
    EXPECT_EQ(Runs(page, TTextRole::DayNumber).size(), 31u);
}

// Pages too small for their texts still come out: a run that shows nothing has no Visible,
// never an empty one (the raster would take that for a failed allocation).
TEST(WallPage, TinyPagesShowNoEmptyRuns) {
    for (const std::int32_t size : {1, 2, 4, 9, 30}) {
        TWallPageRequest r = WallRequest({size, size, 96}, 2027, 10);
        r.Wall.MarginMm = 0;
        r.Marking.Days = {{{2027, 10, 3}, "Tag der Deutschen Einheit", "DE"}};
        const TResolvedPage page = Lay(r, 96);
        EXPECT_FALSE(page.Failure);
        for (const TResolvedItem& item : page.Items)
            if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Visible) {
                EXPECT_GT(t->Visible->W, 0) << size << ": " << t->Text;
                EXPECT_GT(t->Visible->H, 0) << size << ": " << t->Text;
            }
    }
}

// The policy makes the record of the layout asked for, holding what that layout reads; another
// month of it is the same kind, the plan's own page untouched.
TEST(PageRecords, EachLayoutGetsItsOwnKind) {
    const TFontSpec face{"DejaVu Serif", 11, 0, 0};
    for (const TLayoutKind layout : {TLayoutKind::Grid, TLayoutKind::Wall, TLayoutKind::Panel}) {
        SCOPED_TRACE(static_cast<int>(layout));
        TRequestSettings settings;
        settings.Layout = layout;
        settings.Year = 2030;
        settings.Month = 7;
        settings.DayFont = face;
        const TJobPlan plan = PrepareRequest(settings);
        ASSERT_EQ(KindOf(plan.Page), layout);
        const TPageRequest august = ForMonth(plan.Page, 8);
        EXPECT_EQ(KindOf(august), layout);
        EXPECT_EQ(SheetOf(august).Monat, 8);
        EXPECT_EQ(SheetOf(august).Jahr, 2030);
        EXPECT_EQ(SheetOf(plan.Page).Monat, 7);
        if (const auto* grid = std::get_if<TGridPageRequest>(&plan.Page)) { EXPECT_EQ(grid->ZahlenFont, face); }
        if (const auto* wall = std::get_if<TWallPageRequest>(&plan.Page)) { EXPECT_EQ(wall->Wall.DayFont, face); }
        if (const auto* panel = std::get_if<TPanelPageRequest>(&plan.Page)) { EXPECT_EQ(panel->Face, face.Name); }
    }
}

TEST(WallRequest, DefaultsDependOnTheLayout) {
    TRequestSettings grid;
    const TJobPlan g = PrepareRequest(grid);
    EXPECT_EQ(g.Context.FileName, "monat_%B");
    EXPECT_FALSE(SheetOf(g.Page).Marking.SundayColor);

    TRequestSettings wall;
    wall.Layout = TLayoutKind::Wall;
    wall.Paper = PaperByName("A4");
    const TJobPlan w = PrepareRequest(wall);
    EXPECT_EQ(w.Context.FileName, "kalender_%Y-%m");
    EXPECT_EQ(std::get<TWallPageRequest>(w.Page).Wall.MarginMm, 10);
    EXPECT_EQ(SheetOf(w.Page).Marking.SundayColor, clRed);
    EXPECT_FALSE(std::get<TWallPageRequest>(w.Page).Wall.DayFont) << "sized for the sheet";

    wall.HolidayColor = clGray;
    wall.DayFont = TFontSpec{kDefaultFace, 40, 0, clBlack};
    wall.MarginMm = 5;
    wall.FileName = "%Y/%m";
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(wall); }),
              "ungültiger Wert für --file-name: \"%Y/%m\" (ein \"/\" führte aus dem Zielordner)");
    wall.FileName = "wand_%m";
    const TJobPlan given = PrepareRequest(wall);
    EXPECT_EQ(SheetOf(given.Page).Marking.SundayColor, clGray) << "Sundays follow the holiday colour";
    EXPECT_EQ(std::get<TWallPageRequest>(given.Page).Wall.MarginMm, 5);
    ASSERT_TRUE(std::get<TWallPageRequest>(given.Page).Wall.DayFont);
    EXPECT_EQ(std::get<TWallPageRequest>(given.Page).Wall.DayFont->Size, 40);
    EXPECT_EQ(given.Context.FileName, "wand_%m");

    wall.MarginMm = 60; // A4 is 210 mm wide: no room left
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(wall); }),
              "--margin lässt bei dieser Seitengröße keinen Platz für den Kalender");
    grid.MarginMm = 10;
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(grid); }),
              "--margin gilt nur zusammen mit --layout=wall oder --year-page");
}

TEST(FileNames, PatternsAndRefusals) {
    const std::string maerz = "M\xC3\xA4rz";
    EXPECT_EQ(MonthFileName("monat_%B", 2027, 3, maerz, ".png"), MonthImageFileName(maerz, ".png"));
    EXPECT_EQ(MonthFileName("kalender_%Y-%m", 2027, 3, maerz, ".pdf"), "kalender_2027-03.pdf");
    EXPECT_EQ(MonthFileName("%Y%m%B100%%", 12, 11, "November", ".svg"), "1211November100%.svg");
    for (const std::string bad : {"", "a/b", "/x", "%", "x%d", "%Y%"})
        EXPECT_FALSE(orvanta::testing::ErrorText([&] { CheckFileNamePattern(bad); }).empty()) << bad;
    for (const std::string good : {"monat_%B", "kalender_%Y-%m", "%%", "plain"})
        EXPECT_NO_THROW(CheckFileNamePattern(good)) << good;
}

TEST(Entries, AgesAndColoursFromTheFile) {
    const std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\nCOLOR:teal\r\n"
                            "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Geburtstag Oma Gertrud\r\nDTSTART;VALUE=DATE:19471012\r\n"
                            "RRULE:FREQ=YEARLY\r\nCOLOR:orchid\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Jubiläum\r\nDTSTART;VALUE=DATE:20271020\r\n"
                            "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:3\r\nSUMMARY:Reise\r\nDTSTART;VALUE=DATE:20271025\r\n"
                            "DTEND;VALUE=DATE:20271102\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    TDayMarking marking;
    marking.Days = ParseEventDays(ics, "f.ics", 2027, 2027, "UTC");
    marking.Ages = true;
    const auto one = [&](std::int32_t day) {
        const std::vector<TDayEntry> e = EntriesOf(marking, {2027, 10, day});
        return e.size() == 1 ? e[0] : TDayEntry{"(none)"};
    };
    EXPECT_EQ(one(12).Text, "Geburtstag Oma Gertrud (80)");
    EXPECT_EQ(one(12).Color, ParseColorText("orchid"));
    EXPECT_EQ(one(12).Kind, TMarkKind::Event);
    EXPECT_EQ(one(20).Text, "Jubil\xC3\xA4um") << "begins in the shown year: no number";
    EXPECT_EQ(one(20).Color, ParseColorText("teal")) << "the calendar's colour";
    EXPECT_EQ(one(26).Text, "Reise") << "a trip is no yearly event";
    EXPECT_EQ(one(26).Span, 8);
    marking.Ages = false;
    EXPECT_EQ(one(12).Text, "Geburtstag Oma Gertrud");
}

} // namespace

namespace {

const TPixelRect& ClipOfDay(const TResolvedPage& page, std::int32_t day) {
    for (const TResolvedText* t : Runs(page, TTextRole::DayNumber))
        if (t->Day == day) return *t->Clip;
    throw std::runtime_error("no day " + std::to_string(day));
}

std::vector<TResolvedFill> Fills(const TResolvedPage& page) {
    std::vector<TResolvedFill> fills;
    for (const TResolvedItem& item : page.Items)
        if (const auto* f = std::get_if<TResolvedFill>(&item)) fills.push_back(*f);
    return fills;
}

bool Lighter(TRgb light, TRgb dark) {
    return light.R >= dark.R && light.G >= dark.G && light.B >= dark.B && !(light == TRgb{0xFF, 0xFF, 0xFF});
}

// A twelve-day trip from Wednesday 13 to Sunday 24 October 2027: two week rows.
constexpr std::string_view kTrip = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\n"
                                   "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Reise an den Gardasee\r\nCOLOR:darkorange\r\n"
                                   "DTSTART;VALUE=DATE:20271013\r\nDTEND;VALUE=DATE:20271025\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Messe\r\nDTSTART;VALUE=DATE:20271014\r\n"
                                   "DTEND;VALUE=DATE:20271016\r\nEND:VEVENT\r\n"
                                   // From the fair's last day: the fair's lane is not free on it.
                                   "BEGIN:VEVENT\r\nUID:3\r\nSUMMARY:Tagung\r\nDTSTART;VALUE=DATE:20271015\r\n"
                                   "DTEND;VALUE=DATE:20271017\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

} // namespace

TEST(WallBars, AMultiDayEventIsOneBarAWeekRowNamedOnce) {
    const std::vector<std::string> others = {"Zahnarzt", "Elternabend in der Schule", "Kino mit Paul",
                                             "Flohmarkt am Rathaus", "Chorprobe"};
    for (const TSheet& sheet : kSheets)
        for (const std::size_t perDay : {1u, 5u}) {
            TWallPageRequest r = WallRequest(sheet, 2027, 10);
            r.Marking.Days = ParseEventDays(kTrip, "reise.ics", 2027, 2027, "UTC");
            for (std::size_t k = 0; k < perDay; ++k)
                r.Marking.Days.push_back({{2027, 10, 20}, others[k], "t", TMarkKind::Event});
            SortMarkedDays(r.Marking.Days);
            const TResolvedPage page = Lay(r, sheet.Dpi);
            const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + ", " +
                                     std::to_string(perDay) + " a day";
            std::vector<const TResolvedText*> trip, fair, meeting;
            for (const TResolvedText* t : Runs(page, TTextRole::DayName)) {
                if (t->Text.find("Gardasee") != std::string::npos || t->Text.rfind("Reise", 0) == 0) trip.push_back(t);
                if (t->Text == "Messe") fair.push_back(t);
                if (t->Text == "Tagung") meeting.push_back(t);
            }
            // Once a row, at the row's first day of the trip; the fair's two days one bar too.
            ASSERT_EQ(trip.size(), 2u) << what;
            EXPECT_EQ(trip[0]->Text, "Reise an den Gardasee") << what;
            EXPECT_EQ(trip[0]->Day, 13) << what;
            EXPECT_EQ(trip[1]->Day, 18) << what;
            ASSERT_EQ(fair.size(), 1u) << what;
            const TRgb orange{0xFF, 0x8C, 0x00}; // darkorange
            // The name in the event's colour, darkened where too light to read on its bar.
            EXPECT_TRUE(Lighter(orange, trip[0]->Color) && trip[0]->Color.R > trip[0]->Color.G && trip[0]->Color.B == 0)
                << what;
            const std::vector<TResolvedFill> fills = Fills(page);
            std::vector<TPixelRect> bars;
            for (const auto& [name, from, to] : {std::tuple{trip[0], 13, 17}, {trip[1], 18, 24}, {fair[0], 14, 15}}) {
                const auto bar = std::find_if(fills.begin(), fills.end(), [&](const TResolvedFill& f) {
                    return f.Color == name->Brush && Within(*name->Visible, f.Rect);
                });
                ASSERT_NE(bar, fills.end()) << what << ", " << name->Text;
                EXPECT_TRUE(Lighter(bar->Color, name->Color)) << what << ": light enough to write on";
                const TPixelRect &a = ClipOfDay(page, from), &b = ClipOfDay(page, to);
                EXPECT_EQ(bar->Rect.X, a.X) << what << ", " << name->Text;
                EXPECT_EQ(bar->Rect.X + bar->Rect.W, b.X + b.W) << what << ", " << name->Text;
                EXPECT_TRUE(Within(bar->Rect, {a.X, a.Y, b.X + b.W - a.X, a.H})) << what << ": within its row";
                bars.push_back(bar->Rect);
            }
            EXPECT_FALSE(Overlap(bars[0], bars[2])) << what << ": the fair has a lane of its own";
            // The meeting's bar where a lane shows it, else it is told; never over the fair's.
            int meetingsShown = 0;
            for (const TResolvedText* t : meeting) {
                if (!t->Visible) continue;
                ++meetingsShown;
                const auto bar = std::find_if(fills.begin(), fills.end(), [&](const TResolvedFill& f) {
                    return f.Color == t->Brush && Within(*t->Visible, f.Rect);
                });
                ASSERT_NE(bar, fills.end()) << what;
                EXPECT_FALSE(Overlap(bar->Rect, bars[2])) << what << ": the meeting takes a lane of its own";
                EXPECT_FALSE(Overlap(*t->Visible, bars[2])) << what;
                EXPECT_FALSE(Overlap(*fair[0]->Visible, bar->Rect)) << what << ": the fair's name stays in view";
            }
            if (meetingsShown == 0) {
                EXPECT_TRUE(std::any_of(page.LeftOut.begin(), page.LeftOut.end(), [](const TLeftOutEntry& e) {
                    return e.Name == "Tagung";
                })) << what;
            }
            // Nothing written is hidden under a bar, and day 20's other entries stand below it.
            for (const TResolvedItem& item : page.Items) {
                const auto* t = std::get_if<TResolvedText>(&item);
                if (t == nullptr || !t->Visible || t == trip[0] || t == trip[1] || t == fair[0] ||
                    std::find(meeting.begin(), meeting.end(), t) != meeting.end())
                    continue;
                for (const TPixelRect& bar : bars) {
                    EXPECT_FALSE(Overlap(*t->Visible, bar)) << what << ", " << t->Text;
                }
            }
            std::vector<std::string> lines;
            for (const TResolvedText* t : Runs(page, TTextRole::DayName))
                if (t->Day == 20) {
                    lines.push_back(t->Text);
                    if (t->Visible) { EXPECT_GE(t->Visible->Y, bars[1].Y + bars[1].H) << what; }
                }
            for (std::size_t k = 0; k < perDay; ++k) {
                const bool told = std::any_of(page.LeftOut.begin(), page.LeftOut.end(), [&](const TLeftOutEntry& e) {
                    return e.Name == others[k] && e.Date == TDate{2027, 10, 20};
                });
                EXPECT_TRUE(ShownInFull(others[k], lines) || told) << what << ", " << others[k];
            }
            EXPECT_TRUE(ShownInFull(others[0], lines)) << what << ": the first one always has room";
        }
}

// A timed trip over several days is a bar like an all-day one, its start before its name on
// its first day (a row further on names it without); a party till 02:00 is an entry of its
// evening only.
TEST(WallBars, ATimedTripIsABarWithItsStartOnTheFirstDay) {
    const std::string trips =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\n"
        "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Klassenfahrt\r\nDTSTART;TZID=Europe/Berlin:20270510T080000\r\n"
        "DTEND;TZID=Europe/Berlin:20270514T170000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Party\r\nDTSTART;TZID=Europe/Berlin:20270515T200000\r\n"
        "DTEND;TZID=Europe/Berlin:20270516T020000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:3\r\nSUMMARY:Zeltlager\r\nDTSTART;TZID=Europe/Berlin:20270521T180000\r\n"
        "DTEND;TZID=Europe/Berlin:20270525T120000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    for (const TSheet& sheet : kSheets)
        for (const bool times : {true, false}) {
            const std::string what =
                std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + (times ? "" : ", --no-times");
            TWallPageRequest r = WallRequest(sheet, 2027, 5);
            r.Marking.Days = ParseEventDays(trips, "klasse.ics", 2027, 2027, "Europe/Berlin");
            r.Marking.StartTimes = times;
            const TResolvedPage page = Lay(r, sheet.Dpi);
            std::map<std::int32_t, std::vector<const TResolvedText*>> byDay;
            for (const TResolvedText* t : Runs(page, TTextRole::DayName))
                if (t->Visible) byDay[t->Day].push_back(t);
            const auto texts = [&](std::int32_t day) {
                std::string all;
                for (const TResolvedText* t : byDay[day]) all += (all.empty() ? "" : "|") + t->Text;
                return all;
            };
            EXPECT_EQ(texts(10), times ? "08:00 Klassenfahrt" : "Klassenfahrt") << what;
            for (const std::int32_t day : {11, 12, 13, 14, 16, 22, 23, 25})
                EXPECT_EQ(texts(day), "") << what << ", " << day;
            EXPECT_EQ(texts(15), times ? "20:00 Party" : "Party") << what;
            EXPECT_EQ(texts(21), times ? "18:00 Zeltlager" : "Zeltlager") << what;
            EXPECT_EQ(texts(24), "Zeltlager") << what;
            // The bar under the name from Monday to Friday.
            const std::vector<TResolvedFill> fills = Fills(page);
            ASSERT_EQ(byDay[10].size(), 1u) << what;
            const TResolvedText* name = byDay[10][0];
            const auto bar = std::find_if(fills.begin(), fills.end(), [&](const TResolvedFill& f) {
                return f.Color == name->Brush && Within(*name->Visible, f.Rect);
            });
            ASSERT_NE(bar, fills.end()) << what;
            const TPixelRect &a = ClipOfDay(page, 10), &b = ClipOfDay(page, 14);
            EXPECT_EQ(bar->Rect.X, a.X) << what;
            EXPECT_EQ(bar->Rect.X + bar->Rect.W, b.X + b.W) << what;
        }
}

// Two events that share a name are two bars, each named on its own days; the merge of
// runs into one name is a shaded period's, not theirs.
TEST(WallBars, EventsOfOneNameInAWeekEachCarryIt) {
    const struct {
        std::int32_t First, Second; // the two trips' first days, two days each
    } cases[] = {{4, 7}, {5, 8}, {4, 9}};
    for (const TSheet& sheet : kSheets)
        for (const auto& c : cases) {
            const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + ", from " +
                                     std::to_string(c.First) + " and " + std::to_string(c.Second);
            TWallPageRequest r = WallRequest(sheet, 2027, 10); // the 4th is a Monday
            for (const std::int32_t first : {c.First, c.Second})
                for (std::int32_t day = first; day < first + 2; ++day)
                    r.Marking.Days.push_back({{2027, 10, day}, "Reise", "t", TMarkKind::Event, "", 2});
            SortMarkedDays(r.Marking.Days);
            const TResolvedPage page = Lay(r, sheet.Dpi);
            std::vector<std::int32_t> named;
            const std::vector<TResolvedFill> fills = Fills(page);
            for (const TResolvedText* t : Runs(page, TTextRole::DayName)) {
                if (t->Text != "Reise" || !t->Visible) continue;
                named.push_back(t->Day);
                const TPixelRect &a = ClipOfDay(page, t->Day), &b = ClipOfDay(page, t->Day + 1);
                EXPECT_TRUE(std::any_of(fills.begin(), fills.end(),
                                        [&](const TResolvedFill& f) {
                                            return f.Color == t->Brush && Within(*t->Visible, f.Rect) &&
                                                   f.Rect.X == a.X && f.Rect.X + f.Rect.W == b.X + b.W;
                                        }))
                    << what << ": on its own bar, day " << t->Day;
            }
            EXPECT_EQ(named, (std::vector<std::int32_t>{c.First, c.Second})) << what;
            EXPECT_TRUE(page.LeftOut.empty()) << what;
        }
}

TEST(WallShade, DaysTintedNumbersUnchangedNamedOncePerRow) {
    const std::string ferien = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\n"
                               "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Herbstferien\r\nDTSTART;VALUE=DATE:20271021\r\n"
                               "DTEND;VALUE=DATE:20271031\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Projektwoche\r\nCOLOR:teal\r\n"
                               "DTSTART;VALUE=DATE:20271004\r\nDTEND;VALUE=DATE:20271007\r\nEND:VEVENT\r\n"
                               "END:VCALENDAR\r\n";
    const TRgb tint{0xFF, 0xF0, 0xC0};
    for (const TSheet& sheet : kSheets) {
        TWallPageRequest plain = WallRequest(sheet, 2027, 10);
        plain.Marking.Days = {{{2027, 10, 3}, "Tag der Deutschen Einheit", "DE", TMarkKind::Holiday},
                              {{2027, 10, 22}, "Zahnarzt", "t", TMarkKind::Event}};
        TWallPageRequest r = plain;
        r.Marking.Shaded = ParseEventDays(ferien, "ferien.ics", 2027, 2027, "UTC");
        r.Marking.ShadeColor = RgbToColor(tint.R, tint.G, tint.B);
        const TResolvedPage before = Lay(plain, sheet.Dpi), page = Lay(r, sheet.Dpi);
        const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe);
        std::map<std::int32_t, TRgb> numberBefore;
        for (const TResolvedText* t : Runs(before, TTextRole::DayNumber)) numberBefore[t->Day] = t->Color;
        const std::vector<TResolvedFill> fills = Fills(page);
        const TRgb teal = TRgb{0, 0x80, 0x80};
        for (const TResolvedText* t : Runs(page, TTextRole::DayNumber)) {
            EXPECT_EQ(t->Color, numberBefore[t->Day]) << what << ", day " << t->Day << ": no number marked";
            const bool holidays = t->Day >= 21 && t->Day <= 30, project = t->Day >= 4 && t->Day <= 6;
            const auto tinted = [&](auto colour) {
                return std::any_of(fills.begin(), fills.end(),
                                   [&](const TResolvedFill& f) { return colour(f.Color) && Within(*t->Clip, f.Rect); });
            };
            EXPECT_EQ(tinted([&](TRgb c) { return c == tint; }), holidays) << what << ", day " << t->Day;
            EXPECT_EQ(tinted([&](TRgb c) {
                          return c != tint && c != TRgb{0xFF, 0xFF, 0xFF} && Lighter(c, teal);
                      }),
                      project)
                << what << ", day " << t->Day << ": the file's colour, light";
            if (holidays) { EXPECT_EQ(t->Brush, tint) << what << ": written on the tint"; }
        }
        std::map<std::string, std::vector<std::int32_t>> named;
        for (const TResolvedText* t : Runs(page, TTextRole::DayName)) named[t->Text].push_back(t->Day);
        EXPECT_EQ(named["Herbstferien"], (std::vector<std::int32_t>{21, 25})) << what << ": once a week row";
        EXPECT_EQ(named["Projektwoche"], (std::vector<std::int32_t>{4})) << what;
        EXPECT_EQ(named["Zahnarzt"], (std::vector<std::int32_t>{22})) << what << ": entries still shown";
    }
}

TEST(WallShade, BelongsToTheWallLayout) {
    TRequestSettings grid;
    grid.ShadeFiles = {"ferien.ics"};
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(grid); }),
              "--shade und --shade-color gelten nur zusammen mit --layout=wall oder --year-page");
    TRequestSettings yearPage = grid;
    yearPage.YearPage = true;
    yearPage.Paper = PaperByName("A4");
    EXPECT_EQ(orvanta::testing::PolicyText([&] { PrepareRequest(yearPage); }), "(no error)")
        << "the year page tints them";
    grid.ShadeFiles.clear();
    grid.ShadeColor = clSilver;
    EXPECT_FALSE(orvanta::testing::PolicyText([&] { PrepareRequest(grid); }).empty());
    TRequestSettings wall;
    wall.Layout = TLayoutKind::Wall;
    wall.Paper = PaperByName("A4");
    EXPECT_EQ(SheetOf(PrepareRequest(wall).Page).Marking.ShadeColor, TDayMarking{}.ShadeColor);
    wall.ShadeColor = clSilver;
    EXPECT_EQ(SheetOf(PrepareRequest(wall).Page).Marking.ShadeColor, clSilver);
}

TEST(WallBars, MoreBarsThanACellHoldsAreToldNotLost) {
    for (const TSheet& sheet : kSheets) {
        TWallPageRequest r = WallRequest(sheet, 2027, 10);
        constexpr int kTrips = 300;
        for (int k = 0; k < kTrips; ++k)
            for (std::int32_t day = 13; day <= 16; ++day)
                r.Marking.Days.push_back({{2027, 10, day}, "Reise " + std::to_string(k), "t", TMarkKind::Event, "", 4});
        r.Marking.Days.push_back({{2027, 10, 14}, "Zahnarzt", "t", TMarkKind::Event});
        SortMarkedDays(r.Marking.Days);
        const TResolvedPage page = Lay(r, sheet.Dpi);
        std::map<std::string, int> shown;
        for (const TResolvedText* t : Runs(page, TTextRole::DayName))
            if (t->Visible) ++shown[t->Text];
        std::map<std::string, int> told;
        for (const TLeftOutEntry& e : page.LeftOut) ++told[e.Name];
        int visible = 0;
        for (int k = 0; k < kTrips; ++k) {
            const std::string name = "Reise " + std::to_string(k);
            EXPECT_EQ(shown[name] + told[name], 1) << sheet.Breite << "x" << sheet.Hoehe << ", " << name;
            visible += shown[name];
        }
        EXPECT_GT(visible, 0);
        EXPECT_LT(visible, kTrips) << "no cell holds them all";
        EXPECT_EQ(shown["Zahnarzt"] + told["Zahnarzt"], 1);
    }
}

// The words of a family's year as they may be broken: "|" a syllable, "=" a compound's joint
// (a hyphen is added to both), "!" after the word's own hyphen or slash; numbers and times
// never, nor two letters alone, nor inside parentheses.
TEST(Hyphenation, GermanWordsBreakAtTheirHyphensAndSyllablesOnly) {
    if (HyphenationPatterns().empty()) GTEST_SKIP() << "hyphen-de is not installed";
    const struct {
        std::string_view Word, Expected;
    } cases[] = {
        {"Fußball-Jugendmannschaft", "Fuß=ball-!Jugend=mann|schaft"},
        {"Saisonabschlussfeier", "Sai|son=abschluss=feier"},
        {"Steuererklärungsabgabefrist", "Steuer=erklä|rungs=abgabe=frist"},
        {"Sportabend", "Sport=abend"},
        {"Schwiegermuttergeburtstagsfeier", "Schwie|ger|mut|ter=geburts=tags=feier"},
        {"Mama", "Mama"},
        {"Lena", "Lena"},
        {"(Anna-Lena)", "(Anna-Lena)"},
        {"Schmidt-Oberhäuser", "Schmidt-!Ober=häu|ser"},
        {"19:30", "19:30"},
        {"2027", "2027"},
        {"10-12", "10-12"},
        {"Zoo", "Zoo"},
        {"Eltern/Lehrer", "Eltern/!Leh|rer"},
    };
    for (const auto& c : cases) {
        std::string marked;
        std::size_t at = 0;
        for (const TWordBreak& b : WordBreaks(c.Word)) {
            marked.append(c.Word.substr(at, b.After - at)).append(b.Joint ? "=" : b.Syllable ? "|" : "!");
            at = b.After;
        }
        marked.append(c.Word.substr(at));
        EXPECT_EQ(marked, c.Expected) << c.Word;
    }
}

// One entry size a page, never below the sheet's floor, at most one further size; a long
// hyphenated name is broken, not shrunk, and a shrunk name never shrinks its neighbours.
TEST(WallEntries, OneLegibleSizeAPageAndAtMostOneSmaller) {
    const struct {
        TSheet Sheet;
        std::int32_t Floor;
    } sheets[] = {{kSheets[0], 7}, {kSheets[1], 6}};
    for (const auto& s : sheets) {
        TWallPageRequest r = WallRequest(s.Sheet, 2027, 3);
        r.Marking.Days = {
            {{2027, 3, 2}, "Sportabend TSV", "f.ics", TMarkKind::Event},
            {{2027, 3, 2}, "Zahnarzt Dr. Schmidt-Oberhäuser", "f.ics", TMarkKind::Event},
            {{2027, 3, 10}, "Fußball-Jugendmannschaft", "f.ics", TMarkKind::Event},
        };
        for (std::int32_t k = 0; k < 12; ++k)
            r.Marking.Days.push_back({{2027, 3, 17}, "Termin Nummer " + std::to_string(k), "f.ics", TMarkKind::Event});
        const TResolvedPage page = Lay(r, 300);
        std::map<std::int32_t, std::set<std::int32_t>> sizesOfDay;
        std::set<std::int32_t> sizes;
        for (const TResolvedText* t : Runs(page, TTextRole::DayName)) {
            EXPECT_GE(t->Font.Size, s.Floor) << t->Text;
            sizes.insert(t->Font.Size);
            sizesOfDay[t->Day].insert(t->Font.Size);
        }
        EXPECT_LE(sizes.size(), 2u);
        EXPECT_EQ(sizesOfDay[2], sizesOfDay[10]) << "the long names keep the page's size";
        for (const auto& [day, of] : sizesOfDay) EXPECT_EQ(of.size(), 1u) << "one size in a cell, day " << day;
        std::set<std::string> left;
        for (const TLeftOutEntry& e : page.LeftOut) left.insert(e.Name);
        EXPECT_EQ(left.count("Zahnarzt Dr. Schmidt-Oberhäuser"), 0u) << "broken at its syllables, shown whole";
        EXPECT_EQ(left.count("Fußball-Jugendmannschaft"), 0u);
        EXPECT_FALSE(left.empty()) << "twelve entries do not fit one cell: told";
    }
}

// A timed event's start before its name, on the viewer's clock, after the day's all-day
// entries; none on an all-day event or a bar; none at all when asked; a time never broken;
// what is left out told by the event's own name.
TEST(WallEntries, TimedEventsBeginWithTheirStart) {
    const std::string family =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\n"
        "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Sport\r\nDTSTART;TZID=Europe/Berlin:20270302T190000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Zahnarzt\r\nDTSTART;TZID=Europe/Berlin:20270302T083000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:3\r\nSUMMARY:Feier\r\nDTSTART;VALUE=DATE:20270302\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:4\r\nSUMMARY:Reise\r\nDTSTART;VALUE=DATE:20270309\r\n"
        "DTEND;VALUE=DATE:20270312\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:5\r\nSUMMARY:Nachtzug\r\nDTSTART:20270309T213000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const auto lines = [](const TResolvedPage& page, std::int32_t day) {
        std::vector<std::string> out;
        for (const TResolvedText* t : Runs(page, TTextRole::DayName))
            if (t->Day == day && t->Visible) out.push_back(t->Text);
        return out;
    };
    for (const TSheet& sheet : kSheets) {
        const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe);
        TWallPageRequest r = WallRequest(sheet, 2027, 3);
        r.Marking.Days = ParseEventDays(family, "familie.ics", 2027, 2027, "Europe/Berlin");
        // A crowded day: more than a cell holds.
        for (std::int32_t hour = 7; hour < 21; ++hour)
            r.Marking.Days.push_back(
                {{2027, 3, 17}, "Termin " + std::to_string(hour), "t", TMarkKind::Event, "", 1, 0, hour * 60 + 15});
        SortMarkedDays(r.Marking.Days);
        const TResolvedPage page = Lay(r, sheet.Dpi);
        EXPECT_EQ(lines(page, 2), (std::vector<std::string>{"Feier", "08:30 Zahnarzt", "19:00 Sport"})) << what;
        // 21:30 UTC is 22:30 in Berlin; the trip's bar carries no time.
        const std::vector<std::string> ninth = lines(page, 9);
        EXPECT_NE(std::find(ninth.begin(), ninth.end(), "Reise"), ninth.end()) << what;
        EXPECT_NE(std::find(ninth.begin(), ninth.end(), "22:30 Nachtzug"), ninth.end()) << what;
        // The crowded day: each entry shown whole with its time, or told by its name.
        std::vector<std::string> crowded = lines(page, 17);
        for (std::int32_t hour = 7; hour < 21; ++hour) {
            const std::string name = "Termin " + std::to_string(hour);
            char time[8];
            std::snprintf(time, sizeof time, "%02d:15 ", hour);
            const bool told = std::any_of(page.LeftOut.begin(), page.LeftOut.end(),
                                          [&](const TLeftOutEntry& e) { return e.Name == name; });
            EXPECT_TRUE(ShownInFull(time + name, crowded) || told) << what << ", " << name;
        }
        for (const TLeftOutEntry& e : page.LeftOut)
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(e.Name.front()))) << what << ": " << e.Name;
        // A time stands whole on one line.
        for (const TResolvedText* t : Runs(page, TTextRole::DayName))
            if (const std::size_t colon = t->Text.find(':'); colon != std::string::npos) {
                EXPECT_TRUE(colon >= 2 && colon + 2 < t->Text.size() && std::isdigit(t->Text[colon - 2]) &&
                            std::isdigit(t->Text[colon + 2]))
                    << what << ": " << t->Text;
            }
        TWallPageRequest without = r;
        without.Marking.StartTimes = false;
        const TResolvedPage plain = Lay(without, sheet.Dpi);
        EXPECT_EQ(lines(plain, 2), (std::vector<std::string>{"Sport", "Zahnarzt", "Feier"})) << what;
        // Without times the page is the one of days without a start.
        for (TMarkedDay& d : without.Marking.Days) d.StartMinute = -1;
        without.Marking.StartTimes = true;
        EXPECT_TRUE(Lay(without, sheet.Dpi).Items == plain.Items) << what;
    }
}

namespace {

std::string Bare(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '-') out.push_back(c);
    return out;
}

} // namespace

// A period's name wraps within its days of a row and never reaches a day outside them;
// where a row's days are too few it is left out there and told once for the period, as too
// few days only where another row shows it; where the period has two runs in a row, the
// longer carries the name.
TEST(WallShade, ALabelStaysWithinItsPeriodsDaysOfTheRow) {
    // December 2027: the 26th is a Sunday, alone in its row; the 27th to 31st fill the next.
    const std::string ferien =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\n"
        "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Weihnachtsferien Grundschule\r\n"
        "DTSTART;VALUE=DATE:20271226\r\nDTEND;VALUE=DATE:20280101\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Projekttage\r\nDTSTART;VALUE=DATE:20271206\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:3\r\nSUMMARY:Projekttage\r\nDTSTART;VALUE=DATE:20271208\r\n"
        "DTEND;VALUE=DATE:20271211\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:4\r\nSUMMARY:Sommerferien der Musikschule Oberhausen-Rheinhausen mit Ferienbetreuung im "
        "Jugendzentrum am Rathausplatz\r\n"
        "DTSTART;VALUE=DATE:20271219\r\nDTEND;VALUE=DATE:20271221\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:5\r\nSUMMARY:Herbstferien der Musikschule Oberhausen-Rheinhausen mit Ferienbetreuung im "
        "Jugendzentrum am Marktplatz\r\n"
        "DTSTART;VALUE=DATE:20271212\r\nDTEND;VALUE=DATE:20271218\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    struct TPeriod {
        std::string Name;
        std::vector<std::vector<std::int32_t>> Rows; // its days, row by row
    };
    const std::vector<TPeriod> periods = {
        {"Weihnachtsferien Grundschule", {{26}, {27, 28, 29, 30, 31}}},
        {"Projekttage", {{6}, {8, 9, 10}}}, // one row, two runs
        {"Sommerferien der Musikschule Oberhausen-Rheinhausen mit Ferienbetreuung im Jugendzentrum am Rathausplatz",
         {{19}, {20}}},
        {"Herbstferien der Musikschule Oberhausen-Rheinhausen mit Ferienbetreuung im Jugendzentrum am Marktplatz",
         {{12}, {13, 14, 15, 16, 17}}},
    };
    for (const TSheet& sheet : kSheets) {
        const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe);
        TWallPageRequest r = WallRequest(sheet, 2027, 12);
        r.Marking.Shaded = ParseEventDays(ferien, "ferien.ics", 2027, 2027, "UTC");
        r.Marking.Days = {{{2027, 12, 26}, "Zahnarzt", "t", TMarkKind::Event}};
        const TResolvedPage page = Lay(r, sheet.Dpi);
        std::vector<const TResolvedText*> entries = Runs(page, TTextRole::DayName);
        for (const TPeriod& p : periods) {
            int rowsNamed = 0;
            for (const std::vector<std::int32_t>& days : p.Rows) {
                const TPixelRect &a = ClipOfDay(page, days.front()), &b = ClipOfDay(page, days.back());
                const TPixelRect within{a.X, a.Y, b.X + b.W - a.X, a.H};
                std::string named;
                for (const TResolvedText* t : entries) {
                    if (std::find(days.begin(), days.end(), t->Day) == days.end() || !t->Visible) continue;
                    if (Bare(t->Text).empty() || Bare(p.Name).find(Bare(t->Text)) == std::string::npos) continue;
                    EXPECT_TRUE(Within(*t->Visible, within)) << what << ", " << t->Text << " on " << t->Day;
                    named += t->Text;
                }
                if (named.empty()) continue;
                EXPECT_EQ(Bare(named), Bare(p.Name)) << what << ": whole in a row, once";
                ++rowsNamed;
            }
            // The long name wraps within its one day of the first row.
            if (p.Name.rfind("Weihnachtsferien", 0) == 0) {
                EXPECT_EQ(rowsNamed, 2) << what << ": wrapped in its single day";
            }
            const auto told = std::count_if(page.LeftOut.begin(), page.LeftOut.end(),
                                            [&](const TLeftOutEntry& e) { return e.Name == p.Name; });
            EXPECT_LE(told, 1) << what << ", " << p.Name << ": told once for the period";
            for (const TLeftOutEntry& e : page.LeftOut)
                if (e.Name == p.Name) {
                    EXPECT_EQ(e.TooFewDays, rowsNamed > 0) << what << ", " << p.Name << ": told why";
                    EXPECT_EQ(e.Date.Tag, p.Rows.front().front()) << what << ": the first week it is left out of";
                }
            if (p.Name.rfind("Sommerferien", 0) == 0) {
                EXPECT_EQ(told, 1) << what << ": too long for a day even over three lines";
                EXPECT_EQ(rowsNamed, 0) << what << ": named in no week";
            }
            if (p.Name.rfind("Herbstferien", 0) == 0) {
                EXPECT_EQ(rowsNamed, 1) << what << ": named in its full week only";
            }
            EXPECT_EQ(told == 1, rowsNamed < static_cast<int>(p.Rows.size()) && p.Name != "Projekttage")
                << what << ", " << p.Name << ": told where a row leaves it out";
        }
        // The week of the 6th names the project days once, on their longer run.
        std::vector<std::int32_t> projectDays;
        for (const TResolvedText* t : entries)
            if (t->Text == "Projekttage") projectDays.push_back(t->Day);
        EXPECT_EQ(projectDays, (std::vector<std::int32_t>{8})) << what;
        // The 26th's own entry stays below its period's name.
        const auto dentist =
            std::find_if(entries.begin(), entries.end(), [](const TResolvedText* t) { return t->Text == "Zahnarzt"; });
        ASSERT_NE(dentist, entries.end()) << what;
        for (const TResolvedText* t : entries)
            if (t != *dentist && t->Visible && (*dentist)->Visible) {
                EXPECT_FALSE(Overlap(*t->Visible, *(*dentist)->Visible)) << what << ", " << t->Text;
            }
    }
}

namespace {

// The lines of each day's entries, as drawn.
std::map<std::int32_t, std::vector<std::string>> DayLines(const TResolvedPage& page) {
    std::map<std::int32_t, std::vector<std::string>> lines;
    for (const TResolvedText* t : Runs(page, TTextRole::DayName)) lines[t->Day].push_back(t->Text);
    return lines;
}

} // namespace

// Breaks a typesetter would make, through the page and its measurer: at a space before a
// word is broken, a word broken only where it does not fit a line by itself, a compound at
// its joint before a syllable, never two letters on a line or a name in parentheses split;
// and a syllable break ends in its hyphen. "/" marks the line ends.
TEST(WallEntries, BrokenAsATypesetterBreaks) {
    if (HyphenationPatterns().empty()) GTEST_SKIP() << "hyphen-de is not installed";
    const struct {
        TSheet Sheet;
        std::int32_t Points;
        std::string_view Entry, Expected;
    } cases[] = {
        {kSheets[2], 9, "Tag der Deutschen Einheit", "Tag der/Deutschen/Einheit"},
        {kSheets[2], 9, "Geburtstag Mama (43)", "Geburtstag/Mama (43)"},
        {kSheets[2], 9, "Schwimmen", "Schwimmen"},
        {kSheets[2], 9, "Christi Himmelfahrt", "Christi/Himmelfahrt"},
        {kSheets[2], 9, "Klavier Lena", "Klavier Lena"},
        {kSheets[2], 9, "Steuererklärungsabgabefrist", "Steuer-/erklärungs-/abgabefrist"},
        {kSheets[2], 9, "Sportabend", "Sportabend"},
        {kSheets[2], 9, "Schwiegermuttergeburtstagsfeier", "Schwiegermut-/tergeburtstags-/feier"},
        {kSheets[2], 9, "Geburtstag (Anna-Lena)", "Geburtstag/(Anna-Lena)"},
        {kSheets[2], 12, "Tag der Deutschen Einheit", "Tag der/Deutschen/Einheit"},
        {kSheets[2], 12, "Sportabend", "Sportabend"},
        {kSheets[2], 12, "Christi Himmelfahrt", "Christi/Himmel-/fahrt"},
        {kSheets[2], 12, "Schwimmen", "Schwimmen"},
        {kSheets[2], 12, "Klavier Lena", "Klavier Lena"},
        {kSheets[2], 18, "Sportabend", "Sport-/abend"},
    };
    for (const auto& c : cases) {
        TWallPageRequest r = WallRequest(c.Sheet, 2027, 3);
        r.Wall.NameFont = TFontSpec{"Liberation Sans", c.Points, 0, clBlack};
        r.Marking.NameMinSize = c.Points;
        r.Marking.Days = {{{2027, 3, 10}, std::string(c.Entry), "f.ics", TMarkKind::Event}};
        const TResolvedPage page = Lay(r, c.Sheet.Dpi);
        std::string drawn;
        const auto lines = DayLines(page);
        for (const std::string& line : lines.count(10) != 0 ? lines.at(10) : std::vector<std::string>{}) {
            if (!drawn.empty()) drawn += '/';
            drawn += line;
        }
        EXPECT_EQ(drawn, c.Expected) << c.Entry << " at " << c.Points << " pt";
    }
}

// The frame closes on every side: the right and bottom lines keep their last dark column and
// row inside the content, however thin the lines are at the sheet's size.
TEST(WallPage, TheFrameClosesAtEverySize) {
    const TSheet sheets[] = {{800, 480, 96}, {600, 800, 96}, {1072, 1448, 96}, {1872, 1404, 96}, {2480, 3508, 300}};
    constexpr TRgb kLine{0x70, 0x70, 0x70};
    for (const TSheet& s : sheets) {
        const std::string what = std::to_string(s.Breite) + "x" + std::to_string(s.Hoehe);
        const TResolvedPage page = Lay(WallRequest(s, 2027, 3), s.Dpi);
        std::vector<TPixelRect> across, down;
        for (const TResolvedFill& f : Fills(page))
            if (f.Color == kLine) (f.Rect.W > f.Rect.H ? across : down).push_back(f.Rect);
        ASSERT_FALSE(across.empty() || down.empty()) << what;
        // The horizontal lines span the content's width, the vertical ones reach its bottom.
        std::int32_t right = 0, bottom = 0;
        for (const auto* lines : {&across, &down})
            for (const TPixelRect& l : *lines) {
                right = std::max(right, l.X + l.W);
                bottom = std::max(bottom, l.Y + l.H);
            }
        const auto covers = [](const TPixelRect& rect, std::int32_t x, std::int32_t y) {
            return rect.X <= x && x < rect.X + rect.W && rect.Y <= y && y < rect.Y + rect.H;
        };
        const std::int32_t middleY = (down.front().Y + bottom) / 2, middleX = (across.front().X + right) / 2;
        EXPECT_TRUE(
            std::any_of(down.begin(), down.end(), [&](const TPixelRect& d) { return covers(d, right - 1, middleY); }))
            << what << ": the right frame line";
        EXPECT_TRUE(std::any_of(across.begin(), across.end(),
                                [&](const TPixelRect& a) { return covers(a, middleX, bottom - 1); }))
            << what << ": the bottom frame line";
    }
}

// A day that fits whole only at exactly the least size is shown whole at it: more and more
// entries until one point more than the floor would tell some and the floor tells none.
TEST(WallEntries, ADayThatFitsOnlyAtTheFloorIsShownWhole) {
    for (const TSheet& sheet : kSheets) {
        const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe);
        bool found = false;
        for (std::int32_t floor = 5; floor <= 10 && !found; ++floor)
            for (std::int32_t count = 1; count <= 20 && !found; ++count) {
                TWallPageRequest r = WallRequest(sheet, 2027, 3);
                r.Wall.NameFont = TFontSpec{"Liberation Sans", floor + 3, 0, clBlack};
                for (std::int32_t k = 0; k < count; ++k)
                    r.Marking.Days.push_back({{2027, 3, 10}, "Termin " + std::to_string(k), "f.ics", TMarkKind::Event});
                r.Marking.NameMinSize = floor + 1;
                if (Lay(r, sheet.Dpi).LeftOut.empty()) continue;
                r.Marking.NameMinSize = floor;
                const TResolvedPage page = Lay(r, sheet.Dpi);
                if (!page.LeftOut.empty()) continue;
                found = true;
                for (const TResolvedText* t : Runs(page, TTextRole::DayName))
                    if (t->Day == 10) { EXPECT_EQ(t->Font.Size, floor) << what << ": " << t->Text; }
            }
        EXPECT_TRUE(found) << what << ": no count of entries fits only at the floor";
    }
}

namespace {

// The family's year, as the tests' calendar file has it, beside Bavaria's holidays.
std::vector<TMarkedDay> FamilyYear() {
    std::ifstream in(std::string(ORVANTA_TEST_DATA) + "/events/family2027.ics", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TMarkedDay> days = ParseEventDays(text, "family2027.ics", 2027, 2027, "Europe/Berlin");
    if (days.empty()) throw std::runtime_error("the family's calendar file is missing or empty");
    for (TMarkedDay& d : PublicHolidays("DE-BY", 2027)) days.push_back(std::move(d));
    SortMarkedDays(days);
    return days;
}

// The page with a grey photo above it where `photo` is asked, at half the height.
TResolvedPage LayWithPhoto(TWallPageRequest r, int dpi, bool photo) {
    if (!photo) return Lay(r, dpi);
    r.Wall.Photos = TPhotoSettings{};
    const TPhotoPlan plan = PlanPhoto(3000, 2000, PhotoRoom(r, dpi), TPhotoFit::Cover, dpi);
    auto picture = std::make_shared<TPicture>();
    picture->Width = plan.Width;
    picture->Height = plan.Height;
    picture->Rgb.assign(3 * static_cast<std::size_t>(plan.Width) * static_cast<std::size_t>(plan.Height), 0x80);
    const TResolvedPicture placed{plan.Rect, picture};
    TRenderContext context;
    context.PixelsPerInch = dpi;
    return LayOutPage(r, context, EnglishMonthNames(), GermanPageLanguage(), orvanta::testing::Measurer(), &placed);
}

// The sizes of the days' entries on a page, and of the periods' names.
std::set<std::int32_t> EntrySizes(const TResolvedPage& page) {
    std::set<std::int32_t> sizes;
    for (const TResolvedText* t : Runs(page, TTextRole::DayName)) sizes.insert(t->Font.Size);
    return sizes;
}

} // namespace

// The family's January fits its cells at the sheet's natural size, with a photo too: the
// page is not drawn at the floor because it could be.
TEST(WallEntries, AsLargeAsThePageAllows) {
    const struct {
        TSheet Sheet;
        bool Photo;
        std::int32_t AtLeast;
    } cases[] = {{kSheets[0], true, 9}, {kSheets[0], false, 9}, {kSheets[1], false, 9}, {{1240, 1754, 150}, true, 9}};
    const std::vector<TMarkedDay> family = FamilyYear();
    for (const auto& c : cases) {
        const std::string what =
            std::to_string(c.Sheet.Breite) + "x" + std::to_string(c.Sheet.Hoehe) + (c.Photo ? " with a photo" : "");
        TWallPageRequest r = WallRequest(c.Sheet, 2027, 1);
        r.Marking.Days = family;
        const TResolvedPage page = LayWithPhoto(r, c.Sheet.Dpi, c.Photo);
        const std::set<std::int32_t> sizes = EntrySizes(page);
        ASSERT_FALSE(sizes.empty()) << what << ": the family's January has entries";
        EXPECT_EQ(sizes.size(), 1u) << what << ": one size";
        EXPECT_GE(*sizes.begin(), c.AtLeast) << what;
        EXPECT_LE(*sizes.rbegin(), 9) << what << ": no larger than the sheet's natural size";
        for (const TLeftOutEntry& e : page.LeftOut) ADD_FAILURE() << what << ": " << e.Name << " left out";
    }
}

// A crowded month: the page shows as many entries in full as at the floor, at the largest
// size that does (one point more shows fewer), and the crowded day keeps its "+N weitere".
TEST(WallEntries, ACrowdedMonthShowsAsMuchAsAtTheFloor) {
    const std::vector<TMarkedDay> family = FamilyYear();
    constexpr std::int32_t kFloor = 6;
    for (const TSheet& sheet : {kSheets[0], kSheets[1]})
        for (const bool photo : {false, true}) {
            const std::string what =
                std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + (photo ? " with a photo" : "");
            TWallPageRequest r = WallRequest(sheet, 2027, 1);
            r.Marking.Days = family;
            r.Marking.NameMinSize = kFloor;
            for (std::int32_t hour = 7; hour < 21; ++hour)
                r.Marking.Days.push_back(
                    {{2027, 1, 20}, "Termin " + std::to_string(hour), "t", TMarkKind::Event, "", 1, 0, hour * 60});
            SortMarkedDays(r.Marking.Days);
            const TResolvedPage page = LayWithPhoto(r, sheet.Dpi, photo);
            const std::set<std::int32_t> sizes = EntrySizes(page);
            ASSERT_EQ(sizes.size(), 1u) << what;
            const std::int32_t size = *sizes.begin();
            EXPECT_GE(size, kFloor) << what;
            bool more = false;
            for (const TResolvedText* t : Runs(page, TTextRole::DayName))
                if (t->Day == 20 && t->Text.ends_with(" weitere")) more = t->Visible.has_value();
            EXPECT_TRUE(more) << what << ": the crowded day says how many more";
            for (const TLeftOutEntry& e : page.LeftOut)
                EXPECT_EQ(e.Date, (TDate{2027, 1, 20})) << what << ": " << e.Name;
            // Below a photo the weekday band follows the floor: the sizes compare only without one.
            if (photo) continue;
            TWallPageRequest atFloor = r;
            atFloor.Wall.NameFont = TFontSpec{kDefaultFace, kFloor, 0, clBlack};
            EXPECT_EQ(page.LeftOut.size(), Lay(atFloor, sheet.Dpi).LeftOut.size())
                << what << ": as many as at the floor";
            TWallPageRequest larger = r;
            larger.Marking.NameMinSize = size + 1;
            const TResolvedPage up = Lay(larger, sheet.Dpi);
            if (EntrySizes(up).count(size + 1) != 0) {
                EXPECT_GT(up.LeftOut.size(), page.LeftOut.size()) << what << ": " << size + 1 << " pt shows fewer";
            }
        }
}

// Two runs of one shaded period in a week row, equally long: the first carries the name, the
// second is tinted and nameless, and nothing is told.
TEST(WallShade, OfTwoEquallyLongRunsInARowTheFirstIsNamed) {
    // March 2027 begins on a Monday: Tuesday and Wednesday, then Friday and Saturday.
    const std::string week = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\n"
                             "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Projekt\r\nDTSTART;VALUE=DATE:20270302\r\n"
                             "DTEND;VALUE=DATE:20270304\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Projekt\r\nDTSTART;VALUE=DATE:20270305\r\n"
                             "DTEND;VALUE=DATE:20270307\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const TSheet& sheet : kSheets)
        for (const bool bars : {false, true}) {
            const std::string what =
                std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe) + (bars ? ", bars" : ", shaded");
            TWallPageRequest r = WallRequest(sheet, 2027, 3);
            // As bars, the two events are two: each carries its name.
            (bars ? r.Marking.Days : r.Marking.Shaded) = ParseEventDays(week, "projekt.ics", 2027, 2027, "UTC");
            const TResolvedPage page = Lay(r, sheet.Dpi);
            std::vector<std::int32_t> named;
            for (const TResolvedText* t : Runs(page, TTextRole::DayName))
                if (t->Text == "Projekt" && t->Visible) named.push_back(t->Day);
            EXPECT_EQ(named, bars ? (std::vector<std::int32_t>{2, 5}) : (std::vector<std::int32_t>{2})) << what;
            EXPECT_TRUE(page.LeftOut.empty()) << what;
        }
}

// A day that fits whole only at exactly the floor brings the whole page down to it, one size
// for every day, where the sheet's own size is larger.
TEST(WallEntries, ADayThatFitsOnlyAtTheFloorSetsThePagesSize) {
    for (const TSheet& sheet : kSheets) {
        const std::string what = std::to_string(sheet.Breite) + "x" + std::to_string(sheet.Hoehe);
        bool found = false;
        for (std::int32_t floor = 4; floor <= 6 && !found; ++floor)
            for (std::int32_t count = 1; count <= 24 && !found; ++count) {
                TWallPageRequest r = WallRequest(sheet, 2027, 3);
                r.Marking.Days = {{{2027, 3, 3}, "Zahnarzt", "f.ics", TMarkKind::Event}};
                for (std::int32_t k = 0; k < count; ++k)
                    r.Marking.Days.push_back({{2027, 3, 10}, "Termin " + std::to_string(k), "f.ics", TMarkKind::Event});
                r.Marking.NameMinSize = floor + 1;
                if (Lay(r, sheet.Dpi).LeftOut.empty()) continue;
                r.Marking.NameMinSize = floor;
                const TResolvedPage page = Lay(r, sheet.Dpi);
                if (!page.LeftOut.empty()) continue;
                found = true;
                EXPECT_EQ(EntrySizes(page), std::set<std::int32_t>{floor}) << what << ", " << count << " entries";
            }
        EXPECT_TRUE(found) << what << ": no count of entries fits only at the floor";
    }
}

// A name too long for any line is cut between two characters, however many bytes each
// takes, and ends in "…".
TEST(WallEntries, ANameCutBetweenCharacters) {
    std::string word;
    for (int k = 0; k < 60; ++k) word += k % 3 == 0 ? "Ä" : k % 3 == 1 ? "€" : "𝄞";
    for (const TSheet& sheet : kSheets) {
        TWallPageRequest r = WallRequest(sheet, 2027, 3);
        r.Marking.Days = {{{2027, 3, 10}, word, "f.ics", TMarkKind::Event}};
        const TResolvedPage page = Lay(r, sheet.Dpi);
        int cut = 0;
        for (const TResolvedText* t : Runs(page, TTextRole::DayName)) {
            EXPECT_TRUE(utf8::IsValid(t->Text)) << sheet.Breite << ": " << t->Text;
            cut += t->Text.ends_with("\xE2\x80\xA6");
        }
        EXPECT_EQ(cut, 1) << sheet.Breite;
    }
}
