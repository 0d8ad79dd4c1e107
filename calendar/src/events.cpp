// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/events.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/input_file.hpp"
#include "orvanta/utf8.hpp"
#include "recurrence.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <QByteArray>
#include <QChar>
#include <QTimeZone>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace orvanta {

namespace {

using namespace events;

constexpr std::size_t kMaxFileBytes = 32u << 20; // far beyond any real calendar
constexpr std::size_t kMaxDepth = 32;            // VCALENDAR > VEVENT > VALARM is three
constexpr std::int64_t kWorkBudget = 1'500'000;  // candidate days libical may look at, per file
constexpr std::size_t kMaxMarkedDays = 200'000;  // (event, day) pairs a file may mark
constexpr std::size_t kMaxNameBytes = 200;       // a day cell shows far less
constexpr std::size_t kMaxZoneDates = 2'000;     // RDATEs of one time-zone definition
constexpr std::size_t kMaxShownBytes = 160;      // of the file's text inside an error
// A timed event ending by this time of the next morning belongs to the day it began: a
// late party or a night shift is no trip over two days.
constexpr std::int32_t kNightEndsSeconds = 6 * 3600;
constexpr std::int64_t kMaxLengthSeconds = std::int64_t{400} * 86400; // longer: a day or two more than a page

// Text from the file made safe for a terminal and short: control characters, bidi
// overrides and bytes that are not UTF-8 are shown escaped.
std::string Shown(std::string_view s, std::size_t cap = kMaxShownBytes) {
    std::string out;
    char buf[16];
    std::size_t i = 0;
    while (i < s.size() && out.size() < cap) {
        const utf8::TDecoded d = utf8::Decode(s, i);
        if (!d.Valid) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(s[i]));
            out += buf;
            ++i;
            continue;
        }
        if (utf8::IsTerminalControl(d.CodePoint)) {
            std::snprintf(buf, sizeof buf, d.CodePoint < 0x100 ? "\\x%02X" : "\\u%04X",
                          static_cast<unsigned>(d.CodePoint));
            out += buf;
        } else {
            out.append(s.substr(i, d.Length));
        }
        i += d.Length;
    }
    if (i < s.size()) out += "…";
    return out;
}

// A name for a day cell: at most kMaxNameBytes, cut at a character boundary, and no more
// combining marks on one character than Unicode's stream-safe text allows (UAX #15): they
// take no width, so the cut would come before the words a cell has room for. What is cut
// is said where the name is drawn.
std::string CappedName(const char* summary, bool* shortened) {
    constexpr std::size_t kMaxMarks = 30;
    const std::string_view s = summary != nullptr && *summary != '\0' ? summary : "Termin";
    std::string name;
    std::size_t marks = 0;
    *shortened = false;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::TDecoded d = utf8::Decode(s, i);
        const std::string_view piece = s.substr(i, d.Length);
        i += d.Length;
        marks = d.Valid && QChar::isMark(d.CodePoint) ? marks + 1 : 0;
        if (marks > kMaxMarks) {
            *shortened = true;
            continue;
        }
        if (name.size() + piece.size() > kMaxNameBytes) {
            *shortened = true;
            return name + "…";
        }
        name += piece;
    }
    return name;
}

// A COLOR value kept only when it can be a CSS colour name: letters, short.
std::string CssColor(std::string_view v) {
    if (v.empty() || v.size() > 32 || !std::all_of(v.begin(), v.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '#';
        }))
        return {};
    return std::string(v);
}
std::string ColorOf(icalcomponent* component) {
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_COLOR_PROPERTY);
    const char* value = p != nullptr ? icalproperty_get_color(p) : nullptr;
    return value != nullptr ? CssColor(value) : std::string();
}

struct TComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentDeleter>;

