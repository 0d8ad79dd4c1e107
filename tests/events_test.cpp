// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The days of iCalendar files: the fixture's yearly, weekly, all-day and timed events; the
// series users most often see drawn wrong (daylight saving, exclusive ends, zones west of
// UTC, series that began long ago); and the refusals of files that are not iCalendar or
// ask for more than a page needs, in German with file and line.
#include "orvanta/events.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvanta;

namespace {

const std::string kData = ORVANTA_TEST_DATA "/events/";

std::vector<std::string> Listed(const std::vector<TMarkedDay>& days) {
    std::vector<std::string> lines;
    for (const TMarkedDay& d : days) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.Date.Jahr, d.Date.Monat, d.Date.Tag);
        lines.push_back(std::string(date) + " " + d.Name);
    }
    return lines;
}

std::string Calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + body + "END:VCALENDAR\r\n";
}
std::string Event(const std::string& lines) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}
std::vector<std::string> Days(const std::string& event, std::int32_t year, const char* zone) {
    return Listed(ParseEventDays(Calendar(Event(event)), "t.ics", year, year, zone));
}
bool Has(const std::vector<std::string>& days, const std::string& day) {
    return std::find(days.begin(), days.end(), day) != days.end();
}

TEST(ReadEventDays, FixtureMarksExactlyItsDays) {
    const auto berlin = ReadEventDays(kData + "family.ics", 2026, 2026, "Europe/Berlin");
    EXPECT_EQ(Listed(berlin),
              (std::vector<std::string>{"2026-01-05 Chorprobe", "2026-01-12 Chorprobe", // 19 January is an exception
                                        "2026-01-26 Chorprobe", "2026-02-02 Chorprobe", "2026-02-09 Chorprobe",
                                        "2026-03-11 Anruf New York", // 20:30 in New York is 01:30 in Berlin
                                        "2026-03-30 Osterferien", "2026-03-31 Osterferien", "2026-04-01 Osterferien",
                                        "2026-04-02 Osterferien", // DTEND 3 April is the first day after
                                        "2026-07-14 Geburtstag Anna"}));
    for (const TMarkedDay& d : berlin) EXPECT_EQ(d.Source, "family.ics");
    // Seen from New York the call is on the evening it begins; the zone is the caller's, not TZ's.
    EXPECT_TRUE(
        Has(Listed(ReadEventDays(kData + "family.ics", 2026, 2026, "America/New_York")), "2026-03-10 Anruf New York"));
    // Only the years asked for; the birthday comes back every year.
    EXPECT_EQ(Listed(ReadEventDays(kData + "family.ics", 2040, 2041, "Europe/Berlin")),
              (std::vector<std::string>{"2040-07-14 Geburtstag Anna", "2041-07-14 Geburtstag Anna"}));
    // A byte-order mark in front changes nothing.
    std::string text;
    {
        std::FILE* f = std::fopen((kData + "family.ics").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(ParseEventDays("\xEF\xBB\xBF" + text, "family.ics", 2026, 2026, "Europe/Berlin"), berlin);
}

// The start on the viewer's clock a wall page writes before the name: converted like the
// day, the earliest where an event begins twice on a day, an override's own, none all day.
// Each marked day of 2027 up to `until` (month * 100 + day) with its start, or "ganztags".
std::vector<std::string> Starts(const std::string& events, const char* zone, int until = 1231) {
    std::vector<std::string> lines;
    for (const TMarkedDay& d : ParseEventDays(Calendar(events), "t.ics", 2027, 2027, zone)) {
        if (d.Date.Monat * 100 + d.Date.Tag > until) continue;
        char line[64];
        if (d.StartMinute < 0) std::snprintf(line, sizeof line, "%02d-%02d ganztags", d.Date.Monat, d.Date.Tag);
        else
            std::snprintf(line, sizeof line, "%02d-%02d %02d:%02d", d.Date.Monat, d.Date.Tag, d.StartMinute / 60,
                          d.StartMinute % 60);
        lines.push_back(line);
    }
    return lines;
}

TEST(ReadEventDays, StartTimesOnTheViewersClock) {
    const auto timed = [](const std::string& event, const char* zone) { return Starts(event, zone); };
    const std::string berlin = Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;TZID=Europe/Berlin:20270302T083000\r\n");
    const struct {
        std::string event;
        const char* zone;
        std::vector<std::string> want;
    } rows[] = {
        {berlin, "Europe/Berlin", {"03-02 08:30"}},
        {berlin, "UTC", {"03-02 07:30"}},
        {berlin, "America/New_York", {"03-02 02:30"}},
        // Past midnight for the viewer: the next day, at its own time.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART:20270302T233000Z\r\n"), "Europe/Berlin", {"03-03 00:30"}},
        // Floating: the same wall clock everywhere.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART:20270302T190000\r\n"), "America/New_York", {"03-02 19:00"}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20270302\r\n"), "Europe/Berlin", {"03-02 ganztags"}},
        // Weekly at 19:00 in Berlin across the change to summer time (28 March), seen in UTC.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;TZID=Europe/Berlin:20270323T190000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"),
         "UTC",
         {"03-23 18:00", "03-30 17:00"}},
        // Twice on a day: the earlier start, whichever is written first.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;TZID=Europe/Berlin:20270302T150000\r\n"
               "RDATE;TZID=Europe/Berlin:20270302T090000,20270304T110000\r\n"),
         "Europe/Berlin",
         {"03-02 09:00", "03-04 11:00"}},
        // A moved instance keeps its own time.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;TZID=Europe/Berlin:20270302T080000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n") +
             Event("UID:1\r\nSUMMARY:Z\r\nRECURRENCE-ID;TZID=Europe/Berlin:20270303T080000\r\n"
                   "DTSTART;TZID=Europe/Berlin:20270303T104500\r\n"),
         "Europe/Berlin",
         {"03-02 08:00", "03-03 10:45"}},
        // Every five hours: each day begins where the grid from DTSTART first reaches it.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART:20270301T081500\r\n"
               "RRULE:FREQ=HOURLY;INTERVAL=5;UNTIL=20270303T235900\r\n"),
         "Europe/Berlin",
         {"03-01 08:15", "03-02 04:15", "03-03 00:15"}},
        // DTSTART off the rule's minutes is no instance; its day's first one is not known here.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART:20270301T081517\r\n"
               "RRULE:FREQ=SECONDLY;INTERVAL=50;BYMINUTE=5;UNTIL=20270302T235959\r\n"),
         "Europe/Berlin",
         {"03-01 ganztags", "03-02 00:05"}},
        // Every seven minutes in two hours of the day: the grid from DTSTART, as python3-dateutil has it.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART:20270301T101530\r\n"
               "RRULE:FREQ=MINUTELY;INTERVAL=7;BYHOUR=14,10;UNTIL=20270304T235959\r\n"),
         "Europe/Berlin",
         {"03-01 10:15", "03-02 10:03", "03-03 10:05", "03-04 10:00"}},
        // UNTIL before the grid reaches its day: the day stays marked, its start unknown.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART:20270301T081500\r\n"
               "RRULE:FREQ=HOURLY;INTERVAL=5;UNTIL=20270302T030000\r\n"),
         "Europe/Berlin",
         {"03-01 08:15", "03-02 ganztags"}},
    };
    for (const auto& row : rows) EXPECT_EQ(timed(row.event, row.zone), row.want) << row.zone << "\n" << row.event;
}

