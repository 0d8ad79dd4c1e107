// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/events.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <libical/ical.h>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr std::size_t kMaxFileBytes = 32u << 20; // far beyond any real calendar
constexpr std::size_t kMaxDepth = 32;            // VCALENDAR > VEVENT > VALARM is three
constexpr std::int64_t kWorkBudget = 1'500'000;  // candidate days libical may look at, per file
constexpr std::size_t kMaxMarkedDays = 200'000;  // (event, day) pairs a file may mark
constexpr std::size_t kMaxNameBytes = 200;       // a day cell shows far less
constexpr std::size_t kMaxZoneDates = 2'000;     // RDATEs of one time-zone definition
constexpr std::size_t kMaxShownBytes = 160;      // of the file's text inside an error

// Text from the file made safe for a terminal and short: control characters, bidi
// overrides and bytes that are not UTF-8 are shown escaped.
std::string Shown(std::string_view s, std::size_t cap = kMaxShownBytes) {
    std::string out;
    char buf[16];
    std::size_t i = 0;
    while (i < s.size() && out.size() < cap) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok) // overlong forms, surrogates and values past U+10FFFF are not UTF-8 either
            ok = cp >= (len == 1   ? 0u
                        : len == 2 ? 0x80u
                        : len == 3 ? 0x800u
                                   : 0x10000u) &&
                 !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
        if (!ok) {
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
            ++i;
            continue;
        }
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
            (cp >= 0x2066 && cp <= 0x2069)) {
            std::snprintf(buf, sizeof buf, cp < 0x100 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out.append(s.substr(i, len));
        }
        i += len;
    }
    if (i < s.size()) out += "…";
    return out;
}

// A name for a day cell: at most kMaxNameBytes, cut at a character boundary.
std::string CappedName(const char* summary) {
    std::string_view s = summary != nullptr && *summary != '\0' ? summary : "Termin";
    if (s.size() <= kMaxNameBytes) return std::string(s);
    std::size_t end = kMaxNameBytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return std::string(s.substr(0, end)) + "…";
}

// A COLOR value kept only when it can be a CSS colour name: letters, short.
std::string ColorOf(icalcomponent* component) {
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_COLOR_PROPERTY);
    const char* value = p != nullptr ? icalproperty_get_color(p) : nullptr;
    if (value == nullptr) return {};
    const std::string_view v(value);
    if (v.empty() || v.size() > 32 || !std::all_of(v.begin(), v.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '#';
        }))
        return {};
    return std::string(v);
}

class TReader {
public:
    TReader(std::string_view text, const std::string& name, std::int32_t firstYear, std::int32_t lastYear,
            const std::string& localZone);
    std::vector<TMarkedDay> Days();

private:
    [[noreturn]] void Refuse(int line, const std::string& what) const {
        throw Error::BadInput("Termindatei \"" + name_ + "\"" + (line > 0 ? ", Zeile " + std::to_string(line) : "") +
                              ": " + what);
    }
    // Lines are counted only for an error: the search stays within the part being read.
    int LineOf(std::string_view needle) const;
    int LineAt(std::size_t offset) const {
        return 1 +
               static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    }
    struct TPart {
        std::size_t Begin, End;
        bool Event;
    };
    void CheckSyntax();
    void CheckLibicalErrors(icalcomponent* calendar) const;
    void CheckZoneNames(icalcomponent* calendar);
    void CheckZoneUses(icalcomponent* root) const;
    void CheckZoneDefinition(icalcomponent* zone) const;
    void CheckTime(const icaltimetype& t, std::string_view property) const;
    void ReadEvent(icalcomponent* calendar, icalcomponent* event, std::vector<TMarkedDay>& days);
    void Charge(std::int64_t work, const std::string& event);

    std::string_view text_;
    std::size_t scopeBegin_ = 0, scopeEnd_ = std::string_view::npos;
    std::vector<TPart> parts_; // the VCALENDAR's own components
    std::set<std::string> defined_;
    std::string name_;
    std::string source_;
    std::int32_t lo_ = 0, hi_ = 0; // the asked days
    icaltimezone* local_ = nullptr;
    std::int64_t work_ = 0;
};