// Names and keywords of iCalendar are ASCII: the locale's case rules do not apply.
void ToUpper(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
std::string Upper(std::string_view s) {
    std::string out(s);
    ToUpper(out);
    return out;
}

std::string GermanDate(const icaltimetype& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
    return buf;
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

// A TZID as exporters write it without a VTIMEZONE: a zone database name, a Windows name
// (Outlook, Exchange; by the CLDR table) or a database name behind a path prefix
// ("/freeassociation.sourceforge.net/Europe/Berlin"). Only names of the database are looked up.
icaltimezone* ExportersZone(const std::string& id) {
    if (icaltimezone* z = BuiltinZone(id)) return z;
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(QByteArray::fromStdString(id));
    if (!iana.isEmpty())
        if (icaltimezone* z = BuiltinZone(iana.toStdString())) return z;
    for (std::size_t slash = id.find('/'); slash != std::string::npos; slash = id.find('/', slash + 1))
        if (icaltimezone* z = BuiltinZone(id.substr(slash + 1))) return z;
    return nullptr;
}

void SetUpLibical() {
    static std::once_flag once;
    std::call_once(once, [] {
        icalerror_set_errors_are_fatal(0);
        KnownZones();
    });
}

// The properties the days depend on; everything else (DESCRIPTION, ATTENDEE, X-…, names
// this reader does not know) is ignored, as RFC 5545 3.8.8 asks, and never reaches libical.
// The UID is the scan's (a text libical cannot fail to read); libical's parsing is most of
// the cost of a large file.
bool EventProperty(std::string_view name) {
    static const std::set<std::string, std::less<>> kept{"DTSTART",  "DTEND",  "DURATION",     "RRULE",
                                                         "RDATE",    "EXDATE", "SUMMARY",      "COLOR",
                                                         "SEQUENCE", "STATUS", "RECURRENCE-ID"};
    return kept.count(name) != 0;
}
bool ZoneProperty(std::string_view name) {
    static const std::set<std::string, std::less<>> kept{"TZID",         "DTSTART",    "RRULE", "RDATE",
                                                         "TZOFFSETFROM", "TZOFFSETTO", "TZNAME"};
    return kept.count(name) != 0;
}
// Those whose loss changes which days an event has: said when dropped.
bool DayProperty(std::string_view name) {
    return name == "DTSTART" || name == "DTEND" || name == "DURATION" || name == "RRULE" || name == "RDATE" ||
           name == "EXDATE" || name == "RECURRENCE-ID";
}

constexpr std::size_t kMaxWarnings = 20;                    // of one file; the rest are counted
constexpr std::size_t kMaxSummaryBytes = 4 * kMaxNameBytes; // of the text handed to libical

// One unfolded content line: NAME[;PARAM...]:VALUE.
struct TContentLine {
    std::string_view Name; // upper case in Upper
    std::string Upper;     // the name in upper case
    std::string Text;      // the whole line, unfolded
    std::size_t ValueAt = 0;
    bool WellFormed = false;
};

void Classify(TContentLine& line) {
    const std::string& c = line.Text;
    std::size_t nameEnd = 0;
    while (nameEnd < c.size() && (std::isalnum(static_cast<unsigned char>(c[nameEnd])) || c[nameEnd] == '-')) ++nameEnd;
    const std::size_t colon = c.find(':');
    line.WellFormed = colon != std::string::npos && nameEnd > 0 && (c[nameEnd] == ':' || c[nameEnd] == ';');
    line.Upper.assign(c, 0, nameEnd);
    ToUpper(line.Upper);
    line.ValueAt = colon == std::string::npos ? c.size() : colon + 1;
}

// Calls f(number, offset, line) for each content line of text[begin, end), unfolded; a
// line longer than cap is cut there (enough for its name and the start of its value).
template <class F>
void ForEachLine(std::string_view text, std::size_t begin, std::size_t end, int firstNumber, std::size_t cap, F&& f) {
    std::size_t pos = begin;
    int number = firstNumber - 1;
    TContentLine line;
    int lineNumber = 0;
    std::size_t lineAt = 0;
    bool have = false;
    const auto flush = [&] {
        if (!have) return;
        Classify(line);
        f(lineNumber, lineAt, line);
        have = false;
    };
    while (pos < end) {
        std::size_t stop = text.find('\n', pos);
        if (stop == std::string::npos || stop > end) stop = end;
        std::string_view raw(text.data() + pos, stop - pos);
        const std::size_t at = pos;
        pos = stop + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.empty()) continue;
        if ((raw[0] == ' ' || raw[0] == '\t') && have) {
            if (line.Text.size() < cap) line.Text.append(raw.substr(1, cap - line.Text.size()));
            continue;
        }
        flush();
        line.Text.assign(raw.substr(0, std::min(raw.size(), cap)));
        lineNumber = number;
        lineAt = at;
        have = true;
    }
    flush();
}

// What the scan learns of each component of the VCALENDAR, for reading it later.
struct TPart {
    std::size_t Begin = 0, End = 0;
    int Line = 0;
    std::string Kind; // VEVENT, VTIMEZONE, ...
    std::string Uid;
    long Sequence = 0;
    bool Override = false; // has a RECURRENCE-ID
    bool Cancelled = false;
    bool Rule = false;
    bool Skip = false; // superseded by a higher SEQUENCE
};

// A moved, re-timed or cancelled instance of a series (RFC 5545 3.8.4.4).
struct TOverride {
    std::size_t Part = 0;
    icaltimetype Id = icaltime_null_time(); // RECURRENCE-ID as written
    std::string Zone;                       // its TZID
    bool Future = false;                    // RANGE=THISANDFUTURE
    bool Cancelled = false;
};

// An event's times as the walk needs them.
struct TTimes {
    icaltimetype Start = icaltime_null_time();
    icaltimezone* Zone = nullptr; // of its wall-clock times; none: floating
    std::int32_t Span = 1;        // days of an all-day event
    std::int64_t Length = 0;      // seconds of a timed event
};

// The asked days an event marks, as a bitmap; names are made once per marked day at the end.
struct TMarks {
    std::string Name, Color;
    bool Shortened = false;     // Name is not the whole SUMMARY
    bool CalendarColor = false; // Color is the calendar's
    std::int32_t Span = 1, FirstYear = 0;
    std::vector<bool> Days;
    std::size_t FirstSet = SIZE_MAX, LastSet = 0; // of Days: an event marks few of the asked days
    std::vector<std::int16_t> Minutes;            // by day, as StartMinute; empty until a timed instance
    std::int32_t LastStart = INT_MIN, MarkedTo = INT_MIN + 1;
    void Set(std::size_t i) {
        Days[i] = true;
        FirstSet = std::min(FirstSet, i);
        LastSet = std::max(LastSet, i);
    }
};

// From the override on, the series' instances move with it and take its name.
struct TFuture {
    std::int64_t From = 0;  // wall seconds of the first instance it takes, in the series' zone
    std::int64_t Shift = 0; // seconds its DTSTART lies after that instance
    TMarks* Marks = nullptr;
};

struct TExclusions {
    std::set<std::int32_t> Days;
    std::set<std::int64_t> Times;
    std::vector<TFuture> Futures; // by From
};

class TReader {
public:
    TReader(std::string_view text, const std::string& name, std::int32_t firstYear, std::int32_t lastYear,
            const std::string& localZone, std::vector<std::string>* warnings, TLeapDay leapDay);
    std::vector<TMarkedDay> Days();

private:
    [[noreturn]] void Refuse(int line, const std::string& what) const { throw CalendarError(name_, line, what); }
    void Warn(int line, const std::string& what);
    int LineOf(std::string_view needle) const;
    // Counted on from the last line asked for: the reading goes forward through the file.
    int LineAt(std::size_t offset) const {
        if (offset < countedTo_) countedTo_ = 0, countedLines_ = 1;
        countedLines_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(countedTo_),
                                                     text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        countedTo_ = offset;
        return countedLines_;
    }
    void Scan();
    // Properties of the days left out for want of a value: line and name.
    using TEmpty = std::vector<std::pair<int, std::string>>;
    std::string Piece(const TPart& part, bool event, TEmpty* empty = nullptr);
    void LibicalErrors(icalcomponent* component, const std::string& event);
    void CheckZoneDefinition(icalcomponent* zone) const;
    bool CheckTime(const icaltimetype& t, std::string_view property, const std::string& event);
    void Charge(std::int64_t work);
    icaltimezone* ZoneOf(icalproperty* p, const std::string& event);
    icaltimezone* ExportersZoneOf(const std::string& id);
    icaltimetype InEventZone(icalproperty* p, icaltimetype t, const TTimes& times, const std::string& event);
    void ReadOverrides();
    void ReadEvent(const TPart& part, icalcomponent* event, const TEmpty& empty, std::vector<TMarkedDay>& out);
    bool Start(icalcomponent* event, const std::string& name, TTimes& times);
    void Span(icalcomponent* event, const std::string& name, TTimes& times);
    TExclusions Exclusions(icalcomponent* event, const TPart& part, const std::string& name, const TTimes& times,
                           std::vector<TMarks>& futureMarks);
    void Rules(icalcomponent* event, const std::string& name, const TTimes& times, const TExclusions& ex,
               TMarks& marks);
    void Dates(icalcomponent* event, const std::string& name, const TTimes& times, const TExclusions& ex,
               TMarks& marks);
    void Output(const TMarks& marks, std::vector<TMarkedDay>& out) const;
    void Occur(icaltimetype t, const TTimes& times, const TExclusions& ex, TMarks& marks);
    void MarkFollowingDays(TMarks& marks, const icaltimetype& t, const TTimes& times);
    void LeapDays(const icalrecurrencetype& rule, const TTimes& times, const TExclusions& ex, TMarks& marks);
    void MarkDay(TMarks& marks, std::int32_t day) const {
        if (day < lo_ || day > hi_) return;
        marks.Set(static_cast<std::size_t>(day - lo_));
    }
    // A timed instance's day and start as the viewer sees them, the earliest start a day.
    void MarkTime(TMarks& marks, const icaltimetype& t, icaltimezone* zone) const;
    icaltimetype ViewerTime(const icaltimetype& t, icaltimezone* zone) const;
    std::int32_t ViewerDay(const icaltimetype& t, icaltimezone* zone) const { return DayOf(ViewerTime(t, zone)); }
    // The event's own colour, else its calendar's.
    TMarks NewMarks(const std::string& name, bool shortened, const std::string& ownColor, std::int32_t span) const {
        TMarks m;
        m.Name = name;
        m.Shortened = shortened;
        m.CalendarColor = ownColor.empty() && !calendarColor_.empty();
        m.Color = ownColor.empty() ? calendarColor_ : ownColor;
        m.Span = span;
        m.Days.assign(static_cast<std::size_t>(hi_ - lo_ + 1), false);
        return m;
    }

    std::string_view text_;
    std::size_t scopeBegin_ = 0, scopeEnd_ = std::string_view::npos;
    std::vector<TPart> parts_; // the VCALENDAR's own components
    std::vector<TOverride> overrides_;
    std::unordered_set<std::string> masters_;                       // UIDs of events without RECURRENCE-ID
    std::unordered_map<std::string, icaltimezone*> exportersZones_; // TZIDs without a VTIMEZONE, looked up once
    std::string calendarColor_;
    TComponent calendar_;
    std::string name_;
    std::string source_;
    std::int32_t lo_ = 0, hi_ = 0, lastYear_ = 0; // the asked days
    TLeapDay leapDay_ = TLeapDay::AsWritten;
    icaltimezone* local_ = nullptr;
    std::int64_t work_ = 0;
    std::int64_t eventWork_ = -1; // of the rule being walked; -1: none
    std::size_t events_ = 0;      // in the file
    std::vector<std::string>* warnings_;
    std::size_t warned_ = 0;
    mutable std::size_t countedTo_ = 0;
    mutable int countedLines_ = 1;
};

void TReader::Warn(int line, const std::string& what) {
    if (warnings_ == nullptr) return;
    if (++warned_ <= kMaxWarnings)
        warnings_->push_back("Termindatei \"" + name_ + "\"" + (line > 0 ? ", Zeile " + std::to_string(line) : "") +
                             ": " + what);
}

// Lines are counted only for a message: the search stays within the part being read.
int TReader::LineOf(std::string_view needle) const {
    const std::string_view scope = text_.substr(0, scopeEnd_);
    const std::size_t at = needle.empty() ? std::string::npos : scope.find(needle, scopeBegin_);
    return at == std::string::npos ? 0 : LineAt(at);
}

TReader::TReader(std::string_view text, const std::string& name, std::int32_t firstYear, std::int32_t lastYear,
                 const std::string& localZone, std::vector<std::string>* warnings, TLeapDay leapDay)
    : text_(text), name_(name), source_(name.substr(name.find_last_of('/') + 1)), leapDay_(leapDay),
      warnings_(warnings) {
    SetUpLibical();
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3); // a byte-order mark some tools write
    lastYear_ = std::clamp(lastYear, 1, 9999);
    lo_ = DayNumber(std::clamp(firstYear, 1, 9999), 1, 1);
    hi_ = DayNumber(lastYear_, 12, 31);
    local_ = BuiltinZone(localZone);
    if (local_ == nullptr) local_ = icaltimezone_get_utc_timezone();
}

