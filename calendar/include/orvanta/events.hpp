// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The days of the events in an iCalendar file, read with libical: recurring events
// (RRULE, RDATE, EXDATE), all-day events over several days, timed events on the day they
// begin in the viewer's time zone. The file is a stranger's: its size, nesting, rules and
// time zones are bounded, and the work is bounded by the years asked for.
#pragma once

#include "orvanta/holidays.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// The marked days of the file's events from firstYear to lastYear, in date order, seen from
// the time zone localZone (a zone database name such as "Europe/Berlin"; "UTC" or "" for
// UTC). A file that cannot be read, is not iCalendar or asks for more work than a calendar
// page needs raises a German BadInput error naming the file and, where it can be told, the
// line; running out of memory raises OutOfMemory.
std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear,
                                      const std::string& localZone);

// The same for a file's text already in memory; name is what the errors call it.
std::vector<TMarkedDay> ParseEventDays(std::string_view text, const std::string& name, std::int32_t firstYear,
                                       std::int32_t lastYear, const std::string& localZone);

// The zone name for the viewer's time zone from the value of TZ (nullptr when unset: the
// system's /etc/localtime); "UTC" when it names no zone of the database.
std::string LocalZoneName(const char* tz);

} // namespace orvanta
