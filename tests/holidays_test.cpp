// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Public holidays against tables written from the holiday laws, state by state, and Easter
// against a second computus and published dates. The expected days are computed with
// <chrono>, not with the calendar code under test.
#include "orvanta/calendar.hpp"
#include "orvanta/holidays.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

using namespace orvanta;
namespace chr = std::chrono;

namespace {

chr::year_month_day Ymd(const TDate& d) {
    return chr::year{d.Jahr} / chr::month{static_cast<unsigned>(d.Monat)} / chr::day{static_cast<unsigned>(d.Tag)};
}
TDate FromYmd(chr::year_month_day d) {
    return {static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
            static_cast<int>(static_cast<unsigned>(d.day()))};
}

// Gauss's Easter formula with the corrections for the Gregorian calendar: March 22 + d + e.
chr::year_month_day GaussEaster(int year) {
    const int a = year % 19, b = year % 4, c = year % 7, k = year / 100;
    const int p = (13 + 8 * k) / 25, q = k / 4;
    const int M = (15 - p + k - q) % 30, N = (4 + k - q) % 7;
    // For 2024: a = 10, b = 0, c = 1, k = 20, p = 6, q = 5, M = 24 and N = 5, so d = 4, e = 5 and
    // day = 31, which is 31 March, as in the published table.
    const int d = (19 * a + M) % 30, e = (2 * b + 4 * c + 6 * d + N) % 7;
    int day = 22 + d + e;                 // in March; past 31 it runs into April
    if (d == 29 && e == 6) day = 31 + 19; // 26 April becomes 19 April
    // With d = 28 and e = 6 the sum is 56, which is 25 April. When (11M + 11) mod 30 is below 19,
    // the date moves to 18 April.
    if (d == 28 && e == 6 && (11 * M + 11) % 30 < 19) day = 31 + 18;
    // day counts from 1 March, so day 50 is 1 March plus 49 days, which is 19 April.
    return chr::sys_days{chr::year{year} / chr::March / chr::day{1}} + chr::days{day - 1};
}

// 1583 is the first full year of the Gregorian calendar that GaussEaster assumes. Only the first
// five mismatching years are reported.
TEST(Easter, MatchesGaussFromTheGregorianReformOn) {
    int mismatches = 0;
    for (int y = 1583; y <= 9999; ++y)
        if (Ymd(EasterSunday(y)) != GaussEaster(y) && ++mismatches <= 5) ADD_FAILURE() << y;
    EXPECT_EQ(mismatches, 0);
}

TEST(Easter, PublishedDates) {
    // Earliest and latest possible Easter (22 March, 25 April) and a run of recent years.
    const std::map<int, std::pair<int, int>> published = {
        {1818, {3, 22}}, {2285, {3, 22}}, {1943, {4, 25}}, {2038, {4, 25}}, {2000, {4, 23}}, {2008, {3, 23}},
        {2011, {4, 24}}, {2016, {3, 27}}, {2019, {4, 21}}, {2020, {4, 12}}, {2021, {4, 4}},  {2022, {4, 17}},
        {2023, {4, 9}},  {2024, {3, 31}}, {2025, {4, 20}}, {2026, {4, 5}},  {2027, {3, 28}}, {2028, {4, 16}},
        {2029, {4, 1}},  {2030, {4, 21}}, {1954, {4, 18}}, {1981, {4, 19}}};
    for (const auto& [year, md] : published) {
        const TDate e = EasterSunday(year);
        // Only month and day are compared, since the map key already fixes the year.
        EXPECT_EQ((std::pair{e.Monat, e.Tag}), md) << year;
    }
}

// Every date from 1-1-1 to 9999-12-31 must survive DayNumber and back. The counter limits the
// output to three reports.
TEST(DateOfDayNumber, InvertsDayNumberForEveryDate) {
    long wrong = 0;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= MonthLength(y, m); ++d)
                if (DateOfDayNumber(DayNumber(y, m, d)) != TDate{y, m, d} && ++wrong <= 3)
                    ADD_FAILURE() << y << "-" << m << "-" << d;
    EXPECT_EQ(wrong, 0);
}