// Refuses what is no calendar at all: NUL bytes, no VCALENDAR, BEGIN and END that do not
// pair, nesting deeper than any calendar needs (libical and its clean-up recurse), a second
// calendar. A line that is not NAME:VALUE inside the calendar is left out with a warning.
void TReader::Scan() {
    if (const std::size_t nul = text_.find('\0'); nul != std::string::npos)
        Refuse(LineAt(nul), "enthält ein NUL-Byte; eine iCalendar-Datei ist Text");
    std::vector<std::string> open;
    bool any = false, closed = false;
    std::size_t lastAt = 0;
    ForEachLine(text_, 0, text_.size(), 1, 4096, [&](int number, std::size_t at, const TContentLine& line) {
        lastAt = at;
        if (closed) Refuse(number, "nach END:VCALENDAR folgt weiterer Inhalt; je Datei wird ein Kalender gelesen");
        if (!line.WellFormed) {
            if (open.empty()) Refuse(number, "keine iCalendar-Zeile (erwartet NAME:WERT)");
            Warn(number, "keine iCalendar-Zeile (erwartet NAME:WERT), ausgelassen");
            return;
        }
        const std::string_view name(line.Upper);
        // Only these values are keywords; a SUMMARY or DESCRIPTION is not copied for nothing.
        const bool keyword = name == "BEGIN" || name == "END" || name == "STATUS";
        const std::string value = keyword ? Upper(std::string_view(line.Text).substr(line.ValueAt)) : std::string();
        if (open.empty() && !(name == "BEGIN" && value == "VCALENDAR"))
            Refuse(number, "eine iCalendar-Datei beginnt mit BEGIN:VCALENDAR");
        any = true;
        if (name == "BEGIN") {
            if (open.size() >= kMaxDepth)
                Refuse(number, "Komponenten tiefer als " + std::to_string(kMaxDepth) + " Ebenen verschachtelt");
            open.push_back(value);
            if (open.size() == 2) {
                TPart part;
                part.Begin = at;
                part.Line = number;
                part.Kind = value;
                parts_.push_back(std::move(part));
            }
            return;
        }
        if (name == "END") {
            if (open.back() != value) Refuse(number, "END:" + Shown(value) + " ohne passendes BEGIN");
            open.pop_back();
            closed = open.empty();
            if (open.size() == 1) parts_.back().End = at + 1;
            return;
        }
        const std::string_view raw = std::string_view(line.Text).substr(line.ValueAt);
        if (open.size() == 1 && name == "COLOR") calendarColor_ = CssColor(raw);
        if (open.size() != 2 || parts_.back().Kind != "VEVENT") return;
        TPart& part = parts_.back();
        if (name == "UID") part.Uid = std::string(raw);
        if (name == "SEQUENCE") part.Sequence = std::strtol(std::string(raw).c_str(), nullptr, 10);
        if (name == "RECURRENCE-ID" && !raw.empty()) part.Override = true;
        if (name == "STATUS" && value == "CANCELLED") part.Cancelled = true;
        if (name == "RRULE" && !raw.empty()) part.Rule = true;
    });
    // An END line's part reaches to the end of that line.
    for (TPart& part : parts_)
        if (part.End != 0) {
            const std::size_t eol = text_.find('\n', part.End - 1);
            part.End = eol == std::string::npos ? text_.size() : eol + 1;
        }
    (void)lastAt;
    if (!any) Refuse(0, "die Datei ist leer, keine iCalendar-Datei");
    if (!open.empty()) Refuse(0, "die Datei endet, bevor BEGIN:" + Shown(open.back()) + " geschlossen ist");
}

