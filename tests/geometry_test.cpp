// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/calendar.hpp"
#include "orvanta/checked.hpp"
#include "orvanta/geometry.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

using namespace orvanta;

namespace {

// Eleven multiples 0, step, ..., 10 * step, the shape of each expected ProzenteX and ProzenteY
// row.
std::array<std::int32_t, 11> Steps(std::int32_t step) {
    std::array<std::int32_t, 11> a{};
    for (std::int32_t i = 0; i < 11; ++i) a[static_cast<std::size_t>(i)] = i * step;
    return a;
}

// Halves go to the even neighbour in both signs: 604/8 = 75.5 gives 76, 500/8 = 62.5 gives 62, and
// -12/8 = -1.5 gives -2. The INT32_MAX and INT32_MIN rows check the ends of the type.
TEST(RoundEven, TiesGoToTheEvenNeighbour) {
    struct Row {
        std::int32_t n, d, expected;
    };
    for (const Row r : {Row{500, 8, 62},
                        {604, 8, 76},
                        {4, 8, 0},
                        {12, 8, 2},
                        {99999, 8, 12500},
                        {125, 2, 62},
                        {1001, 2, 500},
                        {3, 2, 2},
                        {1, 2, 0},
                        {13, 8, 2},
                        {11, 8, 1},
                        {-4, 8, 0},
                        {-12, 8, -2},
                        {-1, 2, 0},
                        {-3, 2, -2},
                        {INT32_MAX, 2, 1073741824},
                        {INT32_MIN, 8, INT32_MIN / 8}})
        EXPECT_EQ(checked::div_round_even(r.n, r.d), r.expected) << r.n << "/" << r.d;
}

TEST(BuildPageGrid, SizesFromTheTable) {
    struct Row {
        const char* name;
        std::int32_t w, h;
        TPageGrid grid;
        TPoint band;
    };
    // The first two values are the width and height over 8, ties to even (604 gives 76). The fifth
    // is half the column step minus 5 (125 → 62 → 57), and the sixth is half the row step minus 10
    // (76 → 38 → 28).
    const Row rows[] = {
        {"500 x 500", 500, 500, {62, 62, Steps(62), Steps(62), 26, 21}, {250, 26}},
        {"1001 x 604", 1001, 604, {125, 76, Steps(125), Steps(76), 57, 28}, {500, 33}},
        {"4 x 4", 4, 4, {0, 0, Steps(0), Steps(0), -5, -10}, {2, -5}},
        {"12 x 12", 12, 12, {2, 2, Steps(2), Steps(2), -4, -9}, {6, -4}},
        {"99999 x 99999", 99999, 99999, {12500, 12500, Steps(12500), Steps(12500), 6245, 6240}, {50000, 6245}},
        {"1 x 1", 1, 1, {0, 0, Steps(0), Steps(0), -5, -10}, {0, -5}},
    };
    for (const Row& r : rows) {
        const TPageGrid g = BuildPageGrid(r.w, r.h);
        EXPECT_EQ(g, r.grid) << r.name;
        // The name point is half the width, ties to even (1001 gives 500), and its y is half the
        // row step minus 5 (76 gives 33).
        EXPECT_EQ(MonthNameAnchor(g, r.w), r.band) << r.name;
    }
    // Ten steps of 12500 pass the 99999 width, yet the value must still come out exact.
    EXPECT_EQ(BuildPageGrid(99999, 99999).ProzenteX[10], 125000);
}

// Here the anchor is (26 + 62c, 21 + 62r), so row 1 gives y 83 and column 7 gives x 460. Rows
// start at 1, so ys[0] is never read.
TEST(CellAnchor, FiveHundredSquare) {
    const TPageGrid g = BuildPageGrid(500, 500);
    const std::int32_t xs[8] = {26, 88, 150, 212, 274, 336, 398, 460};
    const std::int32_t ys[8] = {0, 83, 145, 207, 269, 331, 393, 455};
    for (std::int32_t c = 0; c < 8; ++c)
        for (std::int32_t r = 1; r < 8; ++r) EXPECT_EQ(CellAnchor(g, r, c), (TPoint{xs[c], ys[r]}));
}

TEST(CellAnchor, IndexOutsideTheGridIsARangeError) {
    const TPageGrid g = BuildPageGrid(500, 500);
    EXPECT_THROW(CellAnchor(g, 11, 0), Error);
    EXPECT_THROW(CellAnchor(g, 1, -1), Error);
}

TEST(BuildPageGrid, OverflowIsReportedNotWrapped) {
    try {
        // INT32_MAX / 8 rounds to 268435456, and ten such steps exceed INT32_MAX, so an Error is
        // required. FAIL catches a grid that is returned instead.
        BuildPageGrid(INT32_MAX, 8);
        FAIL();
    } catch (const Error& e) { EXPECT_STREQ(e.what(), "Arithmetic overflow"); }
}

// A readable picture of a layout: day cells as "row:col=day", week numbers as "row:W=week".
std::vector<std::string> Describe(std::int32_t year, std::int32_t month) {
    std::vector<std::string> out;
    for (const TCellEntry& e : LayoutMonth(FirstWeekdayColumn(year, month), MonthLength(year, month))) {
        // A day cell gives its row in I, its column in I2 and its day in Tag. A week entry's Tag
        // is a day of row I, and CalendarWeek returns that day's week.
        if (e.Kind == TCellKind::DayNumber)
            out.push_back(std::to_string(e.I) + ":" + std::to_string(e.I2) + "=" + std::to_string(e.Tag));
        else
            out.push_back(std::to_string(e.I) + ":W" + std::to_string(e.Tag) + "=" +
                          std::to_string(CalendarWeek(year, month, e.Tag)));
    }
    return out;
}

std::vector<std::string> Weeks(const std::vector<std::string>& described) {
    std::vector<std::string> w;
    for (const auto& s : described)
        if (s.find(":W") != std::string::npos) w.push_back(s);
    return w;
}

TEST(LayoutMonth, JanuaryTwentySeventeenRowByRow) {
    // 1 January 2017 was a Sunday, so day 1 stands alone in row 2, column 7, in week 52.
    std::vector<std::string> expected = {"2:7=1", "2:W1=52"};
    for (int row = 3; row <= 6; ++row) {
        for (int c = 1; c <= 7; ++c)
            expected.push_back(std::to_string(row) + ":" + std::to_string(c) + "=" +
                               std::to_string(7 * (row - 3) + c + 1));
        // Full rows run Monday to Sunday and name their Sunday: row 3 holds days 2 to 8, is tagged
        // 8 and is week 1.
        const int sunday = 7 * (row - 2) + 1;
        expected.push_back(std::to_string(row) + ":W" + std::to_string(sunday) + "=" + std::to_string(row - 2));
    }
    expected.insert(expected.end(), {"7:1=30", "7:2=31", "7:W31=5"});
    EXPECT_EQ(Describe(2017, 1), expected);
}

TEST(LayoutMonth, WeekRowsOfOtherMonths) {
    struct Row {
        const char* name;
        std::int32_t y, m;
        std::vector<std::string> weeks;
    };
    // Empty rows still carry a week: row 7 of February 2015, whose 1st is a Sunday, and row 6 of
    // February 2021, which is filled only to row 5. Both repeat day 28.
    const Row rows[] = {
        {"February 2016", 2016, 2, {"2:W7=5", "3:W14=6", "4:W21=7", "5:W28=8", "6:W29=9"}},
        {"April 2018", 2018, 4, {"2:W1=13", "3:W8=14", "4:W15=15", "5:W22=16", "6:W29=17", "7:W30=18"}},
        {"October 2016", 2016, 10, {"2:W2=39", "3:W9=40", "4:W16=41", "5:W23=42", "6:W30=43"}},
        {"February 2015", 2015, 2, {"2:W1=5", "3:W8=6", "4:W15=7", "5:W22=8", "6:W28=9", "7:W28=9"}},
        {"February 2021", 2021, 2, {"2:W7=5", "3:W14=6", "4:W21=7", "5:W28=8", "6:W28=8"}},
    };
    for (const Row& r : rows) EXPECT_EQ(Weeks(Describe(r.y, r.m)), r.weeks) << r.name;

    const auto feb2016 = Describe(2016, 2);
    EXPECT_NE(std::find(feb2016.begin(), feb2016.end(), "6:1=29"), feb2016.end());
    const auto oct2016 = Describe(2016, 10);
    // 1 October 2016 was a Saturday, so day 1 is in column 6.
    EXPECT_EQ(oct2016.front(), "2:6=1");
    EXPECT_EQ(oct2016.back(), "7:1=31"); // alone in row 7, which has no week number
}

// Over every month of years 1 to 9999: each day once, at the closed-form cell, in drawing
// order; week numbers on rows 2..6 always, on row 7 only when the 1st is a Sunday.
TEST(LayoutMonth, EveryMonthOfTheRange) {
    long failures = 0;
    for (std::int32_t y = 1; y <= 9999; ++y) {
        for (std::int32_t m = 1; m <= 12; ++m) {
            const std::int32_t go = FirstWeekdayColumn(y, m);
            const std::int32_t len = MonthLength(y, m);
            std::vector<TCellEntry> expected;
            for (std::int32_t row = 2; row <= 7; ++row) {
                // Day d sits at offset go + d - 2 from row 2, column 1. For go = 6, day 31 is
                // offset 35, which is row 7, column 1.
                for (std::int32_t d = 1; d <= len; ++d)
                    if (2 + (go + d - 2) / 7 == row)
                        expected.push_back({TCellKind::DayNumber, row, 1 + (go + d - 2) % 7, d});
                // Row 7 gets a week only when go is 7. The tag 7 * row - go - 6 is the row's
                // Sunday, capped at the month length: row 7 with go 7 gives 36, capped to 31.
                if (row <= 6 || go == 7)
                    expected.push_back({TCellKind::WeekNumber, row, 0, std::min(7 * row - go - 6, len)});
            }
            // Every mismatch is counted, but only the first five months are reported.
            if (LayoutMonth(go, len) != expected && ++failures <= 5) ADD_FAILURE() << y << "-" << m;
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
