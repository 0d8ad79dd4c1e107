// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What orvanta-serve reads itself: conditional headers, MACs, device logs, and its config.
#include "config.hpp"
#include "http.hpp"

#include "orvanta/errors.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace orvanta;
using namespace orvanta::serve;

// Each row pairs an If-None-Match value with whether it matches the quoted tag. A weak "W/" prefix
// still matches, and a list matches when any member does, with spaces around the commas allowed.
// "*" matches anything. A bare tag without quotes, a tag with no closing quote, the empty value
// and a list holding no equal member match nothing.
TEST(ServeHeaders, IfNoneMatchListsAndWeakTags) {
    const std::string tag = "\"abc123\"";
    struct {
        const char* header;
        bool matches;
    } const cases[] = {
        {"\"abc123\"", true}, {"W/\"abc123\"", true},  {"\"x\", \"abc123\"", true}, {"  \"x\" ,W/\"abc123\"", true},
        {"*", true},          {"\"abc12\"", false},    {"abc123", false},           {"\"abc123", false},
        {"", false},          {"\"x\",,\"y\"", false},
    };
    // The header text goes into the failure message, so a failing row names itself.
    for (const auto& c : cases) EXPECT_EQ(EtagMatches(c.header, tag), c.matches) << c.header;
}

TEST(ServeHeaders, HttpDatesBothWays) {
    // ParseHttpDate turns the fixed GMT form into seconds since the epoch, and HttpDate writes
    // that same second back as the same text.
    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), std::optional<std::time_t>(784111777));
    EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Only the "Day, DD Mon YYYY HH:MM:SS GMT" form is taken. The dashed form with a two-digit
    // year, the asctime form, a zone other than GMT, day 32, an unknown month and the empty string
    // all give no value.
    for (const char* bad :
         {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC",
          "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Xyz 1994 08:49:37 GMT", ""})
        EXPECT_FALSE(ParseHttpDate(bad)) << bad;
}

TEST(ServeHeaders, MacAddresses) {
    // Lower-case hex is raised to upper case, and colon groups stay separated by colons.
    EXPECT_EQ(NormalMac("aa:bb:cc:dd:ee:0f"), std::optional<std::string>("AA:BB:CC:DD:EE:0F"));
    // Dash separators are rewritten as colons.
    EXPECT_EQ(NormalMac("AA-BB-CC-DD-EE-0F"), std::optional<std::string>("AA:BB:CC:DD:EE:0F"));
    // Refused: five groups, a non-hex digit, no separators at all, seven groups, and the empty
    // string.
    for (const char* bad : {"AA:BB:CC:DD:EE", "AA:BB:CC:DD:EE:FG", "AABBCCDDEEFF", "AA:BB:CC:DD:EE:FF:00", ""})
        EXPECT_FALSE(NormalMac(bad)) << bad;
}

TEST(ServeHeaders, DeviceLogs) {
    // LogEntries counts the elements of the top-level "logs" array, so two objects give 2.
    EXPECT_EQ(LogEntries(R"({"logs":[{"id":1},{"id":2}]})"), std::optional<std::size_t>(2));
    // No value when "logs" is an object, when the top level is an array, when the JSON is cut off
    // or empty, or when the key is spelled differently.
    for (const char* bad : {R"({"logs":{}})", R"([1,2])", R"({"logs":[)", "", R"({"log":[]})"})
        EXPECT_FALSE(LogEntries(bad)) << bad;
}

TEST(ServeHeaders, DeviceFileNamesEndInTheTime) {
    // The long name is shortened so the whole file name fits 31 bytes, while the ten-digit time
    // still ends it.
    const std::string name = DeviceFileName("ein-sehr-langer-name-einer-anzeige", 1797546453);
    EXPECT_LE(name.size(), 31u);
    EXPECT_EQ(name.substr(name.size() - 10), "1797546453");
    // A short name is kept and joined by "_" to the time zero-padded to ten digits, so 5 becomes
    // "0000000005".
    EXPECT_EQ(DeviceFileName("flur", 5), "flur_0000000005");
}

