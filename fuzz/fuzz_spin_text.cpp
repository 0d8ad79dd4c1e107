// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The spin edit's reading of any text with any decimal separator: it accepts exactly
// sign, digits, separator, exponent, and then agrees with strtod.
#include "spin_value.hpp"

#include <cassert>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {
const char* const kSeparators[] = {".", ",", "\xD9\xAB" /* Arabic decimal separator */, "'"};

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64) return 0;
    const std::string sep = kSeparators[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto value = orvanta::app::ParseSpinText(text, sep);

    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> v;
        for (const char* s : kSeparators)
            v.emplace_back("[+-]?([0-9]+(" + Escape(s) + "[0-9]*)?|" + Escape(s) + "[0-9]+)([eE][+-]?[0-9]+)?");
        return v;
    }();
    const std::regex& number = patterns[data[0] % 4];
    const bool isNumber = std::regex_match(text, number);
    if (value.has_value() != isNumber) std::abort();
    if (!value) return 0;

    std::string c = text;
    if (const auto at = c.find(sep); at != std::string::npos) c.replace(at, sep.size(), ".");
    const double expected = std::strtod(c.c_str(), nullptr); // the C locale: '.' separates
    if (!(*value == expected || (std::isinf(expected) && std::isinf(*value)) || (expected == 0 && *value == 0)))
        std::abort();
    // The value a job reads never leaves int32, whatever the double.
    (void)orvanta::app::SpinValueToInt(*value);
    return 0;
}