// The part's text for libical: unfolded, only what the days depend on, no nested
// components of an event (alarms), values without text left out (RFC 5545 allows an empty
// TEXT; an empty date or rule is said).
std::string TReader::Piece(const TPart& part, bool event, TEmpty* empty) {
    std::string piece;
    int depth = 0;
    ForEachLine(text_, part.Begin, part.End, part.Line, std::string::npos,
                [&](int number, std::size_t, TContentLine& line) {
                    if (!line.WellFormed) return; // said by the scan
                    const std::string_view name(line.Upper);
                    if (name == "BEGIN") ++depth;
                    const bool own = depth == 1 || !event;
                    if (name == "END") --depth;
                    if (!own) return;
                    if (name != "BEGIN" && name != "END") {
                        if (!(event ? EventProperty(name) : ZoneProperty(name))) return;
                        if (line.ValueAt == line.Text.size()) {
                            if (empty != nullptr && DayProperty(line.Upper)) empty->emplace_back(number, line.Upper);
                            return;
                        }
                        if (name == "SUMMARY" && line.Text.size() > line.ValueAt + kMaxSummaryBytes) {
                            std::size_t cut = line.ValueAt;
                            for (std::size_t next = cut; next <= line.ValueAt + kMaxSummaryBytes;
                                 next += utf8::Decode(line.Text, next).Length)
                                cut = next;
                            line.Text.resize(cut);
                            // an escape cut in half would be a different character
                            std::size_t slashes = 0;
                            while (slashes < line.Text.size() - line.ValueAt &&
                                   line.Text[line.Text.size() - 1 - slashes] == '\\')
                                ++slashes;
                            if (slashes % 2 == 1) line.Text.pop_back();
                            line.Text += "…";
                        }
                    }
                    piece += line.Text;
                    piece += "\r\n";
                });
    return piece;
}

// libical drops a property whose value it cannot read and says so in an X-LIC-ERROR; the
// rest of the event stands.
void TReader::LibicalErrors(icalcomponent* component, const std::string& event) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        const std::string message = text != nullptr ? text : "";
        // libical names the property before " property" and quotes the text after the last ": ".
        const std::size_t quote = message.rfind(": ");
        const std::string offending = quote == std::string::npos ? "" : message.substr(quote + 2);
        std::string property;
        if (const std::size_t in = message.find(" in "); in != std::string::npos)
            property = message.substr(in + 4, message.find(' ', in + 4) - in - 4);
        else if (const std::size_t f = message.find(" for "); f != std::string::npos)
            property = message.substr(f + 5, message.find(' ', f + 5) - f - 5);
        const int line = LineOf(offending);
        Warn(line, (property.empty() ? std::string("eine Zeile") : Shown(property)) + " mit unlesbarem Wert \"" +
                       Shown(offending) + "\"" + (event.empty() ? "" : " im Termin \"" + Shown(event) + "\"") +
                       ", ausgelassen");
    }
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
                if (!icaltime_is_null_time(t) && !ValidTime(t))
                    Refuse(line(), "die Zeitzone \"" + shown +
                                       "\" hat ein ungültiges Datum (erlaubt sind die "
                                       "Jahre 1 bis 9999)");
                if (icalproperty_isa(p) == ICAL_RDATE_PROPERTY && ++dates > kMaxZoneDates)
                    Refuse(line(), "die Zeitzone \"" + shown + "\" hat mehr als " + std::to_string(kMaxZoneDates) +
                                       " Einzeldaten (RDATE)");
            }
    }
}

bool TReader::CheckTime(const icaltimetype& t, std::string_view property, const std::string& event) {
    if (ValidTime(t)) return true;
    const char* s = icaltime_as_ical_string(t);
    Warn(LineOf(property), std::string(property) + " mit ungültigem Datum " + Shown(s != nullptr ? s : "") +
                               " im Termin \"" + Shown(event) + "\" (erlaubt sind die Jahre 1 bis 9999), ausgelassen");
    return false;
}

std::string SizeText(std::size_t bytes) {
    if (bytes >= (1u << 20))
        return std::to_string(bytes >> 20) + "," + std::to_string((bytes % (1u << 20)) * 10 / (1u << 20)) + " MB";
    return std::to_string((bytes + 1023) >> 10) + " kB";
}

// Thrown out of the walk of a rule that alone would take more than a file may: it loses its
// later instances, not the file its other events. The work it did counts, what it would do not.
struct TRuleTooDense {};

void TReader::Charge(std::int64_t work) {
    if (eventWork_ >= 0 && (eventWork_ > kWorkBudget - work)) throw TRuleTooDense{};
    if (eventWork_ >= 0) eventWork_ += work;
    work_ += work;
    if (work_ > kWorkBudget)
        Refuse(0, "die Wiederholungen dieser Datei (" + SizeText(text_.size()) + ", " + std::to_string(events_) +
                      (events_ == 1 ? " Termin" : " Termine") +
                      ") lassen sich nicht in vertretbarer Zeit auflösen (Regeln ohne Treffer, zu dicht oder zu "
                      "viele Termine dieser Art)");
}

// The zone a property's TZID names: the file's own VTIMEZONE, else the zone database as
// exporters name it; an unknown zone reads as UTC, said once per event.
icaltimezone* TReader::ZoneOf(icalproperty* p, const std::string& event) {
    icalparameter* tzid = p != nullptr ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    const char* id = tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr;
    if (id == nullptr) return nullptr;
    if (icaltimezone* z = icalcomponent_get_timezone(calendar_.get(), id)) return z;
    if (icaltimezone* z = ExportersZoneOf(id)) return z;
    Warn(LineOf(std::string("TZID=") + id),
         "unbekannte Zeitzone \"" + Shown(id) + "\", die Zeiten des Termins \"" + Shown(event) + "\" gelten als UTC");
    return icaltimezone_get_utc_timezone();
}

// libical looks a zone up by walking all of them: each name once per file.
icaltimezone* TReader::ExportersZoneOf(const std::string& id) {
    const auto [it, fresh] = exportersZones_.try_emplace(id, nullptr);
    if (fresh) it->second = ExportersZone(id);
    return it->second;
}

// A date of an EXDATE, RDATE or RECURRENCE-ID on the event's own wall clock.
icaltimetype TReader::InEventZone(icalproperty* p, icaltimetype t, const TTimes& times, const std::string& event) {
    if (t.is_date || times.Zone == nullptr) return t;
    icaltimezone* from = icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : ZoneOf(p, event);
    if (from == nullptr || from == times.Zone) return t;
    t.zone = from;
    return icaltime_convert_to_zone(t, times.Zone);
}

icaltimetype TReader::ViewerTime(const icaltimetype& t, icaltimezone* zone) const {
    if (zone == nullptr) return t; // floating: the same wall clock everywhere
    icaltimetype at = t;
    at.zone = zone;
    return icaltime_convert_to_zone(at, local_);
}

