// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rules the walk expands without libical must give what libical gives: the same
// instances over several years, across daylight saving, leap days and months without the
// 31st, counted and ended as libical counts and ends them; and whole events with EXDATEs on
// the same days as libical's own expansion of the component.
#include "orvanta/events.hpp"
#include "recurrence.hpp"

#include "orvanta/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace orvanta;
using namespace orvanta::events;

namespace {

struct TStart {
    const char* Text;
    const char* Zone; // none: floating, UTC or a date, as the text says
};

icaltimetype StartOf(const TStart& s) {
    icaltimetype t = icaltime_from_string(s.Text);
    if (s.Zone != nullptr) t = icaltime_set_timezone(&t, icaltimezone_get_builtin_timezone(s.Zone));
    return t;
}

// libical from DTSTART on, COUNT and UNTIL its own.
std::vector<std::string> ByLibical(const icalrecurrencetype& rule, const icaltimetype& start, std::int32_t lo,
                                   std::int32_t hi) {
    std::vector<std::string> out;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && DayOf(t) <= hi;
         t = icalrecur_iterator_next(it))
        if (DayOf(t) >= lo) out.emplace_back(icaltime_as_ical_string(t));
    icalrecur_iterator_free(it);
    return out;
}

std::vector<std::string> ByWalk(const icalrecurrencetype& rule, const icaltimetype& start, std::int32_t lo,
                                std::int32_t hi) {
    std::vector<std::string> out;
    TRecurrenceWalk walk;
    walk.Charge = [](std::int64_t) {};
    walk.DenseDay = [](const icaltimetype&, const icaltimetype&, const std::optional<icaltimetype>&) {
        ADD_FAILURE() << "a plain rule is not dense";
    };
    walk.Instance = [&](const icaltimetype& t) { // a counted rule is walked from its start
        if (DayOf(t) >= lo && DayOf(t) <= hi) out.emplace_back(icaltime_as_ical_string(t));
        return true;
    };
    EXPECT_EQ(WalkRecurrence(rule, start, lo, hi, walk), TWalkResult::Walked);
    return out;
}

TEST(PlainRules, GiveLibicalsInstances) {
    const char* rules[] = {
        "FREQ=DAILY",
        "FREQ=DAILY;INTERVAL=3",
        "FREQ=DAILY;COUNT=10",
        "FREQ=DAILY;INTERVAL=2;COUNT=3000",
        "FREQ=DAILY;UNTIL=20260329T020000Z", // the morning after clocks went forward in Europe
        "FREQ=DAILY;UNTIL=20261025",         // a date ending a timed series
        "FREQ=DAILY;INTERVAL=7;UNTIL=20281231T235959",
        "FREQ=WEEKLY",
        "FREQ=WEEKLY;INTERVAL=2",
        "FREQ=WEEKLY;BYDAY=MO,TH",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU,MO",
        "FREQ=WEEKLY;INTERVAL=3;BYDAY=WE,SU;WKST=SU",
        "FREQ=WEEKLY;BYDAY=TU,FR;WKST=WE",
        "FREQ=WEEKLY;BYDAY=TU;COUNT=7",
        "FREQ=WEEKLY;BYDAY=FR,MO,WE;COUNT=500",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=FR,MO;UNTIL=20261031T230000Z",
        "FREQ=MONTHLY",
        "FREQ=MONTHLY;INTERVAL=5",
        "FREQ=MONTHLY;COUNT=100",
        "FREQ=MONTHLY;INTERVAL=2;UNTIL=20290101T000000Z",
        "FREQ=YEARLY",
        "FREQ=YEARLY;INTERVAL=3;COUNT=40",
        "FREQ=YEARLY;UNTIL=20280229",
    };
    const TStart starts[] = {
        {"20260318T100000", nullptr},              // floating, a Wednesday
        {"20150329T023000", "Europe/Berlin"},      // a time some days do not have
        {"20001029T023000", "Europe/Berlin"},      // one some days have twice
        {"20240229T233000", "America/New_York"},   // a leap day, late
        {"19990131T000000Z", nullptr},             // UTC, the 31st, long ago
        {"20250101T004500", "Pacific/Kiritimati"}, // far east of UTC
        {"20250530T220000", "Pacific/Pago_Pago"},  // far west of it
        {"19991231", nullptr},                     // a date
        {"20200229", nullptr},
    };
    const std::pair<std::int32_t, std::int32_t> windows[] = {
        {DayNumber(2026, 1, 1) - 3, DayNumber(2026, 12, 31) + 3},
        {DayNumber(2028, 1, 1), DayNumber(2030, 12, 31)},
        {DayNumber(1999, 1, 1), DayNumber(2000, 3, 1)},
    };
    for (const char* text : rules)
        for (const TStart& s : starts)
            for (const auto& [lo, hi] : windows) {
                const icalrecurrencetype rule = icalrecurrencetype_from_string(text);
                const icaltimetype start = StartOf(s);
                // A series begins at DTSTART; earlier windows would only test libical's clamping.
                if (DayOf(start) > hi) continue;
                const std::vector<std::string> walked = ByWalk(rule, start, lo, hi),
                                               libical = ByLibical(rule, start, lo, hi);
                const std::string row = std::string(text) + " from " + s.Text + " " + (s.Zone ? s.Zone : "");
                if (s.Zone == nullptr) {
                    EXPECT_EQ(walked, libical) << row << " days " << lo << "-" << hi;
                    continue;
                }
                // After a local time that does not exist (its DTSTART's, or an instance's on the
                // night clocks go forward) libical moves every later instance by the gap; RFC
                // 5545 keeps DTSTART's time of day and resolves the gap on that day alone.
                const auto dates = [](std::vector<std::string> v) {
                    for (std::string& t : v) t.resize(8);
                    return v;
                };
                EXPECT_EQ(dates(walked), dates(libical)) << row << " days " << lo << "-" << hi;
                for (const std::string& t : walked) EXPECT_EQ(t.substr(8), std::string(s.Text).substr(8)) << row;
            }
}

