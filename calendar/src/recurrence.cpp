// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "recurrence.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/holidays.hpp"

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>

namespace orvanta::events {

namespace {

struct TIteratorDeleter {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using TIterator = std::unique_ptr<icalrecur_iterator, TIteratorDeleter>;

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

// Whether some value of a BY part can be reached by a grid of `step` units from `first`,
// the units wrapping at `cycle` (hours of a day, minutes or seconds of the next unit up).
bool Reachable(const short* a, int size, int first, int step, int cycle) {
    const int n = Entries(a, size);
    if (n == 0) return true;
    const int g = std::gcd(step, cycle);
    return std::any_of(a, a + n, [&](short v) { return v >= 0 && v < cycle && (v - first) % g == 0; });
}

// Rules that name no day or time that exists: the same reading for every frequency.
bool Impossible(const icalrecurrencetype& rule, const icaltimetype& start) {
    const int days = Entries(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    if (days > 0) {
        int longest = 0;
        const int months = Entries(rule.by_month, ICAL_BY_MONTH_SIZE);
        for (int m = 1; m <= 12; ++m)
            if (months == 0 || std::find(rule.by_month, rule.by_month + months, m) != rule.by_month + months)
                longest = std::max(longest, m == 2 ? 29 : MonthLength(2001, m));
        if (std::none_of(rule.by_month_day, rule.by_month_day + days,
                         [&](short d) { return d != 0 && std::abs(d) <= longest; }))
            return true;
    }
    const int seconds = Entries(rule.by_second, ICAL_BY_SECOND_SIZE);
    if (seconds > 0 && std::all_of(rule.by_second, rule.by_second + seconds, [](short s) { return s >= 60; }))
        return true; // libical knows no leap seconds
    if (start.is_date) return false;
    const int interval = std::max<short>(rule.interval, 1);
    switch (rule.freq) {
    case ICAL_HOURLY_RECURRENCE:
        return !Reachable(rule.by_hour, ICAL_BY_HOUR_SIZE, start.hour, interval, 24);
    case ICAL_MINUTELY_RECURRENCE:
        return !Reachable(rule.by_minute, ICAL_BY_MINUTE_SIZE, start.minute, interval, 60);
    case ICAL_SECONDLY_RECURRENCE:
        return !Reachable(rule.by_second, ICAL_BY_SECOND_SIZE, start.second, interval, 60);
    default:
        return false;
    }
}

// The rules most calendars hold: every n days, every n weeks (on some weekdays), every n
// months or years on DTSTART's day. libical takes each instance through ICU's calendars;
// these are counted here and give what libical gives, the rest is left to it.
bool Plain(const icalrecurrencetype& rule) {
    if ((rule.rscale != nullptr && *rule.rscale != '\0') || rule.skip != ICAL_SKIP_OMIT) return false;
    if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE &&
        rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    if (rule.interval < 1 || Entries(rule.by_second, ICAL_BY_SECOND_SIZE) ||
        Entries(rule.by_minute, ICAL_BY_MINUTE_SIZE) || Entries(rule.by_hour, ICAL_BY_HOUR_SIZE) ||
        Entries(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) || Entries(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
        Entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) || Entries(rule.by_month, ICAL_BY_MONTH_SIZE) ||
        Entries(rule.by_set_pos, ICAL_BY_SETPOS_SIZE))
        return false;
    const int days = Entries(rule.by_day, ICAL_BY_DAY_SIZE);
    if (days == 0) return true;
    // "2MO" in a weekly rule is not RFC 5545 and libical reads it its own way; so it places
    // the weeks of a rule that skips weeks beginning neither on Monday nor on Sunday.
    const bool week = rule.interval == 1 || rule.week_start == ICAL_MONDAY_WEEKDAY ||
                      rule.week_start == ICAL_SUNDAY_WEEKDAY || rule.week_start == ICAL_NO_WEEKDAY;
    return rule.freq == ICAL_WEEKLY_RECURRENCE && week && std::all_of(rule.by_day, rule.by_day + days, [](short d) {
               const int w = icalrecurrencetype_day_day_of_week(d);
               return icalrecurrencetype_day_position(d) == 0 && w >= 1 && w <= 7;
           });
}

// Calls f with each instance of a plain rule from the day `from` on, in order, up to `until`
// compared as libical compares it (zones and all); false as soon as f says so.
template <class F>
bool WalkPlain(const icalrecurrencetype& rule, const icaltimetype& start, std::int32_t from, const icaltimetype& until,
               F&& f) {
    const std::int32_t first = DayOf(start);
    from = std::max(from, first);
    // Zones apart by up to 26 hours: an instant two wall-clock days from `until` may still be on
    // its side of it.
    const std::int32_t untilDay = DayOf(until), lastDay = std::min(untilDay + 2, DayNumber(9999, 12, 31));
    const std::int64_t n = rule.interval;
    enum { Go, Past, Stop };
    const auto visit = [&](std::int32_t day) {
        if (day > lastDay) return Past;
        const icaltimetype t = WithDay(start, day);
        if (day >= untilDay - 2 && icaltime_compare(t, until) > 0) return Past;
        return f(t) ? Go : Stop;
    };
    const auto ahead = [](std::int64_t gap, std::int64_t step) { return gap > 0 ? (gap + step - 1) / step : 0; };
    if (rule.freq == ICAL_DAILY_RECURRENCE ||
        (rule.freq == ICAL_WEEKLY_RECURRENCE && Entries(rule.by_day, ICAL_BY_DAY_SIZE) == 0)) {
        const std::int64_t step = rule.freq == ICAL_DAILY_RECURRENCE ? n : 7 * n;
        for (std::int64_t day = first + ahead(from - first, step) * step; day <= lastDay; day += step)
            if (const auto r = visit(static_cast<std::int32_t>(day)); r != Go) return r == Past;
        return true;
    }
    if (rule.freq == ICAL_WEEKLY_RECURRENCE) {
        const int wkst = rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY
                             ? static_cast<int>(rule.week_start)
                             : static_cast<int>(ICAL_MONDAY_WEEKDAY);
        bool in[7] = {};
        for (int i = 0, e = Entries(rule.by_day, ICAL_BY_DAY_SIZE); i < e; ++i)
            in[(icalrecurrencetype_day_day_of_week(rule.by_day[i]) - wkst + 7) % 7] = true;
        const std::int64_t week0 = first - (WeekdayOf(first) - wkst + 7) % 7, step = 7 * n;
        for (std::int64_t week = week0 + std::max<std::int64_t>(0, from - week0) / step * step; week <= lastDay;
             week += step)
            for (int o = 0; o < 7; ++o) {
                const std::int64_t day = week + o;
                if (!in[o] || day < from) continue;
                if (const auto r = visit(static_cast<std::int32_t>(day)); r != Go) return r == Past;
            }
        return true;
    }
    // Months or years without that day (the 31st, 29 February) have no instance.
    const std::int64_t months = rule.freq == ICAL_MONTHLY_RECURRENCE ? n : 12 * n;
    const std::int64_t month0 = std::int64_t{start.year} * 12 + start.month - 1;
    const TDate at = DateOfDayNumber(from);
    for (std::int64_t month =
             month0 + std::max<std::int64_t>(0, std::int64_t{at.Jahr} * 12 + at.Monat - 1 - month0) / months * months;
         month / 12 <= 9999; month += months) {
        const auto y = static_cast<std::int32_t>(month / 12), m = static_cast<std::int32_t>(month % 12 + 1);
        if (DayNumber(y, m, 1) > lastDay) return true;
        if (start.day > MonthLength(y, m)) continue;
        const std::int32_t day = DayNumber(y, m, start.day);
        if (day < from) continue;
        if (const auto r = visit(day); r != Go) return r == Past;
    }
    return true;
}

} // namespace

std::int32_t DayOf(const icaltimetype& t) { return DayNumber(t.year, t.month, t.day); }
std::int64_t WallSeconds(const icaltimetype& t) {
    return std::int64_t{DayOf(t)} * 86400 + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}
icaltimetype WithDay(icaltimetype t, std::int32_t day) {
    const TDate d = DateOfDayNumber(day);
    t.year = d.Jahr;
    t.month = d.Monat;
    t.day = d.Tag;
    return t;
}
bool ValidTime(const icaltimetype& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= MonthLength(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 60;
}

std::optional<icalrecurrencetype> CountAsUntil(const icalrecurrencetype& rule, const icaltimetype& start) {
    if (rule.count <= 0 || start.is_date || !ValidTime(start) || start.second > 59) return std::nullopt;
    const std::int64_t unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                              : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                              : rule.freq == ICAL_HOURLY_RECURRENCE   ? 3600
                                                                      : 0;
    if (unit == 0 || rule.interval < 1 || (rule.rscale != nullptr && *rule.rscale != '\0') ||
        Entries(rule.by_second, ICAL_BY_SECOND_SIZE) || Entries(rule.by_minute, ICAL_BY_MINUTE_SIZE) ||
        Entries(rule.by_hour, ICAL_BY_HOUR_SIZE) || Entries(rule.by_day, ICAL_BY_DAY_SIZE) ||
        Entries(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) || Entries(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
        Entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) || Entries(rule.by_month, ICAL_BY_MONTH_SIZE) ||
        Entries(rule.by_set_pos, ICAL_BY_SETPOS_SIZE))
        return std::nullopt;
    icalrecurrencetype out = rule;
    out.count = 0;
    // On the wall clock, as the same rule without COUNT is walked and python3-dateutil counts
    // (libical moves the rest of a series by a gap in the clock).
    const std::int64_t last = WallSeconds(start) + (std::int64_t{rule.count} - 1) * unit * rule.interval;
    const std::int64_t day = (last - ((last % 86400) + 86400) % 86400) / 86400, second = last - day * 86400;
    if (day > DayNumber(9999, 12, 31)) return out; // the count outlasts the calendar
    icaltimetype until = WithDay(start, static_cast<std::int32_t>(day));
    until.hour = static_cast<int>(second / 3600);
    until.minute = static_cast<int>(second % 3600 / 60);
    until.second = static_cast<int>(second % 60);
    if (icaltime_is_null_time(rule.until) || icaltime_compare(until, rule.until) < 0) out.until = until;
    return out;
}

TWalkResult WalkRecurrence(const icalrecurrencetype& given, const icaltimetype& start, std::int32_t windowLo,
                           std::int32_t windowHi, const TRecurrenceWalk& walk) {
    // A counted rule is walked from its start, one instance at a time; where its instances lie
    // on one grid, its count is where it ends, and it is walked as far as the window reaches.
    const std::optional<icalrecurrencetype> uncounted = CountAsUntil(given, start);
    const icalrecurrencetype& rule = uncounted ? *uncounted : given;
    if (Impossible(rule, start)) return TWalkResult::Impossible;
    const std::int64_t unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                              : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                              : rule.freq == ICAL_HOURLY_RECURRENCE   ? 3600
                                                                      : 0;
    const std::int64_t step = unit * rule.interval; // seconds between sub-daily periods
    // The finest time part that limits a sub-daily rule; a grid as fine as that hits every day.
    const std::int64_t limit = rule.freq == ICAL_SECONDLY_RECURRENCE && Entries(rule.by_second, ICAL_BY_SECOND_SIZE) ? 1
                               : rule.freq != ICAL_HOURLY_RECURRENCE && Entries(rule.by_minute, ICAL_BY_MINUTE_SIZE)
                                   ? 60
                               : Entries(rule.by_hour, ICAL_BY_HOUR_SIZE) ? 3600
                                                                          : 86400;
    const bool plain = rule.count == 0 && Entries(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) == 0 &&
                       Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, 0, true) <= 59;
    const bool dense = unit != 0 && plain && step <= limit && Entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) == 0;
    // A daily or longer rule with times in its BY parts hits its days at each of those times:
    // walked once a day, from the first of them to the last.
    const bool timesADay = unit == 0 && plain && !start.is_date &&
                           (Entries(rule.by_hour, ICAL_BY_HOUR_SIZE) || Entries(rule.by_minute, ICAL_BY_MINUTE_SIZE) ||
                            Entries(rule.by_second, ICAL_BY_SECOND_SIZE));