void TReader::MarkTime(TMarks& marks, const icaltimetype& t, icaltimezone* zone) const {
    const icaltimetype local = ViewerTime(t, zone);
    const std::int32_t day = DayOf(local);
    if (day < lo_ || day > hi_) return;
    const auto i = static_cast<std::size_t>(day - lo_);
    if (marks.Minutes.empty()) marks.Minutes.assign(marks.Days.size(), -1);
    const auto minute = static_cast<std::int16_t>(local.hour * 60 + local.minute);
    if (!marks.Days[i] || (marks.Minutes[i] >= 0 && minute < marks.Minutes[i])) marks.Minutes[i] = minute;
    marks.Set(i);
}

// Several components with one UID and no RECURRENCE-ID are versions of one event: the
// highest SEQUENCE wins (the last of equal ones), as a calendar server keeps it. The
// overrides are read first, for the series they change.
void TReader::ReadOverrides() {
    std::unordered_map<std::string, std::size_t> latest;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        TPart& part = parts_[i];
        if (part.Kind != "VEVENT" || part.Override || part.Uid.empty()) continue;
        masters_.insert(part.Uid);
        const auto [it, fresh] = latest.emplace(part.Uid, i);
        if (fresh) continue;
        TPart& other = parts_[it->second];
        if (part.Sequence >= other.Sequence) {
            other.Skip = true;
            it->second = i;
        } else {
            part.Skip = true;
        }
    }
    std::map<std::pair<std::string, std::int64_t>, std::size_t> seen; // (UID, RECURRENCE-ID) to override
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        TPart& part = parts_[i];
        if (part.Kind != "VEVENT" || !part.Override) continue;
        scopeBegin_ = part.Begin;
        scopeEnd_ = part.End;
        const TComponent event(icalparser_parse_string(Piece(part, true).c_str()));
        icalproperty* id = event ? icalcomponent_get_first_property(event.get(), ICAL_RECURRENCEID_PROPERTY) : nullptr;
        TOverride o;
        o.Part = i;
        o.Id = id != nullptr ? icalproperty_get_recurrenceid(id) : icaltime_null_time();
        if (icaltime_is_null_time(o.Id) || !ValidTime(o.Id)) {
            part.Override = false; // said by the reading of the event; it stands alone
            continue;
        }
        if (icalparameter* z = icalproperty_get_first_parameter(id, ICAL_TZID_PARAMETER))
            if (const char* s = icalparameter_get_tzid(z)) o.Zone = s;
        if (icalparameter* r = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER))
            o.Future = icalparameter_get_range(r) == ICAL_RANGE_THISANDFUTURE;
        o.Cancelled = part.Cancelled;
        const auto key = std::make_pair(part.Uid, WallSeconds(o.Id));
        if (const auto it = seen.find(key); it != seen.end()) {
            TOverride& other = overrides_[it->second];
            if (part.Sequence < parts_[other.Part].Sequence) {
                part.Skip = true;
                continue;
            }
            parts_[other.Part].Skip = true;
            other = o;
            continue;
        }
        seen.emplace(key, overrides_.size());
        overrides_.push_back(o);
    }
}

bool TReader::Start(icalcomponent* event, const std::string& name, TTimes& times) {
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    times.Start = p != nullptr ? icalproperty_get_dtstart(p) : icaltime_null_time();
    if (icaltime_is_null_time(times.Start) || !ValidTime(times.Start)) {
        Warn(LineAt(scopeBegin_),
             "der Termin \"" + Shown(name) + "\" hat keinen lesbaren Beginn (DTSTART) und wird ausgelassen");
        return false;
    }
    times.Zone = icaltime_is_utc(times.Start) ? icaltimezone_get_utc_timezone() : ZoneOf(p, name);
    if (times.Zone != nullptr && !times.Start.is_date) times.Start = icaltime_set_timezone(&times.Start, times.Zone);
    if (times.Start.is_date) times.Zone = nullptr;
    return true;
}

// An all-day event covers its days up to DTEND (exclusive); a timed one keeps its length,
// for the days after the one it begins.
void TReader::Span(icalcomponent* event, const std::string& name, TTimes& times) {
    if (!times.Start.is_date) {
        std::int64_t length = 0;
        if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            icaltimetype end = icalproperty_get_dtend(p);
            if (icaltime_is_null_time(end) || end.is_date || !ValidTime(end)) return;
            // An end in a zone not known, or floating beside a zoned start, is read on the
            // start's clock; an unknown zone is said once, for the start.
            icaltimezone* zone = icaltime_is_utc(end) ? icaltimezone_get_utc_timezone() : nullptr;
            icalparameter* tzid = zone == nullptr ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
            if (const char* id = tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr) {
                zone = icalcomponent_get_timezone(calendar_.get(), id);
                if (zone == nullptr) zone = ExportersZoneOf(id);
            }
            if (zone == nullptr) zone = times.Zone;
            if (zone == nullptr || times.Zone == nullptr) {
                length = WallSeconds(end) - WallSeconds(times.Start);
            } else {
                end.zone = zone;
                length = icaltime_as_timet_with_zone(end, zone) - icaltime_as_timet_with_zone(times.Start, times.Zone);
            }
        } else if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype l = icalproperty_get_duration(d);
            if (l.is_neg) return;
            length =
                ((std::int64_t{l.weeks} * 7 + l.days) * 24 + l.hours) * 3600 + std::int64_t{l.minutes} * 60 + l.seconds;
        }
        times.Length = std::clamp<std::int64_t>(length, 0, kMaxLengthSeconds);
        return;
    }
    icaltimetype end = icaltime_null_time();
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        end = icalproperty_get_dtend(p);
        if (!icaltime_is_null_time(end) && !CheckTime(end, "DTEND", name)) end = icaltime_null_time();
    } else if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype length = icalproperty_get_duration(d);
        if (!length.is_neg) {
            const std::int64_t days = std::int64_t{length.weeks} * 7 + length.days;
            end = WithDay(times.Start, static_cast<std::int32_t>(
                                           std::min<std::int64_t>(DayNumber(9999, 12, 31), DayOf(times.Start) + days)));
        }
    }
    if (!icaltime_is_null_time(end) && end.is_date) times.Span = std::max(1, DayOf(end) - DayOf(times.Start));
}

