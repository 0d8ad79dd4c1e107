// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spin_value.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvanta::app {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<double> ParseSpinText(std::string_view text, std::string_view sep) {
    // The text is rebuilt here with '.' as separator and the sign left out, because from_chars
    // takes neither a locale separator nor a leading '+'.
    std::string normal; // the same number with '.' as separator, for from_chars
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        normal += text[i++];
        ++digits;
    }
    // The separator is compared as bytes, so a multi-byte UTF-8 separator matches as a whole.
    if (!sep.empty() && text.substr(i, sep.size()) == sep) {
        i += sep.size();
        normal += '.';
        while (i < text.size() && IsDigit(text[i])) {
            normal += text[i++];
            ++digits;
        }
    }
    // At least one digit is needed before or after the separator. "," alone fails, and ",5"
    // becomes ".5".
    if (digits == 0) return std::nullopt;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            normal += text[i++];
        }
        std::size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            normal += text[i++];
            ++expDigits;
        }
        // An exponent mark needs digits, so "1e" or "1e+" fails.
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over rejects the whole text, for example "12a" or "1 000".
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // Example: "1e400" becomes infinity and "1e-400" becomes 0. The spin edit's Limit then clamps
    // either result to the bounds.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the bounds decide anyway.
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc{} || end != normal.data() + normal.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::int32_t SpinValueToInt(double value) {
    // NaN gives 0, since it cannot be rounded or compared with the bounds.
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value); // the default rounding mode: ties to even
    // The bounds are checked before the cast, which is defined only for values inside int32.
    // Example: 3e9 gives INT32_MAX.
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

} // namespace orvanta::app
