// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar and geometry over arbitrary 32-bit inputs: a value the independent
// computation agrees with, or exactly the error the rules name; never undefined behaviour.
#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/geometry.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace orvanta;

namespace {

std::int32_t Take(const std::uint8_t*& p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

// The rounding of n / d (d = 8 or 2) to the nearest integer, ties to even, in floating point.
long long RoundEven(long long n, long long d) {
    const long double q = static_cast<long double>(n) / d;
    long long f = static_cast<long long>(q);
    if (f > q) --f; // floor
    const long double frac = q - f;
    if (frac > 0.5L || (frac == 0.5L && (f & 1))) ++f;
    return f;
}

template <class F>
ErrorKind KindOf(F&& f) {
    try {
        f();
    } catch (const Error& e) { return e.kind(); }
    return ErrorKind::BadInput; // stands for "no error"
}

void CheckDate(std::int32_t y, std::int32_t m, std::int32_t d) {
    using namespace std::chrono;
    const bool inRange = y >= 0 && y <= 65535 && m >= 0 && m <= 65535 && d >= 0 && d <= 65535;
    // chrono keeps month and day in a byte: only plausible ones may reach it.
    const bool plausible = inRange && y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
    const year_month_day ymd{year{plausible ? y : 1}, month{static_cast<unsigned>(plausible ? m : 1)},
                             day{static_cast<unsigned>(plausible ? d : 1)}};
    const bool valid = plausible && ymd.ok();
    const ErrorKind k = KindOf([&] { DayNumber(y, m, d); });
    if (!inRange) {
        if (k != ErrorKind::RangeCheck) std::abort();
        return;
    }
    if (!valid) {
        if (k != ErrorKind::InvalidDate) std::abort();
        if (KindOf([&] { CalendarWeek(y, m, d); }) != ErrorKind::InvalidDate) std::abort();
        return;
    }
    const sys_days day = ymd;
    const auto n = static_cast<std::int32_t>((day - sys_days{year{1899} / December / 30}).count());
    if (DayNumber(y, m, d) != n) std::abort();
    if (WeekdayOf(n) != static_cast<std::int32_t>(weekday{day}.c_encoding()) + 1) std::abort();
    const sys_days thursday = day + days{3 - static_cast<int>(weekday{day}.iso_encoding() - 1)};
    const int week =
        static_cast<int>((thursday - sys_days{year_month_day{thursday}.year() / January / 1}).count() / 7 + 1);
    if (CalendarWeek(y, m, d) != week) std::abort();
}

void CheckGrid(std::int32_t w, std::int32_t h) {
    long long step[2] = {RoundEven(w, 8), RoundEven(h, 8)};
    bool fits = true;
    for (long long s : step) {
        if (10 * s > INT32_MAX || 10 * s < INT32_MIN) fits = false;
        const long long mid = RoundEven(s, 2) - 10;
        if (mid < INT32_MIN) fits = false;
    }
    TPageGrid g;
    try {
        g = BuildPageGrid(w, h);
    } catch (const Error& e) {
        if (fits || e.kind() != ErrorKind::ArithmeticOverflow) std::abort();
        return;
    }
    if (!fits || g.AufteilerX != step[0] || g.AufteilerY != step[1] || g.ProzenteX[10] != 10 * step[0] ||
        g.ProzenteY[7] != 7 * step[1] || g.MitteX != RoundEven(step[0], 2) - 5 ||
        g.MitteY != RoundEven(step[1], 2) - 10)
        std::abort();
    const TPoint band = MonthNameAnchor(g, w);
    if (band.X != RoundEven(w, 2) || band.Y != RoundEven(g.ProzenteY[1], 2) - 5) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return 0;
    const std::uint8_t* p = data;
    const std::int32_t y = Take(p), m = Take(p), d = Take(p), w = Take(p), h = Take(p), go = Take(p);
    // Small dates are the interesting ones most of the time.
    CheckDate(y, m, d);
    CheckDate(y % 10001, (m % 14 + 14) % 14, (d % 33 + 33) % 33);
    CheckGrid(w, h);
    const ErrorKind k = KindOf([&] { (void)LayoutMonth(go, d); });
    if (k != ErrorKind::BadInput && k != ErrorKind::ArithmeticOverflow) std::abort();
    if (go >= 1 && go <= 7 && d >= 28 && d <= 31) {
        for (const TCellEntry& e : LayoutMonth(go, d))
            if (e.Tag < 1 || e.Tag > d || e.I < 2 || e.I > 7) std::abort();
    }
    return 0;
}
