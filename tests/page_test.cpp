// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page description: what a month page holds, in the order it is drawn. Every role
// gets a font of its own here, so a text given another role's font fails.
#include "orvanta/page.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <variant>

using namespace orvanta;

namespace {

TGridPageRequest FourFonts() {
    TGridPageRequest r;
    r.ZahlenFont = {"Day Face", 11, 0, 0x000001};
    r.KWFont = {"Week Face", 7, fsItalic, 0x000002};
    r.MonatFont = {"Month Face", 20, fsBold, 0x000003};
    r.WochentageFont = {"Weekday Face", 9, fsUnderline, 0x000004};
    r.MonatFarbe = 0x00AA00;
    r.HintergrundFarbe = 0x0000BB;
    return r;
}

std::vector<TTextOp> Texts(const TPageDescription& page) {
    std::vector<TTextOp> texts;
    for (const TPageOp& op : page.Ops)
        if (const auto* t = std::get_if<TTextOp>(&op)) texts.push_back(*t);
    return texts;
}

// January 2017 (default page): background, 20 grid lines, the week rows, band, name, weekdays.
TEST(DescribeMonthPage, DefaultPageInDrawingOrder) {
    const TPageDescription page = DescribeMonthPage(FourFonts(), EnglishMonthNames());
    ASSERT_FALSE(page.Failure);
    ASSERT_EQ(page.Ops.size(), 1u + 20u + (31u + 6u) + 1u + 1u + 7u);
    EXPECT_EQ(std::get<TRectangleOp>(page.Ops[0]), (TRectangleOp{-1, -1, 501, 501, 0x0000BB}));
    // Lines alternate: horizontal line I, then vertical line I, for I = 0 ... 9.
    EXPECT_EQ(std::get<TLineOp>(page.Ops[1]), (TLineOp{0, 0, 500, 0}));
    EXPECT_EQ(std::get<TLineOp>(page.Ops[2]), (TLineOp{0, 0, 0, 500}));
    EXPECT_EQ(std::get<TLineOp>(page.Ops[3]), (TLineOp{0, 62, 562, 62}));
    EXPECT_EQ(std::get<TLineOp>(page.Ops[20]), (TLineOp{558, 0, 558, 1058}));
    EXPECT_EQ(std::get<TRectangleOp>(page.Ops[58]), (TRectangleOp{-1, -1, 500, 62, 0x00AA00}));

    const std::vector<TTextOp> texts = Texts(page);
    ASSERT_EQ(texts.size(), 45u);
    // Row 2: day 1 in column 7, then week 52 of 2016.
    EXPECT_EQ(texts[0].Text, "1");
    EXPECT_EQ((std::pair{texts[0].X, texts[0].Y}), (std::pair{460, 145}));
    EXPECT_EQ(texts[1].Text, "52");
    EXPECT_EQ((std::pair{texts[1].X, texts[1].Y}), (std::pair{26, 145}));
    EXPECT_EQ(texts[36].Text, "5"); // the last week row's number ends the rows
    EXPECT_EQ(texts[37].Text, "January");
    EXPECT_EQ((std::pair{texts[37].X, texts[37].Y}), (std::pair{250, 26}));
    std::string weekdays;
    for (std::size_t i = 38; i < 45; ++i) weekdays += texts[i].Text + " ";
    EXPECT_EQ(weekdays, "Mo Di Mi Do Fr Sa So ");
    EXPECT_EQ(page.MonthName, "January");
}

TEST(DescribeMonthPage, EveryTextHasItsRolesFontAndBrush) {
    const TGridPageRequest r = FourFonts();
    for (std::int32_t month = 1; month <= 12; ++month) {
        TGridPageRequest m = r;
        m.Monat = month;
        std::map<TTextRole, int> count;
        for (const TTextOp& t : Texts(DescribeMonthPage(m, EnglishMonthNames()))) {
            ++count[t.Role];
            switch (t.Role) {
            case TTextRole::DayNumber:
                EXPECT_EQ(t.Font, r.ZahlenFont) << t.Text;
                EXPECT_EQ(t.Text, std::to_string(t.Day));
                EXPECT_EQ(t.Brush, r.HintergrundFarbe);
                break;
            case TTextRole::WeekNumber:
                EXPECT_EQ(t.Font, r.KWFont) << t.Text;
                EXPECT_EQ(t.Column, 0);
                EXPECT_EQ(t.Brush, r.HintergrundFarbe);
                break;
            case TTextRole::MonthName:
                EXPECT_EQ(t.Font, r.MonatFont);
                EXPECT_EQ(t.Brush, r.MonatFarbe);
                break;
            case TTextRole::DayName:
            case TTextRole::MiniMonth:
                ADD_FAILURE() << "no names were asked for";
                break;
            case TTextRole::WeekdayName:
                EXPECT_EQ(t.Font, r.WochentageFont) << t.Text;
                EXPECT_EQ(t.Brush, r.HintergrundFarbe);
                break;
            }
        }
        EXPECT_EQ(count[TTextRole::DayNumber], MonthLength(2017, month)) << month;
        EXPECT_EQ(count[TTextRole::MonthName], 1);
        EXPECT_EQ(count[TTextRole::WeekdayName], 7);
        EXPECT_GE(count[TTextRole::WeekNumber], 4);
    }
}

// Marked days: the number of a marked day in the holiday colour (before the weekend's),
// Sundays and Saturdays in theirs, the name as a text of its own right after its number.
TEST(DescribeMonthPage, MarkedDaysAndWeekends) {
    TGridPageRequest r; // January 2017: the 1st is a Sunday, the 7th a Saturday
    r.Marking.Days = {{{2017, 1, 1}, "Neujahr", "DE"},
                      {{2017, 1, 1}, "Neujahr", "family.ics"}, // the same name from two sources: once
                      {{2017, 1, 6}, "Heilige Drei Könige", "DE-BY"},
                      {{2017, 1, 6}, "Geburtstag", "family.ics"},
                      {{2017, 2, 6}, "another month", "x"}};
    r.Marking.HolidayColor = 0x0000FF;
    r.Marking.SundayColor = 0x00FF00;
    r.Marking.SaturdayColor = 0xFF0000;
    r.Marking.ShowNames = true;
    const std::vector<TTextOp> texts = Texts(DescribeMonthPage(r, EnglishMonthNames()));
    std::map<std::int32_t, TColor> colour;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].Role == TTextRole::DayNumber) colour[texts[i].Day] = texts[i].Font.Color;
        if (texts[i].Role != TTextRole::DayName) continue;
        names.push_back(std::to_string(texts[i].Day) + ": " + texts[i].Text);
        EXPECT_TRUE(texts[i].Below && texts[i].Cell);
        EXPECT_EQ(texts[i].Font.Size, r.Marking.NameFont.Size);
        ASSERT_GT(i, 0u);
        EXPECT_NE(texts[i - 1].Role, TTextRole::WeekNumber); // right after its number or its day's entry
        EXPECT_EQ(texts[i - 1].Day, texts[i].Day);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1: Neujahr", "6: Heilige Drei Könige", "6: Geburtstag"}));
    EXPECT_EQ(colour[1], 0x0000FFu); // a holiday on a Sunday: the holiday's colour
    EXPECT_EQ(colour[6], 0x0000FFu);
    EXPECT_EQ(colour[8], 0x00FF00u); // Sunday
    EXPECT_EQ(colour[7], 0xFF0000u); // Saturday
    EXPECT_EQ(colour[9], r.ZahlenFont.Color);
}

