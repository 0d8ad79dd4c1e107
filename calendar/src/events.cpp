// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/events.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <libical/ical.h>
#include <memory>
#include <sstream>

namespace orvanta {

namespace {

[[noreturn]] void Refuse(const std::string& path, int line, const std::string& what) {
    throw Error::BadInput("Termindatei \"" + path + "\"" + (line > 0 ? ", Zeile " + std::to_string(line) : "") + ": " +
                          what);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The content lines, unfolded, each with the number of the line it begins on. Refuses
// what is not iCalendar's NAME[;PARAM...]:VALUE, and BEGIN and END that do not pair.
void CheckSyntax(const std::string& path, const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    std::vector<std::pair<int, std::string>> lines;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t') && !lines.empty()) lines.back().second += raw.substr(1);
        else if (!raw.empty()) lines.push_back({number, raw});
    }
    if (lines.empty()) Refuse(path, 0, "die Datei ist leer, keine iCalendar-Datei");
    std::vector<std::string> open;
    for (const auto& [line, content] : lines) {
        const std::size_t colon = content.find(':');
        std::size_t nameEnd = 0;
        while (nameEnd < content.size() &&
               (std::isalnum(static_cast<unsigned char>(content[nameEnd])) || content[nameEnd] == '-'))
            ++nameEnd;
        if (colon == std::string::npos || nameEnd == 0 || (content[nameEnd] != ':' && content[nameEnd] != ';'))
            Refuse(path, line, "keine iCalendar-Zeile (erwartet NAME:WERT)");
        const std::string name = Upper(content.substr(0, nameEnd));
        const std::string value = Upper(content.substr(colon + 1));
        if (open.empty() && !(name == "BEGIN" && value == "VCALENDAR"))
            Refuse(path, line, "eine iCalendar-Datei beginnt mit BEGIN:VCALENDAR");
        if (name == "BEGIN") open.push_back(value);
        if (name == "END") {
            if (open.empty() || open.back() != value) Refuse(path, line, "END:" + value + " ohne passendes BEGIN");
            open.pop_back();
        }
    }
    if (!open.empty()) Refuse(path, 0, "die Datei endet, bevor BEGIN:" + open.back() + " geschlossen ist");
}

// The line where a property's text stands, for libical's complaints.
int LineOf(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    if (needle.empty() || at == std::string::npos) return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

void CheckLibicalErrors(const std::string& path, const std::string& text, icalcomponent* component) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const std::string message = icalproperty_get_xlicerror(p);
        // libical quotes the offending text after the last colon-and-space.
        const std::size_t quote = message.rfind(": ");
        const std::string offending = quote == std::string::npos ? "" : message.substr(quote + 2);
        Refuse(path, LineOf(text, offending), "ungültiger Inhalt (" + message + ")");
    }
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        CheckLibicalErrors(path, text, c);
}

struct TComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct TIteratorDeleter {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

TDate DateOf(const icaltimetype& t) { return {t.year, t.month, t.day}; }

// Where a timed occurrence begins, as a date in the local time zone.
TDate LocalDate(const icaltimetype& t, icaltimezone* zone) {
    if (zone == nullptr && !icaltime_is_utc(t)) return DateOf(t); // floating: the same wall clock everywhere
    const time_t at = icaltime_as_timet_with_zone(t, icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : zone);
    std::tm local{};
    localtime_r(&at, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

constexpr int kMaxOccurrences = 200000; // a rule that never ends stops here

} // namespace

std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Refuse(path, 0, "lässt sich nicht lesen: " + GermanSystemError(errno));
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    CheckSyntax(path, text);

    icalerror_set_errors_are_fatal(0);
    const std::unique_ptr<icalcomponent, TComponentDeleter> calendar(icalparser_parse_string(text.c_str()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        Refuse(path, 1, "keine iCalendar-Datei (VCALENDAR fehlt)");
    CheckLibicalErrors(path, text, calendar.get());

    const std::string source = path.substr(path.find_last_of('/') + 1);
    std::vector<TMarkedDay> days;
    const auto mark = [&](const TDate& d, const std::string& name) {
        if (d.Jahr >= firstYear && d.Jahr <= lastYear) days.push_back({d, name, source});
    };
    for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         event != nullptr; event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(event);
        const char* summary = icalcomponent_get_summary(event);
        const std::string name = summary != nullptr && *summary != '\0' ? summary : "Termin";
        if (icaltime_is_null_time(start))
            Refuse(path, LineOf(text, std::string("SUMMARY:") + name), "Termin ohne DTSTART");

        icaltimezone* zone = nullptr;
        if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY))
            if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
                const char* id = icalparameter_get_tzid(tzid);
                zone = icalcomponent_get_timezone(calendar.get(), id);
                if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(id);
                if (zone == nullptr) Refuse(path, LineOf(text, id), std::string("unbekannte Zeitzone ") + id);
            }

        // An all-day event covers its days up to DTEND (exclusive); a timed one marks the day it begins.
        std::int32_t spanDays = 1;
        if (start.is_date) {
            const icaltimetype end = icalcomponent_get_dtend(event); // from DURATION when there is no DTEND
            if (!icaltime_is_null_time(end) && end.is_date)
                spanDays = std::max(1, DayNumber(end.year, end.month, end.day) -
                                           DayNumber(start.year, start.month, start.day));
        }

        std::vector<icaltimetype> excluded;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
            excluded.push_back(icalproperty_get_exdate(p));
        const auto isExcluded = [&](const icaltimetype& t) {
            return std::any_of(excluded.begin(), excluded.end(), [&](const icaltimetype& x) {
                return start.is_date || x.is_date ? icaltime_compare_date_only(x, t) == 0 : icaltime_compare(x, t) == 0;
            });
        };
        const auto occur = [&](const icaltimetype& t) {
            if (isExcluded(t)) return;
            if (!t.is_date) return mark(LocalDate(t, zone), name);
            const std::int32_t first = DayNumber(t.year, t.month, t.day);
            for (std::int32_t n = 0; n < spanDays; ++n) mark(DateOfDayNumber(first + n), name);
        };

        std::vector<icaltimetype> starts;
        if (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
            const std::unique_ptr<icalrecur_iterator, TIteratorDeleter> it(
                icalrecur_iterator_new(icalproperty_get_rrule(rule), start));
            if (!it) Refuse(path, LineOf(text, "RRULE"), "die Wiederholungsregel (RRULE) ist ungültig");
            int count = 0;
            for (icaltimetype t = icalrecur_iterator_next(it.get());
                 !icaltime_is_null_time(t) && count < kMaxOccurrences; t = icalrecur_iterator_next(it.get()), ++count) {
                if (t.year > lastYear + 1) break;
                occur(t);
            }
        } else {
            occur(start);
        }
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            icaltimetype t = icalproperty_get_rdate(p).time;
            if (!icaltime_is_null_time(t)) occur(t);
        }
    }
    std::stable_sort(days.begin(), days.end(),
                     [](const TMarkedDay& a, const TMarkedDay& b) { return a.Date < b.Date; });
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

} // namespace orvanta