// EXDATEs and the instances overrides replace. A DATE-only EXDATE or RECURRENCE-ID on a
// timed series takes out every instance of that day (the reading of the reference readers).
TExclusions TReader::Exclusions(icalcomponent* event, const TPart& part, const std::string& name, const TTimes& times,
                                std::vector<TMarks>& futureMarks) {
    TExclusions ex;
    const auto exclude = [&](const icaltimetype& x) {
        if (times.Start.is_date || x.is_date) ex.Days.insert(DayOf(x));
        else ex.Times.insert(WallSeconds(x));
    };
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype x = icalproperty_get_exdate(p);
        if (icaltime_is_null_time(x) || !CheckTime(x, "EXDATE", name)) continue;
        exclude(InEventZone(p, x, times, name));
    }
    if (part.Uid.empty()) return ex;
    for (const TOverride& o : overrides_) {
        const TPart& op = parts_[o.Part];
        if (op.Skip || op.Uid != part.Uid) continue;
        icaltimetype id = o.Id;
        if (!id.is_date && times.Zone != nullptr) {
            icaltimezone* from = icaltime_is_utc(id) ? icaltimezone_get_utc_timezone() : nullptr;
            if (from == nullptr && !o.Zone.empty()) {
                from = icalcomponent_get_timezone(calendar_.get(), o.Zone.c_str());
                if (from == nullptr) from = ExportersZoneOf(o.Zone);
            }
            if (from != nullptr && from != times.Zone) {
                id.zone = from;
                id = icaltime_convert_to_zone(id, times.Zone);
            }
        }
        if (!o.Future || o.Cancelled) {
            exclude(id);
            if (!o.Future) continue;
        }
        // From here on the series is the override's: read its start and name once more.
        scopeBegin_ = op.Begin;
        scopeEnd_ = op.End;
        const TComponent changed(icalparser_parse_string(Piece(op, true).c_str()));
        scopeBegin_ = part.Begin;
        scopeEnd_ = part.End;
        TTimes t;
        bool shortened = false;
        const std::string changedName =
            CappedName(changed ? icalcomponent_get_summary(changed.get()) : nullptr, &shortened);
        if (!changed || !Start(changed.get(), changedName, t)) continue;
        Span(changed.get(), changedName, t);
        TFuture f;
        f.From = WallSeconds(id);
        f.Shift = o.Cancelled ? 0 : WallSeconds(InEventZone(nullptr, t.Start, times, changedName)) - WallSeconds(id);
        if (t.Start.is_date != times.Start.is_date) f.Shift = (DayOf(t.Start) - DayOf(id)) * std::int64_t{86400};
        futureMarks.push_back(NewMarks(changedName, shortened, ColorOf(changed.get()), t.Span));
        f.Marks = o.Cancelled ? nullptr : &futureMarks.back();
        ex.Futures.push_back(f);
    }
    std::sort(ex.Futures.begin(), ex.Futures.end(), [](const TFuture& a, const TFuture& b) { return a.From < b.From; });
    return ex;
}

void TReader::Occur(icaltimetype t, const TTimes& times, const TExclusions& ex, TMarks& marks) {
    if (!ValidTime(t)) return; // libical's idea of a date far back may not be ours
    if (ex.Days.count(DayOf(t)) != 0 || (!t.is_date && ex.Times.count(WallSeconds(t)) != 0)) return;
    TMarks* target = &marks;
    const std::int64_t wall = WallSeconds(t);
    for (auto f = ex.Futures.rbegin(); f != ex.Futures.rend(); ++f)
        if (f->From <= wall) {
            if (f->Marks == nullptr) return; // cancelled from there on
            target = f->Marks;
            if (f->Shift != 0) {
                icaltime_adjust(&t, static_cast<int>(f->Shift / 86400), 0, 0, static_cast<int>(f->Shift % 86400));
                if (!ValidTime(t)) return;
            }
            break;
        }
    if (!t.is_date) {
        MarkTime(*target, t, times.Zone);
        return MarkFollowingDays(*target, t, times);
    }
    const std::int32_t span = target->Span;
    std::int32_t first = std::max(DayOf(t), lo_);
    const std::int32_t last = std::min(DayOf(t) + (span - 1), hi_);
    // A series comes in order: long spans overlap, each day is marked once.
    if (DayOf(t) >= target->LastStart) first = std::max(first, target->MarkedTo + 1);
    target->LastStart = std::max(target->LastStart, DayOf(t));
    target->MarkedTo = std::max(target->MarkedTo, last);
    for (std::int32_t d = first; d <= last; ++d) MarkDay(*target, d);
}

// The days after its first that a timed instance reaches, on the viewer's clock, are marked
// as an all-day event's are; an end at midnight or in the night's first hours is not a day.
void TReader::MarkFollowingDays(TMarks& marks, const icaltimetype& t, const TTimes& times) {
    if (times.Length <= 0) return;
    const icaltimetype begin = ViewerTime(t, times.Zone);
    icaltimetype end = t;
    if (times.Zone != nullptr) {
        end.zone = times.Zone;
        end = icaltime_convert_to_zone(end, icaltimezone_get_utc_timezone());
    }
    icaltime_adjust(&end, static_cast<int>(times.Length / 86400), 0, 0, static_cast<int>(times.Length % 86400));
    if (times.Zone != nullptr) end = icaltime_convert_to_zone(end, local_);
    if (!ValidTime(end)) return;
    const std::int32_t first = DayOf(begin);
    const std::int32_t last =
        DayOf(end) - (end.hour * 3600 + end.minute * 60 + end.second <= kNightEndsSeconds ? 1 : 0);
    if (last <= first) return;
    marks.Span = std::max(marks.Span, last - first + 1);
    const std::int32_t from = std::max(first + 1, lo_), to = std::min(last, hi_);
    // A long event repeated often marks many days: they count as the rule's work.
    if (to >= from) Charge(to - from + 1);
    for (std::int32_t d = from; d <= to; ++d) MarkDay(marks, d);
}

