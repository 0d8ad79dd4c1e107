// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.hpp"
#include "orvanta/errors.hpp"
#include "process.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace orvanta;
namespace fs = std::filesystem;
using orvanta::testing::RunProcess;

namespace {

cli::TOptions Parse(std::vector<std::string> args) { return cli::ParseCommandLine(args); }

// The page the settings come to, with what the layout chooses filled in.
// The grid page the options come to, as every test here asks for the seed's layout.
TGridPageRequest Page(const cli::TOptions& o) { return std::get<TGridPageRequest>(PrepareRequest(o.settings).Page); }

std::string ParseError(std::vector<std::string> args) {
    return orvanta::testing::ErrorText([&] { Parse(args); });
}

TEST(Options, DefaultsAreThoseOfTheWindow) {
    const cli::TOptions o = Parse({});
    EXPECT_EQ(Page(o).Hoehe, 500);
    EXPECT_EQ(Page(o).Breite, 500);
    EXPECT_EQ(Page(o).Jahr, 2017);
    EXPECT_EQ(Page(o).Monat, 1);
    EXPECT_EQ(Page(o).ZahlenFont, (TFontSpec{"Arial", 10, 0, 0}));
    EXPECT_EQ(Page(o).WochentageFont, (TFontSpec{"Arial", 14, fsBold, 0}));
    EXPECT_EQ(Page(o).MonatFont, (TFontSpec{"Arial", 16, fsBold, 0}));
    EXPECT_EQ(Page(o).KWFont, (TFontSpec{"Arial", 10, 0, 0}));
    EXPECT_EQ(Page(o).MonatFarbe, 0x808080u);
    EXPECT_EQ(Page(o).HintergrundFarbe, 0xFFFFFFu);
    EXPECT_FALSE(o.wholeYear);
    // Nothing given: each layout chooses its own.
    EXPECT_FALSE(o.settings.Width || o.settings.Height || o.settings.DayFont || o.settings.WeekdayFont ||
                 o.settings.MonthFont || o.settings.WeekFont || o.settings.BandColor || o.settings.LineWidth);
}

TEST(Options, ValuesAreRead) {
    const cli::TOptions o = Parse({"--height=604", "--width", "1001", "--year=+2016", "--month", "2", "--whole-year",
                                   "--day-font=DejaVu Serif:12:bold,italic:#FF0000", "--month-font=:20",
                                   "--week-font=::underline,strikeout:clBlue", "--weekday-font=Arial::regular",
                                   "--band-color=clSkyBlue", "--background-color=#102030", "-o", "out"});
    EXPECT_EQ(Page(o).Hoehe, 604);
    EXPECT_EQ(Page(o).Breite, 1001);
    EXPECT_EQ(Page(o).Jahr, 2016);
    EXPECT_EQ(Page(o).Monat, 2);
    EXPECT_TRUE(o.wholeYear);
    EXPECT_EQ(Page(o).ZahlenFont, (TFontSpec{"DejaVu Serif", 12, fsBold | fsItalic, 0x0000FF}));
    EXPECT_EQ(Page(o).MonatFont, (TFontSpec{"Arial", 20, fsBold, 0}));
    EXPECT_EQ(Page(o).KWFont, (TFontSpec{"Arial", 10, fsUnderline | fsStrikeOut, 0xFF0000}));
    EXPECT_EQ(Page(o).WochentageFont, (TFontSpec{"Arial", 14, 0, 0}));
    EXPECT_EQ(Page(o).MonatFarbe, 0xF0CAA6u);
    EXPECT_EQ(Page(o).HintergrundFarbe, 0x302010u);
    EXPECT_EQ(o.outputDir, "out");
}

// The marking options each reach their own field, and the policy's defaults depend on them.
TEST(Options, MarkingOptionsAndTheirDefaults) {
    const cli::TOptions o =
        Parse({"--holidays=de-by", "--events=a.ics", "--events", "b.ics", "--holiday-color=blue",
               "--sunday-color=green", "--saturday-color=#123456", "--names", "--name-font=Liberation Serif:9:italic"});
    EXPECT_EQ(o.settings.HolidayRegion, "DE-BY");
    EXPECT_EQ(o.settings.EventFiles, (std::vector<std::string>{"a.ics", "b.ics"}));
    const TDayMarking m = Page(o).Marking;
    EXPECT_EQ(m.HolidayColor, 0xFF0000u);
    EXPECT_EQ(m.SundayColor, 0x008000u);
    EXPECT_EQ(m.SaturdayColor, 0x563412u);
    EXPECT_TRUE(m.ShowNames);
    EXPECT_EQ(SheetOf(PrepareRequest(o.settings).Page).Marking.NameFont,
              (TFontSpec{"Liberation Serif", 9, fsItalic, 0}));

    // Asked for marks without a colour: red; names in the day font at 70 %, plain.
    const TJobPlan defaults = PrepareRequest(Parse({"--holidays=DE", "--day-font=Arial:20:bold"}).settings);
    EXPECT_EQ(SheetOf(defaults.Page).Marking.HolidayColor, clRed);
    EXPECT_EQ(SheetOf(defaults.Page).Marking.NameFont, (TFontSpec{"Arial", 14, 0, 0}));
    EXPECT_FALSE(SheetOf(defaults.Page).Marking.SundayColor);
    EXPECT_FALSE(SheetOf(PrepareRequest(Parse({}).settings).Page).Marking.HolidayColor); // nothing marked, nothing red
    // A paper is the page's size at 300 dpi unless a resolution is given.
    const TJobPlan a4 = PrepareRequest(Parse({"--paper=a4", "--landscape"}).settings);
    EXPECT_TRUE(a4.Context.PrintResolution);
    EXPECT_EQ(a4.Context.Render.PixelsPerInch, 300);
    EXPECT_EQ(SheetOf(a4.Page).Breite, 3508);
    EXPECT_EQ(SheetOf(a4.Page).Hoehe, 2480);
    EXPECT_EQ(SheetOf(PrepareRequest(Parse({"--paper=A5", "--dpi=100"}).settings).Page).Breite, 583);
}

TEST(Options, SystemColourNamesGiveSystemColours) {
    EXPECT_EQ(Page(Parse({"--background-color=clBtnFace"})).HintergrundFarbe, 0x8000000Fu);
    EXPECT_EQ(Page(Parse({"--band-color=clForm"})).MonatFarbe, 0x8000001Fu);
}

TEST(Options, ShortOptionsAndColourSpellings) {
    const cli::TOptions o = Parse({"-y", "2026", "-m12", "-o", "out", "--band-color=RED", "--background-color=#f80",
                                   "--day-font=::bold:cLsKyBlUe"});
    EXPECT_EQ(Page(o).Jahr, 2026);
    EXPECT_EQ(Page(o).Monat, 12);
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(Page(o).MonatFarbe, 0x0000FFu);
    EXPECT_EQ(Page(o).HintergrundFarbe, 0x0088FFu);
    EXPECT_EQ(Page(o).ZahlenFont.Color, 0xF0CAA6u);
    EXPECT_TRUE(Parse({"-V"}).version);
    EXPECT_TRUE(Parse({"--list-colors"}).listColors);
    struct Row {
        const char* text;
        std::optional<TColor> value;
    };
    for (const Row r : {Row{"gray", 0x808080}, Row{"Gray", 0x808080}, Row{"#FFF", 0xFFFFFF}, Row{"#0a0B0c", 0x0C0B0A},
                        Row{"#12", std::nullopt}, Row{"#GGG", std::nullopt}, Row{"#1234567", std::nullopt},
                        Row{"clNone", std::nullopt}, Row{"", std::nullopt}})
        EXPECT_EQ(ParseColorText(r.text), r.value) << r.text;
}

// Every keyword takes any letter case, as papers, regions and colour names do: the value
// in upper or mixed case sets what the table's spelling sets.
TEST(Options, KeywordsTakeAnyLetterCase) {
    const auto formats = [](const cli::TOptions& o) { return o.settings.Formats; };
    const auto layout = [](const cli::TOptions& o) { return o.settings.Layout; };
    const auto align = [](const cli::TOptions& o) { return o.settings.CenterTexts; };
    const auto fit = [](const cli::TOptions& o) { return o.settings.PhotoFit; };
    const auto style = [](const cli::TOptions& o) { return o.settings.DayFont.value().Style; };
    EXPECT_EQ(formats(Parse({"--format=PDF,Png"})), formats(Parse({"--format=pdf,png"})));
    EXPECT_EQ(formats(Parse({"--format=SVG"})).size(), 1u);
    EXPECT_EQ(layout(Parse({"--layout=WALL"})), TLayoutKind::Wall);
    EXPECT_EQ(layout(Parse({"--layout=Grid"})), TLayoutKind::Grid);
    EXPECT_EQ(align(Parse({"--align=CENTER"})), true);
    EXPECT_EQ(align(Parse({"--align=Start"})), false);
    EXPECT_EQ(fit(Parse({"--photo-fit=Contain"})), TPhotoFit::Contain);
    EXPECT_EQ(fit(Parse({"--photo-fit=COVER"})), TPhotoFit::Cover);
    EXPECT_EQ(style(Parse({"--day-font=Arial:12:Bold,ITALIC"})), fsBold | fsItalic);
    EXPECT_EQ(style(Parse({"--day-font=Arial:12:Regular"})), 0);
    EXPECT_EQ(SheetOf(PrepareRequest(Parse({"--paper=a4"}).settings).Page).Breite, 2480);
    // Only the letters' case: a keyword misspelt is still refused with the table's words.
    EXPECT_THROW(Parse({"--format=PDFX"}), Error);
}

TEST(Options, BadValuesAreRefusedWithTheirName) {
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Row rows[] = {
        {{"--height=0"}, "--height: \"0\""},
        {{"--width=100000"}, "--width: \"100000\""},
        {{"--year=1000000"}, "--year"},
        {{"--year=0"}, "--year"},
        {{"--month=13"}, "--month: \"13\""},
        {{"--month=-3"}, "--month"},
        {{"--height=12px"}, "12px"},
        {{"--height="}, "--height"},
        {{"--height=99999999999999999999"}, "--height"},
        {{"--height= 5"}, "--height"},
        {{"--band-color=greyish"}, "greyish"},
        {{"--band-color=#12345"}, "#12345"},
        {{"--band-color=#GG0000"}, "#GG0000"},
        {{"--band-color=clNone"}, "clNone"},
        {{"--day-font=Arial:0"}, "Größe"},
        {{"--day-font=Arial:10:heavy"}, "Stil"},
        {{"--day-font=Arial:10:bold:nocolor"}, "Farbe"},
        {{"--day-font=a:1:bold:#000000:x"}, "--day-font"},
        {{"--frobnicate"}, "unbekannte Option"},
        {{"--pasword=Zugang-7fQ2"}, "unbekannte Option: \"--pasword=…\""},
        {{"--offline=ja"}, "unbekannte Option: \"--offline=…\""},
        {{"-ubob:geheim"}, "unbekannte Option: \"-u…\""},
        {{"-V2"}, "unbekannte Option: \"-V…\""},
        {{"-übob:geheim"}, "unbekannte Option: \"-ü…\""},
        {{"-u"}, "unbekannte Option: \"-u\""},
        {{"--month"}, "braucht einen Wert"},
        {{"--output-dir="}, "--output-dir"},
        {{"--jobs=0"}, "--jobs: \"0\""},
        {{"--jobs=-2"}, "--jobs"},
        {{"-j", "many"}, "many"},
    };
    for (const Row& r : rows) {
        const std::string text = ParseError(r.args);
        EXPECT_NE(text.find(r.mentions), std::string::npos) << r.args[0] << " gave: " << text;
    }
}

// Values that hold a password, or a login inside a URL: refused with the option and a way
// that keeps the password off the command line, never repeating it.
TEST(Options, PasswordsInValuesAreRefusedUnrepeated) {
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Row rows[] = {
        {{"--user=bob:Pw-9xQ"}, "--password-file"},
        {{"--user", "bob:Pw-9xQ"}, "--password-file"},
        {{"--user=:Pw-9xQ"}, "--password-file"},
        {{"--events=https:/bob:Pw-9xQ@example.org/x"}, "--events: \"https:/example.org/x\""},
        {{"--shade=webcal:bob:Pw-9xQ@example.org/x"}, "--shade: \"webcal:example.org/x\""},
        {{"--list-calendars=https:/bob:Pw-9xQ@example.org/"}, "zwei Schrägstriche"},
        {{"--list-calendars=bob:Pw-9xQ@example.org"}, "--list-calendars"},
        {{"--events=https://bob:Pw-9xQ@example.org:99999/x"}, "Portnummer"},
    };
    for (const Row& r : rows) {
        const std::string text = ParseError(r.args);
        EXPECT_NE(text.find(r.mentions), std::string::npos) << r.args[0] << " gave: " << text;
        EXPECT_EQ(text.find("Pw-9xQ"), std::string::npos) << text;
    }
}

// Options that exclude each other, and values on the edge of what an option takes: each
// refused (with its reason) or taken, whichever side of the edge it is on.
TEST(Options, ConflictsAndBoundsAreHeldOnBothSides) {
    const auto prepared = [](std::vector<std::string> args) {
        try {
            PrepareRequest(Parse(args).settings);
        } catch (const Error& e) { return cli::ErrorText(e); }
        return std::string("(no error)");
    };
    const std::string paper = "--paper legt Breite und Höhe fest";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--paper=A6", "--height=500"},
                                                 {"--paper=A6", "--width=500"},
                                                 {"--height=500", "--paper=A6"},
                                                 {"--paper=A4", "--width=500", "--height=500"},
                                                 {"--paper=A5", "--height", "10"}})
        EXPECT_EQ(prepared(args).rfind(paper, 0), 0u) << args[0] << " " << args[1];
    EXPECT_EQ(prepared({"--paper=A6", "--dpi=100"}), "(no error)");
    EXPECT_EQ(prepared({"--landscape"}), "--landscape gilt nur zusammen mit --paper");
    // Millimetres from 0 to 100, as the message says.
    struct Margin {
        const char* text;
        std::optional<double> value;
    };
    for (const Margin m : {Margin{"0", 0.0}, Margin{"100", 100.0}, Margin{"12.5", 12.5}, Margin{"100.01", std::nullopt},
                           Margin{"-1", std::nullopt}, Margin{"1e2", std::nullopt}}) {
        const std::string arg = std::string("--margin=") + m.text;
        if (m.value) {
            EXPECT_EQ(ParseError({"--layout=wall", arg}), "(no error)") << arg;
            EXPECT_EQ(Parse({"--layout=wall", arg}).settings.MarginMm, m.value) << arg;
        } else {
            EXPECT_NE(ParseError({"--layout=wall", arg}).find("Millimeter von 0 bis 100"), std::string::npos) << arg;
        }
    }
    // The years the calendar has, and no other.
    EXPECT_EQ(Page(Parse({"--year=9999"})).Jahr, 9999);
    EXPECT_EQ(Page(Parse({"--year=1"})).Jahr, 1);
    EXPECT_NE(ParseError({"--year=10000"}).find("erlaubt: ganze Zahl von 1 bis 9999"), std::string::npos);
}

