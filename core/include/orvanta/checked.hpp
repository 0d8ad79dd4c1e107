// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// 32-bit arithmetic that refuses to wrap: overflow raises "Arithmetic overflow",
// a value that does not fit its target type raises "Range check error".
#pragma once

#include "orvanta/errors.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace orvanta::checked {

inline std::int32_t add(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_add_overflow(a, b, &r)) throw Error::ArithmeticOverflow();
    return r;
}

inline std::int32_t sub(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw Error::ArithmeticOverflow();
    return r;
}

// Converts to a narrower integer type or raises the range-check error.
template <std::integral To, std::integral From>
To narrow(From v) {
    if (!std::in_range<To>(v)) throw Error::RangeCheck();
    return static_cast<To>(v);
}

// Checked array index: 0 <= i < n.
inline std::size_t index(std::int32_t i, std::size_t n) {
    if (i < 0 || static_cast<std::size_t>(i) >= n) throw Error::RangeCheck();
    return static_cast<std::size_t>(i);
}

// n / d rounded to the nearest integer, a tie going to the even neighbour.
// d > 0. Exact for every int32 n, so it equals the rounding of the rational n/d.
inline std::int32_t div_round_even(std::int32_t n, std::int32_t d) {
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }                                 // floor division: 0 <= r < d
    const std::int64_t twice = 2 * r; // compare r with d/2 without losing the half
    if (twice > d || (twice == d && (q & 1) != 0)) ++q;
    return narrow<std::int32_t>(q);
}

} // namespace orvanta::checked
