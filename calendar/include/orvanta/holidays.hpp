// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Public holidays of Germany (nationwide and per state) and of Austria, computed from
// their rules for every year the calendar accepts, and the days a page marks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TDate {
    std::int32_t Jahr = 0, Monat = 0, Tag = 0;
    friend auto operator<=>(const TDate&, const TDate&) = default;
};

enum class TMarkKind : std::uint8_t { Holiday, Event };

// A day a page marks: a public holiday or a user's event, with where it comes from
// ("DE-BY", or the name of an iCalendar file).
struct TMarkedDay {
    TDate Date;
    std::string Name;
    std::string Source;
    TMarkKind Kind = TMarkKind::Holiday;
    std::string Color{};        // an event's COLOR (a CSS colour name) or its calendar's; empty: none
    std::int32_t Span = 1;      // the days one occurrence covers
    std::int32_t FirstYear = 0; // a yearly series: the year it began; 0 otherwise
    // A timed event: when it begins on the viewer's clock that day, minutes after midnight
    // (the earliest where it begins several times); -1: all day, or no time of its own.
    std::int32_t StartMinute = -1;
    bool Shortened = false; // Name is cut from a longer one: a page that shows it says so
    // Color is the calendar's, not the event's own: a colour the user asks for comes first.
    bool CalendarColor = false;
    friend bool operator==(const TMarkedDay&, const TMarkedDay&) = default;
};

// Marked days in date order, each (date, name, source) once, the order of equal dates
// kept: the one rule every source and the merging of sources follow.
void SortMarkedDays(std::vector<TMarkedDay>& days);

// The date of day number N (the inverse of DayNumber), for years 1 to 9999.
TDate DateOfDayNumber(std::int32_t N);

// Easter Sunday by the Gregorian computus.
TDate EasterSunday(std::int32_t Jahr);

// "DE", "DE-BW" ... "DE-TH" or "AT", as a user writes it (any letter case); nothing if unknown.
std::optional<std::string> HolidayRegion(std::string_view text);
extern const std::vector<std::string_view> kHolidayRegions;

// The public holidays of a region in a year (1 to 9999), in date order. German years
// before 1990 get the rules as they stood in 1990, but without 3 October.
std::vector<TMarkedDay> PublicHolidays(const std::string& region, std::int32_t Jahr);

} // namespace orvanta