// The laws, written as a reader of them would list them: what every state has, then what
// each state adds. A day is a fixed date, or days after Easter ("E+n"), or "BuBT" (the
// Wednesday before 23 November).
struct TLawDay {
    const char* name;
    const char* when;
    // These are the inclusive years in which the law holds. The defaults 1 and 9999 cover the
    // whole year range the tests use.
    int from = 1, to = 9999;
};
// Buß- und Bettag ends nationwide with 1994, and Reformationstag appears nationwide only in 2017.
// The SN list picks up Buß- und Bettag from 1995.
const std::vector<TLawDay> kEveryState = {
    {"Neujahr", "01-01"},
    {"Karfreitag", "E-2"},
    {"Ostermontag", "E+1"},
    {"Tag der Arbeit", "05-01"},
    {"Christi Himmelfahrt", "E+39"},
    {"Pfingstmontag", "E+50"},
    {"Tag der Deutschen Einheit", "10-03"},
    {"1. Weihnachtstag", "12-25"},
    {"2. Weihnachtstag", "12-26"},
    {"Buß- und Bettag", "BuBT", 1, 1994},
    {"Reformationstag", "10-31", 2017, 2017},
};
// A start year without an end runs to 9999, and BE's single years give the same year as both
// bounds. An addition equal to a nationwide day, as BB's Reformationstag in 2017, counts once in
// Expected's set.
const std::map<std::string, std::vector<TLawDay>> kStateAdds = {
    {"BW", {{"Heilige Drei Könige", "01-06"}, {"Fronleichnam", "E+60"}, {"Allerheiligen", "11-01"}}},
    {"BY",
     {{"Heilige Drei Könige", "01-06"},
      {"Fronleichnam", "E+60"},
      {"Mariä Himmelfahrt", "08-15"},
      {"Allerheiligen", "11-01"}}},
    {"BE",
     {{"Internationaler Frauentag", "03-08", 2019},
      {"Tag der Befreiung", "05-08", 2020, 2020},
      {"Tag der Befreiung", "05-08", 2025, 2025},
      {"Jahrestag des Aufstandes vom 17. Juni 1953", "06-17", 2028, 2028}}},
    {"BB", {{"Ostersonntag", "E+0"}, {"Pfingstsonntag", "E+49"}, {"Reformationstag", "10-31"}}},
    {"HB", {{"Reformationstag", "10-31", 2018}}},
    {"HH", {{"Reformationstag", "10-31", 2018}}},
    {"HE", {{"Fronleichnam", "E+60"}}},
    {"MV", {{"Internationaler Frauentag", "03-08", 2023}, {"Reformationstag", "10-31"}}},
    {"NI", {{"Reformationstag", "10-31", 2018}}},
    {"NW", {{"Fronleichnam", "E+60"}, {"Allerheiligen", "11-01"}}},
    {"RP", {{"Fronleichnam", "E+60"}, {"Allerheiligen", "11-01"}}},
    {"SL", {{"Fronleichnam", "E+60"}, {"Mariä Himmelfahrt", "08-15"}, {"Allerheiligen", "11-01"}}},
    {"SN", {{"Reformationstag", "10-31"}, {"Buß- und Bettag", "BuBT", 1995}}},
    {"ST", {{"Heilige Drei Könige", "01-06"}, {"Reformationstag", "10-31"}}},
    {"SH", {{"Reformationstag", "10-31", 2018}}},
    {"TH", {{"Weltkindertag", "09-20", 2019}, {"Reformationstag", "10-31"}}},
};
// This list stands alone and is never combined with kEveryState. It has no Karfreitag.
const std::vector<TLawDay> kAustria = {
    {"Neujahr", "01-01"},        {"Heilige Drei Könige", "01-06"}, {"Ostermontag", "E+1"},
    {"Staatsfeiertag", "05-01"}, {"Christi Himmelfahrt", "E+39"},  {"Pfingstmontag", "E+50"},
    {"Fronleichnam", "E+60"},    {"Mariä Himmelfahrt", "08-15"},   {"Nationalfeiertag", "10-26"},
    {"Allerheiligen", "11-01"},  {"Mariä Empfängnis", "12-08"},    {"Christtag", "12-25"},
    {"Stefanitag", "12-26"},
};

TDate When(const TLawDay& law, int year) {
    const std::string w = law.when;
    // Easter offsets use GaussEaster, not EasterSunday, and std::stoi also reads the sign: "E-2"
    // is two days before Easter, and "E+0" is Easter itself.
    if (w[0] == 'E') return FromYmd(chr::sys_days{GaussEaster(year)} + chr::days{std::stoi(w.substr(1))});
    if (w == "BuBT") { // the last Wednesday on or before 22 November
        const chr::sys_days nov22{chr::year{year} / chr::November / chr::day{22}};
        const chr::weekday wd{nov22};
        // Subtracting weekdays in <chrono> wraps into 0 to 6 days. So when 22 November is a
        // Friday, as in 1985, the result is the 20th, and when it is a Wednesday, the 22nd itself.
        return FromYmd(nov22 - (wd - chr::Wednesday));
    }
    // For "MM-DD", characters 0-1 are the month and position 3 onward is the day.
    return {year, std::stoi(w.substr(0, 2)), std::stoi(w.substr(3))};
}

// Collects every law in force in the year, with from and to inclusive, as (date, name) pairs. The
// set makes an entry that appears in two lists count once, and PublicHolidays must match that.
std::set<std::pair<TDate, std::string>> Expected(const std::vector<const std::vector<TLawDay>*>& laws, int year) {
    std::set<std::pair<TDate, std::string>> days;
    for (const auto* list : laws)
        for (const TLawDay& law : *list)
            if (year >= law.from && year <= law.to) days.insert({When(law, year), law.name});
    return days;
}

// Every returned day must name the requested region as its source. The set ignores order and
// repeats, which EachDayOnceInDateOrder checks instead.
std::set<std::pair<TDate, std::string>> Computed(const std::string& region, int year) {
    std::set<std::pair<TDate, std::string>> days;
    for (const TMarkedDay& d : PublicHolidays(region, year)) {
        EXPECT_EQ(d.Source, region);
        days.insert({d.Date, d.Name});
    }
    return days;
}

