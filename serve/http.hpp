// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the service reads from a request itself, besides what the HTTP library parses:
// conditional headers, a device's MAC and token, its log body. Pure functions, fuzzed.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::serve {

// Whether an If-None-Match value ("*", or a list of entity tags, weak ones compared
// weakly) names the strong tag `etag` (written with its quotes).
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

// An HTTP date (RFC 9110 IMF-fixdate; the obsolete forms are not taken) as Unix time.
std::optional<std::time_t> ParseHttpDate(std::string_view text);
std::string HttpDate(std::time_t t);

// Compares in time that depends on the lengths only.
bool ConstantTimeEqual(std::string_view a, std::string_view b) noexcept;

// A MAC address as devices send it, upper case with colons; none for anything else.
std::optional<std::string> NormalMac(std::string_view text);

// A device's log body: a JSON object with an array "logs"; its entries' count, or none
// when it is no such JSON.
std::optional<std::size_t> LogEntries(std::string_view body);

// A header value as a log shows it: printable ASCII only, at most 64 characters.
std::string LoggedValue(std::string_view text);

std::string JsonString(std::string_view text);

// The name a TRMNL device keeps the picture under: at most 31 characters, ending in the
// ten digits of the Unix time it was drawn.
std::string DeviceFileName(std::string_view display, std::time_t drawn);

} // namespace orvanta::serve
