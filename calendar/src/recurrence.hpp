// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Walks an RRULE over a window of days only: a series that began long ago resumes where the
// window begins, a sub-daily rule that hits every day is walked day by day, the plain rules
// are expanded here and the rest through libical, and the work is charged before it is done.
#pragma once

#include <cstdint>
#include <functional>
#include <libical/ical.h>
#include <optional>

namespace orvanta::events {

std::int32_t DayOf(const icaltimetype& t);
std::int64_t WallSeconds(const icaltimetype& t);
icaltimetype WithDay(icaltimetype t, std::int32_t day);
bool ValidTime(const icaltimetype& t);

// The last year libical's recurrence engine reaches; an instance after it is never produced.
inline constexpr std::int32_t kLastRecurrenceYear = 2582;

struct TRecurrenceWalk {
    // Each instance of a sparse rule, in order; false: no later instance can change anything.
    std::function<bool(const icaltimetype&)> Instance;
    // For a dense rule: a day it hits, its instants there between first and last (first <= last);
    // begins: the day's first instant, where the walk knows it.
    std::function<void(const icaltimetype& first, const icaltimetype& last, const std::optional<icaltimetype>& begins)>
        DenseDay;
    // Work about to be done, in candidate days libical looks at.
    std::function<void(std::int64_t)> Charge;
};

// A sub-daily rule counted without BY parts as the same rule ended by its last instance (the
// earlier of that and its own UNTIL); nothing for any other rule.
std::optional<icalrecurrencetype> CountAsUntil(const icalrecurrencetype& rule, const icaltimetype& start);

enum class TWalkResult { Walked, Impossible, Refused };

// Walks rule from start over the wall-clock days windowLo ... windowHi. A rule that can
// never match (the 30th of February, whatever its frequency) is Impossible, one libical
// will not iterate (parts RFC 5545 does not allow together) Refused; neither produces anything.
TWalkResult WalkRecurrence(const icalrecurrencetype& rule, const icaltimetype& start, std::int32_t windowLo,
                           std::int32_t windowHi, const TRecurrenceWalk& walk);

} // namespace orvanta::events