// Each marked day of 2027 with its start (or "ganztags") and the days its occurrence spans.
std::vector<std::string> Spans(const std::string& events, const char* zone, TLeapDay leapDay = TLeapDay::AsWritten,
                               std::int32_t year = 2027) {
    std::vector<std::string> lines;
    for (const TMarkedDay& d : ParseEventDays(Calendar(events), "t.ics", year, year, zone, nullptr, leapDay)) {
        char line[64];
        if (d.StartMinute < 0)
            std::snprintf(line, sizeof line, "%02d-%02d ganztags /%d", d.Date.Monat, d.Date.Tag, d.Span);
        else
            std::snprintf(line, sizeof line, "%02d-%02d %02d:%02d /%d", d.Date.Monat, d.Date.Tag, d.StartMinute / 60,
                          d.StartMinute % 60, d.Span);
        lines.push_back(line);
    }
    return lines;
}

// A timed event that lasts past the next morning is on each of its days, its start on the
// first, as an all-day event over those days; one ending at midnight or in the night's first
// hours (up to 06:00 on the viewer's clock) is on the day it begins.
TEST(ReadEventDays, TimedEventsOverSeveralDaysMarkEachDay) {
    const auto timed = [](const std::string& start, const std::string& end) {
        return Event("UID:1\r\nSUMMARY:Z\r\nDTSTART" + start + "\r\n" + end + "\r\n");
    };
    const struct {
        std::string event;
        const char* zone;
        std::vector<std::string> want;
    } rows[] = {
        // The school trip, Monday 08:00 to Friday 17:00.
        {timed(";TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/Berlin:20270514T170000"),
         "Europe/Berlin",
         {"05-10 08:00 /5", "05-11 ganztags /5", "05-12 ganztags /5", "05-13 ganztags /5", "05-14 ganztags /5"}},
        // A party till two in the morning, one ending at midnight, one at 06:00: one day each.
        {timed(";TZID=Europe/Berlin:20270515T200000", "DTEND;TZID=Europe/Berlin:20270516T020000"),
         "Europe/Berlin",
         {"05-15 20:00 /1"}},
        {timed(";TZID=Europe/Berlin:20270515T200000", "DTEND;TZID=Europe/Berlin:20270516T000000"),
         "Europe/Berlin",
         {"05-15 20:00 /1"}},
        {timed(";TZID=Europe/Berlin:20270515T220000", "DTEND;TZID=Europe/Berlin:20270516T060000"),
         "Europe/Berlin",
         {"05-15 22:00 /1"}},
        // A minute later it is a day of its own.
        {timed(";TZID=Europe/Berlin:20270515T220000", "DTEND;TZID=Europe/Berlin:20270516T060100"),
         "Europe/Berlin",
         {"05-15 22:00 /2", "05-16 ganztags /2"}},
        // Three days ending at midnight: the day of the end is not one of them.
        {timed(";TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/Berlin:20270513T000000"),
         "Europe/Berlin",
         {"05-10 08:00 /3", "05-11 ganztags /3", "05-12 ganztags /3"}},
        // DURATION as DTEND; a floating time on the same clock everywhere.
        {timed(":20270510T100000", "DURATION:P2DT3H"),
         "America/New_York",
         {"05-10 10:00 /3", "05-11 ganztags /3", "05-12 ganztags /3"}},
        // In UTC, 20:00 to 04:30 the next morning; in Berlin 22:00 to 06:30: past the morning.
        {timed(":20270510T200000Z", "DTEND:20270511T043000Z"), "UTC", {"05-10 20:00 /1"}},
        {timed(":20270510T200000Z", "DTEND:20270511T043000Z"),
         "Europe/Berlin",
         {"05-10 22:00 /2", "05-11 ganztags /2"}},
        // An end in another zone than the start: 17:00 in London is 18:00 in Berlin.
        {timed(";TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/London:20270511T050000"),
         "Europe/Berlin",
         {"05-10 08:00 /1"}},
        {timed(";TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/London:20270511T053000"),
         "Europe/Berlin",
         {"05-10 08:00 /2", "05-11 ganztags /2"}},
        // Every weekend from Friday afternoon to Sunday.
        {timed(";TZID=Europe/Berlin:20270507T160000",
               "DTEND;TZID=Europe/Berlin:20270509T140000\r\nRRULE:FREQ=WEEKLY;COUNT=2"),
         "Europe/Berlin",
         {"05-07 16:00 /3", "05-08 ganztags /3", "05-09 ganztags /3", "05-14 16:00 /3", "05-15 ganztags /3",
          "05-16 ganztags /3"}},
        // Begun in the year before, the asked year has its last days; a yearly one from long
        // ago reaches in, too.
        {timed(";TZID=Europe/Berlin:20261230T100000", "DTEND;TZID=Europe/Berlin:20270102T120000"),
         "Europe/Berlin",
         {"01-01 ganztags /4", "01-02 ganztags /4"}},
        {timed(";TZID=Europe/Berlin:20001230T100000", "DTEND;TZID=Europe/Berlin:20010102T120000\r\nRRULE:FREQ=YEARLY"),
         "Europe/Berlin",
         {"01-01 ganztags /4", "01-02 ganztags /4", "12-30 10:00 /4", "12-31 ganztags /4"}},
        // An end before the start, or no end: the day it begins.
        {timed(";TZID=Europe/Berlin:20270510T080000", "DTEND;TZID=Europe/Berlin:20270508T080000"),
         "Europe/Berlin",
         {"05-10 08:00 /1"}},
        {timed(";TZID=Europe/Berlin:20270510T080000", "SUMMARY:Z"), "Europe/Berlin", {"05-10 08:00 /1"}},
    };
    for (const auto& row : rows) EXPECT_EQ(Spans(row.event, row.zone), row.want) << row.zone << "\n" << row.event;
}