// "DE" alone must give only the nationwide days, and each "DE-" state must give those plus its own
// additions.
TEST(PublicHolidays, EveryStateAndAustriaFrom1991To2030) {
    for (int year = 1991; year <= 2030; ++year) {
        EXPECT_EQ(Computed("DE", year), Expected({&kEveryState}, year)) << year;
        for (const auto& [state, adds] : kStateAdds)
            EXPECT_EQ(Computed("DE-" + state, year), Expected({&kEveryState, &adds}, year)) << state << " " << year;
        EXPECT_EQ(Computed("AT", year), Expected({&kAustria}, year)) << "AT " << year;
    }
}

TEST(PublicHolidays, BeforeReunificationTheRulesOf1990WithoutThirdOctober) {
    const auto days = Computed("DE-BY", 1985);
    EXPECT_EQ(days.count({TDate{1985, 10, 3}, "Tag der Deutschen Einheit"}), 0u);
    EXPECT_EQ(days.count({TDate{1985, 11, 20}, "Buß- und Bettag"}), 1u);
    // Easter 1985 fell on 7 April, so Fronleichnam, 60 days later, is 6 June.
    EXPECT_EQ(days.count({TDate{1985, 6, 6}, "Fronleichnam"}), 1u);
    EXPECT_EQ(Computed("DE", 1990).count({TDate{1990, 10, 3}, "Tag der Deutschen Einheit"}), 1u);
    EXPECT_FALSE(PublicHolidays("DE-SN", 1).empty()); // every year the calendar accepts
    EXPECT_FALSE(PublicHolidays("AT", 9999).empty());
}

TEST(PublicHolidays, EachDayOnceInDateOrder) {
    for (const int year : {2017, 2026}) {
        // In 2017 Reformationstag is in both the nationwide and the BB list, so strict order also
        // proves that 31 October appears once.
        const auto days = PublicHolidays("DE-BB", year);
        for (std::size_t i = 1; i < days.size(); ++i) EXPECT_LT(days[i - 1].Date, days[i].Date) << year;
    }
}

// Merged sources: date order, equal dates in the order they came, a repeat (date, name,
// source and the rest alike) once even where it does not follow its first at once.
TEST(SortMarkedDays, DateOrderKeptWithinADateEachRepeatOnce) {
    const auto day = [](std::int32_t m, std::int32_t d, const char* name, const char* source = "a.ics",
                        const char* color = "") {
        return TMarkedDay{{2026, m, d}, name, source, TMarkKind::Event, color, 1, 0};
    };
    // The third Z repeats the first, though not next to it, and is dropped. The red Z differs in
    // colour and stays. The second a.ics B goes, while the b.ics B stays after A.
    std::vector<TMarkedDay> days{day(3, 2, "B"),          day(1, 5, "Z"), day(3, 2, "A"),
                                 day(3, 2, "B", "b.ics"), day(3, 2, "B"), day(1, 5, "Z", "a.ics", "red"),
                                 day(12, 31, "S"),        day(1, 5, "Z")};
    // 3000 alternating copies, with no two equal ones next to each other, must shrink to one G
    // followed by one H.
    for (int i = 0; i < 3000; ++i) days.push_back(day(6, 1, i % 2 == 0 ? "G" : "H"));
    SortMarkedDays(days);
    const std::vector<TMarkedDay> expected{day(1, 5, "Z"),          day(1, 5, "Z", "a.ics", "red"),
                                           day(3, 2, "B"),          day(3, 2, "A"),
                                           day(3, 2, "B", "b.ics"), day(6, 1, "G"),
                                           day(6, 1, "H"),          day(12, 31, "S")};
    EXPECT_EQ(days, expected);
    // The start is no part of a repeat: the earliest is kept, all day before any.
    const auto at = [&](const char* name, std::int32_t minute) {
        TMarkedDay d = day(3, 18, name);
        d.StartMinute = minute;
        return d;
    };
    std::vector<TMarkedDay> starts{at("T", 1080), at("A", 600), at("T", 540), at("A", -1), at("T", 600)};
    SortMarkedDays(starts);
    // T's first copy came before A's, so T leads with 540, the earliest of 1080, 540 and 600. A
    // keeps -1, the all-day start, over 600.
    EXPECT_EQ(starts, (std::vector<TMarkedDay>{at("T", 540), at("A", -1)}));
}

TEST(HolidayRegion, NamesAsUsersWriteThem) {
    EXPECT_EQ(HolidayRegion("de-by"), "DE-BY");
    EXPECT_EQ(HolidayRegion("AT"), "AT");
    EXPECT_EQ(HolidayRegion("DE"), "DE");
    EXPECT_EQ(HolidayRegion("DE-XX"), std::nullopt);
    EXPECT_EQ(HolidayRegion("BY"), std::nullopt);
    EXPECT_EQ(HolidayRegion(""), std::nullopt);
    // DE, the sixteen states of kStateAdds and AT.
    EXPECT_EQ(kHolidayRegions.size(), 18u);
}

} // namespace