int TReader::LineOf(std::string_view needle) const {
    const std::string_view scope = text_.substr(0, scopeEnd_);
    const std::size_t at = needle.empty() ? std::string::npos : scope.find(needle, scopeBegin_);
    return at == std::string::npos ? 0 : LineAt(at);
}

// The zone names libical may look up in the zone database; anything else would be a path.
const std::set<std::string>& KnownZones() {
    static const std::set<std::string> zones = [] {
        std::set<std::string> names{"UTC", "GMT"};
        icalarray* all = icaltimezone_get_builtin_timezones();
        for (std::size_t i = 0; all != nullptr && i < all->num_elements; ++i)
            if (const char* n = icaltimezone_get_location(static_cast<icaltimezone*>(icalarray_element_at(all, i))))
                names.insert(n);
        return names;
    }();
    return zones;
}

icaltimezone* BuiltinZone(const std::string& name) {
    if (name.empty() || name == "UTC" || name == "GMT") return icaltimezone_get_utc_timezone();
    if (KnownZones().count(name) == 0) return nullptr;
    return icaltimezone_get_builtin_timezone(name.c_str());
}

void SetUpLibical() {
    static std::once_flag once;
    std::call_once(once, [] {
        icalerror_set_errors_are_fatal(0);
        KnownZones();
    });
}

TReader::TReader(std::string_view text, const std::string& name, std::int32_t firstYear, std::int32_t lastYear,
                 const std::string& localZone)
    : text_(text), name_(name), source_(name.substr(name.find_last_of('/') + 1)) {
    SetUpLibical();
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3); // a byte-order mark some tools write
    lo_ = DayNumber(std::clamp(firstYear, 1, 9999), 1, 1);
    hi_ = DayNumber(std::clamp(lastYear, 1, 9999), 12, 31);
    local_ = BuiltinZone(localZone);
    if (local_ == nullptr) local_ = icaltimezone_get_utc_timezone();
}

// Refuses what is not iCalendar's NAME[;PARAM...]:VALUE, BEGIN and END that do not pair,
// nesting deeper than any calendar needs (libical and its clean-up recurse), a second
// calendar and NUL bytes, before libical sees the text.
void TReader::CheckSyntax() {
    if (const std::size_t nul = text_.find('\0'); nul != std::string::npos)
        Refuse(LineAt(nul), "enthält ein NUL-Byte; eine iCalendar-Datei ist Text");
    std::vector<std::string> open;
    bool any = false, closed = false;
    std::size_t pos = 0;
    int number = 0;
    std::string content;
    int contentLine = 0;
    std::size_t contentAt = 0, nextAt = 0;
    const auto check = [&] {
        if (content.empty()) return;
        std::size_t nameEnd = 0;
        while (nameEnd < content.size() &&
               (std::isalnum(static_cast<unsigned char>(content[nameEnd])) || content[nameEnd] == '-'))
            ++nameEnd;
        const std::size_t colon = content.find(':');
        if (colon == std::string::npos || nameEnd == 0 || (content[nameEnd] != ':' && content[nameEnd] != ';'))
            Refuse(contentLine, "keine iCalendar-Zeile (erwartet NAME:WERT)");
        std::string prop = content.substr(0, nameEnd), value = content.substr(colon + 1);
        for (char& c : prop) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (closed) Refuse(contentLine, "nach END:VCALENDAR folgt weiterer Inhalt; je Datei wird ein Kalender gelesen");
        if (open.empty() && !(prop == "BEGIN" && value == "VCALENDAR"))
            Refuse(contentLine, "eine iCalendar-Datei beginnt mit BEGIN:VCALENDAR");
        if (prop == "BEGIN") {
            if (open.size() >= kMaxDepth)
                Refuse(contentLine, "Komponenten tiefer als " + std::to_string(kMaxDepth) + " Ebenen verschachtelt");
            open.push_back(value);
            if (open.size() == 2) parts_.push_back({contentAt, 0, value == "VEVENT"});
        }
        if (prop == "END") {
            if (open.empty() || open.back() != value)
                Refuse(contentLine, "END:" + Shown(value) + " ohne passendes BEGIN");
            open.pop_back();
            closed = open.empty();
            if (open.size() == 1) parts_.back().End = nextAt;
        }
        any = true;
    };
    while (pos < text_.size()) {
        std::size_t end = text_.find('\n', pos);
        if (end == std::string::npos) end = text_.size();
        std::string_view raw(text_.data() + pos, end - pos);
        const std::size_t at = pos;
        pos = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.empty()) continue;
        if ((raw[0] == ' ' || raw[0] == '\t') && !content.empty()) {
            if (content.size() < 4096) content.append(raw.substr(1)); // the name and value start are enough
            continue;
        }
        nextAt = at;
        check();
        content.assign(raw.substr(0, std::min<std::size_t>(raw.size(), 4096)));
        contentLine = number;
        contentAt = at;
    }
    nextAt = text_.size();
    check();
    if (!any) Refuse(0, "die Datei ist leer, keine iCalendar-Datei");
    if (!open.empty()) Refuse(0, "die Datei endet, bevor BEGIN:" + Shown(open.back()) + " geschlossen ist");
}