// Rules with parts beyond a plain series come out on libical's days too, however the walk
// takes them (instance by instance, or a dense day at a time).
TEST(RecurrenceWalk, RulesWithOtherPartsGiveLibicalsDays) {
    const icaltimetype start = icaltime_from_string("20260318T100000");
    const std::int32_t lo = DayNumber(2026, 1, 1), hi = DayNumber(2027, 6, 30);
    for (const char* text :
         {"FREQ=HOURLY;INTERVAL=29", "FREQ=WEEKLY;BYDAY=2MO", "FREQ=MONTHLY;BYDAY=MO", "FREQ=DAILY;BYHOUR=9",
          "FREQ=WEEKLY;BYMONTH=3", "FREQ=YEARLY;BYMONTHDAY=1", "FREQ=MONTHLY;BYSETPOS=1;BYDAY=MO",
          "FREQ=YEARLY;BYWEEKNO=3", "FREQ=YEARLY;BYYEARDAY=7", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;WKST=WE"}) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(text);
        std::set<std::int32_t> walked, libical;
        for (const std::string& t : ByLibical(rule, start, lo, hi))
            libical.insert(DayOf(icaltime_from_string(t.c_str())));
        TRecurrenceWalk walk;
        walk.Charge = [](std::int64_t) {};
        walk.DenseDay = [&](const icaltimetype& first, const icaltimetype&, const std::optional<icaltimetype>&) {
            walked.insert(DayOf(first));
        };
        walk.Instance = [&](const icaltimetype& t) {
            if (DayOf(t) >= lo && DayOf(t) <= hi) walked.insert(DayOf(t));
            return true;
        };
        ASSERT_EQ(WalkRecurrence(rule, start, lo, hi, walk), TWalkResult::Walked) << text;
        EXPECT_FALSE(libical.empty()) << text;
        EXPECT_EQ(walked, libical) << text;
    }
}

// A sub-daily series counted without BY parts ends where libical's count ends it, or at its
// UNTIL where that comes first (RFC 5545 allows only one of them; files have both). In a zone
// across a change of the clocks libical moves the rest of the series by the gap: there the
// wall clock's reading, python3-dateutil's, is checked by calendar_corpus_check.py. A BY part
// leaves the series counted instance by instance.
TEST(CountedSubDailyRules, EndWhereLibicalsCountEnds) {
    const char* rules[] = {"FREQ=SECONDLY;COUNT=90000",
                           "FREQ=SECONDLY;INTERVAL=7;COUNT=40000",
                           "FREQ=MINUTELY;COUNT=1",
                           "FREQ=MINUTELY;INTERVAL=45;COUNT=5000",
                           "FREQ=HOURLY;INTERVAL=5;COUNT=3000",
                           "FREQ=SECONDLY;INTERVAL=3600;COUNT=30"};
    const TStart starts[] = {
        {"20270327T221500", nullptr},  // floating
        {"20271231T221517Z", nullptr}, // UTC, into the next year
        {"00010101T000000Z", nullptr}, // the first day there is
        {"20240228T230000", nullptr},  // across a leap day
    };
    for (const char* text : rules)
        for (const TStart& s : starts)
            for (const char* until : {"", "20280101T000000Z", "00010101T050000Z", "20270328T050000", "20240229"}) {
                icalrecurrencetype rule = icalrecurrencetype_from_string(text);
                if (*until != '\0') rule.until = icaltime_from_string(until);
                const icaltimetype start = StartOf(s);
                const std::string row = std::string(text) + " from " + s.Text + " until " + until;
                const std::optional<icalrecurrencetype> uncounted = CountAsUntil(rule, start);
                ASSERT_TRUE(uncounted) << row;
                EXPECT_EQ(uncounted->count, 0) << row;
                icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
                icaltimetype last = icaltime_null_time();
                for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                     t = icalrecur_iterator_next(it))
                    last = t;
                icalrecur_iterator_free(it);
                if (icaltime_is_null_time(last)) { // UNTIL before DTSTART: nothing, counted or not
                    EXPECT_LT(icaltime_compare(uncounted->until, start), 0) << row;
                    continue;
                }
                // Where UNTIL comes first, libical's last instance is the last before it.
                if (icaltime_compare(uncounted->until, last) != 0) {
                    EXPECT_EQ(icaltime_compare(uncounted->until, rule.until), 0) << row;
                    EXPECT_LE(icaltime_compare(last, rule.until), 0) << row;
                    continue;
                }
                EXPECT_EQ(std::string(icaltime_as_ical_string(uncounted->until)), icaltime_as_ical_string(last)) << row;
            }
    const icaltimetype start = icaltime_from_string("20270101T000000Z");
    // Beyond the calendar's last day the count ends nothing.
    const std::optional<icalrecurrencetype> forever =
        CountAsUntil(icalrecurrencetype_from_string("FREQ=HOURLY;INTERVAL=1000;COUNT=2000000000"), start);
    ASSERT_TRUE(forever);
    EXPECT_TRUE(icaltime_is_null_time(forever->until));
    EXPECT_EQ(forever->count, 0);
    for (const char* text : {"FREQ=SECONDLY;BYMINUTE=0;COUNT=5", "FREQ=HOURLY;BYDAY=MO;COUNT=5", "FREQ=MINUTELY",
                             "FREQ=DAILY;COUNT=5", "FREQ=HOURLY;BYSETPOS=1;COUNT=5", "FREQ=MINUTELY;BYMONTH=3;COUNT=5"})
        EXPECT_FALSE(CountAsUntil(icalrecurrencetype_from_string(text), start)) << text;
    EXPECT_FALSE(CountAsUntil(icalrecurrencetype_from_string("FREQ=HOURLY;COUNT=5"), icaltime_from_string("20270101")));
}

