// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a spin edit's text stands for, without a widget.
#include "spin_value.hpp"

#include <gtest/gtest.h>

#include <cmath>

using orvanta::app::ParseSpinText;
using orvanta::app::SpinValueToInt;

namespace {

TEST(ParseSpinText, NumbersOfTheGrammarOnly) {
    struct Row {
        const char* text;
        const char* sep;
        std::optional<double> value;
    };
    // Each row gives the text, the decimal separator in force, and the value or none. Only the
    // given separator counts. An exponent needs digits after it. A trailing space, hex and
    // non-ASCII digits are refused. An overflowing exponent gives HUGE_VAL, and an underflowing
    // one gives 0.
    const Row rows[] = {{"12", ".", 12},      {"-3", ".", -3},      {"+4", ".", 4},     {"2,5", ",", 2.5},
                        {"2.5", ",", {}},     {"1e3", ".", 1000},   {"1E-1", ".", 0.1}, {".5", ".", 0.5},
                        {"5.", ".", 5},       {"", ".", {}},        {"-", ".", {}},     {"e5", ".", {}},
                        {"1e", ".", {}},      {"1 ", ".", {}},      {"0x10", ".", {}},  {"1e999", ".", HUGE_VAL},
                        {"1e-999", ".", 0.0}, {"\xD9\xA3", ".", {}}}; // an Arabic-Indic three
    for (const Row& r : rows) EXPECT_EQ(ParseSpinText(r.text, r.sep), r.value) << '"' << r.text << '"';
}

TEST(SpinValueToInt, HalvesGoToEven) {
    struct Row {
        double value;
        std::int32_t result;
    };
    // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2, -1.5 and -2.5 to -2. Anything
    // else rounds to the nearest integer, so 2.4999 gives 2.
    for (const Row r : {Row{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-1.5, -2}, {2.4999, 2}, {7.0, 7}})
        EXPECT_EQ(SpinValueToInt(r.value), r.result) << r.value;
}

} // namespace
