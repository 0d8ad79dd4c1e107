// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Asked of every calendar source, a file or not: so it lives outside the module that brings
// libcurl, and telling a file name from a URL loads nothing.
#include "orvanta/feeds.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace orvanta::feeds {

namespace {

bool IsSchemeText(std::string_view s) {
    return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool IsFetchScheme(std::string_view s) {
    std::string scheme(s);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return scheme == "https" || scheme == "http" || scheme == "webcal" || scheme == "webcals";
}

} // namespace

bool IsUrl(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !IsSchemeText(text.substr(0, colon))) return false;
    // "https:/host/x" is a URL mistyped, not a file to look for (and to name, login and all).
    return text.substr(colon, 3) == "://" || IsFetchScheme(text.substr(0, colon));
}

} // namespace orvanta::feeds