// A yearly event on 29 February stands in a common year on the day asked for, in the years
// its rule would have had it: from the year after DTSTART, every INTERVAL years, up to
// UNTIL; with COUNT only while the leap years' instances have not used it up.
// A rule naming its own days, or saying itself what to skip (RSCALE, SKIP), is as written.
void TReader::LeapDays(const icalrecurrencetype& rule, const TTimes& times, const TExclusions& ex, TMarks& marks) {
    if (leapDay_ == TLeapDay::AsWritten || rule.freq != ICAL_YEARLY_RECURRENCE || times.Start.month != 2 ||
        times.Start.day != 29 || (rule.rscale != nullptr && *rule.rscale != '\0') || rule.skip != ICAL_SKIP_OMIT)
        return;
    const auto none = [](const short* a) { return a[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    const auto only = [](const short* a, short v) {
        return a[0] == ICAL_RECURRENCE_ARRAY_MAX || (a[0] == v && a[1] == ICAL_RECURRENCE_ARRAY_MAX);
    };
    if (!none(rule.by_second) || !none(rule.by_minute) || !none(rule.by_hour) || !none(rule.by_day) ||
        !none(rule.by_year_day) || !none(rule.by_week_no) || !none(rule.by_set_pos) || !only(rule.by_month, 2) ||
        !only(rule.by_month_day, 29))
        return;
    const std::int32_t from = std::max(times.Start.year + 1, DateOfDayNumber(lo_).Jahr - 1);
    const std::int32_t to = std::min(9999, lastYear_ + 1);
    std::int32_t instances = 0; // the rule's own up to the year, EXDATEs or not: what COUNT counts
    for (std::int32_t year = times.Start.year; year <= to; ++year) {
        if ((year - times.Start.year) % rule.interval != 0) continue;
        if (MonthLength(year, 2) == 29) {
            ++instances;
            continue;
        }
        if (rule.count > 0 && instances >= rule.count) break;
        if (year < from) continue;
        const std::int32_t day = leapDay_ == TLeapDay::February28 ? DayNumber(year, 2, 28) : DayNumber(year, 3, 1);
        if (!icaltime_is_null_time(rule.until) && DayOf(rule.until) < day) break;
        Occur(WithDay(times.Start, day), times, ex, marks);
    }
}

void TReader::Rules(icalcomponent* event, const std::string& name, const TTimes& times, const TExclusions& ex,
                    TMarks& marks) {
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (p == nullptr) return Occur(times.Start, times, ex, marks);
    icalrecurrencetype rule = icalproperty_get_rrule(p);
    // An all-day series ended by a time (Exchange writes the last instance's local midnight
    // in UTC) where RFC 5545 3.3.10 wants a date: the day of that time as the viewer sees it.
    if (times.Start.is_date && !icaltime_is_null_time(rule.until) && !rule.until.is_date && ValidTime(rule.until)) {
        const std::int32_t day =
            ViewerDay(rule.until, icaltime_is_utc(rule.until) ? icaltimezone_get_utc_timezone() : nullptr);
        rule.until = WithDay(icaltime_null_date(), day);
        rule.until.hour = rule.until.minute = rule.until.second = 0;
    }
    if (rule.freq == ICAL_NO_RECURRENCE || rule.interval < 1 ||
        (!icaltime_is_null_time(rule.until) && !ValidTime(rule.until))) {
        Warn(LineOf("RRULE"), "die Wiederholungsregel (RRULE) ist unlesbar, der Termin \"" + Shown(name) +
                                  "\" gilt nur am " + GermanDate(times.Start));
        return Occur(times.Start, times, ex, marks);
    }
    // RFC 5545 3.8.5.3: DTSTART is the first instance, whatever UNTIL says. A date ending a
    // timed series ends it at that day's midnight, as libical reads it.
    if (!icaltime_is_null_time(rule.until) &&
        (rule.until.is_date && !times.Start.is_date ? std::int64_t{DayOf(rule.until)} * 86400 < WallSeconds(times.Start)
                                                    : icaltime_compare(rule.until, times.Start) < 0)) {
        Warn(LineOf("RRULE"), "die Wiederholungsregel (RRULE) des Termins \"" + Shown(name) +
                                  "\" endet (UNTIL) vor ihrem Beginn (DTSTART), der Termin gilt nur am " +
                                  GermanDate(times.Start));
        return Occur(times.Start, times, ex, marks);
    }
    if (rule.freq == ICAL_YEARLY_RECURRENCE && rule.interval == 1) marks.FirstYear = times.Start.year;
    // The event's own wall-clock days that can reach the asked days: zone offsets move a
    // time by up to a day either way, an all-day event reaches back by its span; an
    // override from THISANDFUTURE on moves later instances by its shift.
    std::int64_t shiftBack = 0, shiftAhead = 0;
    for (const TFuture& f : ex.Futures) {
        shiftBack = std::max(shiftBack, f.Shift / 86400 + 1);
        shiftAhead = std::max(shiftAhead, -f.Shift / 86400 + 1);
    }
    std::int32_t longest = std::max<std::int32_t>(times.Span, static_cast<std::int32_t>(times.Length / 86400) + 1);
    for (const TFuture& f : ex.Futures)
        if (f.Marks != nullptr) longest = std::max(longest, f.Marks->Span);
    const std::int32_t windowLo = static_cast<std::int32_t>(
        std::max<std::int64_t>(DayNumber(1, 1, 1), std::int64_t{lo_} - longest - 2 - shiftBack));
    const std::int32_t windowHi =
        static_cast<std::int32_t>(std::min<std::int64_t>(DayNumber(9999, 12, 31), std::int64_t{hi_} + 2 + shiftAhead));
    TRecurrenceWalk walk;
    walk.Charge = [&](std::int64_t w) { Charge(w); };
    // The last wall-clock day the walk reached: every instance up to it is marked.
    std::optional<icaltimetype> reached;
    walk.Instance = [&](const icaltimetype& t) {
        reached = t;
        Occur(t, times, ex, marks);
        // An all-day series that already covers the asked days to their end: later ones begin later.
        return !(t.is_date && ex.Futures.empty() && marks.MarkedTo >= hi_);
    };
    walk.DenseDay = [&](const icaltimetype& first, const icaltimetype& last,
                        const std::optional<icaltimetype>& begins) {
        reached = last;
        if (ex.Days.count(DayOf(first)) != 0) return;
        // Where the day's first instant is not known, its day is marked without a time.
        if (begins) MarkTime(marks, *begins, times.Zone);
        if (!begins || ViewerDay(*begins, times.Zone) != ViewerDay(first, times.Zone))
            MarkDay(marks, ViewerDay(first, times.Zone));
        // Where the day's instants reach into the viewer's next day, its first one there is not known.
        if (icaltime_compare(last, first) >= 0 && ViewerDay(last, times.Zone) != ViewerDay(first, times.Zone))
            MarkDay(marks, ViewerDay(last, times.Zone));
    };
    TWalkResult walked = TWalkResult::Walked;
    eventWork_ = 0;
    try {
        walked = WalkRecurrence(rule, times.Start, windowLo, windowHi, walk);
    } catch (const TRuleTooDense&) {
        eventWork_ = -1;
        const std::string what = "die Wiederholungsregel (RRULE) des Termins \"" + Shown(name) +
                                 "\" ist zu dicht, um sie in vertretbarer Zeit aufzulösen";
        if (!reached) {
            Warn(LineOf("RRULE"), what + ", der Termin gilt nur am " + GermanDate(times.Start));
            return Occur(times.Start, times, ex, marks);
        }
        Warn(LineOf("RRULE"), what + "; gezeigt bis zum " + GermanDate(*reached) + ", spätere Termine ausgelassen");
        return;
    }
    eventWork_ = -1;
    if (walked == TWalkResult::Walked) LeapDays(rule, times, ex, marks);
    if (walked == TWalkResult::Impossible)
        Warn(LineOf("RRULE"), "die Wiederholungsregel (RRULE) des Termins \"" + Shown(name) +
                                  "\" trifft nie zu (etwa ein 30. Februar), der Termin wird nicht gezeigt");
    if (walked == TWalkResult::Refused)
        Warn(LineOf("RRULE"),
             "die Wiederholungsregel (RRULE) des Termins \"" + Shown(name) +
                 "\" lässt sich nicht auflösen (ungültige Kombination), der Termin wird nicht gezeigt");
}

// RDATEs in each of their forms: DATE, DATE-TIME (UTC, floating or in a zone), PERIOD.
void TReader::Dates(icalcomponent* event, const std::string& name, const TTimes& times, const TExclusions& ex,
                    TMarks& marks) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype t = !icaltime_is_null_time(rdate.time) ? rdate.time : rdate.period.start;
        if (icaltime_is_null_time(t) || !CheckTime(t, "RDATE", name)) continue;
        Occur(InEventZone(p, t, times, name), times, ex, marks);
    }
}

