// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/holidays.hpp"

#include "orvanta/calendar.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <unordered_set>

namespace orvanta {

// Works in 64 bits, so adding the day offset and multiplying eras stay in range for any 32-bit N
// before the fields are narrowed back.
TDate DateOfDayNumber(std::int32_t N) {
    // Days from 0000-03-01, then eras of 400 years (the civil-from-days construction).
    const std::int64_t z = std::int64_t{N} + kDayZeroAfterMarchYear0; // days since 0000-03-01
    // Floor division: for a negative z, subtracting 146096 first makes the quotient round down, so
    // z = -1 gives era -1 and doe 146096, never a negative doe.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;                                      // [0, 146096]
    // Each term removes a leap day: doe/1460 one per four years, doe/36524 puts back the skipped
    // century one, and doe/146096 keeps the era's last day in year 399, since (146096 - 100 + 4 -
    // 1) / 365 = 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
    // Five months from March hold 31+30+31+30+31 = 153 days, so this maps the day of the year onto
    // its month; z = 306 gives doy 306 and mp = 1532 / 153 = 10.
    const std::int64_t mp = (5 * doy + 2) / 153;                                    // [0, 11], March first
    // For doy 306 and mp 10: 306 - 1532 / 5 + 1 = 1.
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;                            // [1, 31]
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;                               // [1, 12]
    // January and February close the March-based year, so they belong to the next civil year; z =
    // 306 ends as 0001-01-01.
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<std::int32_t>(y), static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
}

// Worked for 2024: a = 10, b = 20, c = 24, h = 4, l = 5, m = 0, so month = 123 / 31 = 3 and day =
// 123 % 31 + 1 = 31, Easter on 31 March.
TDate EasterSunday(std::int32_t Jahr) {
    // The anonymous Gregorian algorithm (Meeus, Jones, Butcher).
    const std::int32_t a = Jahr % 19, b = Jahr / 100, c = Jahr % 100;
    const std::int32_t d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const std::int32_t h = (19 * a + b - d - g + 15) % 30;
    const std::int32_t i = c / 4, k = c % 4;
    const std::int32_t l = (32 + 2 * e + 2 * i - h - k) % 7;
    const std::int32_t m = (a + 11 * h + 22 * l) / 451;
    const std::int32_t month = (h + l - 7 * m + 114) / 31;
    const std::int32_t day = (h + l - 7 * m + 114) % 31 + 1;
    return {Jahr, month, day};
}

// DE means the whole country and AT Austria; each five-character code is DE- and a state, whose
// last two letters PublicHolidays matches against the rules' state lists.
const std::vector<std::string_view> kHolidayRegions = {"DE",    "DE-BW", "DE-BY", "DE-BE", "DE-BB", "DE-HB",
                                                       "DE-HH", "DE-HE", "DE-MV", "DE-NI", "DE-NW", "DE-RP",
                                                       "DE-SL", "DE-SN", "DE-ST", "DE-SH", "DE-TH", "AT"};

// Case-insensitive: "de-by" gives "DE-BY", the spelling from the table; text matching no entry
// gives nullopt.
std::optional<std::string> HolidayRegion(std::string_view text) {
    std::string upper(text);
    // The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
    // accept.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string_view r : kHolidayRegions)
        if (r == upper) return std::string(r);
    return std::nullopt;
}

namespace {

// A rule: where (an empty list: the whole country), from which year to which, and the date.
struct TRule {
    const char* name;
    // State codes without the DE- prefix, matched against the last two letters of the region.
    std::vector<std::string_view> states;
    // Both bounds inclusive, tested against the year PublicHolidays chooses for the rule.
    std::int32_t from, to;
    std::function<TDate(std::int32_t)> date;
};

std::function<TDate(std::int32_t)> Fixed(std::int32_t month, std::int32_t day) {
    return [=](std::int32_t y) { return TDate{y, month, day}; };
}
// Goes through day numbers so offsets cross month ends: with Easter 2024 on 31 March, +1 gives 1
// April and +39 gives 9 May.
std::function<TDate(std::int32_t)> FromEaster(std::int32_t days) {
    return [=](std::int32_t y) {
        const TDate e = EasterSunday(y);
        return DateOfDayNumber(DayNumber(e.Jahr, e.Monat, e.Tag) + days);
    };
}
// The Wednesday before 23 November: 16 to 22 November.
TDate RepentanceDay(std::int32_t y) {
    const std::int32_t n = DayNumber(y, 11, 22);
    // In 2024, 22 November is a Friday (6), so back = (6 - 4 + 7) % 7 = 2 and the day is 20
    // November; a Wednesday gives back = 0.
    const std::int32_t back = (WeekdayOf(n) - 4 + 7) % 7; // WeekdayOf: 1 Sunday ... 4 Wednesday
    return DateOfDayNumber(n - back);
}

// Bounds that make a rule hold in every year from 1 to 9999.
constexpr std::int32_t kAlways = 1, kForever = 9999;

// Built once on first call; a static local's initialisation is thread-safe. PublicHolidays pushes
// days in this order, and the sort keeps it among equal dates.
const std::vector<TRule>& GermanRules() {
    static const std::vector<TRule> rules = {
        {"Neujahr", {}, kAlways, kForever, Fixed(1, 1)},
        {"Heilige Drei Könige", {"BW", "BY", "ST"}, kAlways, kForever, Fixed(1, 6)},
        {"Internationaler Frauentag", {"BE"}, 2019, kForever, Fixed(3, 8)},
        {"Internationaler Frauentag", {"MV"}, 2023, kForever, Fixed(3, 8)},
        {"Karfreitag", {}, kAlways, kForever, FromEaster(-2)},
        {"Ostersonntag", {"BB"}, kAlways, kForever, FromEaster(0)},
        {"Ostermontag", {}, kAlways, kForever, FromEaster(1)},
        {"Tag der Arbeit", {}, kAlways, kForever, Fixed(5, 1)},
        {"Tag der Befreiung", {"BE"}, 2020, 2020, Fixed(5, 8)},
        {"Tag der Befreiung", {"BE"}, 2025, 2025, Fixed(5, 8)},
        {"Christi Himmelfahrt", {}, kAlways, kForever, FromEaster(39)},
        {"Pfingstsonntag", {"BB"}, kAlways, kForever, FromEaster(49)},
        {"Pfingstmontag", {}, kAlways, kForever, FromEaster(50)},
        {"Fronleichnam", {"BW", "BY", "HE", "NW", "RP", "SL"}, kAlways, kForever, FromEaster(60)},
        {"Jahrestag des Aufstandes vom 17. Juni 1953", {"BE"}, 2028, 2028, Fixed(6, 17)},
        {"Mariä Himmelfahrt", {"BY", "SL"}, kAlways, kForever, Fixed(8, 15)},
        {"Weltkindertag", {"TH"}, 2019, kForever, Fixed(9, 20)},
        {"Tag der Deutschen Einheit", {}, 1990, kForever, Fixed(10, 3)},
        {"Reformationstag", {"BB", "MV", "SN", "ST", "TH"}, kAlways, kForever, Fixed(10, 31)},
        {"Reformationstag", {"HB", "HH", "NI", "SH"}, 2018, kForever, Fixed(10, 31)},
        {"Reformationstag", {}, 2017, 2017, Fixed(10, 31)},
        {"Allerheiligen", {"BW", "BY", "NW", "RP", "SL"}, kAlways, kForever, Fixed(11, 1)},
        {"Buß- und Bettag", {}, kAlways, 1994, RepentanceDay},
        {"Buß- und Bettag", {"SN"}, 1995, kForever, RepentanceDay},
        {"1. Weihnachtstag", {}, kAlways, kForever, Fixed(12, 25)},
        {"2. Weihnachtstag", {}, kAlways, kForever, Fixed(12, 26)},
    };
    return rules;
}

// No rule names states, so each holds for AT in every year.
const std::vector<TRule>& AustrianRules() {
    static const std::vector<TRule> rules = {
        {"Neujahr", {}, kAlways, kForever, Fixed(1, 1)},
        {"Heilige Drei Könige", {}, kAlways, kForever, Fixed(1, 6)},
        {"Ostermontag", {}, kAlways, kForever, FromEaster(1)},
        {"Staatsfeiertag", {}, kAlways, kForever, Fixed(5, 1)},
        {"Christi Himmelfahrt", {}, kAlways, kForever, FromEaster(39)},
        {"Pfingstmontag", {}, kAlways, kForever, FromEaster(50)},
        {"Fronleichnam", {}, kAlways, kForever, FromEaster(60)},
        {"Mariä Himmelfahrt", {}, kAlways, kForever, Fixed(8, 15)},
        {"Nationalfeiertag", {}, kAlways, kForever, Fixed(10, 26)},
        {"Allerheiligen", {}, kAlways, kForever, Fixed(11, 1)},
        {"Mariä Empfängnis", {}, kAlways, kForever, Fixed(12, 8)},
        {"Christtag", {}, kAlways, kForever, Fixed(12, 25)},
        {"Stefanitag", {}, kAlways, kForever, Fixed(12, 26)},
    };
    return rules;
}

} // namespace

std::vector<TMarkedDay> PublicHolidays(const std::string& region, std::int32_t Jahr) {
    const bool austria = region == "AT";
    // DE-BY gives BY; DE and AT give no state code, so only the rules with no states match them.
    const std::string state = region.size() == 5 ? region.substr(3) : "";
    // Before 1990 a year gets the rules of 1990 (3 October excepted, which its own rule starts in 1990).
    const std::int32_t ruleYear = austria ? Jahr : std::max(Jahr, 1990);
    std::vector<TMarkedDay> days;
    for (const TRule& rule : austria ? AustrianRules() : GermanRules()) {
        const bool here =
            rule.states.empty() || std::find(rule.states.begin(), rule.states.end(), state) != rule.states.end();
        // Only a rule starting in 1990 is tested with the real year, so before 1990 it is left
        // out.
        const std::int32_t year = rule.from == 1990 ? Jahr : ruleYear;
        if (!here || year < rule.from || year > rule.to) continue;
        // The date always comes from the real year Jahr, whatever year decided the rule.
        days.push_back({rule.date(Jahr), rule.name, region, TMarkKind::Holiday, {}, 1, 0});
    }
    // A day two rules give (Reformationstag 2017 in a state that always has it) is listed once.
    SortMarkedDays(days);
    return days;
}

// An empty vector passes through unchanged.
void SortMarkedDays(std::vector<TMarkedDay>& days) {
    // By date, the order of equal dates kept: the dates sorted, each element then moved once.
    std::vector<std::pair<std::int64_t, std::size_t>> order(days.size());
    bool dates = true; // each a date of the calendar, so that the key orders as the date does
    for (std::size_t i = 0; i < days.size(); ++i) {
        const TDate& d = days[i].Date;
        // A month below 16 and a day below 64 fit their 4 and 6 bits, so the packed key grows
        // exactly as the date does.
        dates = dates && d.Monat >= 0 && d.Monat < 16 && d.Tag >= 0 && d.Tag < 64;
        // 2024-03-31 packs as (2024 * 16 + 3) * 64 + 31 = 2072799; with the index as second
        // member, the unstable sort below keeps equal dates in their old order.
        order[i] = {(std::int64_t{d.Jahr} * 16 + d.Monat) * 64 + d.Tag, i};
    }
    // A field outside those ranges would break the packing, so Date's own operator< orders them
    // and stable_sort keeps ties.
    if (!dates)
        std::stable_sort(days.begin(), days.end(),
                         [](const TMarkedDay& a, const TMarkedDay& b) { return a.Date < b.Date; });
    else if (!std::is_sorted(order.begin(), order.end())) {
        std::sort(order.begin(), order.end());
        // In place, cycle by cycle: a second vector of them all would be the peak of a large merge.
        for (std::size_t k = 0; k < days.size(); ++k) {
            // order[k].second names the element that belongs at k; one already there needs no
            // move.
            if (order[k].second == k) continue;
            TMarkedDay held = std::move(days[k]);
            std::size_t j = k;
            // With sources 2, 0, 1: position 0 takes old 2, position 2 takes old 1, and the held
            // old 0 lands at 1; each filled slot is marked as its own source so later k skip it.
            while (order[j].second != k) {
                const std::size_t next = order[j].second;
                days[j] = std::move(days[next]);
                order[j].second = j;
                j = next;
            }
            days[j] = std::move(held);
            order[j].second = j;
        }
    }
    // Within a date, a repeat need not follow its first at once; a date may hold thousands.
    // The start is no part of a repeat: one event twice on a day is listed once, from its
    // earliest start, all day before any.
    const auto hash = [&](std::size_t i) {
        const TMarkedDay& d = days[i];
        return std::hash<std::string>{}(d.Name) ^ (std::hash<std::string>{}(d.Source) * 31) ^
               (std::hash<std::string>{}(d.Color) * 7) ^ static_cast<std::size_t>(d.Span) ^
               (static_cast<std::size_t>(d.FirstYear) << 8) ^ (static_cast<std::size_t>(d.Kind) << 20);
    };
    const auto equal = [&](std::size_t i, std::size_t j) {
        const TMarkedDay &a = days[i], &b = days[j];
        return a.Date == b.Date && a.Name == b.Name && a.Source == b.Source && a.Kind == b.Kind && a.Color == b.Color &&
               a.Span == b.Span && a.FirstYear == b.FirstYear;
    };
    // The set holds indices; hash and equal read days through them, and StartMinute, the only
    // field changed while indices are in it, is read by neither.
    std::unordered_set<std::size_t, decltype(hash), decltype(equal)> seen(16, hash, equal);
    std::vector<bool> repeat(days.size(), false);
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The sort groups dates, so clearing at each new date keeps the set to one date's days.
        if (i == 0 || days[i].Date != days[i - 1].Date) seen.clear();
        // On a repeat, first is the index of the earliest equal element of that date.
        const auto [first, fresh] = seen.insert(i);
        if (fresh) continue;
        repeat[i] = true;
        std::int32_t& start = days[*first].StartMinute;
        // A negative start is all day and stays once reached: starts 600 then 540 leave 540, and a
        // later -1 leaves -1.
        if (start >= 0 && (days[i].StartMinute < 0 || days[i].StartMinute < start)) start = days[i].StartMinute;
    }
    std::size_t kept = 0;
    // Stable compaction; an element already in place is not moved onto itself.
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (repeat[i]) continue;
        if (kept != i) days[kept] = std::move(days[i]);
        ++kept;
    }
    days.erase(days.begin() + static_cast<std::ptrdiff_t>(kept), days.end());
}

} // namespace orvanta
