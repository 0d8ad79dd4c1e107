// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The days of the events in an iCalendar file, read with libical: recurring events
// (RRULE, RDATE, EXDATE), all-day events over several days, timed events on the day they
// begin in the local time zone (TZ).
#pragma once

#include "orvanta/holidays.hpp"

#include <string>
#include <vector>

namespace orvanta {

// The marked days of the file's events from firstYear to lastYear, in date order. A file
// that cannot be read or is not iCalendar raises a German BadInput error naming the
// file and, where it can be told, the line.
std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear);

} // namespace orvanta
