// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file formats a page can be saved in, by the names users give them and their extensions.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanta {

enum class TOutputFormat { Bmp, Png, Pdf, Svg };

// Each format by the name users give it and the extension its files get.
struct TFormatInfo {
    std::string_view Name;
    TOutputFormat Format;
    std::string_view Extension;
};

constexpr std::array<TFormatInfo, 4> kFormats = {{
    {"bmp", TOutputFormat::Bmp, ".bmp"},
    {"png", TOutputFormat::Png, ".png"},
    {"pdf", TOutputFormat::Pdf, ".pdf"},
    {"svg", TOutputFormat::Svg, ".svg"},
}};

constexpr std::optional<TOutputFormat> FormatByName(std::string_view name) {
    for (const TFormatInfo& f : kFormats)
        if (f.Name == name) return f.Format;
    return std::nullopt;
}

constexpr std::string_view ExtensionOf(TOutputFormat format) {
    for (const TFormatInfo& f : kFormats)
        if (f.Format == format) return f.Extension;
    return {};
}

} // namespace orvanta
