// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A WebDAV answer as any server may send it: the multistatus reader and the merge of the
// calendar objects it carries. A German refusal naming the calendar, or responses whose
// colours are #RRGGBB and whose merge is one VCALENDAR; never a crash, a hang, or a DTD read.
// The input's first line, and every href of the answer, is also a redirect's Location from
// an https and an http calendar: a hop is followed or refused with a reason, never down from
// https, never with a login in it, and the origin rule that decides the login holds for it.
#include "dav.hpp"
#include "origin.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace orvanta;
using namespace orvanta::feeds;

namespace {

void CheckOrigin(std::string_view url) {
    const std::string origin = OriginOf(url);
    if (origin.empty()) return;
    if (OriginOf(origin) != origin || !SameOrigin(url, origin) || !SameOrigin(origin, url)) std::abort();
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) std::abort();
}

void CheckHop(std::string_view location) {
    for (const std::string_view from : {"https://dav.example/kalender/", "http://127.0.0.1:8080/k/a.ics"}) {
        const bool secure = from.rfind("https:", 0) == 0;
        const THop hop = NextHop(from, location, secure);
        if (hop.Url.empty() == hop.Refusal.empty()) std::abort();
        if (!hop.Refusal.empty()) {
            if (hop.Refusal.rfind("Weiterleitung verweigert: ", 0) != 0) std::abort();
            continue;
        }
        const std::string origin = OriginOf(hop.Url);
        if (origin.empty() || (secure && origin.rfind("https://", 0) != 0)) std::abort();
        const std::size_t start = hop.Url.find("://") + 3;
        const std::string_view authority =
            std::string_view(hop.Url).substr(start, hop.Url.find_first_of("/?#", start) - start);
        if (authority.find('@') != std::string_view::npos) std::abort();
        if (SameOrigin(from, hop.Url) != (OriginOf(from) == origin) ||
            SameOrigin(from, hop.Url) != SameOrigin(hop.Url, from))
            std::abort();
        CheckOrigin(hop.Url);
    }
    CheckOrigin(location);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string shown = "https://dav.example/kalender/";
    CheckHop(body.substr(0, std::min<std::size_t>(body.find('\n'), 4096)));
    try {
        const std::vector<TDavResponse> found = ParseMultistatus(body, shown);
        std::vector<std::string> objects;
        for (const TDavResponse& r : found) {
            if (!r.Color.empty() && CalendarColor(r.Color) != r.Color) std::abort();
            for (const std::string* href : {&r.Href, &r.HomeHref, &r.PrincipalHref}) CheckHop(*href);
            objects.push_back(r.CalendarData);
        }
        // One stream: an empty calendar first, then each object as the server wrote it, whole.
        const std::string stream = CalendarStream(objects);
        const std::string_view head = "BEGIN:VCALENDAR\r\n", end = "END:VCALENDAR\r\n";
        if (stream.compare(0, head.size(), head) != 0 || stream.find(end) == std::string::npos ||
            stream.compare(stream.size() - 2, 2, "\r\n") != 0)
            std::abort();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::FetchFailed || std::string_view(e.what()).rfind(shown + ": ", 0) != 0) std::abort();
    }
    return 0;
}