TEST(QuoteForTerminal, WhatATerminalWouldActOnIsNeverListedRaw) {
    struct Row {
        const char* name;
        const char* listed;
    };
    for (const Row r : {
             // Plain: printable UTF-8, also next to the ranges that are quoted.
             Row{"monat_M\xC3\xA4rz.bmp", "monat_M\xC3\xA4rz.bmp"},
             Row{"out dir/monat_Mai.bmp", "out dir/monat_Mai.bmp"}, Row{"it's\\here", "it's\\here"},
             Row{"\xC2\xA0\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xF0\x9F\x93\x85", // U+00A0 U+2029 U+202F U+2065 U+1F4C5
                 "\xC2\xA0\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xF0\x9F\x93\x85"},
             // C0 and DEL.
             Row{"monat_Jan\nuar.bmp", "$'monat_Jan\\nuar.bmp'"}, Row{"a\tb'c\x1b", "$'a\\tb\\'c\\x1b'"},
             Row{"x\x7f\\", "$'x\\x7f\\\\'"},
             // C1: CSI and OSC as two-byte UTF-8.
             Row{"a\xC2\x9B"
                 "31mb",
                 "$'a\\u009b31mb'"},
             Row{"\xC2\x9D"
                 "0;title\xC2\x9C",
                 "$'\\u009d0;title\\u009c'"},
             Row{"\xC2\x80\xC2\x9F", "$'\\u0080\\u009f'"},
             // Bidirectional overrides, embeddings, isolates and marks.
             Row{"monat_\xE2\x80\xAE"
                 "pmb.exe",
                 "$'monat_\\u202epmb.exe'"},
             Row{"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "$'\\u202a\\u202b\\u202c\\u202d'"},
             Row{"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "$'\\u2066\\u2067\\u2068\\u2069'"},
             Row{"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "$'\\u200e\\u200f\\u061c'"},
             // Not UTF-8: each byte as it is in the file name.
             Row{"a\xFF"
                 "b",
                 "$'a\\xffb'"},
             Row{"\xE2\x80", "$'\\xe2\\x80'"},                   // cut short
             Row{"\xC0\xAF", "$'\\xc0\\xaf'"},                   // overlong "/"
             Row{"\xED\xA0\x80", "$'\\xed\\xa0\\x80'"},          // a surrogate
             Row{"\xF4\x90\x80\x80", "$'\\xf4\\x90\\x80\\x80'"}, // beyond U+10FFFF
             Row{"\x80x", "$'\\x80x'"},                          // a lone continuation byte
         })
        EXPECT_EQ(cli::QuoteForTerminal(r.name), r.listed) << r.name;
    // On stderr the same characters are escaped in place, the rest of the message kept.
    EXPECT_EQ(cli::EscapeForTerminal("Datei \"a\x1b]0;x\x07\xE2\x80\xAE\xFF'\\\" f\xC3\xBCr"),
              "Datei \"a\\x1b]0;x\\x07\\u202e\\xff'\\\" f\xC3\xBCr");
}

TEST(Options, NotesForOptionsWithNothingToActOn) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> notes;
    };
    const std::string names = "Hinweis: --names ohne --holidays oder --events: es gibt keine Namen zu schreiben";
    const std::string list = "Hinweis: --list-holidays ohne --holidays oder --events: es gibt keine markierten Tage";
    const std::string ages = "Hinweis: --ages ohne --events: es gibt keine Termine, deren Jahre sich zählen ließen";
    const std::string jobs = "Hinweis: --jobs ohne --whole-year: eine einzelne Seite zeichnet ein Auftrag";
    const std::string times = "Hinweis: --no-times ohne --layout=wall: nur das Wandblatt schreibt Uhrzeiten";
    const std::string photo = "Hinweis: --photo ersetzt für den Monat von --month das Bild aus --photos";
    for (const Row& r : std::vector<Row>{{{}, {}},
                                         {{"--names"}, {names}},
                                         {{"--names", "--holidays=DE"}, {}},
                                         {{"--names", "--events=a.ics"}, {}},
                                         {{"--list-holidays"}, {list}},
                                         {{"--list-holidays", "--names", "--whole-year"}, {list}},
                                         {{"--list-holidays", "--holidays=AT"}, {}},
                                         {{"--ages"}, {ages}},
                                         {{"--ages", "--holidays=DE"}, {ages}},
                                         {{"--ages", "--events=a.ics"}, {}},
                                         {{"--no-times", "--events=a.ics"}, {times}},
                                         {{"--no-times", "--layout=wall", "--events=a.ics", "-y", "2027"}, {}},
                                         {{"--layout=grid", "--no-times", "--year-page", "-y", "2027"}, {times}},
                                         {{"--jobs=2"}, {jobs}},
                                         {{"--jobs=2", "--whole-year"}, {}},
                                         {{"--layout=wall", "--photos=b", "--photo=a.jpg", "-y2027"}, {photo}},
                                         {{"--layout=wall", "--photo=a.jpg", "--year=2027"}, {}},
                                         {{"--names", "--jobs=3"}, {names, jobs}}})
        EXPECT_EQ(cli::UsageNotes(Parse(r.args)), r.notes) << ::testing::PrintToString(r.args);
}

// A wall calendar or year page without --year is for the year on the wall now, from October
// on the one to come, and says so; the grid page keeps the seed's 2017.
TEST(Options, WallAndYearPagesTakeTheCurrentYear) {
    struct Row {
        std::vector<std::string> args;
        std::int32_t year;
        bool noted;
    };
    for (const Row& r : std::vector<Row>{
             {{}, 2017, false},
             {{"--today=2026-10-01", "--device=trmnl"}, 2026, false}, // a panel shows today's month
             {{"--layout=wall", "--today=2026-09-30"}, 2026, true},
             {{"--layout=wall", "--today=2026-10-01"}, 2027, true},
             {{"--layout=wall", "--whole-year", "--today=2027-01-05"}, 2027, true},
             {{"--year-page", "--today=2026-12-31"}, 2027, true},
             {{"--year-page", "--layout=wall", "--today=2030-03-01"}, 2030, true},
             {{"--layout=wall", "--today=2026-10-01", "--year=2020"}, 2020, false},
             {{"-y", "2019", "--year-page", "--today=2026-11-11"}, 2019, false},
             {{"--layout=wall", "--today=9999-11-01"}, 9999, true},
             {{"--layout=wall", "--device=kindle", "--today=2026-12-17"}, 2026, false}, // the screen's month
         }) {
        const cli::TOptions o = Parse(r.args);
        EXPECT_EQ(o.settings.Year, r.year) << ::testing::PrintToString(r.args);
        const std::vector<std::string> notes = cli::UsageNotes(o);
        const std::string note = "Hinweis: ohne --year gilt das Jahr " + std::to_string(r.year) +
                                 " (bis September das laufende, ab Oktober das kommende); ein anderes mit --year=JAHR";
        EXPECT_EQ(std::count(notes.begin(), notes.end(), note), r.noted ? 1 : 0) << ::testing::PrintToString(r.args);
    }
    // Without --today: this computer's date.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const std::int32_t year = local.tm_year + 1900 + (local.tm_mon + 1 >= 10 ? 1 : 0);
    EXPECT_EQ(Parse({"--layout=wall"}).settings.Year, year);
    EXPECT_NE(ParseError({"--today=2026-10-01"}).find("--today gilt nur zusammen mit"), std::string::npos);
}

// A device shows the month it hangs in, on the wall layout too, unless told otherwise.
TEST(Options, ADeviceOnTheWallLayoutShowsTodaysMonth) {
    struct Row {
        std::vector<std::string> args;
        std::int32_t year, month;
    };
    for (const Row& r : std::vector<Row>{
             {{"--layout=wall", "--device=kindle", "--today=2027-05-18"}, 2027, 5},
             {{"--layout=wall", "--device=trmnl", "--today=2027-05-18", "--month=3"}, 2027, 3},
             {{"--layout=wall", "--device=trmnl", "--today=2027-05-18", "-y", "2030"}, 2030, 5},
             {{"--device=trmnl", "--today=2027-05-18", "--month=3"}, 2027, 5}, // the panel: always today's
         }) {
        const cli::TOptions o = Parse(r.args);
        EXPECT_EQ(o.settings.Year, r.year) << ::testing::PrintToString(r.args);
        EXPECT_EQ(o.settings.Month, r.month) << ::testing::PrintToString(r.args);
    }
}

// ---- the program itself ----

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<orvanta::testing::TTestFolder>(
            "orvanta-cli", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = folder_->Path();
    }
    void TearDown() override { folder_.reset(); }
    orvanta::testing::TRun Run(const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {"LANG=C.UTF-8"}) {
        return RunProcess(ORVANTA_CLI, args, dir_.string(), env);
    }
    std::vector<std::string> Names() const { return folder_->Names(); }
    std::string Read(const std::string& name) const { return folder_->Read(name); }
    std::unique_ptr<orvanta::testing::TTestFolder> folder_;
    fs::path dir_;
};

