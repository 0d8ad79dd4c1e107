// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A WebDAV answer as any server may send it: the multistatus reader and the merge of the
// calendar objects it carries. A German refusal naming the calendar, or responses whose
// colours are #RRGGBB and whose merge is one VCALENDAR; never a crash, a hang, or a DTD read.
#include "dav.hpp"
#include "orvanta/errors.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace orvanta;
using namespace orvanta::feeds;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string shown = "https://dav.example/kalender/";
    try {
        const std::vector<TDavResponse> found = ParseMultistatus(body, shown);
        std::vector<std::string> objects;
        for (const TDavResponse& r : found) {
            if (!r.Color.empty() && CalendarColor(r.Color) != r.Color) std::abort();
            objects.push_back(r.CalendarData);
        }
        const std::string merged = MergedCalendar(objects);
        const std::string_view head = "BEGIN:VCALENDAR\r\n", tail = "END:VCALENDAR\r\n";
        if (merged.size() < head.size() + tail.size() || merged.compare(0, head.size(), head) != 0 ||
            merged.compare(merged.size() - tail.size(), tail.size(), tail) != 0)
            std::abort();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::FetchFailed || std::string_view(e.what()).rfind(shown + ": ", 0) != 0) std::abort();
    }
    return 0;
}
