// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace orvanta;
using orvanta::testing::ErrorText;

namespace {

constexpr const char* kRange = "Range check error";

TEST(LeapYearFlag, FollowsTheGregorianRule) {
    struct Row {
        std::int32_t year;
        bool leap;
    };
    for (const Row r : {Row{2016, true},
                        {2000, true},
                        {2017, false},
                        {1900, false},
                        {2100, false},
                        {0, true},
                        {65535, false},
                        {65532, true}})
        EXPECT_EQ(LeapYearFlag(r.year), r.leap) << r.year;
}

TEST(LeapYearFlag, RefusesYearsOutsideSixteenBits) {
    EXPECT_EQ(ErrorText([] { LeapYearFlag(65536); }), kRange);
    EXPECT_EQ(ErrorText([] { LeapYearFlag(-1); }), kRange);
}

TEST(MonthLength, TableAndBounds) {
    EXPECT_EQ(MonthLength(2016, 2), 29);
    EXPECT_EQ(MonthLength(2017, 2), 28);
    EXPECT_EQ(MonthLength(2000, 2), 29);
    EXPECT_EQ(MonthLength(1900, 2), 28);
    EXPECT_EQ(MonthLength(2017, 4), 30);
    EXPECT_EQ(MonthLength(2017, 12), 31);
    EXPECT_EQ(ErrorText([] { MonthLength(2017, 0); }), kRange);
    EXPECT_EQ(ErrorText([] { MonthLength(2017, 13); }), kRange);
    EXPECT_EQ(ErrorText([] { MonthLength(70000, 1); }), kRange);
}

TEST(DayNumber, KnownDays) {
    struct Row {
        std::int32_t y, m, d, n;
    };
    for (const Row r : {Row{1899, 12, 30, 0},
                        {1899, 12, 31, 1},
                        {1900, 1, 1, 2},
                        {2016, 2, 29, 42429},
                        {2017, 1, 1, 42736},
                        {1, 1, 1, -693593},
                        {9999, 12, 31, 2958465}})
        EXPECT_EQ(DayNumber(r.y, r.m, r.d), r.n) << r.y << "-" << r.m << "-" << r.d;
}

TEST(DayNumber, InvalidDatesNameTheNumbersAsPassed) {
    struct Row {
        std::int32_t y, m, d;
        const char* text;
    };
    for (const Row r : {Row{2017, 2, 29, "2017-2-29 is not a valid date specification"},
                        {2017, 13, 1, "2017-13-1 is not a valid date specification"},
                        {2017, 0, 1, "2017-0-1 is not a valid date specification"},
                        {0, 5, 1, "0-5-1 is not a valid date specification"},
                        {65535, 1, 1, "65535-1-1 is not a valid date specification"},
                        {10000, 1, 1, "10000-1-1 is not a valid date specification"},
                        {2017, 4, 31, "2017-4-31 is not a valid date specification"},
                        {2017, 1, 0, "2017-1-0 is not a valid date specification"},
                        {65536, 1, 1, kRange},
                        {2017, -1, 1, kRange},
                        {2017, 1, 65536, kRange}})
        EXPECT_EQ(ErrorText([&] { DayNumber(r.y, r.m, r.d); }), r.text) << r.y << "-" << r.m << "-" << r.d;
}

TEST(DayNumber, InvalidDateIsAnErrorOfItsKind) {
    try {
        DayNumber(2017, 2, 29);
        FAIL();
    } catch (const Error& e) { EXPECT_EQ(e.kind(), ErrorKind::InvalidDate); }
}

TEST(WeekdayOf, SundayIsOne) {
    EXPECT_EQ(WeekdayOf(0), 7);
    EXPECT_EQ(WeekdayOf(1), 1);
    EXPECT_EQ(WeekdayOf(42736), 1);
    EXPECT_EQ(WeekdayOf(-693593), 2);
    EXPECT_EQ(WeekdayOf(-6), 1);
    EXPECT_EQ(WeekdayOf(INT32_MIN), WeekdayOf(INT32_MIN + 7));
}

TEST(FirstWeekdayColumn, MondayIsOne) {
    const std::int32_t expected2017[12] = {7, 3, 3, 6, 1, 4, 6, 2, 5, 7, 3, 5};
    for (std::int32_t m = 1; m <= 12; ++m) EXPECT_EQ(FirstWeekdayColumn(2017, m), expected2017[m - 1]) << m;
    EXPECT_EQ(FirstWeekdayColumn(2018, 1), 1);
    EXPECT_EQ(FirstWeekdayColumn(1, 1), 1);
    EXPECT_EQ(FirstWeekdayColumn(1582, 10), 5); // no Julian switch
    EXPECT_EQ(MonthLength(1582, 10), 31);
    EXPECT_EQ(ErrorText([] { FirstWeekdayColumn(10000, 1); }), "10000-1-1 is not a valid date specification");
    EXPECT_EQ(ErrorText([] { FirstWeekdayColumn(70000, 1); }), kRange);
}

TEST(CalendarWeek, IsoWeeksAtTheYearsEdges) {
    struct Row {
        const char* name;
        std::int32_t y, m, d;
        std::uint16_t week;
    };
    const Row rows[] = {
        {"Sunday 1 January 2017", 2017, 1, 1, 52},
        {"end of 2017", 2017, 12, 31, 52},
        {"1 January 2016", 2016, 1, 1, 53},
        {"3 January 2016", 2016, 1, 3, 53},
        {"4 January 2016", 2016, 1, 4, 1},
        {"29 December 2014", 2014, 12, 29, 1},
        {"31 December 2014", 2014, 12, 31, 1},
        {"31 December 2015", 2015, 12, 31, 53},
        {"Monday 31 December 2018", 2018, 12, 31, 1},
        {"30 December 2019", 2019, 12, 30, 1},
        {"31 December 2020", 2020, 12, 31, 53},
        {"1 January 2021", 2021, 1, 1, 53},
        {"Thursday 1 January 2026", 2026, 1, 1, 1},
        {"3 January 2027", 2027, 1, 3, 53},
        {"leap year from Thursday", 2004, 12, 31, 53},
        {"2 January 2005", 2005, 1, 2, 53},
        {"leap year from Wednesday", 1992, 12, 31, 53},
        {"30 July 2017", 2017, 7, 30, 30},
        {"31 July 2017", 2017, 7, 31, 31},
        {"first day", 1, 1, 1, 1},
        {"last day", 9999, 12, 31, 52},
    };
    for (const Row& r : rows) EXPECT_EQ(CalendarWeek(r.y, r.m, r.d), r.week) << r.name;
    EXPECT_EQ(ErrorText([] { CalendarWeek(2017, 2, 30); }), "2017-2-30 is not a valid date specification");
}

// Every date of the range against <chrono>, which shares none of the formulas above.
// The ISO week comes from its definition: the week that holds the date's Thursday.
TEST(CalendarRules, AgreeWithChronoOnEveryDate) {
    using namespace std::chrono;
    const sys_days epoch = year{1899} / December / 30;
    long mismatches = 0;
    for (int y = 1; y <= 9999; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            const auto monthEnd = (year{y} / month{m} / last).day();
            ASSERT_EQ(MonthLength(y, static_cast<std::int32_t>(m)), static_cast<int>(static_cast<unsigned>(monthEnd)));
            for (unsigned d = 1; d <= static_cast<unsigned>(monthEnd); ++d) {
                const sys_days day = year{y} / month{m} / d;
                const auto n = static_cast<std::int32_t>((day - epoch).count());
                const weekday wd{day};
                const sys_days thursday = day + days{3 - static_cast<int>(wd.iso_encoding() - 1)};
                const year_month_day th{thursday};
                const sys_days jan1 = th.year() / January / 1;
                const int isoWeek = static_cast<int>((thursday - jan1).count() / 7 + 1);

                const auto im = static_cast<std::int32_t>(m);
                const auto id = static_cast<std::int32_t>(d);
                if (DayNumber(y, im, id) != n || WeekdayOf(n) != static_cast<int>(wd.c_encoding()) + 1 ||
                    CalendarWeek(y, im, id) != isoWeek) {
                    if (++mismatches <= 5) ADD_FAILURE() << y << "-" << m << "-" << d;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(MonthNames, BuiltInNamesAreEnglish) {
    const TMonthNames& english = EnglishMonthNames();
    EXPECT_EQ(LongMonthName(english, 1), "January");
    EXPECT_EQ(LongMonthName(english, 12), "December");
    EXPECT_EQ(ErrorText([&] { LongMonthName(english, 0); }), kRange);
    EXPECT_EQ(ErrorText([&] { LongMonthName(english, 13); }), kRange);
}

TEST(MonthNames, LocaleThatIsNotInstalledKeepsEnglish) {
    EXPECT_EQ(LoadMonthNamesFrom("xx_NOWHERE.UTF-8"), EnglishMonthNames());
}

TEST(MonthNames, GermanMarchIsFiveBytesOfUtf8) {
    // de_DE alone is ISO-8859-1: the same name must still come out as UTF-8.
    for (const char* locale : {"de_DE.UTF-8", "de_DE"}) {
        ORVANTA_REQUIRE_LOCALE(locale);
        const TMonthNames names = LoadMonthNamesFrom(locale);
        EXPECT_EQ(LongMonthName(names, 3), "M\xC3\xA4rz") << locale;
        EXPECT_EQ(LongMonthName(names, 1), "Januar") << locale;
    }
}

TEST(MonthNames, StandaloneFormWhereTheLocaleHasOne) {
    struct Row {
        const char* locale;
        const char* march;
    };
    for (const Row r : {Row{"ru_RU.UTF-8", "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82"}, // Март, not марта
                        Row{"ru_RU.KOI8-R", "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82"}, Row{"pl_PL.UTF-8", "marzec"}}) {
        ORVANTA_REQUIRE_LOCALE(r.locale);
        EXPECT_EQ(LongMonthName(LoadMonthNamesFrom(r.locale), 3), r.march) << r.locale;
    }
}

TEST(MonthNames, EnvironmentPrecedenceIsLcAllThenLcTimeThenLang) {
    ORVANTA_REQUIRE_LOCALE("de_DE.UTF-8");
    struct Row {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* march;
    };
    const Row rows[] = {
        {"", "", "de_DE.UTF-8", "M\xC3\xA4rz"},
        {"", "de_DE.UTF-8", "C", "M\xC3\xA4rz"},
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", "March"},
        {"", "", "", "March"},
    };
    for (const Row& r : rows) {
        setenv("LC_ALL", r.lcAll, 1);
        setenv("LC_TIME", r.lcTime, 1);
        setenv("LANG", r.lang, 1);
        EXPECT_EQ(LongMonthName(LoadMonthNames(), 3), r.march) << r.lcAll << "|" << r.lcTime << "|" << r.lang;
    }
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    unsetenv("LANG");
}

} // namespace
