// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Asked of every calendar source, a file or not: so it lives outside the module that brings
// libcurl, and telling a file name from a URL loads nothing.
#include "orvanta/feeds.hpp"

#include <algorithm>
#include <cctype>

namespace orvanta::feeds {

bool IsUrl(std::string_view text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace orvanta::feeds