// Every component, without recursion.
template <class F>
void ForEachComponent(icalcomponent* root, F&& f) {
    std::vector<icalcomponent*> stack{root};
    while (!stack.empty()) {
        icalcomponent* c = stack.back();
        stack.pop_back();
        f(c);
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child != nullptr;
             child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            stack.push_back(child);
    }
}

void TReader::CheckLibicalErrors(icalcomponent* calendar) const {
    ForEachComponent(calendar, [&](icalcomponent* component) {
        if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY)) {
            const char* text = icalproperty_get_xlicerror(p);
            const std::string message = text != nullptr ? text : "";
            // libical quotes the offending text after the last colon-and-space.
            const std::size_t quote = message.rfind(": ");
            const std::string offending = quote == std::string::npos ? "" : message.substr(quote + 2);
            Refuse(LineOf(offending), "ungültiger Inhalt (" + Shown(message) + ")");
        }
    });
}

// A TZID names a zone of the file or of the zone database, never a file of this machine.
void TReader::CheckZoneNames(icalcomponent* calendar) {
    for (icalcomponent* z = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); z != nullptr;
         z = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        CheckZoneDefinition(z);
        if (icalproperty* id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))
            if (const char* s = icalproperty_get_tzid(id)) defined_.insert(s);
    }
    CheckZoneUses(calendar);
}

void TReader::CheckZoneUses(icalcomponent* root) const {
    ForEachComponent(root, [&](icalcomponent* c) {
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
            for (icalparameter* t = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER); t != nullptr;
                 t = icalproperty_get_next_parameter(p, ICAL_TZID_PARAMETER)) {
                const char* id = icalparameter_get_tzid(t);
                const std::string zone = id != nullptr ? id : "";
                if (defined_.count(zone) == 0 && KnownZones().count(zone) == 0)
                    Refuse(LineOf("TZID=" + zone), "unbekannte Zeitzone \"" + Shown(zone) + "\"");
            }
    });
}