// A yearly event on 29 February is in common years where the user asks for it, with the
// years counted as in a leap year; in leap years, and by default, it is as RFC 5545 has it.
TEST(ReadEventDays, LeapDayBirthdaysGoWhereTheUserAsks) {
    const std::string birthday = Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\n");
    const struct {
        std::string event;
        TLeapDay leapDay;
        std::int32_t year;
        std::vector<std::string> want;
    } rows[] = {
        {birthday, TLeapDay::AsWritten, 2027, {}},
        {birthday, TLeapDay::February28, 2027, {"02-28 ganztags /1"}},
        {birthday, TLeapDay::March1, 2027, {"03-01 ganztags /1"}},
        {birthday, TLeapDay::AsWritten, 2028, {"02-29 ganztags /1"}},
        {birthday, TLeapDay::February28, 2028, {"02-29 ganztags /1"}},
        {birthday, TLeapDay::March1, 2028, {"02-29 ganztags /1"}},
        // Not before the year it began; 2100 is no leap year.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20280229\r\nRRULE:FREQ=YEARLY\r\n"),
         TLeapDay::February28,
         2027,
         {}},
        {birthday, TLeapDay::March1, 2100, {"03-01 ganztags /1"}},
        // At its time; an EXDATE takes the day out; UNTIL and COUNT end it.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;TZID=Europe/Berlin:20240229T100000\r\nRRULE:FREQ=YEARLY\r\n"),
         TLeapDay::February28,
         2027,
         {"02-28 10:00 /1"}},
        {birthday + "", TLeapDay::AsWritten, 2026, {}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\n"
               "EXDATE;VALUE=DATE:20270228\r\n"),
         TLeapDay::February28,
         2027,
         {}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;UNTIL=20270227\r\n"),
         TLeapDay::February28,
         2027,
         {}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;UNTIL=20270301\r\n"),
         TLeapDay::March1,
         2027,
         {"03-01 ganztags /1"}},
        // COUNT counts the leap years' instances: two are 2024 and 2028.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;COUNT=2\r\n"),
         TLeapDay::February28,
         2027,
         {"02-28 ganztags /1"}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;COUNT=2\r\n"),
         TLeapDay::February28,
         2029,
         {}},
        // Every second year from 2024: 2026 and 2030, not 2027.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\n"),
         TLeapDay::February28,
         2027,
         {}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\n"),
         TLeapDay::February28,
         2026,
         {"02-28 ganztags /1"}},
        // A rule that says its own days, or what to skip, is as written.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"),
         TLeapDay::March1,
         2027,
         {"02-28 ganztags /1"}},
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29\r\n"),
         TLeapDay::March1,
         2027,
         {"03-01 ganztags /1"}},
        // Monthly on the 29th is no birthday.
        {Event("UID:1\r\nSUMMARY:Z\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=MONTHLY;COUNT=40\r\n"),
         TLeapDay::February28,
         2027,
         {"01-29 ganztags /1", "03-29 ganztags /1", "04-29 ganztags /1", "05-29 ganztags /1", "06-29 ganztags /1"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> got = Spans(row.event, "Europe/Berlin", row.leapDay, row.year);
        if (got.size() > 5) got.resize(5);
        EXPECT_EQ(got, row.want) << static_cast<int>(row.leapDay) << " " << row.year << "\n" << row.event;
    }
    // The years are counted as from the leap year: three on 28 February 2027.
    const auto days =
        ParseEventDays(Calendar(birthday), "t.ics", 2027, 2027, "Europe/Berlin", nullptr, TLeapDay::February28);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].FirstYear, 2024);
}

