// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where a login may go: to the origin (scheme, host, port) of the URL it was given for,
// and nowhere a redirect or a WebDAV href points to. Functions of the URLs alone.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::feeds {

// "scheme://host:port" of an http or https URL (webcal and webcals as https), lower case,
// the scheme's default port written out; empty for any other URL and for none at all.
std::string OriginOf(std::string_view url);

// Where a redirect from `from` (http or https) with `location` leads, as a URL without user
// or password; or why it is not followed (German). `secure`: the fetch began over https.
struct THop {
    std::string Url;
    std::string Refusal;
};
THop NextHop(std::string_view from, std::string_view location, bool secure);

} // namespace orvanta::feeds
