// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The days of an iCalendar fixture: a yearly birthday, a weekly event with an exception,
// an all-day event over four days and a timed event near midnight in another time zone;
// and the refusals of files that are not iCalendar.
#include "orvanta/events.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace orvanta;

namespace {

const std::string kData = ORVANTA_TEST_DATA "/events/";

// Runs f with TZ set, as a user in that zone would.
template <class F>
auto InZone(const char* zone, F&& f) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", zone, 1);
    tzset();
    auto result = f();
    if (before) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    return result;
}

std::vector<std::string> Listed(const std::vector<TMarkedDay>& days) {
    std::vector<std::string> lines;
    for (const TMarkedDay& d : days) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.Date.Jahr, d.Date.Monat, d.Date.Tag);
        lines.push_back(std::string(date) + " " + d.Name);
        EXPECT_EQ(d.Source, "family.ics");
    }
    return lines;
}

TEST(ReadEventDays, FixtureMarksExactlyItsDays) {
    const auto berlin = InZone("Europe/Berlin", [] { return ReadEventDays(kData + "family.ics", 2026, 2026); });
    EXPECT_EQ(Listed(berlin),
              (std::vector<std::string>{"2026-01-05 Chorprobe", "2026-01-12 Chorprobe", // 19 January is an exception
                                        "2026-01-26 Chorprobe", "2026-02-02 Chorprobe", "2026-02-09 Chorprobe",
                                        "2026-03-11 Anruf New York", // 20:30 in New York is 01:30 in Berlin
                                        "2026-03-30 Osterferien", "2026-03-31 Osterferien", "2026-04-01 Osterferien",
                                        "2026-04-02 Osterferien", // DTEND 3 April is the first day after
                                        "2026-07-14 Geburtstag Anna"}));
    // Seen from New York the call is on the evening it begins.
    const auto newYork = InZone("America/New_York", [] { return ReadEventDays(kData + "family.ics", 2026, 2026); });
    EXPECT_NE(std::find(newYork.begin(), newYork.end(), TMarkedDay{{2026, 3, 10}, "Anruf New York", "family.ics"}),
              newYork.end());
    // Only the years asked for; the birthday comes back every year.
    const auto later = InZone("Europe/Berlin", [] { return ReadEventDays(kData + "family.ics", 2040, 2041); });
    EXPECT_EQ(Listed(later), (std::vector<std::string>{"2040-07-14 Geburtstag Anna", "2041-07-14 Geburtstag Anna"}));
}

TEST(ReadEventDays, WhatIsNotICalendarIsRefusedWithFileAndLine) {
    struct Row {
        const char* file;
        const char* text;
    };
    for (const Row r : {Row{"broken.ics", "Zeile 5: keine iCalendar-Zeile (erwartet NAME:WERT)"},
                        Row{"notes.ics", "Zeile 1: keine iCalendar-Zeile (erwartet NAME:WERT)"},
                        Row{"missing.ics", ": lässt sich nicht lesen: Datei oder Verzeichnis nicht gefunden"}}) {
        const std::string path = kData + r.file;
        EXPECT_EQ(orvanta::testing::ErrorText([&] { ReadEventDays(path, 2026, 2026); }),
                  "Termindatei \"" + path + "\"" + (r.text[0] == ':' ? "" : ", ") + r.text)
            << r.file;
    }
}

TEST(ReadEventDays, UnbalancedComponentsAreRefused) {
    const orvanta::testing::TTestFolder folder("orvanta-events", "unbalanced");
    folder.Write("a.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260101T100000Z\r\nEND:VCALENDAR\r\n");
    folder.Write("b.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260101T100000Z\r\nEND:VEVENT\r\n");
    EXPECT_EQ(orvanta::testing::ErrorText([&] { ReadEventDays((folder / "a.ics").string(), 2026, 2026); }),
              "Termindatei \"" + (folder / "a.ics").string() + "\", Zeile 4: END:VCALENDAR ohne passendes BEGIN");
    EXPECT_EQ(orvanta::testing::ErrorText([&] { ReadEventDays((folder / "b.ics").string(), 2026, 2026); }),
              "Termindatei \"" + (folder / "b.ics").string() +
                  "\": die Datei endet, bevor BEGIN:VCALENDAR geschlossen ist");
}

} // namespace