// A sub-daily series without COUNT is walked a day at a time; its days begin where the same
// series counted, walked instance by instance through libical, begins them. (A minutely
// series with BYHOUR or BYSECOND libical walks off DTSTART's grid; the row above follows
// python3-dateutil there.)
TEST(ReadEventDays, DenseSeriesBeginWhereTheirInstancesBegin) {
    const struct {
        const char *start, *rule, *zone;
    } rows[] = {
        {"20270301T081500", "FREQ=HOURLY;INTERVAL=5", "Europe/Berlin"},
        {"20270301T081000", "FREQ=HOURLY;INTERVAL=7;BYMINUTE=40,10", "Europe/Berlin"},
        {"20270301T081500", "FREQ=HOURLY;INTERVAL=5;BYDAY=MO,WE,FR", "Europe/Berlin"},
        {"20270301T081530", "FREQ=MINUTELY;INTERVAL=45", "Europe/Berlin"},
        {"20270301T080517", "FREQ=SECONDLY;INTERVAL=50;BYMINUTE=5", "Europe/Berlin"},
        {"20270301T090017", "FREQ=SECONDLY;INTERVAL=40;BYHOUR=9", "Europe/Berlin"},
        {"20270301T083000Z", "FREQ=HOURLY;INTERVAL=5", "UTC"},
        // Across the change to summer time (28 March) on the series' own clock.
        {"TZID=Europe/Berlin:20270326T081500", "FREQ=HOURLY;INTERVAL=5", "Europe/Berlin"},
    };
    for (const auto& row : rows) {
        const std::string start = std::string(row.start).find('=') != std::string::npos ? std::string(";") + row.start
                                                                                        : std::string(":") + row.start;
        const auto series = [&](const std::string& end) {
            return Event("UID:1\r\nSUMMARY:Z\r\nDTSTART" + start + "\r\nRRULE:" + row.rule + end + "\r\n");
        };
        const std::vector<std::string> counted = Starts(series(";COUNT=2000"), row.zone, 310);
        ASSERT_GT(Starts(series(";COUNT=2000"), row.zone).size(), counted.size()) << row.rule; // reaches past them
        EXPECT_EQ(Starts(series(""), row.zone, 310), counted) << row.start << " " << row.rule;
        EXPECT_EQ(Starts(series(";UNTIL=20270310T235959"), row.zone, 310), counted) << row.start << " " << row.rule;
    }
}

TEST(ReadEventDays, SeriesLandOnTheirLocalDays) {
    // Weekly at 09:00 Berlin across the change to summer time (29 March): still Mondays,
    // and from New York still the same Monday (03:00 or 04:00 there).
    const std::string weekly = "DTSTART;TZID=Europe/Berlin:20260316T090000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
                               "SUMMARY:W\r\n";
    const std::vector<std::string> mondays{"2026-03-16 W", "2026-03-23 W", "2026-03-30 W", "2026-04-06 W"};
    EXPECT_EQ(Days(weekly, 2026, "Europe/Berlin"), mondays);
    EXPECT_EQ(Days(weekly, 2026, "America/New_York"), mondays);
    // Late evening in Los Angeles is the next day in UTC, its own day at home.
    const std::string late = "DTSTART;TZID=America/Los_Angeles:20260310T230000\r\nSUMMARY:L\r\n";
    EXPECT_EQ(Days(late, 2026, "America/Los_Angeles"), std::vector<std::string>{"2026-03-10 L"});
    EXPECT_EQ(Days(late, 2026, "UTC"), std::vector<std::string>{"2026-03-11 L"});
    // An all-day event's DTEND is exclusive across a month boundary.
    EXPECT_EQ(Days("DTSTART;VALUE=DATE:20260130\r\nDTEND;VALUE=DATE:20260202\r\nSUMMARY:A\r\n", 2026, "UTC"),
              (std::vector<std::string>{"2026-01-30 A", "2026-01-31 A", "2026-02-01 A"}));
    // 00:30 Berlin on 1 January is 31 December the year before in New York: the expansion
    // reaches past the asked year by the zone offsets.
    const std::string newYear = "DTSTART;TZID=Europe/Berlin:20200101T003000\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:N\r\n";
    EXPECT_EQ(Days(newYear, 2026, "America/New_York"), std::vector<std::string>{"2026-12-31 N"});
    EXPECT_EQ(Days(newYear, 2026, "Europe/Berlin"), std::vector<std::string>{"2026-01-01 N"});
    // A series that began long ago still reaches the asked year, to its last day.
    const auto hourly = Days("DTSTART:20000101T000000Z\r\nRRULE:FREQ=HOURLY\r\nSUMMARY:H\r\n", 2026, "UTC");
    EXPECT_EQ(hourly.size(), 365u);
    const auto fiveMinutes =
        Days("DTSTART:20250101T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=5\r\nSUMMARY:F\r\n", 2026, "UTC");
    ASSERT_EQ(fiveMinutes.size(), 365u);
    EXPECT_EQ(fiveMinutes.back(), "2026-12-31 F");
    // A sparse sub-daily grid is followed exactly: every 36 hours skips every third day.
    EXPECT_EQ(
        Days("DTSTART:20260101T000000Z\r\nRRULE:FREQ=HOURLY;INTERVAL=36;UNTIL=20260107T000000Z\r\n"
             "SUMMARY:S\r\n",
             2026, "UTC"),
        (std::vector<std::string>{"2026-01-01 S", "2026-01-02 S", "2026-01-04 S", "2026-01-05 S", "2026-01-07 S"}));
    // An hourly rule hits at DTSTART's minute (or its BYMINUTE), not across the whole hour:
    // 18:45 UTC is a quarter past midnight in India, the next day only. Nor does it hit before
    // DTSTART or after UNTIL on their days.
    struct Dense {
        std::string start, rule;
        std::vector<std::string> days;
    };
    for (const Dense& d : {Dense{"20260105T184500Z",
                                 "FREQ=HOURLY;BYHOUR=18;BYDAY=MO;UNTIL=20260120T000000Z",
                                 {"2026-01-06 D", "2026-01-13 D", "2026-01-20 D"}},
                           Dense{"20260105T184500Z",
                                 "FREQ=HOURLY;BYHOUR=18;BYMINUTE=15,50;BYDAY=MO;UNTIL=20260120T000000Z",
                                 {"2026-01-06 D", "2026-01-12 D", "2026-01-13 D", "2026-01-19 D", "2026-01-20 D"}},
                           Dense{"20260105T120000Z", "FREQ=HOURLY;BYHOUR=11;UNTIL=20260107T000000Z", {"2026-01-06 D"}}})
        EXPECT_EQ(Days("DTSTART:" + d.start + "\r\nRRULE:" + d.rule + "\r\nSUMMARY:D\r\n", 2026, "Asia/Kolkata"),
                  d.days)
            << d.rule;
    // A period RDATE, many EXDATEs, and a name far too long for a day cell, kept once per day.
    const auto extra = Days("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                            "EXDATE;VALUE=DATE:20260102\r\nRDATE;VALUE=PERIOD:20260301T100000Z/PT1H\r\nSUMMARY:" +
                                std::string(5000, 'x') + "\r\n",
                            2026, "UTC");
    ASSERT_EQ(extra.size(), 3u);
    EXPECT_EQ(extra[0].substr(0, 11), "2026-01-01 ");
    EXPECT_EQ(extra[1].substr(0, 11), "2026-01-03 ");
    EXPECT_EQ(extra[2].substr(0, 11), "2026-03-01 ");
    EXPECT_LT(extra[0].size(), 300u);
}

