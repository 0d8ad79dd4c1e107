// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The iCalendar reader over arbitrary bytes: days inside the asked years, in date order,
// or a German refusal naming the file; never a crash, a hang or raw control characters
// in an error or in a warning about what was left out. The first byte picks the years and the viewer's zone.
#include "orvanta/errors.hpp"
#include "orvanta/events.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kZones[] = {"UTC", "Europe/Berlin", "America/New_York", "Pacific/Kiritimati"};
    static const std::int32_t kYears[] = {2026, 1, 9999, 2000};
    const std::int32_t year = kYears[data[0] & 3];
    const char* zone = kZones[(data[0] >> 2) & 3];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto clean = [](std::string_view what) {
        for (const char c : what)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    };
    try {
        std::vector<std::string> warnings;
        const auto days = ParseEventDays(text, "fuzz.ics", year, year, zone, &warnings);
        for (std::size_t i = 0; i < days.size(); ++i)
            if (days[i].Date.Jahr != year || (i > 0 && days[i].Date < days[i - 1].Date)) std::abort();
        // What the lenient reading left out is said like a refusal: naming the file, no raw controls.
        for (const std::string& w : warnings) {
            if (w.rfind("Termindatei \"fuzz.ics\"", 0) != 0) std::abort();
            clean(w);
        }
    } catch (const Error& e) {
        const std::string_view what = e.what();
        if (e.kind() == ErrorKind::BadInput && what.rfind("Termindatei \"fuzz.ics\"", 0) != 0) std::abort();
        clean(what);
    }
    return 0;
}