// Asked for nothing, a page holds exactly what it always held.
TEST(DescribeMonthPage, UnmarkedPageIsThePlainOne) {
    TGridPageRequest marked;
    marked.Marking.ShowNames = true; // names, but no days to name
    const TPageDescription plain = DescribeMonthPage(TGridPageRequest{}, EnglishMonthNames());
    const TPageDescription withMarking = DescribeMonthPage(marked, EnglishMonthNames());
    EXPECT_EQ(plain.Ops, withMarking.Ops);
}

TEST(DescribeMonthPage, MonthNameComesFromTheNamesGiven) {
    TMonthNames names = EnglishMonthNames();
    names[2] = "M\xC3\xA4rz";
    TGridPageRequest r;
    r.Monat = 3;
    const TPageDescription page = DescribeMonthPage(r, names);
    EXPECT_EQ(page.MonthName, "M\xC3\xA4rz");
    EXPECT_EQ(Texts(page)[Texts(page).size() - 8].Text, "M\xC3\xA4rz");
}

// A date the calendar refuses leaves background and grid, and the error to raise after them.
TEST(DescribeMonthPage, RefusedDateEndsTheListAfterTheGrid) {
    for (const auto& [year, text] :
         {std::pair{10000, "10000-1-1 is not a valid date specification"}, std::pair{70000, "Range check error"}}) {
        TGridPageRequest r;
        r.Jahr = year;
        const TPageDescription page = DescribeMonthPage(r, EnglishMonthNames());
        ASSERT_TRUE(page.Failure) << year;
        EXPECT_STREQ(page.Failure->what(), text);
        EXPECT_EQ(page.Ops.size(), 21u);
        EXPECT_TRUE(Texts(page).empty());
    }
}

TEST(DescribeMonthPage, GeometryErrorsAreRaisedAtOnce) {
    TGridPageRequest r;
    r.Breite = INT32_MAX;
    r.Hoehe = 8;
    EXPECT_EQ(orvanta::testing::ErrorText([&] { DescribeMonthPage(r, EnglishMonthNames()); }), "Arithmetic overflow");
}

} // namespace
