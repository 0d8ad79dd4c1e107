// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the feeds module hands the program that opens it: the public functions as they are
// declared in orvanta/feeds.hpp, so a change there reaches both sides by itself. Both are
// built from one tree with one compiler and one libstdc++: C++ types and exceptions
// (orvanta::Error) cross as they do between two static libraries.
#pragma once

#include "orvanta/atomic_file.hpp"
#include "orvanta/feeds.hpp"

#include <cstddef>

namespace orvanta::feeds {

struct TFeedsModule {
    // Checked before anything else is read: a module of another build may lay out the
    // records differently.
    const char* Version;
    std::size_t SettingsSize, CalendarTextSize, FoundCalendarSize;
    decltype(&CheckedUrl) Checked;
    decltype(&ShownUrl) Shown;
    decltype(&FetchCalendar) Fetch;
    decltype(&FindCalendars) Find;
    decltype(&SameOrigin) Same;
    // The module's saves (the cache) join the program's temporaries, which its signal
    // handler removes.
    decltype(&ShareTemporaries) JoinTemporaries;
};

// The one symbol the module exports.
inline constexpr const char* kModuleEntry = "orvanta_feeds_module";
inline constexpr const char* kModuleFile = "orvanta-feeds.so";

} // namespace orvanta::feeds

extern "C" const orvanta::feeds::TFeedsModule* orvanta_feeds_module();
