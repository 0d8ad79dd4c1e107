// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar rules: proleptic Gregorian dates from 1-1-1 to 9999-12-31, ISO 8601 weeks,
// and the locale's long month names. Day numbers count from day 0 = Saturday 1899-12-30.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvanta {

// Day 0 (1899-12-30) as days after 0000-03-01: both conversions count from there, in years
// that begin in March so that the leap day ends the year.
inline constexpr std::int32_t kDayZeroAfterMarchYear0 = 693899;

// Month lengths, indexed [leap][month 1..12]; entry 0 is unused.
using TDayTable = std::array<std::uint16_t, 13>;
extern const std::array<TDayTable, 2> MonthDays;

// Raise "Range check error" when Jahr is outside 0..65535.
bool LeapYearFlag(std::int32_t Jahr);
// Raise "Range check error" when Jahr is outside 0..65535 or Monat outside 1..12.
std::int32_t MonthLength(std::int32_t Jahr, std::int32_t Monat);
// Raise "Range check error" for an argument outside 0..65535, else the invalid-date error.
std::int32_t DayNumber(std::int32_t Jahr, std::int32_t Monat, std::int32_t Tag);
// 1 = Sunday ... 7 = Saturday.
std::int32_t WeekdayOf(std::int32_t N) noexcept;
// Column of the 1st: 1 = Monday ... 7 = Sunday. Fails as DayNumber(Jahr, Monat, 1).
std::int32_t FirstWeekdayColumn(std::int32_t Jahr, std::int32_t Monat);
// ISO 8601 week number, 1..53. Fails as DayNumber(Jahr, Monat, Tag).
std::uint16_t CalendarWeek(std::int32_t Jahr, std::int32_t Monat, std::int32_t Tag);

// The twelve long month names as UTF-8, January first. A value: every job carries its own.
using TMonthNames = std::array<std::string, 12>;
const TMonthNames& EnglishMonthNames();

// The long name of a month (1..12); raises "Range check error" for any other month.
const std::string& LongMonthName(const TMonthNames& names, std::int32_t Monat);

// The names of the locale the environment names (LC_ALL, LC_TIME, LANG); a month the
// locale gives no name for, or a locale that cannot be loaded, keeps the English name.
TMonthNames LoadMonthNames();
// The same from a named locale.
TMonthNames LoadMonthNamesFrom(const std::string& localeName);

// A page's words in one language: the month names, the weekday names (Monday first) in
// full and short, and the week column's label.
struct TPageLanguage {
    TMonthNames Months;
    std::array<std::string, 7> Weekdays, ShortWeekdays;
    std::string WeekLabel;
    friend bool operator==(const TPageLanguage&, const TPageLanguage&) = default;
};
// The program's own language: "Januar", "Montag", "Mo", "KW".
const TPageLanguage& GermanPageLanguage();
// The words of a named locale, all from glibc's time category; German under C or POSIX
// and for a locale that cannot be loaded, so that a page never mixes two languages.
TPageLanguage LoadPageLanguageFrom(const std::string& localeName);
// The same for the locale the environment names (LC_ALL, LC_TIME, LANG).
TPageLanguage LoadPageLanguage();

} // namespace orvanta