    icaltimetype iterStart = start;
    icalrecurrencetype iterRule = rule;
    short firstH = 0, firstM = 0, firstS = 0, lastH = 23, lastM = 59, lastS = 59;
    if (dense) {
        // Only days matter: every day the rule's day parts allow, from the first instant
        // the time parts allow to the last.
        // the time parts finer than the frequency take DTSTART's where the rule names none
        const bool secondly = rule.freq == ICAL_SECONDLY_RECURRENCE, hourly = rule.freq == ICAL_HOURLY_RECURRENCE;
        const auto second = static_cast<short>(start.second), minute = static_cast<short>(start.minute);
        firstS = Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, secondly ? short{0} : second, false);
        lastS = Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, secondly ? short{59} : second, true);
        firstM = Extreme(rule.by_minute, ICAL_BY_MINUTE_SIZE, hourly ? minute : short{0}, false);
        lastM = Extreme(rule.by_minute, ICAL_BY_MINUTE_SIZE, hourly ? minute : short{59}, true);
        firstH = Extreme(rule.by_hour, ICAL_BY_HOUR_SIZE, 0, false);
        lastH = Extreme(rule.by_hour, ICAL_BY_HOUR_SIZE, 23, true);
        iterRule.freq = ICAL_DAILY_RECURRENCE;
        iterRule.interval = 1;
        iterRule.by_second[0] = iterRule.by_minute[0] = iterRule.by_hour[0] = ICAL_RECURRENCE_ARRAY_MAX;
        iterStart.hour = iterStart.minute = iterStart.second = 0;
    }
    if (timesADay) {
        firstH = Extreme(rule.by_hour, ICAL_BY_HOUR_SIZE, static_cast<short>(start.hour), false);
        lastH = Extreme(rule.by_hour, ICAL_BY_HOUR_SIZE, static_cast<short>(start.hour), true);
        firstM = Extreme(rule.by_minute, ICAL_BY_MINUTE_SIZE, static_cast<short>(start.minute), false);
        lastM = Extreme(rule.by_minute, ICAL_BY_MINUTE_SIZE, static_cast<short>(start.minute), true);
        firstS = Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, static_cast<short>(start.second), false);
        lastS = Extreme(rule.by_second, ICAL_BY_SECOND_SIZE, static_cast<short>(start.second), true);
        iterRule.by_second[0] = iterRule.by_minute[0] = iterRule.by_hour[0] = ICAL_RECURRENCE_ARRAY_MAX;
        iterStart.hour = iterStart.minute = iterStart.second = 0;
    }
    const std::int64_t perDay = unit != 0 && !dense ? std::max<std::int64_t>(1, 86400 / step) : 1;
    const bool dayParts = Entries(rule.by_day, ICAL_BY_DAY_SIZE) || Entries(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) ||
                          Entries(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
                          Entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) || Entries(rule.by_month, ICAL_BY_MONTH_SIZE);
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
        return unit != 0 && rule.count != 0 && limit == 86400 && !dayParts ? std::min<std::int64_t>(w, rule.count + 1)
                                                                           : w;
    };

    // A series begun long before the window starts a whole number of its periods later:
    // libical would otherwise step through every day in between. Beyond weeks the calendar
    // repeats itself after 400 years, weekdays included.
    if (unit == 0 && rule.count == 0 && DayOf(iterStart) < windowLo) {
        const std::int64_t cycle = rule.freq == ICAL_DAILY_RECURRENCE    ? rule.interval
                                   : rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 * rule.interval
                                                                         : std::int64_t{146097} * rule.interval;
        const std::int64_t gap = windowLo - DayOf(iterStart);
        iterStart = WithDay(iterStart, static_cast<std::int32_t>(DayOf(iterStart) + gap / cycle * cycle));
    }
    const std::int64_t count = rule.count; // counted here: libical cannot resume a counted rule
    iterRule.count = 0;
    icaltimetype windowEnd = WithDay(iterStart, windowHi);
    if (!windowEnd.is_date) windowEnd.hour = 23, windowEnd.minute = 59, windowEnd.second = 59;
    if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, windowEnd) > 0) iterRule.until = windowEnd;

    // Resume where the window begins; a counted rule walks from its start in chunks so that
    // the work is charged before libical does it.
    std::int32_t from = DayOf(iterStart);
    if (count == 0 && from < windowLo) {
        from = windowLo;
        if (unit != 0 && !dense) // back on the rule's grid: libical restarts its count of periods there
            from = static_cast<std::int32_t>(
                (WallSeconds(iterStart) +
                 (WallSeconds(WithDay(iterStart, windowLo)) - WallSeconds(iterStart) + step - 1) / step * step) /
                86400);
    }
    // A counted rule begins with a chunk its count may fill and doubles it while it needs more.
    std::int64_t chunk = unit != 0
                             ? windowHi - from + 1
                             : periodDays * rule.interval * (count != 0 ? std::min<std::int64_t>(400, count + 1) : 400);
    std::int64_t produced = 0;
    const bool plainRule = Plain(iterRule); // a dense rule's days are often a plain rule
    // A day's first instant: DTSTART on its own day where the rule's times have it (libical
    // leaves out one they do not), else the first period, counted from DTSTART's, that reaches
    // the earliest time the day allows. A leap second in DTSTART puts the grid where the wall
    // clock cannot say.
    const auto has = [](const short* a, int size, int v) {
        const int n = Entries(a, size);
        return n == 0 || std::find(a, a + n, v) != a + n;
    };
    const bool startHit = has(rule.by_hour, ICAL_BY_HOUR_SIZE, start.hour) &&
                          has(rule.by_minute, ICAL_BY_MINUTE_SIZE, start.minute) &&
                          has(rule.by_second, ICAL_BY_SECOND_SIZE, start.second);
    const std::int64_t wide = std::max<std::int64_t>(unit, 1);
    const std::int64_t offset = (firstH * 3600 + firstM * 60 + firstS) % wide; // within a period
    const std::int64_t origin = WallSeconds(start) - WallSeconds(start) % wide;
    const auto gridBegins = [&](const icaltimetype& first, const icaltimetype& last) -> std::optional<icaltimetype> {
        if (start.is_date || start.second > 59) return std::nullopt;
        if (WallSeconds(first) == WallSeconds(start)) return startHit ? std::optional{first} : std::nullopt;
        const std::int64_t low = WallSeconds(first) - offset;
        if (low < origin) return std::nullopt;
        const std::int64_t at = origin + (low - origin + step - 1) / step * step + offset;
        if (at / 86400 != DayOf(first) || at > WallSeconds(last)) return std::nullopt;
        icaltimetype begins = first;
        begins.hour = static_cast<int>(at % 86400 / 3600);
        begins.minute = static_cast<int>(at % 3600 / 60);
        begins.second = static_cast<int>(at % 60);
        return begins;
    };
    // False: no later instance can change anything.
    const auto instance = [&](const icaltimetype& t) {
        if (count != 0 && ++produced > count) return false;
        walk.Charge(1);
        if (!dense && !timesADay) return walk.Instance(t);
        if (!ValidTime(t)) return true;
        icaltimetype first = t, last = t;
        first.hour = firstH, first.minute = firstM, first.second = firstS;
        last.hour = lastH, last.minute = lastM, last.second = lastS;
        if (DayOf(t) == DayOf(start) && icaltime_compare(first, start) < 0) first = start;
        if (!icaltime_is_null_time(rule.until) && icaltime_compare(last, rule.until) > 0) last = rule.until;
        if (icaltime_compare(last, first) < 0) return true; // DTSTART or UNTIL leaves the day no instant
        walk.DenseDay(first, last, dense ? gridBegins(first, last) : std::optional<icaltimetype>{first});
        return true;
    };
    for (std::int64_t chunkLo = from; chunkLo <= windowHi;
         chunkLo += chunk, chunk = std::min<std::int64_t>(chunk * 2, 400 * periodDays * rule.interval)) {
        const std::int32_t chunkHi = static_cast<std::int32_t>(std::min<std::int64_t>(windowHi, chunkLo + chunk - 1));
        walk.Charge(work(chunkHi - chunkLo + 1));
        icalrecurrencetype chunkRule = iterRule;
        icaltimetype chunkEnd = WithDay(windowEnd, chunkHi);
        if (icaltime_compare(iterRule.until, chunkEnd) > 0) chunkRule.until = chunkEnd;
        if (plainRule) {
            if (!WalkPlain(iterRule, iterStart, static_cast<std::int32_t>(chunkLo), chunkRule.until, instance))
                return TWalkResult::Walked;
            if (!icaltime_is_null_time(rule.until) && icaltime_compare(rule.until, chunkEnd) <= 0) break;
            continue;
        }
        const TIterator it(icalrecur_iterator_new(chunkRule, iterStart));
        if (!it) return TWalkResult::Refused;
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
            if (icalrecur_iterator_set_start(it.get(), resume) == 0) return TWalkResult::Refused;
        }
        for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it.get()))
            if (!instance(t)) return TWalkResult::Walked;
        if (!icaltime_is_null_time(rule.until) && icaltime_compare(rule.until, chunkEnd) <= 0) break;
    }
    return TWalkResult::Walked;
}

} // namespace orvanta::events
