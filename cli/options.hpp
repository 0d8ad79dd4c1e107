// The command line of orvanta-cli: every input of a month page as an option.
#pragma once

#include "orvanta/page.hpp"

#include <string>
#include <vector>

namespace orvanta::cli {

struct TOptions {
    TPageRequest request;
    bool wholeYear = false;
    std::string outputDir; // empty: the current directory
    bool help = false;
    bool version = false;
};

// Raises a BadInput error with a German message naming the option and its value.
TOptions ParseCommandLine(const std::vector<std::string>& args);

// Parsers of single option values, shared with the fuzz targets.
std::int32_t ParseInteger(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max);
TColor ParseColor(const std::string& option, const std::string& text);
TFontSpec ParseFont(const std::string& option, const std::string& text, const TFontSpec& base);

extern const char* const kHelpText;

} // namespace orvanta::cli
