// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of orvanta-cli: every input of a month page as an option.
#pragma once

#include "orvanta/devices.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/formats.hpp"
#include "orvanta/page.hpp"
#include "orvanta/request.hpp"

#include <array>
#include <optional>

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::cli {

struct TOptions {
    // The page's settings as given; the plan (PlanJob)
    // turns them into the job's request.
    TRequestSettings settings;
    bool wholeYear = false;
    std::optional<int> jobs; // workers of a whole year; unset: the usable processors
    std::string outputDir;   // empty: the current directory
    bool listColors = false;
    bool listDevices = false;
    bool listHolidays = false;
    bool listPhotos = false;
    std::optional<std::string> listCalendars; // a server's, account's or principal's URL
    bool help = false;
    bool version = false;
    // --device and the screen page's options, checked together once all are read.
    struct TPanelOptions {
        bool deviceGiven = false; // somewhere on the line: --format then names the device's formats
        std::string deviceName;
        std::optional<std::string> formatText;
        std::optional<int> rotation;
        bool preview = false;
        std::optional<TDate> today;
        std::optional<std::int32_t> agendaDays;
        bool gridGiven = false;
    } panel;
    std::optional<TDeviceOutput> device; // the panel's file instead of the page's formats
    bool yearGiven = false, monthGiven = false;
    // A wall calendar or year page without --year: the year taken from today, for the note.
    std::optional<std::int32_t> currentYear;
};

// Raises a BadInput error with a German message naming the option and its value.
TOptions ParseCommandLine(const std::vector<std::string>& args);
// The options read one by one as ParseCommandLine reads them, not yet checked together
// (FinishPanelOptions): for a front end that names the line an option came from.
TOptions ParseOptionList(const std::vector<std::string>& args);
// After the last option: the device's size, format and page, today's month on a panel page,
// the year from today for a wall calendar or year page without --year; refuses what does
// not go with them.
void FinishPanelOptions(TOptions& options);
// "2027-05-18" as a date, or a German BadInput naming the option.
TDate ParseDate(const std::string& option, const std::string& text);

// How --help shows an option: "  -y, --year=N            Jahr, ..." with the text from
// column 27 and its further lines indented as far.
struct TOptionHelp {
    std::string_view Argument;       // after the name: "=N", empty for a flag
    std::string_view Text;           // its lines as shown, broken with "\n"; empty where Make gives it
    std::string_view Heading = {};   // printed before the entry: the section it opens
    std::size_t Indent = 6;          // columns before the first name
    std::size_t Column = 0;          // the text's first column when the names take 26 or more; 0: two spaces after them
    std::string (*Make)() = nullptr; // a text made from the lists it names, wrapped like the rest
};

struct TParsing;
// One option of the command line: "--name", "-x" or empty, whether it takes a value, how
// --help shows it, and what it sets (the value is empty for a flag).
struct TOptionRow {
    std::string_view Name;
    std::string_view Short;
    bool TakesValue;
    TOptionHelp Help;
    void (*Set)(TParsing& parsing, const std::string& name, const std::string& value);
};
extern const std::vector<TOptionRow> kOptionRows;

// Parsers of single option values, shared with the fuzz targets.
std::int32_t ParseInteger(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max);
TColor ParseColor(const std::string& option, const std::string& text);
TFontSpec ParseFont(const std::string& option, const std::string& text, const TFontSpec& base);
std::vector<TOutputFormat> ParseFormats(const std::string& option, const std::string& text);
TPaper ParsePaper(const std::string& option, const std::string& text);
double ParseMillimetres(const std::string& option, const std::string& text); // 0 to 100

// A file name as it is listed: as it is, or, when it holds what a terminal would act on
// (C0 and C1 controls, bidirectional controls) or bytes that are not UTF-8, in the shell's
// $'...' form, so that a newline in a month name cannot fake a second line nor an escape
// sequence retitle the window.
std::string QuoteForTerminal(const std::string& name);
// A message for stderr with the same characters as escapes, in place, without quoting.
std::string EscapeForTerminal(std::string_view text);

// One-line notes for options that have nothing to act on (--names, --list-holidays
// without --holidays or --events); the run goes on as asked.
std::vector<std::string> UsageNotes(const TOptions& options);

// An error as the command line says it: a setting the policy refuses in the words of its
// options, any other error as it is.
std::string ErrorText(const Error& e);
std::string SettingText(const TSettingFault& fault);

// The --help text, made from the option table: its entries in its order, the lists of
// formats, papers and regions from the lists the parser takes.
std::string HelpText();
// Every colour name --band-color and the fonts accept, with its value, one a line.
std::string ColorListText();
// Every e-paper profile, one a line: its name, size, grey levels or inks, formats.
std::string DeviceListText();

} // namespace orvanta::cli