// libical expands a zone's rules year by year up to the years asked; a rule that yields
// more than a few changes a year would expand without end.
void TReader::CheckZoneDefinition(icalcomponent* zone) const {
    const char* id = nullptr;
    if (icalproperty* p = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY)) id = icalproperty_get_tzid(p);
    const std::string shown = Shown(id != nullptr ? id : "");
    const auto line = [&] { return LineOf(std::string("TZID:") + (id != nullptr ? id : "")); };
    const auto count = [](const short* a, int size) {
        int n = 0;
        while (n < size && a[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
        return n;
    };
    std::size_t dates = 0;
    for (icalcomponent* o = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); o != nullptr;
         o = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype r = icalproperty_get_rrule(p);
            if (r.freq != ICAL_YEARLY_RECURRENCE || count(r.by_second, ICAL_BY_SECOND_SIZE) > 1 ||
                count(r.by_minute, ICAL_BY_MINUTE_SIZE) > 1 || count(r.by_hour, ICAL_BY_HOUR_SIZE) > 1 ||
                count(r.by_day, ICAL_BY_DAY_SIZE) > 1 || count(r.by_month, ICAL_BY_MONTH_SIZE) > 1 ||
                count(r.by_month_day, ICAL_BY_MONTHDAY_SIZE) > 7 || count(r.by_year_day, ICAL_BY_YEARDAY_SIZE) > 1 ||
                count(r.by_week_no, ICAL_BY_WEEKNO_SIZE) > 1 || count(r.by_set_pos, ICAL_BY_SETPOS_SIZE) > 1)
                Refuse(line(), "die Zeitzone \"" + shown +
                                   "\" wechselt öfter als ein paar Mal im Jahr; so eine Regel wird nicht aufgelöst");
        }
        for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_ANY_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(o, ICAL_ANY_PROPERTY))
            if (icalproperty_isa(p) == ICAL_RDATE_PROPERTY || icalproperty_isa(p) == ICAL_DTSTART_PROPERTY) {
                const icaltimetype t = icalproperty_isa(p) == ICAL_RDATE_PROPERTY ? icalproperty_get_rdate(p).time
                                                                                  : icalproperty_get_dtstart(p);
                if (!icaltime_is_null_time(t)) CheckTime(t, "Zeitzone");
                if (icalproperty_isa(p) == ICAL_RDATE_PROPERTY && ++dates > kMaxZoneDates)
                    Refuse(line(), "die Zeitzone \"" + shown + "\" hat mehr als " + std::to_string(kMaxZoneDates) +
                                       " Einzeldaten (RDATE)");
            }
    }
}