void TReader::Output(const TMarks& marks, std::vector<TMarkedDay>& out) const {
    for (std::size_t i = marks.FirstSet; i <= marks.LastSet && i < marks.Days.size(); ++i) {
        if (!marks.Days[i]) continue;
        if (out.size() >= kMaxMarkedDays)
            Refuse(0, "mehr als " + std::to_string(kMaxMarkedDays) + " Termintage; so viele zeigt kein Kalenderblatt");
        out.push_back({DateOfDayNumber(lo_ + static_cast<std::int32_t>(i)), marks.Name, source_, TMarkKind::Event,
                       marks.Color, marks.Span, marks.FirstYear, marks.Minutes.empty() ? -1 : marks.Minutes[i],
                       marks.Shortened, marks.CalendarColor});
    }
}

// An override is shown on its own days in place of its instance; an RRULE inside an override
// is not followed (RFC 5545 lets only the master carry the series), not even where the series
// is not in the file: such an override is shown alone, as the reference readers do.
void TReader::ReadEvent(const TPart& part, icalcomponent* event, const TEmpty& empty, std::vector<TMarkedDay>& out) {
    bool shortened = false;
    const std::string name = CappedName(icalcomponent_get_summary(event), &shortened);
    LibicalErrors(event, name);
    TTimes times;
    const bool started = Start(event, name, times);
    for (const auto& [line, property] : empty)
        if (property == "RRULE" && started && icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) == nullptr)
            Warn(line, "RRULE ohne Wert, der Termin \"" + Shown(name) + "\" gilt nur am " + GermanDate(times.Start));
        else if (property != "DTSTART")
            Warn(line, property + " ohne Wert im Termin \"" + Shown(name) + "\", ausgelassen");
    if (!started) return;
    Span(event, name, times);
    TMarks marks = NewMarks(name, shortened, ColorOf(event), times.Span); // RFC 7986's two COLORs
    if (part.Override) {
        Occur(times.Start, times, {}, marks);
        return Output(marks, out);
    }
    std::vector<TMarks> futureMarks;
    futureMarks.reserve(overrides_.size());
    const TExclusions ex = Exclusions(event, part, name, times, futureMarks);
    Rules(event, name, times, ex, marks);
    Dates(event, name, times, ex, marks);
    Output(marks, out);
    for (const TMarks& m : futureMarks) Output(m, out);
}

std::vector<TMarkedDay> TReader::Days() {
    Scan();
    bool rules = false;
    for (const TPart& part : parts_) rules = rules || part.Rule;
    if (rules && lastYear_ > kLastRecurrenceYear)
        Refuse(0, "Wiederholungen werden bis zum Jahr " + std::to_string(kLastRecurrenceYear) +
                      " berechnet, nicht bis " + std::to_string(lastYear_));
    // libical holds the calendar's time zones, and one event at a time: its tree is many
    // times the size of the text.
    std::string frame = "BEGIN:VCALENDAR\r\n";
    for (const TPart& part : parts_)
        if (part.Kind == "VTIMEZONE") frame += Piece(part, false);
    frame += "END:VCALENDAR\r\n";
    calendar_.reset(icalparser_parse_string(frame.c_str()));
    frame = std::string();
    if (!calendar_ || icalcomponent_isa(calendar_.get()) != ICAL_VCALENDAR_COMPONENT)
        Refuse(1, "keine iCalendar-Datei (VCALENDAR fehlt)");
    for (icalcomponent* z = icalcomponent_get_first_component(calendar_.get(), ICAL_VTIMEZONE_COMPONENT); z != nullptr;
         z = icalcomponent_get_next_component(calendar_.get(), ICAL_VTIMEZONE_COMPONENT)) {
        LibicalErrors(z, "");
        CheckZoneDefinition(z);
    }
    ReadOverrides();

    events_ = static_cast<std::size_t>(
        std::count_if(parts_.begin(), parts_.end(), [](const TPart& p) { return p.Kind == "VEVENT"; }));
    std::vector<TMarkedDay> days;
    for (const TPart& part : parts_) {
        if (part.Kind != "VEVENT" || part.Skip) continue;
        // Cancelled: the whole event, or the one instance its override replaces.
        if (part.Cancelled) continue;
        if (part.Override && masters_.count(part.Uid) != 0) {
            const bool future = std::any_of(overrides_.begin(), overrides_.end(), [&](const TOverride& o) {
                return o.Part == static_cast<std::size_t>(&part - parts_.data()) && o.Future;
            });
            if (future) continue; // taken in by its series
        }
        scopeBegin_ = part.Begin;
        scopeEnd_ = part.End;
        TEmpty empty;
        const TComponent event(icalparser_parse_string(Piece(part, true, &empty).c_str()));
        if (!event || icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT) {
            Warn(part.Line, "ein Termin (VEVENT) lässt sich nicht lesen und wird ausgelassen");
            continue;
        }
        ReadEvent(part, event.get(), empty, days);
    }
    if (warned_ > kMaxWarnings && warnings_ != nullptr)
        warnings_->push_back("Termindatei \"" + name_ + "\": " + std::to_string(warned_ - kMaxWarnings) +
                             " weitere Hinweise dieser Art");
    SortMarkedDays(days);
    return days;
}

} // namespace

CalendarError::CalendarError(std::string file, int line, std::string reason)
    : Error(ErrorKind::BadInput,
            "Termindatei \"" + file + "\"" + (line > 0 ? ", Zeile " + std::to_string(line) : "") + ": " + reason),
      file_(std::move(file)), line_(line), reason_(std::move(reason)) {}

std::vector<TMarkedDay> ParseEventDays(std::string_view text, const std::string& name, std::int32_t firstYear,
                                       std::int32_t lastYear, const std::string& localZone,
                                       std::vector<std::string>* warnings, TLeapDay leapDay) {
    try {
        TReader reader(text, name, firstYear, lastYear, localZone, warnings, leapDay);
        return reader.Days();
    } catch (const std::bad_alloc&) { throw Error::OutOfMemory(); }
}

std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear,
                                      const std::string& localZone, std::vector<std::string>* warnings,
                                      TLeapDay leapDay) {
    const auto refuse = [&](const std::string& what) { throw CalendarError(path, 0, what); };
    std::string text;
    try {
        const TInputFile file(path);
        if (file.Fault() == TInputFile::TFault::Folder) refuse("ist ein Verzeichnis, keine Termindatei");
        if (file.Fault() != TInputFile::TFault::None) refuse(file.Why());
        const struct stat& st = file.Stat();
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
            const ssize_t n = ::read(file.Fd(), text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) refuse("lässt sich nicht lesen: " + GermanSystemError(errno));
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    } catch (const std::bad_alloc&) { throw Error::OutOfMemory(); }
    return ParseEventDays(text, path, firstYear, lastYear, localZone, warnings, leapDay);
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
