// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WebDAV answers a CalDAV client needs (RFC 4918 multistatus, RFC 4791), read with
// libxml2 from a stranger's bytes: no DTD, no entities, no network.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::feeds {

// One <response> of a multistatus, with the properties its 200 propstat carries.
struct TDavResponse {
    std::string Href;
    bool Calendar = false; // resourcetype holds caldav:calendar
    bool EventsToo = true; // supported-calendar-component-set absent or naming VEVENT
    std::string DisplayName, Color;
    std::string PrincipalHref, HomeHref; // current-user-principal, calendar-home-set
    std::string CalendarData;
};

// The responses of a multistatus body; nothing for a body that is no multistatus.
// Raises a German FetchFailed naming `shown` for a body that is not well-formed XML.
std::vector<TDavResponse> ParseMultistatus(std::string_view body, const std::string& shown);

// "#RRGGBB" from a calendar-color ("#RRGGBB" or "#RRGGBBAA"); empty for anything else.
std::string CalendarColor(std::string_view value);

// The objects a calendar-query returned as one iCalendar stream, each VCALENDAR as the
// server wrote it (the calendar reader takes several), after an empty one.
std::string CalendarStream(const std::vector<std::string>& objects);

} // namespace orvanta::feeds
