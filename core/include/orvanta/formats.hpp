// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file formats a page can be saved in, by the names users give them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanta {

enum class TOutputFormat { Bmp, Png, Pdf, Svg };

constexpr std::array<std::pair<std::string_view, TOutputFormat>, 4> kFormatNames = {{
    {"bmp", TOutputFormat::Bmp},
    {"png", TOutputFormat::Png},
    {"pdf", TOutputFormat::Pdf},
    {"svg", TOutputFormat::Svg},
}};

constexpr std::optional<TOutputFormat> FormatByName(std::string_view name) {
    for (const auto& [n, f] : kFormatNames)
        if (n == name) return f;
    return std::nullopt;
}

} // namespace orvanta
