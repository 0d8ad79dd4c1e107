// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The days of the events in an iCalendar file, read with libical: recurring events
// (RRULE, RDATE, EXDATE, overrides by RECURRENCE-ID), all-day events over several days,
// timed events on the day they begin in the viewer's time zone, or over their days where
// they last into the next day's morning. Read as other calendar
// programs read it: what cannot be read is left out with a warning, the rest stands. The
// file is a stranger's: its size, nesting, rules and time zones are bounded, and the work
// is bounded by the years asked for.
#pragma once

#include "orvanta/errors.hpp"
#include "orvanta/holidays.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// A calendar file that cannot be read at all (missing, no iCalendar, nesting, size, the
// work budget). what() is the German sentence naming the file and, where known, the line;
// the parts are there for a front end that words it otherwise.
class CalendarError : public Error {
public:
    CalendarError(std::string file, int line, std::string reason);
    const std::string& File() const noexcept { return file_; }
    int Line() const noexcept { return line_; } // 0: the file as a whole
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::string file_;
    int line_;
    std::string reason_;
};

// Where a yearly event on 29 February goes in a common year: nowhere, as RFC 5545 has it and
// the file says (AsWritten), or to 28 February or 1 March, as people keep such birthdays.
enum class TLeapDay : std::uint8_t { AsWritten, February28, March1 };

// The marked days of the file's events from firstYear to lastYear, in date order, seen from
// the time zone localZone (a zone database name such as "Europe/Berlin"; "UTC" or "" for
// UTC). A file that cannot be read, is not iCalendar or asks for more work than a calendar
// page needs raises CalendarError; running out of memory raises OutOfMemory. What was left
// out (a line, a property, an event) is told in German, with file and line, in warnings.
std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear,
                                      const std::string& localZone, std::vector<std::string>* warnings = nullptr,
                                      TLeapDay leapDay = TLeapDay::AsWritten);

// The same for a file's text already in memory; name is what the errors call it.
std::vector<TMarkedDay> ParseEventDays(std::string_view text, const std::string& name, std::int32_t firstYear,
                                       std::int32_t lastYear, const std::string& localZone,
                                       std::vector<std::string>* warnings = nullptr,
                                       TLeapDay leapDay = TLeapDay::AsWritten);

// The zone name for the viewer's time zone from the value of TZ (nullptr when unset: the
// system's /etc/localtime); "UTC" when it names no zone of the database.
std::string LocalZoneName(const char* tz);

// The same name unchecked, without the zone database: the reader takes a name it does not
// know as UTC, as LocalZoneName says it.
std::string ConfiguredZoneName(const char* tz);

} // namespace orvanta