TEST(ReadEventDays, WhatCannotBeReadIsRefusedInGermanNamingTheFile) {
    const orvanta::testing::TTestFolder folder("orvanta-events", "unreadable");
    const std::string dir = (folder / "d.ics").string(), fifo = (folder / "f.ics").string();
    std::filesystem::create_directory(dir);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string path, text;
    };
    for (const Row& r :
         {Row{kData + "notes.ics", ", Zeile 1: keine iCalendar-Zeile (erwartet NAME:WERT)"},
          Row{kData + "missing.ics", ": lässt sich nicht lesen: Datei oder Verzeichnis nicht gefunden"},
          Row{dir, ": ist ein Verzeichnis, keine Termindatei"},
          Row{fifo, ": ist keine gewöhnliche Datei (Gerät, FIFO oder Socket)"}, // and does not wait for a writer
          Row{"/dev/zero", ": ist keine gewöhnliche Datei (Gerät, FIFO oder Socket)"}})
        EXPECT_EQ(orvanta::testing::ErrorText([&] { ReadEventDays(r.path, 2026, 2026, "UTC"); }),
                  "Termindatei \"" + r.path + "\"" + r.text)
            << r.path;
}

TEST(ReadEventDays, HostileTextIsRefusedWithLineAndNoRawControls) {
    std::string deep;
    for (int i = 0; i < 30000; ++i) deep += "BEGIN:X-A\r\n";
    for (int i = 0; i < 30000; ++i) deep += "END:X-A\r\n";
    const std::string zone = "BEGIN:VTIMEZONE\r\nTZID:Fast\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                             "RRULE:FREQ=SECONDLY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\n"
                             "END:VTIMEZONE\r\n";
    std::string manyNever;
    for (int i = 0; i < 30; ++i) // each alone within the budget, together not
        manyNever += Event("DTSTART:20000101T000000\r\nSUMMARY:Nie\r\nRRULE:FREQ=MINUTELY;INTERVAL=7;BYMINUTE=1\r\n");
    struct Row {
        std::string text, error;
    };
    for (const Row& r : {
             Row{Calendar("BEGIN:VEVENT\r\nEND:VCALENDAR\r\n"), "Zeile 5: END:VCALENDAR ohne passendes BEGIN"},
             Row{Calendar(Event("DTSTART:20260101T100000Z\r\n")).substr(0, 60),
                 "die Datei endet, bevor BEGIN:VEVENT geschlossen ist"},
             Row{Calendar(deep), "Zeile 35: Komponenten tiefer als 32 Ebenen verschachtelt"},
             // The same characters escaped as the command line escapes them, bidi marks included.
             Row{Calendar("BEGIN:VEVENT\r\nEND:X\x1B\xE2\x80\x8E\xE2\x80\xAE\xD8\x9C\xFF\xC3\x84\r\n"),
                 "Zeile 5: END:X\\x1B\\u200E\\u202E\\u061C\\xFF\xC3\x84 ohne passendes BEGIN"},
             Row{Calendar(std::string("X-A:a\0b\r\n", 9)),
                 "Zeile 4: enthält ein NUL-Byte; eine iCalendar-Datei ist Text"},
             Row{Calendar("") + "X-A:b\r\n" + Calendar(""),
                 "Zeile 5: nach END:VCALENDAR folgt weiterer Inhalt, der nicht mit BEGIN:VCALENDAR beginnt"},
             Row{Calendar("") + Calendar("BEGIN:VEVENT\r\n"), "Zeile 9: END:VCALENDAR ohne passendes BEGIN"},
             Row{Calendar(zone + Event("DTSTART;TZID=Fast:20260301T100000\r\n")),
                 "Zeile 5: die Zeitzone \"Fast\" wechselt öfter als ein paar Mal im Jahr; so eine Regel wird nicht "
                 "aufgelöst"},
             // The budget is the file's: its size and its number of events, no one event blamed.
             Row{Calendar(manyNever), "kB, 30 Termine) lassen sich nicht in vertretbarer Zeit auflösen"},
         }) {
        const std::string error =
            orvanta::testing::ErrorText([&] { ParseEventDays(r.text, "t.ics", 2026, 2026, "UTC"); });
        EXPECT_EQ(error.rfind("Termindatei \"t.ics\"", 0), 0u) << error;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
}

// Several VCALENDARs one after another are one stream, as a CalDAV server's objects come:
// every calendar's events, each with its own calendar's colour, a time zone of one calendar
// known to the next, an event's alarms left out as in a single calendar.
TEST(ReadEventDays, StreamOfCalendarsIsReadWhole) {
    const std::string zone = "BEGIN:VTIMEZONE\r\nTZID:Ost\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                             "TZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const std::string first = Calendar("COLOR:red\r\n" + zone +
                                       Event("UID:a\r\nDTSTART;VALUE=DATE:20260310\r\nSUMMARY:Rot\r\nBEGIN:VALARM\r\n"
                                             "ACTION:DISPLAY\r\nSUMMARY:Alarm\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"));
    const std::string second =
        Calendar(Event("UID:b\r\nDTSTART;TZID=Ost:20260311T050000\r\nSUMMARY:Ohne Farbe\r\n") +
                 Event("UID:c\r\nDTSTART;VALUE=DATE:20260312\r\nCOLOR:blue\r\nSUMMARY:Blau\r\n"));
    std::vector<std::string> warnings;
    const auto days = ParseEventDays(first + second, "t.ics", 2026, 2026, "UTC", &warnings);
    EXPECT_EQ(Listed(days), (std::vector<std::string>{"2026-03-10 Rot", "2026-03-10 Ohne Farbe", "2026-03-12 Blau"}));
    std::vector<std::pair<std::string, std::string>> colors;
    for (const TMarkedDay& d : days) colors.emplace_back(d.Name, d.Color);
    EXPECT_EQ(colors,
              (std::vector<std::pair<std::string, std::string>>{{"Rot", "red"}, {"Ohne Farbe", ""}, {"Blau", "blue"}}));
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // The same events in one calendar mark the same days.
    const auto one = ParseEventDays(
        Calendar(
            first.substr(first.find("BEGIN:VTIMEZONE"), first.find("END:VCALENDAR") - first.find("BEGIN:VTIMEZONE")) +
            second.substr(second.find("BEGIN:VEVENT"), second.find("END:VCALENDAR") - second.find("BEGIN:VEVENT"))),
        "t.ics", 2026, 2026, "UTC");
    EXPECT_EQ(Listed(one), Listed(days));
}

// Calendars as exporters write them, each reduced to what went wrong when such files were
// refused or misread: read as RFC 5545 means them, with a German warning naming the line
// for whatever had to be left out.
TEST(ReadEventDays, ExportersFilesAreReadAndWhatIsLeftOutIsSaid) {
    const std::string choir = Event("UID:chor\r\nDTSTART;TZID=Europe/Berlin:20260928T180000\r\n"
                                    "RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Chor\r\n");
    struct Row {
        const char* what;
        std::string body;
        const char* zone;
        std::vector<std::string> days, warnings;
    };
    const std::vector<Row> rows{
        {"empty TEXT values, as Google writes them",
         Event("UID:a\r\nDTSTART;VALUE=DATE:20261003\r\nSUMMARY:Einheit\r\nDESCRIPTION:\r\nLOCATION:\r\n"),
         "Europe/Berlin",
         {"2026-10-03 Einheit"},
         {}},
        {"an instance moved by RECURRENCE-ID, another cancelled, a cancelled event",
         choir +
             Event("UID:chor\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261012T180000\r\n"
                   "DTSTART;TZID=Europe/Berlin:20261014T180000\r\nSUMMARY:Chor verlegt\r\n") +
             Event("UID:chor\r\nRECURRENCE-ID:20261019T160000Z\r\nDTSTART:20261019T160000Z\r\nSTATUS:CANCELLED\r\n"
                   "SUMMARY:Chor\r\n") +
             Event("UID:weg\r\nDTSTART;VALUE=DATE:20261001\r\nSTATUS:CANCELLED\r\nSUMMARY:Abgesagt\r\n"),
         "Europe/Berlin",
         {"2026-09-28 Chor", "2026-10-05 Chor", "2026-10-14 Chor verlegt"},
         {}},
        {"an override from THISANDFUTURE on moves the rest of the series",
         Event("UID:k\r\nDTSTART:20261001T100000Z\r\nRRULE:FREQ=DAILY;COUNT=6\r\nSUMMARY:Kurs\r\n") +
             Event("UID:k\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20261004T100000Z\r\nDTSTART:20261005T100000Z\r\n"
                   "SUMMARY:Kurs neu\r\n"),
         "UTC",
         {"2026-10-01 Kurs", "2026-10-02 Kurs", "2026-10-03 Kurs", "2026-10-05 Kurs neu", "2026-10-06 Kurs neu",
          "2026-10-07 Kurs neu"},
         {}},
        {"of one UID the highest SEQUENCE wins; an override without its series stands alone",
         Event("UID:s\r\nSEQUENCE:2\r\nDTSTART;VALUE=DATE:20261002\r\nSUMMARY:Neu\r\n") +
             Event("UID:s\r\nSEQUENCE:1\r\nDTSTART;VALUE=DATE:20261001\r\nSUMMARY:Alt\r\n") +
             Event("UID:allein\r\nRECURRENCE-ID;VALUE=DATE:20261005\r\nDTSTART;VALUE=DATE:20261006\r\n"
                   "SUMMARY:Allein\r\n"),
         "UTC",
         {"2026-10-02 Neu", "2026-10-06 Allein"},
         {}},
        {"a timed instance made all-day, an RRULE inside an override not followed",
         Event("UID:t\r\nDTSTART;TZID=Europe/Berlin:20261102T180000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
               "SUMMARY:Treffen\r\n") +
             Event("UID:t\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261102T180000\r\nDTSTART;VALUE=DATE:20261103\r\n"
                   "DTEND;VALUE=DATE:20261105\r\nRRULE:FREQ=DAILY;COUNT=9\r\nSUMMARY:Ausflug\r\n"),
         "Europe/Berlin",
         {"2026-11-03 Ausflug", "2026-11-04 Ausflug", "2026-11-09 Treffen"},
         {}},
        {"overrides with an RRULE and no series in the file: each shown once (khal's test data)",
         Event("UID:o\r\nRECURRENCE-ID:20261012T053000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
               "DTSTART:20261012T083000\r\nSUMMARY:Arbeit\r\n") +
             Event("UID:o\r\nRECURRENCE-ID:20261019T053000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
                   "DTSTART:20261020T083000\r\nSUMMARY:Arbeit\r\n"),
         "UTC",
         {"2026-10-12 Arbeit", "2026-10-20 Arbeit"},
         {}},
        {"an all-day series ended by a time, as Exchange writes it: its last instance kept",
         Event("UID:e\r\nDTSTART;VALUE=DATE:20260706\r\nDTEND;VALUE=DATE:20260707\r\n"
               "RRULE:FREQ=WEEKLY;UNTIL=20260719T220000Z;INTERVAL=2;BYDAY=MO\r\nSUMMARY:Kurs\r\n"),
         "Europe/Berlin",
         {"2026-07-06 Kurs", "2026-07-20 Kurs"},
         {}},
        {"a DATE EXDATE takes out the timed instance of that day on the series' own clock",
         Event("UID:x\r\nDTSTART;TZID=Europe/Berlin:20261001T233000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
               "EXDATE;VALUE=DATE:20261002\r\nSUMMARY:Spät\r\n"),
         "Europe/Berlin",
         {"2026-10-01 Spät", "2026-10-03 Spät"},
         {}},
        {"libical's own X-LIC-ERROR lines, names RFC 5545 does not know (Confluence, RFC 9253)",
         Event("UID:c\r\nDTSTART;VALUE=DATE:20261007\r\nSUMMARY:Sprint\r\nX-LIC-ERROR:No value for LOCATION\r\n"
               "SUBCALENDAR-ID:7f3a\r\nEVENT-ID:12\r\nLINK;LINKREL=\"latest-version\":https://example.org/a\r\n"),
         "UTC",
         {"2026-10-07 Sprint"},
         {}},
        {"an RRULE without value: the event on its first day, said",
         Event("UID:r\r\nDTSTART;VALUE=DATE:20261010\r\nRRULE:\r\nSUMMARY:Flohmarkt\r\n"),
         "UTC",
         {"2026-10-10 Flohmarkt"},
         {"Termindatei \"t.ics\", Zeile 8: RRULE ohne Wert, der Termin \"Flohmarkt\" gilt nur am 10.10.2026"}},
        {"a line without colon (Apple) and a fold without its space: left out, said",
         Event("UID:f\r\nDTSTART;VALUE=DATE:20261011\r\nSUMMARY:Markt\r\nX-APPLE-RADIUS=49.91\r\n"
               "DESCRIPTION:erste Zeile\r\nzweite Zeile ohne Einrückung\r\n"),
         "UTC",
         {"2026-10-11 Markt"},
         {"Termindatei \"t.ics\", Zeile 9: keine iCalendar-Zeile (erwartet NAME:WERT), ausgelassen",
          "Termindatei \"t.ics\", Zeile 11: keine iCalendar-Zeile (erwartet NAME:WERT), ausgelassen"}},
        {"a start that cannot be read drops its event, in German; the next event stands",
         Event("UID:d\r\nDTSTART:2026XX01T100000\r\nSUMMARY:Kaputt\r\n") +
             Event("UID:e\r\nDTSTART;VALUE=DATE:20261012\r\nSUMMARY:Heil\r\n"),
         "UTC",
         {"2026-10-12 Heil"},
         {"Termindatei \"t.ics\", Zeile 7: DTSTART mit unlesbarem Wert \"2026XX01T100000\" im Termin \"Kaputt\", "
          "ausgelassen",
          "Termindatei \"t.ics\", Zeile 4: der Termin \"Kaputt\" hat keinen lesbaren Beginn (DTSTART) und wird "
          "ausgelassen"}},
        {"zones as exporters name them: Windows, a path prefix, the database without VTIMEZONE, unknown",
         Event("UID:w\r\nDTSTART;TZID=W. Europe Standard Time:20261020T003000\r\nSUMMARY:Exchange\r\n") +
             Event("UID:p\r\nDTSTART;TZID=/freeassociation.sourceforge.net/America/New_York:20261020T200000\r\n"
                   "SUMMARY:Pfad\r\n") +
             Event("UID:i\r\nDTSTART;TZID=Asia/Tokyo:20261020T080000\r\nSUMMARY:Tokio\r\n") +
             Event("UID:u\r\nDTSTART;TZID=Mars/Olympus:20261022T233000\r\nSUMMARY:Mars\r\n"),
         "UTC",
         {"2026-10-19 Exchange", "2026-10-19 Tokio", "2026-10-21 Pfad", "2026-10-22 Mars"},
         {"Termindatei \"t.ics\", Zeile 25: unbekannte Zeitzone \"Mars/Olympus\", die Zeiten des Termins \"Mars\" "
          "gelten als UTC"}},
        {"an impossible rule is empty, said, whatever its frequency",
         Event("UID:y\r\nDTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:Y\r\n") +
             Event("UID:z\r\nDTSTART:20260101T000000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"
                   "SUMMARY:Z\r\n"),
         "UTC",
         {},
         {"Termindatei \"t.ics\", Zeile 8: die Wiederholungsregel (RRULE) des Termins \"Y\" trifft nie zu (etwa ein "
          "30. Februar), der Termin wird nicht gezeigt",
          "Termindatei \"t.ics\", Zeile 15: die Wiederholungsregel (RRULE) des Termins \"Z\" trifft nie zu (etwa ein "
          "30. Februar), der Termin wird nicht gezeigt"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> warnings;
        EXPECT_EQ(Listed(ParseEventDays(Calendar(r.body), "t.ics", 2026, 2026, r.zone, &warnings)), r.days) << r.what;
        EXPECT_EQ(warnings, r.warnings) << r.what;
    }
}

// A rule too dense to walk in time costs its own later instances, never the file's other
// events: a sub-daily count without BY parts is where the series ends, and is drawn like the
// same rule without one; what is still too much is walked as far as the work allows, and said.
// DTSTART is the first instance even where UNTIL lies before it (RFC 5545 3.8.5.3).
TEST(ReadEventDays, OneDenseRuleNeverCostsTheFileItsOtherEvents) {
    struct Row {
        const char *start, *rule;
        std::int32_t year;
        std::string days; // of the dense event: first..last (count)
        std::vector<std::string> warnings;
    };
    const std::string line = "Termindatei \"t.ics\", Zeile 14: die Wiederholungsregel (RRULE) des Termins \"Dicht\" ";
    const std::string tooDense = line + "ist zu dicht, um sie in vertretbarer Zeit aufzulösen";
    const std::string untilFirst = line + "endet (UNTIL) vor ihrem Beginn (DTSTART), der Termin gilt nur am ";
    const Row rows[] = {
        {"DTSTART:20270101T000000Z", "FREQ=SECONDLY;COUNT=3000000", 2027, "2027-01-01..2027-02-04 (35)", {}},
        {"DTSTART:20270101T000000Z", "FREQ=SECONDLY;COUNT=100000000", 2027, "2027-01-01..2027-12-31 (365)", {}},
        {"DTSTART:20270101T000000Z", "FREQ=SECONDLY;COUNT=2000000000", 2027, "2027-01-01..2027-12-31 (365)", {}},
        {"DTSTART:20270301T120000Z", "FREQ=SECONDLY;INTERVAL=2;COUNT=3000000", 2027, "2027-03-01..2027-05-09 (70)", {}},
        {"DTSTART:00010101T000000Z", "FREQ=MINUTELY;COUNT=2000000000", 2027, "2027-01-01..2027-12-31 (365)", {}},
        {"DTSTART:20000101T000000Z", "FREQ=HOURLY;INTERVAL=5;COUNT=3000000", 2027, "2027-01-01..2027-12-31 (365)", {}},
        // With BY parts a count is walked from DTSTART: here more than the whole file may take.
        {"DTSTART:20270101T000000Z",
         "FREQ=SECONDLY;BYMINUTE=0,30;COUNT=3000000",
         2027,
         "2027-01-01..2027-01-01 (1)",
         {tooDense + ", der Termin gilt nur am 01.01.2027"}},
        {"DTSTART;VALUE=DATE:00010101",
         "FREQ=DAILY;COUNT=2000000",
         2051,
         "2051-01-01..2051-09-23 (266)",
         {tooDense + "; gezeigt bis zum 23.09.2051, spätere Termine ausgelassen"}},
        {"DTSTART:20270110T090000Z",
         "FREQ=WEEKLY;UNTIL=20260110T090000Z",
         2027,
         "2027-01-10..2027-01-10 (1)",
         {untilFirst + "10.01.2027"}},
        {"DTSTART;VALUE=DATE:20270110",
         "FREQ=DAILY;UNTIL=20270109",
         2027,
         "2027-01-10..2027-01-10 (1)",
         {untilFirst + "10.01.2027"}},
        // A date ends a timed series at its midnight, as libical reads it: before 10:00 that day.
        {"DTSTART:20270110T100000",
         "FREQ=DAILY;UNTIL=20270110",
         2027,
         "2027-01-10..2027-01-10 (1)",
         {untilFirst + "10.01.2027"}},
        {"DTSTART:20270110T100000", "FREQ=DAILY;UNTIL=20270111", 2027, "2027-01-10..2027-01-10 (1)", {}},
    };
    for (const Row& r : rows) {
        const std::string text =
            Calendar(Event("UID:a\r\nDTSTART;VALUE=DATE:" + std::to_string(r.year) + "0105\r\nSUMMARY:Zahnarzt\r\n") +
                     Event(std::string("UID:b\r\n") + r.start + "\r\nRRULE:" + r.rule + "\r\nSUMMARY:Dicht\r\n"));
        std::vector<std::string> warnings;
        std::vector<TMarkedDay> days;
        try {
            days = ParseEventDays(text, "t.ics", r.year, r.year, "UTC", &warnings);
        } catch (const std::exception& e) {
            ADD_FAILURE() << r.rule << ": " << e.what();
            continue;
        }
        std::vector<std::string> dense;
        bool good = false;
        for (const std::string& d : Listed(days)) {
            if (d == std::to_string(r.year) + "-01-05 Zahnarzt") good = true;
            if (d.size() > 11 && d.substr(11) == "Dicht") dense.push_back(d.substr(0, 10));
        }
        EXPECT_TRUE(good) << r.rule;
        EXPECT_EQ(dense.empty() ? "" : dense.front() + ".." + dense.back() + " (" + std::to_string(dense.size()) + ")",
                  r.days)
            << r.start << " " << r.rule;
        EXPECT_EQ(warnings, r.warnings) << r.rule;
    }
}

// The recurrence engine reaches the year 2582: later years are refused as such, before any
// rule is blamed; a file without rules is read in any year.
TEST(ReadEventDays, YearsBeyondTheRecurrenceEngineAreRefusedUpFront) {
    const std::string birthday =
        Calendar(Event("DTSTART;VALUE=DATE:19900714\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Geburtstag\r\n"));
    EXPECT_EQ(Listed(ParseEventDays(birthday, "t.ics", 2582, 2582, "UTC")),
              std::vector<std::string>{"2582-07-14 Geburtstag"});
    EXPECT_EQ(orvanta::testing::ErrorText([&] { ParseEventDays(birthday, "t.ics", 2583, 2583, "UTC"); }),
              "Termindatei \"t.ics\": Wiederholungen werden bis zum Jahr 2582 berechnet, nicht bis 2583");
    EXPECT_EQ(Listed(ParseEventDays(Calendar(Event("DTSTART;VALUE=DATE:30000101\r\nSUMMARY:F\r\n")), "t.ics", 3000,
                                    3000, "UTC")),
              std::vector<std::string>{"3000-01-01 F"});
}

TEST(ReadEventDays, LocalZoneNameComesFromTzOrTheSystem) {
    EXPECT_EQ(LocalZoneName("Europe/Berlin"), "Europe/Berlin");
    EXPECT_EQ(LocalZoneName(":America/New_York"), "America/New_York");
    EXPECT_EQ(LocalZoneName("../../etc/passwd"), "UTC");
    EXPECT_EQ(LocalZoneName(""), "UTC");
}

} // namespace