bool ValidTime(const icaltimetype& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= MonthLength(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 60;
}

void TReader::CheckTime(const icaltimetype& t, std::string_view property) const {
    if (!ValidTime(t)) {
        const char* s = icaltime_as_ical_string(t);
        Refuse(LineOf(std::string(property) == "Zeitzone" ? "" : std::string(property)),
               std::string(property) + " mit ungültigem Datum " + Shown(s != nullptr ? s : "") +
                   " (erlaubt sind die Jahre 1 bis 9999)");
    }
}

void TReader::Charge(std::int64_t work, const std::string& event) {
    work_ += work;
    if (work_ > kWorkBudget)
        Refuse(LineOf("RRULE"),
               "die Wiederholungen des Termins \"" + Shown(event) +
                   "\" lassen sich nicht in vertretbarer Zeit auflösen (Regel ohne Treffer, zu dicht oder zu "
                   "viele Termine dieser Art)");
}

struct TComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct TIteratorDeleter {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using TIterator = std::unique_ptr<icalrecur_iterator, TIteratorDeleter>;

std::int32_t DayOf(const icaltimetype& t) { return DayNumber(t.year, t.month, t.day); }
std::int64_t WallSeconds(const icaltimetype& t) {
    return std::int64_t{DayOf(t)} * 86400 + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}
int Entries(const short* a, int size) {
    int n = 0;
    while (n < size && a[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}
short Extreme(const short* a, int size, short none, bool largest) {
    const int n = Entries(a, size);
    if (n == 0) return none;
    return largest ? *std::max_element(a, a + n) : *std::min_element(a, a + n);
}

icaltimetype WithDay(icaltimetype t, std::int32_t day) {
    const TDate d = DateOfDayNumber(day);
    t.year = d.Jahr;
    t.month = d.Monat;
    t.day = d.Tag;
    return t;
}

void TReader::ReadEvent(icalcomponent* calendar, icalcomponent* event, std::vector<TMarkedDay>& out) {
    const std::string name = CappedName(icalcomponent_get_summary(event));
    // RFC 7986: the event's own colour, else the calendar's.
    std::string color = ColorOf(event);
    if (color.empty()) color = ColorOf(calendar);
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    icaltimetype start = startProperty != nullptr ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
    if (icaltime_is_null_time(start)) Refuse(LineOf("BEGIN"), "Termin \"" + Shown(name) + "\" ohne DTSTART");
    CheckTime(start, "DTSTART");

    icaltimezone* zone = nullptr; // the zone the event's wall-clock times are in; none: floating or UTC
    if (icalparameter* tzid = icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER)) {
        const char* id = icalparameter_get_tzid(tzid);
        zone = icalcomponent_get_timezone(calendar, id);
        if (zone == nullptr) zone = BuiltinZone(id); // known to the zone list: checked before
    }
    if (icaltime_is_utc(start)) zone = icaltimezone_get_utc_timezone();
    if (zone != nullptr && !start.is_date) start = icaltime_set_timezone(&start, zone);

    // An all-day event covers its days up to DTEND (exclusive); a timed one marks the day it begins.
    std::int32_t span = 1;
    if (start.is_date) {
        icaltimetype end = icaltime_null_time();
        if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            end = icalproperty_get_dtend(p);
            if (!icaltime_is_null_time(end)) CheckTime(end, "DTEND");
        } else if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype length = icalproperty_get_duration(d);
            if (!length.is_neg) {
                const std::int64_t days = std::int64_t{length.weeks} * 7 + length.days;
                end = WithDay(start, static_cast<std::int32_t>(
                                         std::min<std::int64_t>(DayNumber(9999, 12, 31), DayOf(start) + days)));
            }
        }
        if (!icaltime_is_null_time(end) && end.is_date) span = std::max(1, DayOf(end) - DayOf(start));
    }

    // The asked days of this event, as a bitmap; names are made once per marked day at the end.
    std::vector<bool> marked(static_cast<std::size_t>(hi_ - lo_ + 1));
    const auto markDay = [&](std::int32_t day) {
        if (day >= lo_ && day <= hi_) marked[static_cast<std::size_t>(day - lo_)] = true;
    };
    const auto viewerDay = [&](const icaltimetype& t) {
        if (zone == nullptr) return DayOf(t); // floating: the same wall clock everywhere
        icaltimetype at = t;
        at.zone = zone;
        return DayOf(icaltime_convert_to_zone(at, local_));
    };

    std::int32_t firstYear = 0; // set below for a yearly series
    std::set<std::int32_t> excludedDays;
    std::set<std::int64_t> excludedTimes;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        icaltimetype x = icalproperty_get_exdate(p);
        if (icaltime_is_null_time(x)) continue;
        CheckTime(x, "EXDATE");
        if (icaltime_is_utc(x) && zone != nullptr && !x.is_date) {
            x.zone = icaltimezone_get_utc_timezone();
            x = icaltime_convert_to_zone(x, zone);
        }
        if (start.is_date || x.is_date) excludedDays.insert(DayOf(x));
        else excludedTimes.insert(WallSeconds(x));
    }
    std::int32_t lastStart = INT_MIN, markedTo = INT_MIN + 1;
    const auto occur = [&](const icaltimetype& t) {
        if (!ValidTime(t)) return; // libical's idea of a date far back may not be ours
        if (excludedDays.count(DayOf(t)) != 0 || (!t.is_date && excludedTimes.count(WallSeconds(t)) != 0)) return;
        if (!t.is_date) return markDay(viewerDay(t));
        std::int32_t first = std::max(DayOf(t), lo_);
        const std::int32_t last = std::min(DayOf(t) + (span - 1), hi_);
        // A series comes in order: long spans overlap, each day is marked once.
        if (DayOf(t) >= lastStart) first = std::max(first, markedTo + 1);
        lastStart = std::max(lastStart, DayOf(t));
        markedTo = std::max(markedTo, last);
        for (std::int32_t d = first; d <= last; ++d) markDay(d);
    };

    // The event's own wall-clock days that can reach the asked days: zone offsets move a
    // time by up to a day either way, an all-day event reaches back by its span.
    const std::int32_t windowLo = std::max(DayNumber(1, 1, 1), lo_ - span - 2);
    const std::int32_t windowHi = std::min(DayNumber(9999, 12, 31), hi_ + 2);

    if (icalproperty* ruleProperty = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);
        const auto invalid = [&] {
            Refuse(LineOf("RRULE"), "die Wiederholungsregel (RRULE) des Termins \"" + Shown(name) + "\" ist ungültig");
        };
        if (rule.freq == ICAL_NO_RECURRENCE || rule.interval < 1) invalid();
        if (rule.freq == ICAL_YEARLY_RECURRENCE && rule.interval == 1) firstYear = start.year;
        if (!icaltime_is_null_time(rule.until)) CheckTime(rule.until, "RRULE");
        const std::int64_t unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                  : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                  : rule.freq == ICAL_HOURLY_RECURRENCE   ? 3600
                                                                          : 0;
        const std::int64_t step = unit * rule.interval; // seconds between sub-daily periods
        // The finest time part that limits a sub-daily rule; a grid as fine as that hits every day.
        const std::int64_t limit =
            rule.freq == ICAL_SECONDLY_RECURRENCE && Entries(rule.by_second, ICAL_BY_SECOND_SIZE) ? 1
            : rule.freq != ICAL_HOURLY_RECURRENCE && Entries(rule.by_minute, ICAL_BY_MINUTE_SIZE) ? 60
            : Entries(rule.by_hour, ICAL_BY_HOUR_SIZE)                                            ? 3600
                                                                                                  : 86400;
        const bool dense = unit != 0 && rule.count == 0 && step <= limit &&
                           Entries(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) == 0 &&
                           Entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) == 0 &&
                           Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, 0, true) <= 59;

        icaltimetype iterStart = start;
        icalrecurrencetype iterRule = rule;
        short firstH = 0, firstM = 0, firstS = 0, lastH = 23, lastM = 59, lastS = 59;
        if (dense) {
            // Only days matter: every day the rule's day parts allow, from the first instant
            // the time parts allow to the last.
            if (rule.freq == ICAL_SECONDLY_RECURRENCE) {
                firstS = Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, 0, false);
                lastS = Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, 59, true);
            }
            if (rule.freq != ICAL_HOURLY_RECURRENCE) {
                firstM = Extreme(rule.by_minute, ICAL_BY_MINUTE_SIZE, 0, false);
                lastM = Extreme(rule.by_minute, ICAL_BY_MINUTE_SIZE, 59, true);
            }
            firstH = Extreme(rule.by_hour, ICAL_BY_HOUR_SIZE, 0, false);
            lastH = Extreme(rule.by_hour, ICAL_BY_HOUR_SIZE, 23, true);
            iterRule.freq = ICAL_DAILY_RECURRENCE;
            iterRule.interval = 1;
            iterRule.by_second[0] = iterRule.by_minute[0] = iterRule.by_hour[0] = ICAL_RECURRENCE_ARRAY_MAX;
            iterStart.hour = iterStart.minute = iterStart.second = 0;
        }
        const std::int64_t perDay = unit != 0 && !dense ? std::max<std::int64_t>(1, 86400 / step) : 1;
        const bool dayParts =
            Entries(rule.by_day, ICAL_BY_DAY_SIZE) || Entries(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) ||
            Entries(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) || Entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) ||
            Entries(rule.by_month, ICAL_BY_MONTH_SIZE);
        const std::int64_t cost = rule.freq == ICAL_YEARLY_RECURRENCE    ? (dayParts ? 366 : 1)
                                  : rule.freq == ICAL_MONTHLY_RECURRENCE ? 31
                                  : rule.freq == ICAL_WEEKLY_RECURRENCE  ? 7
                                                                         : 1;
        const std::int64_t periodDays = rule.freq == ICAL_YEARLY_RECURRENCE    ? 365
                                        : rule.freq == ICAL_MONTHLY_RECURRENCE ? 28
                                        : rule.freq == ICAL_WEEKLY_RECURRENCE  ? 7
                                                                               : 1;
        const auto work = [&](std::int64_t days) {
            const std::int64_t w = days * perDay * cost / (unit != 0 ? 1 : periodDays * rule.interval) + 1;
            // A counted sub-daily rule without limiting parts ends after its count of periods.
            return unit != 0 && rule.count != 0 && limit == 86400 && !dayParts
                       ? std::min<std::int64_t>(w, rule.count + 1)
                       : w;
        };

        const std::int64_t count = rule.count; // counted here: libical cannot resume a counted rule
        iterRule.count = 0;
        icaltimetype windowEnd = WithDay(iterStart, windowHi);
        if (!windowEnd.is_date) windowEnd.hour = 23, windowEnd.minute = 59, windowEnd.second = 59;
        if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, windowEnd) > 0)
            iterRule.until = windowEnd;

        // Resume where the asked days begin; a counted rule walks from its start in chunks
        // so that the work is charged before libical does it.
        std::int32_t from = DayOf(iterStart);
        if (count == 0 && from < windowLo) {
            from = windowLo;
            if (unit != 0 && !dense) // back on the rule's grid: libical restarts its count of periods there
                from = static_cast<std::int32_t>(
                    (WallSeconds(iterStart) +
                     (WallSeconds(WithDay(iterStart, windowLo)) - WallSeconds(iterStart) + step - 1) / step * step) /
                    86400);
        }
        const std::int64_t chunk = unit != 0 ? windowHi - from + 1 : 400 * periodDays * rule.interval;
        std::int64_t produced = 0;
        for (std::int64_t chunkLo = from; chunkLo <= windowHi; chunkLo += chunk) {
            const std::int32_t chunkHi =
                static_cast<std::int32_t>(std::min<std::int64_t>(windowHi, chunkLo + chunk - 1));
            Charge(work(chunkHi - chunkLo + 1), name);
            icalrecurrencetype chunkRule = iterRule;
            icaltimetype chunkEnd = WithDay(windowEnd, chunkHi);
            if (icaltime_compare(iterRule.until, chunkEnd) > 0) chunkRule.until = chunkEnd;
            const TIterator it(icalrecur_iterator_new(chunkRule, iterStart));
            if (!it) invalid();
            if (chunkLo > DayOf(iterStart)) {
                icaltimetype resume = WithDay(iterStart, static_cast<std::int32_t>(chunkLo));
                if (unit != 0 && !dense) {
                    const std::int64_t behind = WallSeconds(resume) - WallSeconds(iterStart);
                    const std::int64_t ahead = (behind + step - 1) / step * step;
                    resume = iterStart;
                    icaltime_adjust(&resume, static_cast<int>(ahead / 86400), 0, 0, static_cast<int>(ahead % 86400));
                } else if (!resume.is_date) {
                    resume.hour = resume.minute = resume.second = 0;
                }
                if (icalrecur_iterator_set_start(it.get(), resume) == 0) invalid();
            }
            bool done = false;
            for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it.get())) {
                if (count != 0 && ++produced > count) {
                    done = true;
                    break;
                }
                Charge(1, name);
                if (!dense) {
                    occur(t);
                    continue;
                }
                if (!ValidTime(t) || excludedDays.count(DayOf(t)) != 0) continue;
                icaltimetype first = t, last = t;
                first.hour = firstH, first.minute = firstM, first.second = firstS;
                last.hour = lastH, last.minute = lastM, last.second = lastS;
                if (DayOf(t) == DayOf(start) && icaltime_compare(first, start) < 0) first = start;
                if (!icaltime_is_null_time(rule.until) && icaltime_compare(last, rule.until) > 0) last = rule.until;
                markDay(viewerDay(first));
                if (icaltime_compare(last, first) >= 0) markDay(viewerDay(last));
            }
            if (done || (!icaltime_is_null_time(rule.until) && icaltime_compare(rule.until, chunkEnd) <= 0)) break;
        }
    } else {
        occur(start);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        icaltimetype t = !icaltime_is_null_time(rdate.time) ? rdate.time : rdate.period.start;
        if (icaltime_is_null_time(t)) continue;
        CheckTime(t, "RDATE");
        if (icaltime_is_utc(t) && zone != nullptr && !t.is_date) {
            t.zone = icaltimezone_get_utc_timezone();
            t = icaltime_convert_to_zone(t, zone);
        }
        occur(t);
    }

    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (!marked[i]) continue;
        if (out.size() >= kMaxMarkedDays)
            Refuse(0, "mehr als " + std::to_string(kMaxMarkedDays) + " Termintage; so viele zeigt kein Kalenderblatt");
        out.push_back({DateOfDayNumber(lo_ + static_cast<std::int32_t>(i)), name, source_, TMarkKind::Event, color,
                       span, firstYear});
    }
}

