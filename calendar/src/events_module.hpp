// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the calendar reader's module hands the program that opens it: the functions of
// orvanta/events.hpp that need libical. Built from one tree with one compiler, as the feeds
// module is: C++ types and exceptions (CalendarError) cross as between static libraries.
#pragma once

#include "orvanta/events.hpp"

#include <cstddef>

namespace orvanta {

struct TEventsModule {
    const char* Version; // checked before anything else is read
    std::size_t MarkedDaySize;
    decltype(&ReadEventDays) Read;
    decltype(&ParseEventDays) Parse;
    decltype(&LocalZoneName) Zone;
};

inline constexpr const char* kEventsModuleEntry = "orvanta_events_module";
inline constexpr const char* kEventsModuleFile = "orvanta-events.so";

} // namespace orvanta

extern "C" const orvanta::TEventsModule* orvanta_events_module();
