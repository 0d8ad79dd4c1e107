// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/calendar.hpp"

#include "orvanta/checked.hpp"

namespace orvanta {

const std::array<TDayTable, 2> MonthDays = {{
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

bool LeapYearFlag(std::int32_t Jahr) {
    const auto y = checked::narrow<std::uint16_t>(Jahr);
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

std::int32_t MonthLength(std::int32_t Jahr, std::int32_t Monat) {
    const bool leap = LeapYearFlag(Jahr);
    if (Monat < 1 || Monat > 12) throw Error::RangeCheck();
    return MonthDays[leap][static_cast<std::size_t>(Monat)];
}

std::int32_t DayNumber(std::int32_t Jahr, std::int32_t Monat, std::int32_t Tag) {
    checked::narrow<std::uint16_t>(Tag);
    checked::narrow<std::uint16_t>(Monat);
    checked::narrow<std::uint16_t>(Jahr);
    // The month is tested before its length is looked up, so month 13 is an invalid date.
    if (Jahr < 1 || Jahr > 9999 || Monat < 1 || Monat > 12 || Tag < 1 || Tag > MonthLength(Jahr, Monat))
        throw Error::InvalidDate(Jahr, Monat, Tag);

    // Years begin in March so that the leap day ends the year.
    const std::int32_t m = Monat > 2 ? Monat - 3 : Monat + 9; // [0, 11], 0 = March
    const std::int32_t y = Monat > 2 ? Jahr : Jahr - 1;       // [0, 9999]
    const std::int32_t c = y / 100;                           // [0, 99]
    const std::int32_t r = y - 100 * c;                       // [0, 99]
    // Largest term: 146097 * 99 / 4 = 3615900, far inside int32. The sum counts 0000-03-01
    // as 1, hence the one more.
    return (146097 * c) / 4 + (1461 * r) / 4 + (153 * m + 2) / 5 + Tag - (kDayZeroAfterMarchYear0 + 1);
}

std::int32_t WeekdayOf(std::int32_t N) noexcept {
    const std::int64_t rem = (static_cast<std::int64_t>(N) - 1) % 7; // (-7, 7)
    return static_cast<std::int32_t>(1 + (rem < 0 ? rem + 7 : rem));
}

namespace {
// 1 = Monday ... 7 = Sunday.
std::int32_t MondayFirst(std::int32_t N) noexcept {
    const std::int32_t w = WeekdayOf(N) - 1; // 0 = Sunday
    return w == 0 ? 7 : w;
}
} // namespace

std::int32_t FirstWeekdayColumn(std::int32_t Jahr, std::int32_t Monat) {
    return MondayFirst(DayNumber(Jahr, Monat, 1));
}

std::uint16_t CalendarWeek(std::int32_t Jahr, std::int32_t Monat, std::int32_t Tag) {
    const std::int32_t N = DayNumber(Jahr, Monat, Tag);
    const std::int32_t J = DayNumber(Jahr, 1, 1);
    const std::int32_t W = MondayFirst(J);
    // Shift the day of the year so that day 1 is the Monday of week 1
    // (the week holding the year's first Thursday).
    std::int32_t D = N - J + 1;
    D = W <= 4 ? D + W - 1 : D - (8 - W);
    if (D <= 0) return CalendarWeek(Jahr - 1, 12, 31); // never reached in year 1: it begins on a Monday
    std::int32_t week = D / 7 + (D % 7 != 0 ? 1 : 0);
    if (week == 53) {
        std::int32_t E = W + (LeapYearFlag(Jahr) ? 1 : 0); // weekday of 31 December
        if (E == 8) E = 1;
        if (E <= 3) week = 1; // that week holds the next year's first Thursday
    }
    return static_cast<std::uint16_t>(week);
}

} // namespace orvanta