std::vector<TMarkedDay> TReader::Days() {
    CheckSyntax();
    // libical holds the calendar without its events, and one event at a time: its tree is
    // many times the size of the text.
    std::string frame;
    std::size_t at = 0;
    for (const TPart& part : parts_)
        if (part.Event) {
            frame.append(text_.substr(at, part.Begin - at));
            at = part.End;
        }
    frame.append(text_.substr(at));
    const std::unique_ptr<icalcomponent, TComponentDeleter> calendar(icalparser_parse_string(frame.c_str()));
    frame = std::string();
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        Refuse(1, "keine iCalendar-Datei (VCALENDAR fehlt)");
    CheckLibicalErrors(calendar.get());
    CheckZoneNames(calendar.get());

    std::vector<TMarkedDay> days;
    for (const TPart& part : parts_) {
        if (!part.Event) continue;
        scopeBegin_ = part.Begin;
        scopeEnd_ = part.End;
        const std::string piece(text_.substr(part.Begin, part.End - part.Begin));
        const std::unique_ptr<icalcomponent, TComponentDeleter> event(icalparser_parse_string(piece.c_str()));
        if (!event || icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT)
            Refuse(LineAt(part.Begin), "ungültiger Termin (VEVENT)");
        CheckLibicalErrors(event.get());
        CheckZoneUses(event.get());
        ReadEvent(calendar.get(), event.get(), days);
    }
    SortMarkedDays(days);
    return days;
}

