// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The number a spin edit's text stands for: an optional sign, digits, the locale's
// decimal separator, an optional exponent. Anything else is not a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanta::app {

std::optional<double> ParseSpinText(std::string_view utf8, std::string_view decimalSeparator);
// The value a job reads: the current value rounded to the nearest integer, a half to even.
std::int32_t SpinValueToInt(double value);

} // namespace orvanta::app
