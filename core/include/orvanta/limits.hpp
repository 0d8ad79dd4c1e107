// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a request may ask for. The window's controls and the command line's options
// accept the same ranges; the calendar itself refuses what lies beyond its rules.
#pragma once

#include <cstdint>

namespace orvanta::limits {

constexpr std::int32_t kPageSizeMin = 1;
constexpr std::int32_t kPageSizeMax = 99999;
constexpr std::int32_t kYearMin = 1;
constexpr std::int32_t kYearMax = 999999; // the window's year control, as the seed has it
// The calendar's own last year; the command line refuses a later one as a bad option.
constexpr std::int32_t kCalendarYearMax = 9999;
constexpr std::int32_t kMonthMin = 1;
constexpr std::int32_t kMonthMax = 12;
// Font sizes in whole points. Beyond this the text step would clamp the pixel size anyway.
constexpr std::int32_t kFontSizeMin = 1;
constexpr std::int32_t kFontSizeMax = 1638;

} // namespace orvanta::limits