TEST(ServeHeaders, LoggedValuesAreShortAndPrintable) {
    // The escape byte and the newline each become "?", and the other printable bytes stay as they
    // are.
    EXPECT_EQ(LoggedValue("4.1\x1b[2J\n"), "4.1?[2J?");
    // A value of 100 bytes is cut to 64.
    EXPECT_EQ(LoggedValue(std::string(100, 'a')).size(), 64u);
    EXPECT_EQ(JsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

namespace {
// Returns the message of the orvanta::Error that ParseConfig raises for text under the file name
// "p.conf", or "" when the text is accepted. Other exception types pass through.
std::string Refusal(const std::string& text) {
    try {
        (void)ParseConfig(text, "p.conf");
    } catch (const Error& e) { return e.what(); }
    return "";
}
} // namespace

TEST(ServeConfig, KeysAreTheCommandLinesOptions) {
    // Display keys mirror command-line options. A bare "names" becomes a flag, and "ages = nein"
    // leaves its option out. The text after " ; " is dropped. mac, redraw and night go to their
    // own fields rather than into Args.
    const TServeConfig c = ParseConfig("[server]\nlisten = [::1]:9000\n\n[kueche]\ndevice = trmnl-4grey\nnames\n"
                                       "ages = nein\nholidays = DE-BY ; Bayern\nband-color = #ff0000\n"
                                       "mac = aa-bb-cc-dd-ee-ff\nredraw = 04:30\nnight = 23:00-06:00\n",
                                       "p.conf");
    // The brackets around the IPv6 listen address are stripped from Host.
    EXPECT_EQ(c.Host, "::1");
    EXPECT_EQ(c.Port, 9000);
    ASSERT_EQ(c.Displays.size(), 1u);
    const TDisplayConfig& d = c.Displays[0];
    EXPECT_EQ(d.Args, (std::vector<std::string>{"--device=trmnl-4grey", "--names", "--holidays=DE-BY",
                                                "--band-color=#ff0000"}));
    EXPECT_EQ(d.Mac, "AA:BB:CC:DD:EE:FF");
    // Redraw is given in minutes after midnight: 04:30 is 4 * 60 + 30 = 270.
    EXPECT_EQ(d.Redraw, std::optional<int>(270));
    ASSERT_TRUE(d.Night);
    // The window 23:00-06:00 wraps past midnight, so 23:30 (1410) and 05:00 (300) lie inside it,
    // and noon (720) does not.
    EXPECT_TRUE(d.Night->Contains(23 * 60 + 30));
    EXPECT_TRUE(d.Night->Contains(5 * 60));
    EXPECT_FALSE(d.Night->Contains(12 * 60));
    // The month of the options comes from the given date, and the device profile from the --device
    // argument.
    const cli::TOptions o = DisplayOptions(d, {2027, 3, 10});
    EXPECT_EQ(o.settings.Month, 3);
    EXPECT_TRUE(o.settings.ShowNames);
    ASSERT_TRUE(o.device);
    EXPECT_EQ(o.device->Profile->Name, "trmnl-4grey");
}

TEST(ServeConfig, RefusalsNameFileLineAndKey) {
    struct {
        const char* text;
        // The start of the message the text must be refused with: file, line, then key or section,
        // then the reason.
        const char* said;
    } const cases[] = {
        {"[k]\ndevice = trmnl\nfarbe = rot\n", "p.conf:3: Schlüssel \"farbe\": unbekannter Schlüssel"},
        {"[k]\ndevice = trmnl\nagenda-days = 367\n",
         "p.conf:3: Schlüssel \"agenda-days\": ungültiger Wert für --agenda-days"},
        {"[k]\ndevice = trmnl\npassword = x\n", "p.conf:3: Schlüssel \"password\": ein Passwort steht nie"},
        {"[k]\ndevice = trmnl\nnames = vielleicht\n", "p.conf:3: Schlüssel \"names\": ungültiger Wert"},
        {"[k]\ndevice = trmnl\nwidth = 300\n", "p.conf:1: Abschnitt [k]: --device=trmnl bestimmt die Größe selbst"},
        {"[k]\ndevice = trmnl\n[k]\ndevice = kindle\n", "p.conf:3: die Anzeige [k] steht schon in Zeile 1"},
        {"device = trmnl\n", "p.conf:1: Schlüssel \"device\": steht vor dem ersten Abschnitt"},
        {"[k/../x]\n", "p.conf:1: ungültiger Name einer Anzeige"},
        {"[k]\ndevice = trmnl\n[server]\n", "p.conf:3: der Abschnitt [server] steht als erster"},
        {"[server]\nrefresh-min = 600\nrefresh-max = 60\n", "p.conf: refresh-min ist größer als refresh-max"},
        {"[k]\ndevice = trmnl\nevents = ftp://example.org/k.ics\n", "p.conf:3: Schlüssel \"events\": "},
    };
    // Every case must be refused with a message beginning with its expected text. The size clash
    // cites the section's line, not the line of width. The duplicate cites the second section. The
    // refresh clash has no line at all. The last case checks only that the events URL is blamed on
    // its key.
    for (const auto& c : cases) {
        const std::string said = Refusal(c.text);
        // rfind(prefix, 0) == 0 holds only when said starts with the expected text.
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.text << "\n  said: " << said;
    }
}