// A timed series with EXDATEs in its zone, in UTC and as a date, seen from two zones: the
// days libical's expansion of the whole component gives, in the viewer's zone.
std::set<std::string> LibicalDays(const std::string& event, std::int32_t year, const char* viewer) {
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + event + "END:VCALENDAR\r\n";
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    icalcomponent_add_component(calendar, icalcomponent_new_clone(icaltimezone_get_component(
                                              icaltimezone_get_builtin_timezone("Europe/Berlin"))));
    icalcomponent* vevent = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    struct TContext {
        std::set<std::string> days;
        icaltimezone* viewer;
        std::int32_t year;
    } context{{}, icaltimezone_get_builtin_timezone(viewer), year};
    icaltimetype from = icaltime_null_date(), to = icaltime_null_date();
    from.year = year - 1, from.month = 12, from.day = 29;
    to.year = year + 1, to.month = 1, to.day = 3;
    icalcomponent_foreach_recurrence(
        vevent, from, to,
        [](icalcomponent*, struct icaltime_span* span, void* data) {
            auto* c = static_cast<TContext*>(data);
            const icaltimetype t = icaltime_from_timet_with_zone(span->start, 0, c->viewer);
            char day[16];
            std::snprintf(day, sizeof day, "%04d-%02d-%02d", t.year, t.month, t.day);
            if (t.year == c->year) c->days.insert(day);
        },
        &context);
    icalcomponent_free(calendar);
    return context.days;
}

TEST(PlainRules, WholeEventsWithExdatesMatchLibical) {
    const char* events[] = {
        "DTSTART;TZID=Europe/Berlin:20250105T233000\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,WE\r\n"
        "EXDATE;TZID=Europe/Berlin:20260329T233000,20261025T233000\r\nEXDATE:20260107T223000Z\r\n",
        "DTSTART;TZID=Europe/Berlin:20260101T003000\r\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=150\r\n"
        "EXDATE;TZID=Europe/Berlin:20260329T003000\r\nEXDATE:20260402T223000Z\r\n",
        "DTSTART;TZID=Europe/Berlin:20240331T013000\r\nRRULE:FREQ=MONTHLY;UNTIL=20261231T000000Z\r\n"
        "EXDATE;TZID=Europe/Berlin:20260531T013000\r\n",
        "DTSTART:20200229T230000Z\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\nEXDATE:20240229T230000Z\r\n",
    };
    for (const char* body : events) {
        bool any = false;
        for (const char* viewer : {"Europe/Berlin", "America/New_York"})
            for (const std::int32_t year : {2024, 2026, 2028}) {
                const std::string event = "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:S\r\n" +
                                          std::string(body) + "END:VEVENT\r\n";
                const std::string text =
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + event + "END:VCALENDAR\r\n";
                std::set<std::string> ours;
                for (const TMarkedDay& d : ParseEventDays(text, "t.ics", year, year, viewer)) {
                    char day[16];
                    std::snprintf(day, sizeof day, "%04d-%02d-%02d", d.Date.Jahr, d.Date.Monat, d.Date.Tag);
                    ours.insert(day);
                }
                const std::set<std::string> theirs = LibicalDays(event, year, viewer);
                any = any || !theirs.empty();
                EXPECT_EQ(ours, theirs) << body << " from " << viewer << " in " << year;
            }
        EXPECT_TRUE(any) << body;
    }
}

} // namespace
