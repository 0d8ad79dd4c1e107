// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of orvanta-cli: every input of a month page as an option.
#pragma once

#include "orvanta/formats.hpp"
#include "orvanta/page.hpp"

#include <array>
#include <optional>

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::cli {

struct TOptions {
    TPageRequest request;
    bool wholeYear = false;
    std::optional<int> jobs; // workers of a whole year; unset: the usable processors
    std::vector<TOutputFormat> formats = {TOutputFormat::Bmp};
    std::optional<int> dpi; // set by --dpi, or 300 by --paper alone
    std::string outputDir;  // empty: the current directory
    bool listColors = false;
    // Marks: the days themselves are read after parsing (PublicHolidays, ReadEventDays).
    std::optional<std::string> holidayRegion;
    std::vector<std::string> eventFiles;
    bool listHolidays = false;
    bool help = false;
    bool version = false;
};

// Raises a BadInput error with a German message naming the option and its value.
TOptions ParseCommandLine(const std::vector<std::string>& args);

struct TPaper {
    std::string Name;
    double WidthMm, HeightMm; // portrait
};
extern const std::array<TPaper, 6> kPapers;
// Pixels of a length at a resolution, halves away from zero (A4 at 300 dpi: 2480 x 3508).
std::int32_t PaperPixels(double millimetres, int dpi);

// Parsers of single option values, shared with the fuzz targets.
std::int32_t ParseInteger(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max);
TColor ParseColor(const std::string& option, const std::string& text);
TFontSpec ParseFont(const std::string& option, const std::string& text, const TFontSpec& base);
std::vector<TOutputFormat> ParseFormats(const std::string& option, const std::string& text);
TPaper ParsePaper(const std::string& option, const std::string& text);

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

extern const char* const kHelpText;
// Every colour name --band-color and the fonts accept, with its value, one a line.
std::string ColorListText();

} // namespace orvanta::cli