TEST_F(Cli, DefaultPage) {
    const auto run = Run({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "monat_January.bmp\n");
    EXPECT_EQ(run.err, ""); // no toolkit chatter
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_January.bmp"});
    EXPECT_EQ(fs::file_size(dir_ / "monat_January.bmp"), 750054u);
}

TEST_F(Cli, AWallPageWithoutAYearIsForTheComingOneFromOctober) {
    const auto run = Run({"--layout=wall", "--today=2026-10-01", "--width=300", "--height=200", "--format=png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "kalender_2027-01.png\n");
    EXPECT_NE(run.err.find("Hinweis: ohne --year gilt das Jahr 2027"), std::string::npos) << run.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"kalender_2027-01.png"});
    // A reproducible build's fixed time dates the files, not the calendar.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const std::int32_t year = local.tm_year + 1900 + (local.tm_mon + 1 >= 10 ? 1 : 0);
    const auto fixed = RunProcess(ORVANTA_CLI, {"--layout=wall", "--width=300", "--height=200", "--format=svg"},
                                  dir_.string(), {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=0"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(fixed.out, "kalender_" + std::to_string(year) + "-01.svg\n");
}

// --list-holidays says each entry as the page writes it and in the page's order: on the wall
// page a trip's bar first, then the all-day entries, then the timed ones by their start
// (a name twice a day once, at its earliest); with --ages the years; the grid page, whose
// names carry no time, in the file's order.
TEST_F(Cli, ListedAsThePageShowsThem) {
    const auto event = [](const std::string& uid, const std::string& start, const std::string& name,
                          const std::string& more = "") {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20270101T000000Z\r\nDTSTART" + start + "\r\n" + more +
               "SUMMARY:" + name + "\r\nEND:VEVENT\r\n";
    };
    folder_->Write("t.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//DE\r\n" +
                       event("z", ":20270510T143000Z", "Zahnarzt") + event("t1", ":20270510T100000Z", "Turnen") +
                       event("g", ";VALUE=DATE:19500510", "Geburtstag Oma", "RRULE:FREQ=YEARLY\r\n") +
                       event("f", ":20270510T080000Z", "Frühstück") + event("t2", ":20270510T090000Z", "Turnen") +
                       event("r", ";VALUE=DATE:20270510", "Reise", "DTEND;VALUE=DATE:20270512\r\n") +
                       "END:VCALENDAR\r\n");
    const std::vector<std::string> common = {"--list-holidays", "--events=t.ics", "--year=2027", "--month=5"};
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    for (const Row& r : std::vector<Row>{
             {{"--layout=wall", "--ages"},
              "2027-05-10  Reise  [t.ics]\n2027-05-10  Geburtstag Oma (77)  [t.ics]\n"
              "2027-05-10  08:00 Frühstück  [t.ics]\n2027-05-10  09:00 Turnen  [t.ics]\n"
              "2027-05-10  14:30 Zahnarzt  [t.ics]\n2027-05-11  Reise  [t.ics]\n"},
             {{"--layout=wall", "--no-times"},
              "2027-05-10  Reise  [t.ics]\n2027-05-10  Zahnarzt  [t.ics]\n2027-05-10  Turnen  [t.ics]\n"
              "2027-05-10  Geburtstag Oma  [t.ics]\n2027-05-10  Frühstück  [t.ics]\n2027-05-11  Reise  [t.ics]\n"},
             {{"--ages"},
              "2027-05-10  Zahnarzt  [t.ics]\n2027-05-10  Turnen  [t.ics]\n2027-05-10  Geburtstag Oma (77)  [t.ics]\n"
              "2027-05-10  Frühstück  [t.ics]\n2027-05-10  Reise  [t.ics]\n2027-05-11  Reise  [t.ics]\n"},
         }) {
        std::vector<std::string> args = common;
        args.insert(args.end(), r.args.begin(), r.args.end());
        const auto run = RunProcess(ORVANTA_CLI, args, dir_.string(), {"LANG=C.UTF-8", "TZ=UTC"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, r.out) << ::testing::PrintToString(r.args);
    }
}

TEST_F(Cli, WholeYearUnderAGermanLocale) {
    const auto run = Run({"--whole-year", "--year=2016", "--width=120", "--height=100"}, {"LANG=de_DE.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    const char* months[] = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                            "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
    std::string expected;
    for (const char* m : months) expected += std::string("monat_") + m + ".bmp\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(Names().size(), 12u);

    // A single month from the same inputs gives the same bytes as its pass in the year.
    const std::string february = Read("monat_Februar.bmp");
    fs::remove(dir_ / "monat_Februar.bmp");
    ASSERT_EQ(Run({"--month=2", "--year=2016", "--width=120", "--height=100"}, {"LANG=de_DE.UTF-8"}).status, 0);
    EXPECT_EQ(Read("monat_Februar.bmp"), february);
}

// The calendar ends with 9999: a later year is a bad option, whatever the formats (a
// vector-only page must not get as far as an empty file).
TEST_F(Cli, YearsTheCalendarRefuses) {
    for (const char* year : {"10000", "70000"}) {
        for (const char* format : {"--format=bmp", "--format=svg", "--format=pdf"}) {
            for (const char* whole : {"--month=1", "--whole-year"}) {
                const auto run = Run({std::string("--year=") + year, whole, format});
                EXPECT_EQ(run.status, 2) << year << format;
                EXPECT_EQ(run.err.rfind(std::string("orvanta-cli: ungültiger Wert für --year: \"") + year, 0), 0u)
                    << run.err;
                EXPECT_NE(run.err.find("bis 9999"), std::string::npos) << run.err;
                EXPECT_EQ(run.out, "");
                EXPECT_TRUE(Names().empty()) << year << format;
            }
        }
    }
    const auto last = Run({"--year=9999", "--month=12", "--format=svg"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_December.svg"});
}

// Two pages of one run under one name would leave only the last: refused before anything
// is drawn, as is a name longer than the file system holds.
TEST_F(Cli, NamesThatCannotAllBeSavedAreRefused) {
    struct Row {
        std::vector<std::string> args;
        const char* err;
    };
    const std::string longName(251, 'a');
    for (const Row& r : {
             Row{{"--whole-year", "--file-name=kalender"},
                 "zwei Seiten bekämen denselben Dateinamen \"kalender.bmp\", die spätere ersetzte die frühere: "
                 "das Namensmuster \"kalender\" braucht %m oder %B"},
             Row{{"--whole-year", "--file-name=%Y", "--format=png,svg"},
                 "zwei Seiten bekämen denselben Dateinamen \"2017.png\""},
             Row{{"--whole-year", "--year-page", "--year=2017", "--file-name=jahr_%Y_uebersicht"},
                 "zwei Seiten bekämen denselben Dateinamen \"jahr_2017_uebersicht.bmp\""},
             Row{{"--whole-year", "--format=pdf", "--file-name=jahr_%Y", "--year=2017", "--year-page"}, nullptr},
             Row{{"--whole-year", "--file-name=" + longName + "%m"},
                 "ist 257 Bytes lang, das Dateisystem erlaubt höchstens 255"},
             Row{{"--file-name=" + longName + "xx"}, "ist 257 Bytes lang"},
         }) {
        const auto run = Run(r.args);
        if (r.err == nullptr) { // the documents' name is the year's own, no month file shares it
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Names(), (std::vector<std::string>{"jahr_2017.pdf", "jahr_2017_uebersicht.pdf"}));
            for (const std::string& name : Names()) fs::remove(dir_ / name);
            continue;
        }
        EXPECT_EQ(run.status, 2) << r.args.back();
        EXPECT_NE(run.err.find(r.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Names().empty()) << r.args.back();
    }
    // Each format once, however often it is named: one file, listed once.
    const auto twice = Run({"--format=png,png", "--width=40", "--height=30"});
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(twice.out, "monat_January.png\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_January.png"});
}

TEST_F(Cli, BadOptionIsRefusedBeforeAnythingIsDrawn) {
    const auto run = Run({"--width=0", "--whole-year"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--width"), std::string::npos);
    EXPECT_NE(run.err.find("--help"), std::string::npos);
    EXPECT_TRUE(Names().empty());
}

TEST_F(Cli, HelpIsGerman) {
    const auto run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Aufruf: orvanta-cli"), std::string::npos);
    EXPECT_NE(run.out.find("--whole-year"), std::string::npos);
    EXPECT_NE(run.out.find("2 bei falschen Optionen oder einer Eingabedatei, die sich nicht\nlesen lässt, 128 + "
                           "Signalnummer nach SIGINT, SIGTERM oder SIGHUP"),
              std::string::npos);
    EXPECT_TRUE(Names().empty());
}

// What the user typed reaches stderr with its control characters escaped, in the
// option errors, the folder errors and the face warning alike.
TEST_F(Cli, UserInputOnStderrCannotDriveTheTerminal) {
    folder_->Write("plain", "a file");
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    for (const Row& r : std::vector<Row>{
             {{"--band-color=\x1b]0;pwned\x07"},
              2,
              "orvanta-cli: ungültiger Wert für --band-color: \"\\x1b]0;pwned\\x07\" (erlaubt: #RGB, #RRGGBB oder "
              "ein Farbname wie clGray oder red, siehe --list-colors)\nAufruf: orvanta-cli --help\n"},
             {{"--\xC2\x9B"
               "2J"},
              2,
              "orvanta-cli: unbekannte Option: \"--\\u009b2J\"\nAufruf: orvanta-cli --help\n"},
             {{"-o", "plain/\xE2\x80\xAE"
                     "x\xFF"},
              1,
              "orvanta-cli: Ausgabeordner \"plain/\\u202ex\\xff\" lässt sich nicht anlegen: Kein Verzeichnis\n"},
             {{"--width=20", "--height=20", "--day-font=No Such Face\x1b[2J"},
              0,
              "orvanta-cli: Warnung: Schrift \"No Such Face\\x1b[2J\" ist nicht installiert, stattdessen wird \""},
         }) {
        const auto run = Run(r.args);
        EXPECT_EQ(run.status, r.status) << r.args[0];
        EXPECT_EQ(run.err.substr(0, r.err.size()), r.err);
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
}

// --names and --list-holidays with nothing to name or list say so; the run is as asked.
TEST_F(Cli, NothingToMarkIsNoted) {
    const auto names = Run({"--names", "--width=20", "--height=20"});
    EXPECT_EQ(names.status, 0);
    EXPECT_EQ(names.err,
              "orvanta-cli: Hinweis: --names ohne --holidays oder --events: es gibt keine Namen zu schreiben\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_January.bmp"});
    const auto list = Run({"--list-holidays"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err,
              "orvanta-cli: Hinweis: --list-holidays ohne --holidays oder --events: es gibt keine markierten Tage\n");
    // No note with days to name; a name its cell cannot hold is told instead.
    EXPECT_EQ(Run({"--names", "--holidays=DE", "--width=20", "--height=20"}).err,
              "orvanta-cli: Warnung: 01.01.2017: \"Neujahr\" passt nicht ganz in sein Feld\n");
}

// A face that is not installed is drawn in another one: said on stderr, the page still
// made. The metric-compatible stand-in for Arial is no replacement worth a word.
TEST_F(Cli, ReplacedFaceIsWarnedAbout) {
    const auto run = Run({"--width=40", "--height=40", "--day-font=No Such Face Orvanta:10"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("orvanta-cli: Warnung: Schrift \"No Such Face Orvanta\" ist nicht installiert, "
                            "stattdessen wird \"",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_January.bmp"});
    EXPECT_EQ(Run({"--width=40", "--height=40"}).err, "");
}

TEST_F(Cli, ListHolidaysPrintsTheMonthsMarkedDaysAndDrawsNothing) {
    const auto run = Run({"--holidays=de-by", "--list-holidays", "-y", "2026", "-m", "5"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2026-05-01  Tag der Arbeit  [DE-BY]\n"
                       "2026-05-14  Christi Himmelfahrt  [DE-BY]\n"
                       "2026-05-25  Pfingstmontag  [DE-BY]\n");
    EXPECT_TRUE(Names().empty());
    const auto year = Run({"--holidays=AT", "--list-holidays", "--whole-year", "-y", "2026"});
    EXPECT_EQ(std::count(year.out.begin(), year.out.end(), '\n'), 13);
}

// One event twice on a day is listed once and entered at its earliest start, whichever file
// or line comes first.
TEST_F(Cli, AnEventTwiceOnADayIsOneEntryAtItsEarliestStart) {
    const auto training = [](const char* uid, const char* start) {
        return std::string("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
               "\r\nSUMMARY:Training\r\nEND:VEVENT\r\n";
    };
    const auto calendar = [](const std::string& events) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + events + "END:VCALENDAR\r\n";
    };
    folder_->Write("one.ics", calendar(training("a", "20260318T100000")));
    folder_->Write("two.ics", calendar(training("b", "20260318T180000") + training("c", "20260318T090000")));
    const auto list = Run({"--events=two.ics", "--list-holidays", "-y", "2026", "-m", "3"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "2026-03-18  Training  [two.ics]\n");
    const auto wall = Run(
        {"--events=one.ics", "--events=two.ics", "--layout=wall", "--names", "-y", "2026", "-m", "3", "--format=svg"});
    ASSERT_EQ(wall.status, 0) << wall.err;
    const std::string svg = Read("kalender_2026-03.svg");
    EXPECT_NE(svg.find(">09:00 Training<"), std::string::npos);
    EXPECT_EQ(svg.find(":00 Training<"), svg.rfind(":00 Training<")) << "one entry a day";
}

// A timed trip is listed on each of its days, a party till 02:00 on its evening only; a
// leap-day birthday in a common year where --leap-day puts it; a choice it does not know refused.
TEST_F(Cli, TripsAreListedOnEachDayAndLeapDaysWhereAsked) {
    folder_->Write("klasse.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
                   "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Klassenfahrt (Schullandheim)\r\n"
                   "DTSTART;TZID=Europe/Berlin:20270510T080000\r\nDTEND;TZID=Europe/Berlin:20270514T170000\r\n"
                   "END:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Party\r\n"
                   "DTSTART;TZID=Europe/Berlin:20270515T200000\r\nDTEND;TZID=Europe/Berlin:20270516T020000\r\n"
                   "END:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:3\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Geburtstag Lea\r\n"
                   "DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const auto may = Run({"--events=klasse.ics", "--list-holidays", "-y", "2027", "-m", "5"});
    EXPECT_EQ(may.status, 0) << may.err;
    EXPECT_EQ(may.out, "2027-05-10  Klassenfahrt (Schullandheim)  [klasse.ics]\n"
                       "2027-05-11  Klassenfahrt (Schullandheim)  [klasse.ics]\n"
                       "2027-05-12  Klassenfahrt (Schullandheim)  [klasse.ics]\n"
                       "2027-05-13  Klassenfahrt (Schullandheim)  [klasse.ics]\n"
                       "2027-05-14  Klassenfahrt (Schullandheim)  [klasse.ics]\n"
                       "2027-05-15  Party  [klasse.ics]\n");
    for (const auto& [choice, year, month, out] :
         std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
             {"", "2027", "2", ""},
             {"--leap-day=aus", "2027", "2", ""},
             {"--leap-day=28.2.", "2027", "2", "2027-02-28  Geburtstag Lea  [klasse.ics]\n"},
             {"--leap-day=1.3.", "2027", "2", ""},
             {"--leap-day=1.3.", "2027", "3", "2027-03-01  Geburtstag Lea  [klasse.ics]\n"},
             {"--leap-day=1.3.", "2028", "2", "2028-02-29  Geburtstag Lea  [klasse.ics]\n"},
             {"--leap-day=1.3.", "2028", "3", ""}}) {
        std::vector<std::string> args{"--events=klasse.ics", "--list-holidays", "-y", year, "-m", month};
        if (!choice.empty()) args.push_back(choice);
        const auto run = Run(args);
        EXPECT_EQ(run.status, 0) << choice << " " << year << ": " << run.err;
        EXPECT_EQ(run.out, out) << choice << " " << year << "-" << month;
    }
    const auto bad = Run({"--events=klasse.ics", "--list-holidays", "--leap-day=29.2."});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(
        bad.err.rfind("orvanta-cli: ungültiger Wert für --leap-day: \"29.2.\" (erlaubt: 28.2., 1.3. oder aus)", 0), 0u)
        << bad.err;
}

// A calendar that is no calendar ends the program with 2 before anything is drawn, but
// without the hint at the usage: the options were right. A broken line in a calendar is
// only left out.
TEST_F(Cli, BadMarkingIsRefusedAndABrokenLineLeftOut) {
    folder_->Write("notes.ics", "Einkaufen\nBEGIN:VCALENDAR\nEND:VCALENDAR\n");
    folder_->Write("broken.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART;VALUE=DATE:20260103\nSUMMARY:Fest\n"
                                 "DTSTART 2026\nEND:VEVENT\nEND:VCALENDAR\n");
    for (const auto& [args, text] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--holidays=DE-XX"}, "orvanta-cli: ungültiger Wert für --holidays: \"DE-XX\""},
             {{"--events=notes.ics"},
              "orvanta-cli: Termindatei \"notes.ics\", Zeile 1: keine iCalendar-Zeile (erwartet NAME:WERT)\n"}}) {
        const auto run = Run(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(text, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("Aufruf:") != std::string::npos, args[0] == "--holidays=DE-XX") << run.err;
        EXPECT_EQ(Names(), (std::vector<std::string>{"broken.ics", "notes.ics"})); // nothing drawn
    }
    const auto run = Run({"--events=broken.ics", "--list-holidays", "-y", "2026"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2026-01-03  Fest  [broken.ics]\n");
    EXPECT_EQ(run.err, "orvanta-cli: Warnung: Termindatei \"broken.ics\", Zeile 5: keine iCalendar-Zeile (erwartet "
                       "NAME:WERT), ausgelassen\n");
}

TEST_F(Cli, OutputFolder) {
    fs::create_directory(dir_ / "out");
    const auto run = Run({"-o", "out", "--width=16", "--height=16"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "out/monat_January.bmp\n");
    EXPECT_TRUE(fs::exists(dir_ / "out" / "monat_January.bmp"));

    // A missing folder is made, with its parents; a file in the way is named.
    const auto made = Run({"--output-dir=new/deeper", "-y", "2026", "-m3", "--width=16", "--height=16"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "new/deeper/monat_March.bmp\n");
    folder_->Write("plain", "a file");
    const auto blocked = Run({"-o", "plain/sub"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "orvanta-cli: Ausgabeordner \"plain/sub\" lässt sich nicht anlegen: Kein Verzeichnis\n");
}

TEST_F(Cli, ColourListNamesEveryAcceptedName) {
    const auto run = Run({"--list-colors"});
    EXPECT_EQ(run.status, 0);
    std::size_t lines = 0;
    for (const char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, 51u + 148u);
    for (const char* line : {"clSkyBlue                 #A6CAF0\n", "rebeccapurple             #663399\n",
                             "clBtnFace                 #F0F0F0  (Systemfarbe 15"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST_F(Cli, ReadOnlyMonthStopsTheYearThere) {
    const auto first = Run({"--whole-year", "--width=40", "--height=40"});
    ASSERT_EQ(first.status, 0);
    std::map<std::string, std::string> before;
    for (const auto& n : Names()) before[n] = Read(n);
    fs::permissions(dir_ / "monat_March.bmp", fs::perms::owner_read);

    const auto run = Run({"--whole-year", "--width=41", "--height=40"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "monat_January.bmp\nmonat_February.bmp\n");
    EXPECT_EQ(run.err, "orvanta-cli: Unable to create file \"monat_March.bmp\": die Datei ist schreibgeschützt (" +
                           dir_.string() + ")\n");
    for (const auto& [name, bytes] : before) {
        const bool rewritten = name == "monat_January.bmp" || name == "monat_February.bmp";
        EXPECT_EQ(Read(name) == bytes, !rewritten) << name;
    }
    EXPECT_EQ(Names().size(), 12u); // and no temporary file
}

// A year's files and their listing do not depend on how many workers made them.
TEST_F(Cli, WholeYearIsTheSameForAnyNumberOfJobs) {
    std::map<std::string, std::string> first;
    std::string firstListing;
    for (const char* jobs : {"--jobs=1", "--jobs=2", "--jobs=3", "--jobs=12"}) {
        for (const auto& n : Names()) fs::remove(dir_ / n);
        const auto run = Run({"--whole-year", jobs, "--format=bmp,png,svg,pdf", "--width=230", "--height=170",
                              "--holidays=DE-BY", "--names", "--align=center"},
                             {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000"});
        ASSERT_EQ(run.status, 0) << jobs << ": " << run.err;
        std::map<std::string, std::string> files;
        for (const auto& n : Names()) files[n] = Read(n);
        ASSERT_EQ(files.size(), 37u) << jobs; // 12 x BMP, PNG, SVG and the year's PDF
        if (first.empty()) {
            first = files;
            firstListing = run.out;
            EXPECT_EQ(run.out.substr(0, 54), "monat_January.bmp\nmonat_January.png\nmonat_January.svg\n");
            EXPECT_EQ(run.out.substr(run.out.size() - 14), "jahr_2017.pdf\n");
            continue;
        }
        EXPECT_EQ(run.out, firstListing) << jobs;
        EXPECT_TRUE(files == first) << jobs << " wrote other bytes";
    }
}

// Months finished early by other workers are discarded, never renamed into place, once
// an earlier month has failed.
TEST_F(Cli, FailingMonthStopsAParallelYearThere) {
    fs::create_directory(dir_ / "monat_April.bmp");
    for (const char* m : {"May", "December"}) std::ofstream(dir_ / ("monat_" + std::string(m) + ".bmp")) << "old " << m;
    const auto run = Run({"--whole-year", "--jobs=4", "--width=300", "--height=300"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvanta-cli: Unable to create file \"monat_April.bmp\": an seiner Stelle steht ein Ordner (" +
                           dir_.string() + ")\n");
    EXPECT_EQ(run.out, "monat_January.bmp\nmonat_February.bmp\nmonat_March.bmp\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"monat_April.bmp", "monat_December.bmp", "monat_February.bmp",
                                                 "monat_January.bmp", "monat_March.bmp", "monat_May.bmp"}));
    EXPECT_EQ(Read("monat_May.bmp"), "old May");
    EXPECT_EQ(Read("monat_December.bmp"), "old December");
}

// Every file that was saved is named, also when a later format of the same page fails.
TEST_F(Cli, FilesSavedBeforeAFailureAreNamed) {
    std::ofstream(dir_ / "monat_January.png") << "old";
    fs::permissions(dir_ / "monat_January.png", fs::perms::owner_read);
    const auto run = Run({"--format=bmp,png", "--width=40", "--height=40"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "monat_January.bmp\n");
    EXPECT_EQ(run.err, "orvanta-cli: Unable to create file \"monat_January.png\": die Datei ist schreibgeschützt (" +
                           dir_.string() + ")\n");
    EXPECT_EQ(Read("monat_January.png"), "old");
    EXPECT_EQ(fs::file_size(dir_ / "monat_January.bmp"), 54u + 40u * 120u);
}

} // namespace

namespace {
TEST(NaturalLess, NumbersByValueLettersWithoutCase) {
    const std::vector<std::string> sorted = {"1.jpg",      "2.jpg",       "02b.jpg",     "9.jpg",   "10.jpg", "11.jpg",
                                             "100.jpg",    "a1.jpg",      "A2.jpg",      "a10.jpg", "B.jpg",  "b.jpg",
                                             "bild 3.jpg", "Bild 20.jpg", "bild20a.jpg", "Z.jpg"};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(NaturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " against " << sorted[j];
}
} // namespace

// The pictures go to the months in the order people count, and a run says which went where.
TEST_F(Cli, PhotosInTheOrderPeopleCount) {
    fs::create_directory(dir_ / "bilder");
    const std::vector<std::string> names = {"1.jpg", "2.jpg", "3.jpg", "4.jpg",  "5 Mai.png", "6.jpg",
                                            "7.JPG", "8.jpg", "9.jpg", "10.jpg", "11.jpg",    "12.jpg"};
    for (const std::string& name : names) std::ofstream(dir_ / "bilder" / name) << "x";
    const auto year = Run({"--layout=wall", "--photos=bilder", "--whole-year", "--list-photos"});
    EXPECT_EQ(year.status, 0) << year.err;
    std::string expected;
    for (int m = 1; m <= 12; ++m) {
        char line[64];
        std::snprintf(line, sizeof line, "%02d  bilder/%s\n", m, names[static_cast<std::size_t>(m - 1)].c_str());
        expected += line;
    }
    EXPECT_EQ(year.out, expected);
    const auto march = Run({"--layout=wall", "--photos=bilder", "--month=3", "--list-photos"});
    EXPECT_EQ(march.out, "03  bilder/3.jpg\n");
    const auto alone = Run({"--list-photos"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err.rfind("orvanta-cli: --list-photos gilt nur zusammen mit --photos oder --photo\n", 0), 0u);
    EXPECT_EQ(Names(), std::vector<std::string>{"bilder"});
}

// --help is made from the option table; what it says is recorded, byte for byte.
TEST(Options, HelpIsTheRecordedText) {
    std::ifstream file(ORVANTA_SOURCE_DIR "/tests/data/help.txt", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string recorded((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(cli::HelpText(), recorded);
}

// The option table is the one list: --help (which the completion reads) and the manual page
// name every option in it, and name none that it lacks.
TEST(Options, HelpManPageAndCompletionFollowTheTable) {
    const std::string help = cli::HelpText();
    std::ifstream manFile(ORVANTA_SOURCE_DIR "/man/orvanta-cli.1");
    std::ifstream completionFile(ORVANTA_SOURCE_DIR "/data/completion/orvanta-cli");
    ASSERT_TRUE(manFile && completionFile);
    std::string man((std::istreambuf_iterator<char>(manFile)), {});
    const std::string completion((std::istreambuf_iterator<char>(completionFile)), {});
    for (std::size_t at = 0; (at = man.find("\\-", at)) != std::string::npos;) man.replace(at, 2, "-");
    const auto named = [](const std::string& text, std::string_view option) {
        for (std::size_t at = 0; (at = text.find(option, at)) != std::string::npos; at += option.size()) {
            const std::size_t end = at + option.size();
            const bool starts = at == 0 || std::string_view(" ,[(|\"\n").find(text[at - 1]) != std::string_view::npos;
            const bool ends =
                end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
            if (starts && ends) return true;
        }
        return false;
    };
    std::set<std::string> names;
    for (const cli::TOptionRow& row : cli::kOptionRows) {
        names.insert(std::string(row.Name));
        EXPECT_TRUE(named(help, row.Name)) << row.Name << " is not in --help";
        EXPECT_TRUE(named(man, row.Name)) << row.Name << " is not in orvanta-cli(1)";
        if (!row.Short.empty()) {
            names.insert(std::string(row.Short));
            EXPECT_TRUE(named(help, std::string(row.Short) + ",")) << row.Short << " is not in --help";
        }
    }
    EXPECT_EQ(names.size(),
              2 * cli::kOptionRows.size() - std::count_if(cli::kOptionRows.begin(), cli::kOptionRows.end(),
                                                          [](const cli::TOptionRow& r) { return r.Short.empty(); }))
        << "an option named twice in the table";
    // Every option the help text and the completion's value arms ("--a | --b)") name is one
    // of the table.
    std::string arms;
    std::istringstream lines(completion);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, std::regex(R"(\s+-[-a-z |]*\))"))) arms += line + "\n";
    EXPECT_NE(arms.find("--photo-fit"), std::string::npos) << "no value arms found in the completion";
    const std::regex option(R"((^|[ ,|(])(--?[a-zA-Z][a-z-]*))");
    for (const std::string* text : {&help, static_cast<const std::string*>(&arms)})
        for (std::sregex_iterator it(text->begin(), text->end(), option), end; it != end; ++it)
            EXPECT_EQ(names.count((*it)[2].str()), 1u) << (*it)[2].str() << " is no option of the table";
}