struct TFile {
    int fd = -1;
    ~TFile() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::vector<TMarkedDay> ParseEventDays(std::string_view text, const std::string& name, std::int32_t firstYear,
                                       std::int32_t lastYear, const std::string& localZone) {
    try {
        TReader reader(text, name, firstYear, lastYear, localZone);
        return reader.Days();
    } catch (const std::bad_alloc&) { throw Error::OutOfMemory(); }
}

std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear,
                                      const std::string& localZone) {
    const auto refuse = [&](const std::string& what) {
        throw Error::BadInput("Termindatei \"" + path + "\": " + what);
    };
    std::string text;
    try {
        // Non-blocking: a FIFO in its place must not hang the program; it is refused below.
        TFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
        if (file.fd < 0) refuse("lässt sich nicht lesen: " + GermanSystemError(errno));
        struct stat st {};
        if (::fstat(file.fd, &st) != 0) refuse("lässt sich nicht lesen: " + GermanSystemError(errno));
        if (S_ISDIR(st.st_mode)) refuse("ist ein Verzeichnis, keine Termindatei");
        if (!S_ISREG(st.st_mode)) refuse("ist keine gewöhnliche Datei (Gerät, FIFO oder Socket)");
        const auto tooLarge = [&] {
            refuse("ist größer als " + std::to_string(kMaxFileBytes >> 20) + " MB, zu groß für eine Termindatei");
        };
        if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) tooLarge();
        text.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            if (got == text.size()) {
                if (text.size() > kMaxFileBytes) tooLarge(); // it grew while being read
                text.resize(std::min(kMaxFileBytes + 1, text.size() * 2 + 4096));
            }
            const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) refuse("lässt sich nicht lesen: " + GermanSystemError(errno));
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    } catch (const std::bad_alloc&) { throw Error::OutOfMemory(); }
    return ParseEventDays(text, path, firstYear, lastYear, localZone);
}

std::string LocalZoneName(const char* tz) {
    SetUpLibical();
    std::string name;
    if (tz == nullptr) {
        char target[512];
        const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
        if (n > 0) {
            name.assign(target, static_cast<std::size_t>(n));
            const std::size_t at = name.find("zoneinfo/");
            name = at == std::string::npos ? "" : name.substr(at + 9);
        }
    } else {
        name = tz[0] == ':' ? tz + 1 : tz;
    }
    return KnownZones().count(name) != 0 ? name : "UTC";
}

} // namespace orvanta
