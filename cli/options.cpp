// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"
#include "orvanta/file_patterns.hpp"
#include "orvanta/limits.hpp"
#include "orvanta/utf8.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace orvanta::cli {

// Defines the program's command-line interface. One table of option rows, kOptionRows, drives both
// parsing and the --help text. Each row holds a long name, an optional short form, whether it
// takes a value, the layout of its help entry, and a setter that writes into TOptions or its
// request settings through TParsing. ParseOptionList reads the "--name=value", "-xVALUE" and
// separate-value forms, rejects unknown options without echoing their values, and calls the
// matching setter; ParseCommandLine then finishes the panel options. The value parsers report bad
// input by throwing through Bad, the escape helpers make names safe to print on a terminal, and
// UsageNotes lists hints for options that have no effect in the given combination.
const char* const kHelpIntro =
    "Aufruf: orvanta-cli [OPTIONEN]\n"
    "Zeichnet Kalender: Monatsblätter und Wandkalender mit Feiertagen, Terminen aus\n"
    "iCalendar-Dateien und von CalDAV-Servern und Fotos, Jahresübersichten und das Bild für\n"
    "ein E-Paper-Gerät, und speichert sie als BMP, PNG, PDF oder SVG (ein Jahr auch als ein\n"
    "PDF). Ohne Optionen entsteht das Blatt von Anfang an: ein Monat in 8 × 8 Feldern\n"
    "(Monatsname, Wochentage, sechs Wochenzeilen, Kalenderwochen nach ISO 8601) als\n"
    "24-Bit-BMP \"monat_<Monatsname>.bmp\".\n";
// HelpText appends this after the last option entry, so it closes the help with the environment
// variables and the exit codes.
const char* const kHelpEnd =
    "\n"
    "Umgebung: LC_ALL, LC_TIME, LANG bestimmen die Monatsnamen; SOURCE_DATE_EPOCH das\n"
    "Erstellungsdatum in PDF-Dateien (ohne es: 1970-01-01, damit gleiche Aufrufe gleiche\n"
    "Dateien ergeben); https_proxy, http_proxy, no_proxy die Proxys der Abrufe.\n"
    "\n"
    "Jede geschriebene Datei wird auf der Standardausgabe genannt. Rückgabewert: 0 bei Erfolg,\n"
    "1 wenn ein Blatt nicht gezeichnet oder gespeichert, ein Kalender nicht abgerufen\n"
    "oder die Liste der Dateien nicht ausgegeben werden konnte,\n"
    "2 bei falschen Optionen oder einer Eingabedatei, die sich nicht\n"
    "lesen lässt, 128 + Signalnummer nach SIGINT, SIGTERM oder SIGHUP (130, 143, 129).\n";

namespace {

// "a, b, c" or, with a last separator, "a, b oder c".
template <class List, class Name>
std::string Joined(const List& list, Name name, std::string_view last = ", ") {
    std::string out;
    // The separator goes before every element except the first, and "last" is used only before the
    // final one. For three names with last " oder " this gives "a, b oder c"; one name gives just
    // "a", and an empty list gives "".
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += i + 1 == list.size() ? last : ", ";
        out += name(list[i]);
    }
    return out;
}

// An entry whose text is made: the text from column 27, wrapped before column 91, and never
// a line that begins with a dash (the completion reads those as options).
std::string Entry(const std::string& usage, std::string_view text) {
    // The usage is padded to column 26, and a longer usage still gets at least one space. For
    // example, a 14-character usage is padded to 26, while a 30-character one ends with a space at
    // column 31.
    std::string out = usage;
    out.resize(std::max<std::size_t>(out.size() + 1, 26), ' ');
    std::size_t column = out.size();
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        // A word fits when the current column, plus the joining space, plus the word stays within
        // 90. At column 85, the 7-letter word "Vorgabe" gives 85 + 1 + 7 = 93, so it starts a new
        // line.
        const bool fits = column + (first ? 0 : 1) + word.size() <= 90;
        // A word that starts with '-' stays on the current line even when it overflows, so no
        // continuation line ever begins with a dash.
        if (!first && (fits || word.front() == '-')) {
            out += ' ';
            ++column;
        } else if (!first) {
            // A continuation line is indented by 26 spaces, so wrapped text lines up under the
            // first line's text.
            out += "\n" + std::string(26, ' ');
            column = 26;
        }
        out += word;
        column += word.size();
        first = false;
        // This skips the separating space. After the last word, end equals text.size(), so at
        // moves past the end and the loop stops.
        at = end + 1;
    }
    return out + "\n";
}

std::string Usage(const TOptionRow& row) {
    // Builds indentation, then "-y, " when there is a short form, then the name and its argument
    // text. Indent 2 with "-y", "--year" and "=N" gives "  -y, --year=N".
    std::string usage(row.Help.Indent, ' ');
    if (!row.Short.empty()) usage += std::string(row.Short) + ", ";
    return usage + std::string(row.Name) + std::string(row.Help.Argument);
}

// The texts made from the lists and defaults the parser and the policy take.
std::string FormatsHelp() {
    // The format names come from kFormats, the same list ParseFormats accepts, so the help cannot
    // name a format the parser rejects.
    return "Dateiformate, durch Kommas getrennt: " +
           Joined(kFormats, [](const auto& f) { return std::string(f.Name); }) +
           " (Vorgabe bmp); das Blatt wird einmal gezeichnet. Für das ganze Jahr (--whole-year) entsteht mit pdf "
           "statt einer PDF-Datei je Monat eine, jahr_<Jahr>.pdf, mit allen zwölf Monaten";
}

std::string PapersHelp() {
    // The paper names come from kPapers, the table ParsePaper looks names up in.
    return "Papier " +
           Joined(
               kPapers, [](const TPaper& p) { return std::string(p.Name); }, " oder ") +
           ": legt Breite und Höhe fest, bei 300 dpi, wenn --dpi fehlt; nicht mit --width/--height";
}

// "Tageszahlen (Vorgabe Arial:10)": the grid's default font, as --day-font would name it.
std::string FontHelp(std::string_view role, const TFontSpec& font) {
    // The set style bits are appended after a colon, separated by commas, in the order bold,
    // italic, underline, strikeout. Arial at size 10 with bold and italic gives "Tageszahlen
    // (Vorgabe Arial:10:bold,italic)". A font with no style bits ends after the size.
    std::string styles;
    for (const auto& [bit, word] : {std::pair{fsBold, "bold"}, std::pair{fsItalic, "italic"},
                                    std::pair{fsUnderline, "underline"}, std::pair{fsStrikeOut, "strikeout"}})
        if ((font.Style & bit) != 0) {
            styles += styles.empty() ? ':' : ',';
            styles += word;
        }
    return std::string(role) + " (Vorgabe " + font.Name + ":" + std::to_string(font.Size) + styles + ")";
}

std::string FileNameHelp() {
    // Names both default patterns, kGridFileName for the grid sheet and kWallFileName for
    // --layout=wall.
    return std::string("Name der Monatsdateien vor der Endung: %Y Jahr, %m Monat (01 bis 12), %B Monatsname, %% ein "
                       "Prozentzeichen; ohne \"/\" (Vorgabe ") +
           kGridFileName + ", mit --layout=wall " + kWallFileName + ")";
}

std::string RegionsHelp() {
    return "gesetzliche Feiertage: " +
           Joined(
               kHolidayRegions,
               [](std::string_view r) {
                   // Only DE and AT get a note in parentheses; every other region code is listed
                   // bare.
                   return std::string(r) + (r == "DE" ? " (bundesweit)" : r == "AT" ? " (Österreich)" : "");
               },
               " oder ") +
           "; aus den Regeln berechnet. Vor 1990 gelten die Regeln von 1990, ohne den 3. Oktober; ältere Gesetze "
           "sind nicht nachgebildet";
}

} // namespace

std::string HelpText() {
    std::string help = kHelpIntro;
    // Rows are emitted in table order, and each row's Heading, which may be empty or a section
    // title, comes before its entry.
    for (const TOptionRow& row : kOptionRows) {
        help += row.Help.Heading;
        const std::string usage = Usage(row);
        // Rows with a Make function get their text generated and wrapped by Entry. The other rows
        // keep their hand-written line breaks.
        if (row.Help.Make != nullptr) {
            help += Entry(usage, row.Help.Make());
            continue;
        }
        std::string entry = usage;
        // An explicit Column wins. Otherwise the text starts at 26, or two spaces after a usage
        // that is already 26 or longer. "  --background-color=FARBE" is exactly 26 characters, so
        // its text starts at column 28.
        entry.resize(row.Help.Column != 0 ? row.Help.Column : usage.size() < 26 ? 26 : usage.size() + 2, ' ');
        for (const char c : row.Help.Text) {
            entry += c;
            // Each hand-written line break is followed by 26 spaces, so continuation lines line up
            // with the entries that Entry wraps.
            if (c == '\n') entry += std::string(26, ' ');
        }
        help += entry + "\n";
    }
    return help + kHelpEnd;
}

namespace {

// Always throws a BadInput error that names the option, the rejected text in quotes and what is
// allowed. Because it is noreturn, callers such as ParseColor and ParsePaper may end without a
// return.
[[noreturn]] void Bad(const std::string& option, const std::string& text, const std::string& allowed) {
    throw Error::BadInput("ungültiger Wert für " + option + ": \"" + text + "\" (" + allowed + ")");
}

// A file name as given, a URL checked: its scheme, and no password in it (which the message
// does not repeat).
std::string CalendarSource(const std::string& option, const std::string& text) {
    // Text that is not a URL counts as a file name and is returned unchanged.
    if (!feeds::IsUrl(text)) return text;
    // CheckedUrl either returns the URL or throws. Only BadInput is rethrown with the option name
    // added, and it is built from ErrorText(e) rather than from the given text.
    try {
        return feeds::CheckedUrl(text);
    } catch (const Error& e) {
        // A missing feeds module is no wrong value.
        if (e.kind() != ErrorKind::BadInput) throw;
        throw Error::BadInput("ungültiger Wert für " + option + ": " + ErrorText(e));
    }
}

// A keyword as the tables spell it: every keyword takes any letter case, as papers, regions
// and colour names always did ("--format=PDF" as "--paper=a4").
std::string Keyword(std::string text) {
    // Lowercases ASCII letters only and never consults the C locale, so "OBEN" becomes "oben"
    // while bytes of non-ASCII letters stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        // Always yields at least one part. Empty text gives one empty string, and "a::b" gives
        // "a", "" and "b". On the last part end is npos, and substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

} // namespace

std::int32_t ParseInteger(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max) {
    // The message is built before parsing, so every rejection names the same range.
    const std::string allowed = "erlaubt: ganze Zahl von " + std::to_string(min) + " bis " + std::to_string(max);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first; // from_chars takes no plus sign
    // Parsing into 64 bits lets a value such as 3000000000 be compared against the range instead
    // of being rejected only because it does not fit 32 bits. A value beyond 64 bits makes
    // from_chars report an error.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Rejects empty text, a lone "+", trailing characters such as "12x", and anything outside
    // [min, max]. After this check the value always fits the 32-bit return type.
    if (text.empty() || ec != std::errc{} || end != last || value < min || value > max) Bad(option, text, allowed);
    return static_cast<std::int32_t>(value);
}

TColor ParseColor(const std::string& option, const std::string& text) {
    // ParseColorText gives an empty result for unknown text, and Bad then throws, so control never
    // runs past the function's end.
    if (const auto color = ParseColorText(text)) return *color;
    Bad(option, text, "erlaubt: #RGB, #RRGGBB oder ein Farbname wie clGray oder red, siehe --list-colors");
}

std::string ColorListText() {
    std::string out;
    // Resolves the colour against the default system palette, so system colours show a fixed
    // value, then writes uppercase #RRGGBB. RGB 31, 78, 121 becomes "#1F4E79".
    const auto hex = [](TColor c) {
        static const char digits[] = "0123456789ABCDEF";
        const TRgb rgb = ResolveColor(c, DefaultSystemPalette());
        std::string h = "#";
        for (const std::uint8_t v : {rgb.R, rgb.G, rgb.B}) h += {digits[v >> 4], digits[v & 15]};
        return h;
    };
    const auto line = [&](std::string_view name, TColor c) {
        std::string l(name);
        // The name is padded to column 26, or followed by one space if it is longer, so the values
        // form a column.
        l.resize(std::max<std::size_t>(l.size() + 1, 26), ' ');
        l += hex(c);
        // A system colour carries kSystemColorFlag, and its low byte is the index printed here.
        if (c & kSystemColorFlag) l += "  (Systemfarbe " + std::to_string(c & 0xFF) + ", hier der Wert ohne Desktop)";
        out += l + "\n";
    };
    // Named colours come first, then web colours, each group in its table's order.
    for (const TNamedColor& c : NamedColors) line(c.Name, c.Value);
    for (const TNamedColor& c : WebColors) line(c.Name, c.Value);
    return out;
}

TFontSpec ParseFont(const std::string& option, const std::string& text, const TFontSpec& base) {
    // Starting from base means an empty part keeps the value it replaces. "Arial::bold" changes
    // the name and the style but keeps base's size and colour.
    TFontSpec spec = base;
    const std::vector<std::string> parts = Split(text, ':');
    // Split always returns at least one part, so parts[0] exists. Five or more colon-separated
    // parts are rejected.
    if (parts.size() > 4) Bad(option, text, "erlaubt: NAME[:GRÖSSE[:STIL[:FARBE]]]");
    if (!parts[0].empty()) spec.Name = parts[0];
    if (parts.size() > 1 && !parts[1].empty())
        spec.Size = ParseInteger(option + " (Größe)", parts[1], limits::kFontSizeMin, limits::kFontSizeMax);
    if (parts.size() > 2 && !parts[2].empty()) {
        // A given style replaces base's style instead of adding to it: "regular" leaves no bits
        // set, and "bold" drops an italic that base had.
        spec.Style = 0;
        if (Keyword(parts[2]) != "regular") {
            // The style words are matched in any letter case, and an unknown word reports the
            // whole style part as the user wrote it.
            for (const std::string& word : Split(Keyword(parts[2]), ',')) {
                if (word == "bold") spec.Style |= fsBold;
                else if (word == "italic") spec.Style |= fsItalic;
                else if (word == "underline") spec.Style |= fsUnderline;
                else if (word == "strikeout") spec.Style |= fsStrikeOut;
                else Bad(option + " (Stil)", parts[2], "erlaubt: regular oder bold,italic,underline,strikeout");
            }
        }
    }
    if (parts.size() > 3 && !parts[3].empty()) spec.Color = ParseColor(option + " (Farbe)", parts[3]);
    return spec;
}

std::vector<TOutputFormat> ParseFormats(const std::string& option, const std::string& text) {
    std::vector<TOutputFormat> formats;
    // Each comma-separated word is looked up in any letter case, and one unknown word rejects the
    // whole text.
    for (const std::string& word : Split(text, ',')) {
        const auto format = FormatByName(Keyword(word));
        if (!format)
            Bad(option, text, "erlaubt: " + Joined(kFormats, [](const auto& f) {
                                  return std::string(f.Name);
                              }) + ", durch Kommas getrennt");
        // Repeats are dropped and the first-seen order is kept, so "png,PDF,png" gives png, then
        // pdf.
        if (std::find(formats.begin(), formats.end(), *format) == formats.end()) formats.push_back(*format);
    }
    return formats;
}

double ParseMillimetres(const std::string& option, const std::string& text) {
    double value = -1;
    const char* last = text.data() + text.size();
    // The fixed format accepts no exponent. "1e2" stops at 'e', leaves end short of last, and is
    // rejected.
    const auto [end, ec] = std::from_chars(text.data(), last, value, std::chars_format::fixed);
    // The range test is written as a negation so that a NaN, for which both comparisons are false,
    // is rejected too. An infinity fails the upper bound.
    if (text.empty() || ec != std::errc{} || end != last || !(value >= 0 && value <= 100))
        Bad(option, text, "erlaubt: Millimeter von 0 bis 100, etwa 10 oder 12.5");
    return value;
}

TPaper ParsePaper(const std::string& option, const std::string& text) {
    if (const auto paper = PaperByName(text)) return *paper;
    std::string allowed;
    // Lists every known paper, separated by commas, for the error message.
    for (const TPaper& p : kPapers) allowed += (allowed.empty() ? "" : ", ") + std::string(p.Name);
    Bad(option, text, "erlaubt: " + allowed);
}

// What a setter writes into: the options, their settings and the page's request.
struct TParsing {
    // Both members are references, so each setter writes straight into the TOptions being built;
    // in ParseOptionList, settings refers to o.settings.
    TOptions& o;
    TRequestSettings& settings;
};

// Every option once, in the order --help shows them: its name, its short form, whether it
// takes a value, its help, and what it sets. The parser and --help read only this table; the
// tests hold the man page and the completion against it.
const std::vector<TOptionRow> kOptionRows = {
    {"--height",
     "",
     true,
     {"=N", "Höhe in Pixeln, 1 bis 99999 (Vorgabe 500)",
      "\n"
      "Seite:\n",
      2},
     [](TParsing& p, auto& n, auto& v) {
         // n is the option's long name and v its value text; the height must lie in the limits
         // page-size range.
         p.settings.Height = ParseInteger(n, v, limits::kPageSizeMin, limits::kPageSizeMax);
     }},
    {"--width",
     "",
     true,
     {"=N", "Breite in Pixeln, 1 bis 99999 (Vorgabe 500)", {}, 2},
     [](TParsing& p, auto& n, auto& v) {
         p.settings.Width = ParseInteger(n, v, limits::kPageSizeMin, limits::kPageSizeMax);
     }},
    {"--year",
     "-y",
     true,
     {"=N",
      "Jahr, 1 bis 9999 (Vorgabe 2017; mit --layout=wall oder --year-page\n"
      "das laufende, ab Oktober das kommende)",
      {},
      2},
     [](TParsing& p, auto& n, auto& v) {
         // yearGiven records that the year came from the command line rather than from the
         // default.
         p.settings.Year = ParseInteger(n, v, limits::kYearMin, limits::kCalendarYearMax);
         p.o.yearGiven = true;
     }},
    {"--month",
     "-m",
     true,
     {"=N", "Monat, 1 bis 12 (Vorgabe 1)", {}, 2},
     [](TParsing& p, auto& n, auto& v) {
         p.settings.Month = ParseInteger(n, v, limits::kMonthMin, limits::kMonthMax);
         // Like yearGiven, monthGiven tells an explicit month apart from the default of 1.
         p.o.monthGiven = true;
     }},
    {"--whole-year",
     "",
     false,
     {"",
      "alle zwölf Monate des Jahres, Januar bis Dezember;\n"
      "bricht beim ersten Fehler ab, frühere Monate bleiben gespeichert",
      {},
      2},
     [](TParsing& p, auto&, auto&) { p.o.wholeYear = true; }},
    {"--jobs",
     "-j",
     true,
     {"=N",
      "mit --whole-year: bis zu N Monate zugleich zeichnen, 1 bis 256\n"
      "(Vorgabe: die nutzbaren Prozessorkerne, bei Seiten unter einem\n"
      "Megapixel einer); gleiche Dateien für jedes N",
      {},
      2},
     [](TParsing& p, auto& n, auto& v) { p.o.jobs = ParseInteger(n, v, 1, 256); }},
    {"--year-page",
     "",
     false,
     {"",
      "das Jahr auf einer Seite: zwölf kleine Monate (hochkant 3 × 4,\n"
      "quer 4 × 3) mit Kalenderwochen und Feiertagen, das Jahr als\n"
      "Titel, als \"jahr_<Jahr>_uebersicht\" in jedem Format; zusammen\n"
      "mit --whole-year und pdf auch die erste Seite von jahr_<Jahr>.pdf;\n"
      "darunter je Datei und Farbe von --shade ein Farbfeld mit ihren\n"
      "Zeiträumen und die Feiertage mit Datum, nur der gezeigten Monate;\n"
      "unterstrichen sind Tage mit ganztägigen oder einmaligen Terminen\n"
      "(ein wiederkehrender Termin unterstriche fast jede Woche)",
      {},
      2},
     [](TParsing& p, auto&, auto&) { p.settings.YearPage = true; }},
    {"--start-month",
     "",
     true,
     {"=N",
      "mit --year-page: die zwölf Monate beginnen mit Monat N, 1 bis 12\n"
      "(Vorgabe 1); ab N > 1 reichen sie ins nächste Jahr, Titel und\n"
      "Datei nennen beide: jahr_<Jahr>-<Jahr+1>_uebersicht",
      {},
      2},
     [](TParsing& p, auto& n, auto& v) {
         p.settings.StartMonth = ParseInteger(n, v, limits::kMonthMin, limits::kMonthMax);
     }},
    {"--day-font",
     "",
     true,
     {"=SCHRIFT",
      {},
      "\n"
      "Schriften (SCHRIFT = NAME[:GRÖSSE[:STIL[:FARBE]]], leere Teile behalten die Vorgabe;\n"
      "STIL = regular oder eine Liste aus bold,italic,underline,strikeout):\n",
      2,
      0,
      [] { return FontHelp("Tageszahlen", SeedDefaults().DayFont); }},
     [](TParsing& p, auto& n, auto& v) {
         // The first --day-font builds on the seed default, and a repeated one builds on the
         // earlier result: "--day-font=Arial --day-font=:12" gives Arial at size 12.
         p.settings.DayFont = ParseFont(n, v, p.settings.DayFont.value_or(SeedDefaults().DayFont));
     }},
    {"--weekday-font",
     "",
     true,
     {"=SCHRIFT", {}, {}, 2, 0, [] { return FontHelp("Wochentage", SeedDefaults().WeekdayFont); }},
     [](TParsing& p, auto& n, auto& v) {
         // Repeated font options layer the same way as --day-font, here starting from the seed
         // weekday font.
         p.settings.WeekdayFont = ParseFont(n, v, p.settings.WeekdayFont.value_or(SeedDefaults().WeekdayFont));
     }},
    {"--month-font",
     "",
     true,
     {"=SCHRIFT", {}, {}, 2, 0, [] { return FontHelp("Monatsname", SeedDefaults().MonthFont); }},
     [](TParsing& p, auto& n, auto& v) {
         p.settings.MonthFont = ParseFont(n, v, p.settings.MonthFont.value_or(SeedDefaults().MonthFont));
     }},
    {"--week-font",
     "",
     true,
     {"=SCHRIFT", {}, {}, 2, 0, [] { return FontHelp("Kalenderwochen", SeedDefaults().WeekFont); }},
     [](TParsing& p, auto& n, auto& v) {
         p.settings.WeekFont = ParseFont(n, v, p.settings.WeekFont.value_or(SeedDefaults().WeekFont));
     }},
    {"--band-color",
     "",
     true,
     {"=FARBE", "Band mit dem Monatsnamen (Vorgabe clGray)",
      "\n"
      "Farben (FARBE = #RGB, #RRGGBB oder ein Name wie clGray, clBtnFace, red, skyblue;\n"
      "Groß- und Kleinschreibung gleich):\n",
      2},
     [](TParsing& p, auto& n, auto& v) { p.settings.BandColor = ParseColor(n, v); }},
    {"--background-color",
     "",
     true,
     {"=FARBE", "Hintergrund (Vorgabe clWhite)", {}, 2},
     [](TParsing& p, auto& n, auto& v) { p.settings.BackgroundColor = ParseColor(n, v); }},
    {"--list-colors",
     "",
     false,
     {"", "alle Farbnamen mit ihrem Wert"},
     [](TParsing& p, auto&, auto&) { p.o.listColors = true; }},
    {"--list-devices",
     "",
     false,
     {"", "alle E-Paper-Geräte: Name, Pixel, Graustufen oder Farben, Formate"},
     [](TParsing& p, auto&, auto&) { p.o.listDevices = true; }},
    {"--device",
     "",
     true,
     {"=GERÄT", "die Datei für ein E-Paper-Gerät (Liste: --list-devices): Größe,\n"
                "Farben und Format des Geräts, die Seite --layout=panel"},
     [](TParsing& p, auto&, auto& v) { p.o.panel.deviceName = v; }},
    {"--today",
     "",
     true,
     {"=JJJJ-MM-TT", "mit --device oder --layout=panel: der heutige Tag und sein Monat;\n"
                     "mit --layout=wall oder --year-page ohne --year: der Tag, dessen\n"
                     "Jahr gilt (Vorgabe: das Datum dieses Rechners)"},
     [](TParsing& p, auto& n, auto& v) { p.o.panel.today = ParseDate(n, v); }},
    {"--agenda-days",
     "",
     true,
     {"=N", "mit --device oder --layout=panel: Termine der nächsten N Tage,\n"
            "0 bis 366 (Vorgabe 14)"},
     [](TParsing& p, auto& n, auto& v) { p.o.panel.agendaDays = ParseInteger(n, v, 0, 366); }},
    {"--rotate",
     "",
     true,
     {"=GRAD", "mit --device: die Seite im Uhrzeigersinn gedreht in die Datei,\n"
               "0, 90, 180 oder 270 (90 und 270 nur für E-Reader)"},
     [](TParsing& p, auto& n, auto& v) {
         // The range check runs first, then the step check: 45 passes the range but fails the
         // step, while 300 is rejected with the range message.
         const std::int32_t degrees = ParseInteger(n, v, 0, 270);
         if (degrees % 90 != 0) Bad(n, v, "erlaubt: 0, 90, 180 oder 270");
         p.o.panel.rotation = degrees;
     }},
    {"--preview",
     "",
     false,
     {"", "mit --device: dazu NAME.vorschau.png, wie das Gerät die Seite zeigt"},
     [](TParsing& p, auto&, auto&) { p.o.panel.preview = true; }},
    {"--format",
     "",
     true,
     {"=LISTE",
      {},
      "\n"
      "Druck (alles wahlweise; ohne diese Optionen bleibt jedes Blatt, wie es war):\n",
      6,
      0,
      FormatsHelp},
     [](TParsing& p, auto& n, auto& v) {
         // deviceGiven comes from a scan made before any setter runs, so --format written before
         // --device still takes this branch.
         if (p.o.panel.deviceGiven) p.o.panel.formatText = v; // the device's formats, checked at the end
         else p.settings.Formats = ParseFormats(n, v);
     }},
    {"--dpi",
     "",
     true,
     {"=N", "Auflösung, 1 bis 9600: Schriftgrößen (Pixel = Punkt × N / 72),\n"
            "Auflösungsfelder von BMP und PNG, Seitengröße von PDF und SVG\n"
            "(ohne --dpi: 96 für Schriften, PNG, PDF und SVG, 100 Pixel\n"
            "je Meter im BMP)"},
     [](TParsing& p, auto& n, auto& v) { p.settings.Dpi = ParseInteger(n, v, 1, 9600); }},
    {"--paper",
     "",
     true,
     {"=NAME", {}, {}, 6, 0, PapersHelp},
     [](TParsing& p, auto& n, auto& v) { p.settings.Paper = ParsePaper(n, v); }},
    {"--landscape",
     "",
     false,
     {"", "Querformat, zusammen mit --paper"},
     [](TParsing& p, auto&, auto&) { p.settings.Landscape = true; }},
    {"--align",
     "",
     true,
     {"=center", "jeden Text in seinem Feld zentrieren, den Monatsnamen im Band,\n"
                 "und auf das Feld beschneiden (Vorgabe start: jeder Text\n"
                 "beginnt in der Mitte seines Feldes)"},
     [](TParsing& p, auto& n, auto& v) {
         // Matched in any letter case, so "CENTER" is accepted as well.
         if (Keyword(v) == "center") p.settings.CenterTexts = true;
         else if (Keyword(v) == "start") p.settings.CenterTexts = false;
         else Bad(n, v, "erlaubt: center oder start");
     }},
    {"--line-width",
     "",
     true,
     {"=N", "Gitterlinien N Pixel breit, 1 bis 1000 (Vorgabe 1)"},
     [](TParsing& p, auto& n, auto& v) { p.settings.LineWidth = ParseInteger(n, v, 1, 1000); }},
    {"--layout",
     "",
     true,
     {"=ART", "grid (Vorgabe: das Blatt wie bisher) oder wall: ein Wandkalender\n"
              "mit Titel \"Oktober 2027\", Druckrändern, Feldern zum Schreiben,\n"
              "Kalenderwochen (KW) und den Nachbarmonaten in leeren Feldern;\n"
              "Wörter aus derselben Sprache wie die Monatsnamen (unter C Deutsch);\n"
              "panel: der Monat und die nächsten Termine für einen Bildschirm"},
     [](TParsing& p, auto& n, auto& v) {
         // Each call assigns Layout, so the last --layout on the line wins.
         const std::string layout = Keyword(v);
         if (layout == "grid") p.settings.Layout = TLayoutKind::Grid;
         else if (layout == "wall") p.settings.Layout = TLayoutKind::Wall;
         else if (layout == "panel") p.settings.Layout = TLayoutKind::Panel;
         else Bad(n, v, "erlaubt: grid, wall oder panel");
         // Only reached for a valid layout. gridGiven becomes true for grid and false again after
         // a later wall or panel.
         p.o.panel.gridGiven = layout == "grid";
     }},
    {"--margin",
     "",
     true,
     {"=MM", "mit --layout=wall oder --year-page: Druckränder in Millimetern,\n"
             "0 bis 100 (Vorgabe 10); außerhalb wird nichts gedruckt"},
     [](TParsing& p, auto& n, auto& v) { p.settings.MarginMm = ParseMillimetres(n, v); }},
    {"--file-name",
     "",
     true,
     {"=MUSTER", {}, {}, 6, 0, FileNameHelp},
     [](TParsing& p, auto&, auto& v) { p.settings.FileName = v; }},
    {"--photos",
     "",
     true,
     {"=ORDNER",
      "die Bilder des Ordners (JPEG, PNG, WebP), nach Namen sortiert,\n"
      "Zahlen nach ihrem Wert (2 vor 10), ohne Rücksicht auf Groß- und\n"
      "Kleinschreibung: das erste für Januar, das zwölfte für Dezember;\n"
      "über jedem Monat, aufrecht wie in ihren EXIF-Angaben",
      "\n"
      "Fotokalender (mit --layout=wall):\n"},
     [](TParsing& p, auto& n, auto& v) {
         // "--photos=" reaches here with an empty value, which is rejected.
         if (v.empty()) Bad(n, v, "erlaubt: ein Ordner mit Bildern");
         p.settings.PhotoFolder = v;
     }},
    {"--photo",
     "",
     true,
     {"=DATEI", "das Bild für den Monat von --month"},
     [](TParsing& p, auto& n, auto& v) {
         if (v.empty()) Bad(n, v, "erlaubt: der Name einer Bilddatei");
         p.settings.PhotoFile = v;
     }},
    {"--list-photos",
     "",
     false,
     {"", "welches Bild zu welchem Monat kommt ausgeben: Monat, Datei;\n"
          "nichts zeichnen"},
     [](TParsing& p, auto&, auto&) { p.o.listPhotos = true; }},
    {"--photo-height",
     "",
     true,
     {"=PROZENT", "Anteil der Höhe innerhalb der Ränder, 10 bis 80 (Vorgabe 50);\n"
                  "unter dem Foto sind die Wochenzeilen niedrig: die Nachbarmonate\n"
                  "in leeren Feldern zeigen dort ihre Wochen, wo nötig, in zwei\n"
                  "Hälften nebeneinander (die ersten drei links), und fehlen nur, wo\n"
                  "auch das nicht die kleinste lesbare Eintragsgröße erreicht"},
     [](TParsing& p, auto& n, auto& v) { p.settings.PhotoHeightPercent = ParseInteger(n, v, 10, 80); }},
    {"--photo-fit",
     "",
     true,
     {"=ART", "cover (Vorgabe: füllt den Platz, um die Mitte beschnitten) oder\n"
              "contain (das ganze Bild, der Hintergrund darum); ein Bild mit\n"
              "weniger als 150 dpi auf dem Papier wird als Warnung genannt,\n"
              "eines, von dem cover mehr als ein Drittel abschneidet, als Hinweis"},
     [](TParsing& p, auto& n, auto& v) {
         // Matched in any letter case; only the two words cover and contain are accepted.
         if (Keyword(v) == "cover") p.settings.PhotoFit = TPhotoFit::Cover;
         else if (Keyword(v) == "contain") p.settings.PhotoFit = TPhotoFit::Contain;
         else Bad(n, v, "erlaubt: cover oder contain");
     }},
    {"--photo-focus",
     "",
     true,
     {"=TEIL", "was ein füllendes Bild behält, wo es oben und unten beschnitten\n"
               "wird: oben, mitte (Vorgabe) oder unten; gilt auch für --cover"},
     [](TParsing& p, auto& n, auto& v) {
         // The focus keywords are German words, matched in any letter case.
         const std::string focus = Keyword(v);
         if (focus == "oben") p.settings.PhotoFocus = TPhotoFocus::Top;
         else if (focus == "mitte") p.settings.PhotoFocus = TPhotoFocus::Middle;
         else if (focus == "unten") p.settings.PhotoFocus = TPhotoFocus::Bottom;
         else Bad(n, v, "erlaubt: oben, mitte oder unten");
     }},
    {"--cover",
     "",
     true,
     {"=DATEI", "mit --whole-year: ein Titelblatt vor dem Januar, das Bild und\n"
                "darunter groß das Jahr; die erste Seite von jahr_<Jahr>.pdf, in\n"
                "den anderen Formaten eine Datei nach --file-name als Monat 00\n"
                "(kalender_<Jahr>-00, ohne --layout=wall monat_Titelblatt);\n"
                "--photo-fit gilt auch für dieses Bild"},
     [](TParsing& p, auto& n, auto& v) {
         if (v.empty()) Bad(n, v, "erlaubt: der Name einer Bilddatei");
         p.settings.CoverFile = v;
     }},
    {"--cover-title",
     "",
     true,
     {"=TEXT", "mit --cover: eine Zeile unter dem Jahr, in dessen Schrift\n"
               "(Vorgabe: keine), etwa \"Familie Huber\""},
     [](TParsing& p, auto& n, auto& v) {
         if (v.empty()) Bad(n, v, "erlaubt: ein Text");
         p.settings.CoverTitle = v;
     }},
    {"--holidays",
     "",
     true,
     {"=REGION",
      {},
      "\n"
      "Feiertage und Termine (wahlweise):\n",
      6,
      0,
      RegionsHelp},
     [](TParsing& p, auto& n, auto& v) {
         // HolidayRegion gives an empty result for an unknown region, which is reported with the
         // list of known codes.
         p.settings.HolidayRegion = HolidayRegion(v);
         if (!p.settings.HolidayRegion)
             Bad(n, v,
                 "erlaubt: " + Joined(kHolidayRegions, [](std::string_view region) { return std::string(region); }));
     }},
    {"--events",
     "",
     true,
     {"=DATEI.ics", "die Tage der Termine einer iCalendar-Datei, auch wiederholte;\n"
                    "Uhrzeiten in der Ortszeit (TZ); ein Termin innerhalb eines Tages\n"
                    "(auch bis 6 Uhr am Morgen danach) steht am Tag seines Beginns,\n"
                    "ein längerer als Balken über alle seine Tage, mit der Uhrzeit\n"
                    "am ersten;\n"
                    "Unlesbares wird mit Warnung ausgelassen; mehrfach möglich"},
     [](TParsing& p, auto& n, auto& v) {
         // Each --events appends, so repeated use collects several sources in command-line order;
         // a URL is checked by CalendarSource first.
         if (v.empty()) Bad(n, v, "erlaubt: der Name einer iCalendar-Datei oder eine Adresse");
         p.settings.EventFiles.push_back(CalendarSource(n, v));
     }},
    {"--leap-day",
     "",
     true,
     {"=TAG", "28.2. oder 1.3.: ein jährlicher Termin am 29. Februar steht in\n"
              "Jahren ohne diesen Tag am 28. Februar oder am 1. März;\n"
              "aus (Vorgabe): wie die Datei sagt, nach iCalendar nur in\n"
              "Schaltjahren"},
     [](TParsing& p, auto& n, auto& v) {
         // Compared exactly, with or without the trailing dot; no other spelling is accepted.
         if (v == "28.2." || v == "28.2") p.settings.LeapDay = TLeapDay::February28;
         else if (v == "1.3." || v == "1.3") p.settings.LeapDay = TLeapDay::March1;
         else if (v == "aus") p.settings.LeapDay = TLeapDay::AsWritten;
         else Bad(n, v, "erlaubt: 28.2., 1.3. oder aus");
     }},
    {"--list-holidays",
     "",
     false,
     {"", "die markierten Tage des Monats (mit --whole-year des Jahres)\n"
          "ausgeben: Datum, Name, Quelle; jeder Eintrag wie auf dem Blatt (Alter,\n"
          "auf der Wandseite die Uhrzeit) und in seiner Reihenfolge; nichts zeichnen"},
     [](TParsing& p, auto&, auto&) { p.o.listHolidays = true; }},
    {"--holiday-color",
     "",
     true,
     {"=FARBE", "Tageszahl eines markierten Tages (Vorgabe clRed, sobald\n"
                "Feiertage oder Termine verlangt sind)"},
     [](TParsing& p, auto& n, auto& v) { p.settings.HolidayColor = ParseColor(n, v); }},
    {"--sunday-color",
     "",
     true,
     {"=FARBE",
      "Tageszahlen der Sonntage (mit --layout=wall Vorgabe: die\n"
      "Feiertagsfarbe)",
      {},
      6,
      29},
     [](TParsing& p, auto& n, auto& v) { p.settings.SundayColor = ParseColor(n, v); }},
    {"--saturday-color",
     "",
     true,
     {"=FARBE", "Tageszahlen der Samstage", {}, 6, 29},
     [](TParsing& p, auto& n, auto& v) { p.settings.SaturdayColor = ParseColor(n, v); }},
    {"--names",
     "",
     false,
     {"", "die Einträge des Tages unter die Tageszahl schreiben, jeden für\n"
          "sich, an Leerzeichen umbrochen; passen sie nicht, kleiner bis\n"
          "--name-min-size, dann endet die letzte Zeile mit \"…\" und das\n"
          "Feld sagt \"+N weitere\"; jeder nicht ganz gezeigte Eintrag wird\n"
          "als Warnung genannt (mit --layout=wall immer, dort in einer\n"
          "Größe je Blatt: der größten bis 9 pt auf A4 (andere Papiere im\n"
          "Verhältnis), in der es so viele Einträge ganz zeigt wie in der\n"
          "kleinsten, ein voller Tag mit \"+N weitere\"; auch nach Bindestrichen\n"
          "und an Silben umbrochen; höchstens eine kleinere, wo ein Tag\n"
          "dann ganz passt)"},
     [](TParsing& p, auto&, auto&) { p.settings.ShowNames = true; }},
    {"--name-font",
     "",
     true,
     {"=SCHRIFT", "Schrift der Namen (Vorgabe: die Tagesschrift, 70 % so groß)"},
     [](TParsing& p, auto& n, auto& v) {
         // With no earlier --name-font, the base is the default name font of TDayMarking.
         p.settings.NameFont = ParseFont(n, v, p.settings.NameFont.value_or(TDayMarking{}.NameFont));
     }},
    {"--name-min-size",
     "",
     true,
     {"=N", "kleinste Größe der Namen in Punkt (Vorgabe 5; mit --layout=wall\n"
            "nach dem Blatt: A4 hochkant 7, quer oder unter einem Foto 6,\n"
            "andere Papiere im Verhältnis)"},
     [](TParsing& p, auto& n, auto& v) {
         // Shares the font-size range with the SIZE part of the font options.
         p.settings.NameMinSize = ParseInteger(n, v, limits::kFontSizeMin, limits::kFontSizeMax);
     }},
    {"--event-color",
     "",
     true,
     {"=FARBE", "Namen der Termine ohne eigene Farbe (COLOR am Termin), auch vor der\n"
                "Farbe ihres Kalenders (Vorgabe: die des Kalenders, sonst #1F4E79, ein\n"
                "ruhiges Blau); Feiertage in --holiday-color; auf einem Farb-Display\n"
                "die nächste Tinte, die auf Weiß lesbar bleibt (Kontrast ab 2:1),\n"
                "sonst Schwarz, auf Graustufen Schwarz"},
     [](TParsing& p, auto& n, auto& v) { p.settings.EventColor = ParseColor(n, v); }},
    {"--ages",
     "",
     false,
     {"", "einem jährlichen Termin, der in einem früheren Jahr begann, die\n"
          "Jahre anfügen: \"Geburtstag Oma Gertrud (80)\""},
     [](TParsing& p, auto&, auto&) { p.settings.Ages = true; }},
    {"--no-times",
     "",
     false,
     {"", "mit --layout=wall die Uhrzeit eines Termins nicht vor seinen\n"
          "Namen schreiben (Vorgabe: \"08:30 Zahnarzt\", in der Zeitzone\n"
          "des Betrachters, die Termine mit Uhrzeit nach denen des\n"
          "ganzen Tages)"},
     [](TParsing& p, auto&, auto&) { p.settings.StartTimes = false; }},
    {"--shade",
     "",
     true,
     {"=DATEI.ics", "mit --layout=wall oder --year-page: die Felder der Tage einer\n"
                    "iCalendar-Datei (Ferien, eine Reise) hell tönen, in ihrer Farbe\n"
                    "(COLOR) oder --shade-color, und den Zeitraum einmal je Woche\n"
                    "nennen (auf der Jahresseite in einer Legende); die Tageszahl\n"
                    "bleibt ungefärbt; mehrfach möglich"},
     [](TParsing& p, auto& n, auto& v) {
         // Shade sources accumulate and are checked the same way as --events.
         if (v.empty()) Bad(n, v, "erlaubt: der Name einer iCalendar-Datei oder eine Adresse");
         p.settings.ShadeFiles.push_back(CalendarSource(n, v));
     }},
    {"--shade-color",
     "",
     true,
     {"=FARBE", "Tönung der Zeiträume ohne eigene Farbe (Vorgabe #E4F1DC, ein\n"
                "helles Grün)"},
     [](TParsing& p, auto& n, auto& v) { p.settings.ShadeColor = ParseColor(n, v); }},
    {"--list-calendars",
     "",
     true,
     {"=URL",
      "die Kalender eines CalDAV-Servers, Kontos oder Principals\n"
      "ausgeben: Name, Farbe und die Adresse für --events",
      "\n"
      "Kalender auf Servern (statt DATEI.ics bei --events und --shade eine Adresse):\n"
      "                          https://…, http://… (nur so geschrieben unverschlüsselt),\n"
      "                          webcal://… und webcals://… (beide über https); ein\n"
      "                          CalDAV-Kalender wird nur nach den Terminen der Jahre des\n"
      "                          Blattes gefragt, alles andere ganz geladen; seine Farbe gilt für\n"
      "                          Termine ohne eigene, wenn --event-color fehlt; gespeichert unter\n"
      "                          $XDG_CACHE_HOME/orvanta, bei unerreichbarem Server gilt der\n"
      "                          gespeicherte Stand (Warnung)\n"},
     [](TParsing& p, auto& n, auto& v) {
         // Not repeated: what is no URL may still be a login with its password ("bob:pw@host").
         if (!feeds::IsUrl(v))
             throw Error::BadInput("ungültiger Wert für " + n + ": keine Adresse (erlaubt: https://…, http://…)");
         // The value kept is the checked URL returned by CalendarSource.
         p.o.listCalendars = CalendarSource(n, v);
     }},
    {"--user",
     "",
     true,
     {"=NAME", "Benutzername der Anmeldung (Basic oder Digest)"},
     [](TParsing& p, auto& n, auto& v) {
         // Empty names are rejected first; the colon check below does not echo the value.
         if (v.empty()) Bad(n, v, "erlaubt: ein Benutzername");
         // curl's habit of NAME:PASSWORD; the value is not repeated, it holds a password.
         if (v.find(':') != std::string::npos)
             throw Error::BadInput("ungültiger Wert für " + n +
                                   ": ein Doppelpunkt trennt dort wohl ein Passwort ab; das gehört nicht auf die "
                                   "Befehlszeile, die alle Benutzer des Rechners sehen, sondern in eine Datei, die nur "
                                   "Sie lesen dürfen (chmod 600), mit --password-file=DATEI");
         // Only reached when the name has no colon.
         p.settings.Feeds.User = v;
     }},
    {"--password-file",
     "",
     true,
     {"=DATEI", "das Passwort in der ersten Zeile der Datei, die nur der\n"
                "Benutzer lesen darf (chmod 600); ohne sie ~/.netrc"},
     [](TParsing& p, auto&, auto& v) {
         // These file options reject an empty value without quoting it; whether the file exists is
         // not checked here.
         if (v.empty()) throw Error::BadInput("--password-file braucht eine Datei");
         p.settings.Feeds.PasswordFile = v;
     }},
    {"--netrc-file",
     "",
     true,
     {"=DATEI", "statt ~/.netrc; ein Passwort in der Adresse wird abgelehnt"},
     [](TParsing& p, auto&, auto& v) {
         if (v.empty()) throw Error::BadInput("--netrc-file braucht eine Datei");
         // An empty value is rejected before the name is stored.
         p.settings.Feeds.NetrcFile = v;
     }},
    {"--ca-file",
     "",
     true,
     {"=DATEI", "Zertifikate einer eigenen Zertifizierungsstelle (PEM) neben\n"
                "denen des Systems"},
     [](TParsing& p, auto&, auto& v) {
         if (v.empty()) throw Error::BadInput("--ca-file braucht eine Datei");
         // An empty value is rejected before the name is stored.
         p.settings.Feeds.CaFile = v;
     }},
    {"--timeout",
     "",
     true,
     {"=SEKUNDEN", "Höchstdauer eines Abrufs, 1 bis 600 (Vorgabe 60; Verbindungs-\n"
                   "aufbau höchstens 10)"},
     [](TParsing& p, auto& n, auto& v) {
         // The limits come from the feeds module, so the help's 1 to 600 must match kTimeoutMin
         // and kTimeoutMax.
         p.settings.Feeds.TimeoutSeconds = ParseInteger(n, v, feeds::kTimeoutMin, feeds::kTimeoutMax);
     }},
    {"--offline",
     "",
     false,
     {"", "nur den gespeicherten Stand nehmen, keinen Server fragen"},
     [](TParsing& p, auto&, auto&) { p.settings.Feeds.Offline = true; }},
    {"--output-dir",
     "-o",
     true,
     {"=ORDNER",
      "Zielordner, wird samt übergeordneter Ordner angelegt\n"
      "(Vorgabe: aktueller Ordner)",
      "\n"
      "Ausgabe:\n",
      2},
     [](TParsing& p, auto&, auto& v) {
         if (v.empty()) throw Error::BadInput("--output-dir braucht einen Ordner");
         // An empty value is rejected before this assignment; otherwise the folder name is stored
         // as given.
         p.o.outputDir = v;
     }},
    {"--help", "-h", false, {"", "diese Hilfe", {}, 2}, [](TParsing& p, auto&, auto&) { p.o.help = true; }},
    {"--version", "-V", false, {"", "Versionsnummer", {}, 2}, [](TParsing& p, auto&, auto&) { p.o.version = true; }},
};

TOptions ParseCommandLine(const std::vector<std::string>& args) {
    // ParseOptionList only collects values. FinishPanelOptions runs once every option is known,
    // which is when the --format text kept for a device can be checked.
    TOptions o = ParseOptionList(args);
    FinishPanelOptions(o);
    return o;
}

TOptions ParseOptionList(const std::vector<std::string>& args) {
    TOptions o;
    TParsing parsing{o, o.settings};
    // A linear search over the table. A row without a short form is matched only by its long name.
    const auto find = [](std::string_view name) -> const TOptionRow* {
        for (const TOptionRow& row : kOptionRows)
            if (row.Name == name || (!row.Short.empty() && row.Short == name)) return &row;
        return nullptr;
    };
    // This scan runs before any setter, so the --format setter knows about --device wherever
    // either appears on the line.
    for (const std::string& arg : args)
        o.panel.deviceGiven = o.panel.deviceGiven || arg == "--device" || arg.rfind("--device=", 0) == 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        // -y2026 as well as -y 2026, for the short forms that take a value
        if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
            // Only a short form that takes a value is split off: "-y2026" gives name "-y" and
            // value "2026". "-hx" stays whole and is reported as unknown.
            if (const TOptionRow* row = find(arg.substr(0, 2)); row != nullptr && row->TakesValue) {
                name = arg.substr(0, 2);
                value = arg.substr(2);
                hasValue = true;
            }
        }
        // The text is split at the first '=', so "--cover-title=a=b" gives the value "a=b". A
        // short form such as "-y=2026" is split above and gets the value "=2026", which
        // ParseInteger rejects.
        if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const TOptionRow* row = find(name);
        // A flag given a value is no option this program knows.
        // Its value is left out: a mistyped option may carry a password, -ubob:geheim as well
        // as --pasword=geheim. A short form is cut after its first character, not its first byte.
        if (row == nullptr || (!row->TakesValue && hasValue)) {
            // A long option without '=', such as "--colour", is shown in full.
            std::string shown = arg;
            if (hasValue) {
                // Only the name is shown when there is a value, for example "--pasword=…".
                shown = name + "=…";
            } else if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
                // Keeps the dash and the whole first UTF-8 character, so a multi-byte letter is
                // never cut through; "-ubob:geheim" is shown as "-u…".
                const std::size_t letter = 1 + utf8::Decode(arg, 1).Length;
                if (letter < arg.size()) shown = arg.substr(0, letter) + "…";
            }
            throw Error::BadInput("unbekannte Option: \"" + shown + "\"");
        }
        // From here on the canonical long name is used, so "-y" reaches the setter and the
        // messages as "--year".
        name = std::string(row->Name);
        if (row->TakesValue && !hasValue) {
            if (i + 1 >= args.size()) throw Error::BadInput(name + " braucht einen Wert");
            // The next argument is taken even if it starts with a dash, so "--year --month" gives
            // --year the value "--month", which ParseInteger then rejects.
            value = args[++i];
        }
        // Setters run in command-line order, so for single-valued fields the last occurrence wins,
        // while list options append.
        row->Set(parsing, name, value);
    }
    return o;
}

namespace {

// The text with every control and every byte outside well-formed UTF-8 written as a $'...'
// escape; with quoted, also the quote and the backslash themselves.
std::string Escape(std::string_view text, bool quoted, bool& changed) {
    static const char hex[] = "0123456789abcdef";
    changed = false;
    // Most text is printable ASCII and stays as it is (a long listing is all such lines).
    if (std::all_of(text.begin(), text.end(), [quoted](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return c >= 0x20 && c < 0x7F && !(quoted && (c == '\\' || c == '\''));
        }))
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Each step decodes one UTF-8 sequence starting at i; length is how many bytes it spans.
        const auto [cp, length, valid] = utf8::Decode(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        // A byte that does not start a well-formed sequence is written as \xHH and skipped on its
        // own, so the next byte is decoded afresh.
        if (!valid) {
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
            changed = true;
            ++i;
            continue;
        }
        if (cp == '\n') out += "\\n";
        else if (cp == '\t') out += "\\t";
        else if (cp < 0x20 || cp == 0x7F) out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else if (utf8::IsTerminalControl(cp))
            out += std::string("\\u") + hex[(cp >> 12) & 15] + hex[(cp >> 8) & 15] + hex[(cp >> 4) & 15] + hex[cp & 15];
        else if (quoted && (cp == '\\' || cp == '\'')) out += std::string("\\") + static_cast<char>(cp);
        else out.append(text, i, length);
        // Here changed is set only through IsTerminalControl; invalid bytes set it above.
        changed = changed || utf8::IsTerminalControl(cp);
        // Advances by the length of the decoded sequence, so valid multi-byte characters are
        // copied whole.
        i += length;
    }
    return out;
}

} // namespace

std::string QuoteForTerminal(const std::string& name) {
    bool changed = false;
    const std::string escaped = Escape(name, true, changed);
    // Only a changed name is wrapped in the $'...' form, where the escapes written by Escape take
    // effect; otherwise the name is returned as given.
    return changed ? "$'" + escaped + "'" : name;
}

std::string EscapeForTerminal(std::string_view text) {
    bool changed = false;
    // The changed flag is ignored, and no quotes are added.
    return Escape(text, false, changed);
}

std::vector<std::string> UsageNotes(const TOptions& o) {
    std::vector<std::string> notes;
    // The first two notes are only relevant when the settings ask for no marks, and at most one of
    // them is given, the --list-holidays one taking precedence.
    if (!AsksForMarks(o.settings)) {
        if (o.listHolidays)
            notes.push_back("Hinweis: --list-holidays ohne --holidays oder --events: es gibt keine markierten Tage");
        else if (o.settings.ShowNames)
            notes.push_back("Hinweis: --names ohne --holidays oder --events: es gibt keine Namen zu schreiben");
    }
    // Each note pairs an option with the option it needs. The notes are hints, never errors, and
    // come in this fixed order.
    if (o.settings.Ages && o.settings.EventFiles.empty())
        notes.push_back("Hinweis: --ages ohne --events: es gibt keine Termine, deren Jahre sich zählen ließen");
    if (!o.settings.StartTimes && o.settings.Layout != TLayoutKind::Wall)
        notes.push_back("Hinweis: --no-times ohne --layout=wall: nur das Wandblatt schreibt Uhrzeiten");
    if (o.jobs && !o.wholeYear)
        notes.push_back("Hinweis: --jobs ohne --whole-year: eine einzelne Seite zeichnet ein Auftrag");
    if (o.settings.CoverFile && !o.wholeYear)
        notes.push_back("Hinweis: --cover ohne --whole-year: ein Titelblatt steht nur vor einem ganzen Jahr");
    if (o.settings.PhotoFile && o.settings.PhotoFolder)
        notes.push_back("Hinweis: --photo ersetzt für den Monat von --month das Bild aus --photos");
    // currentYear is set only when the year was chosen by default, so the note names the year
    // actually used.
    if (o.currentYear)
        notes.push_back("Hinweis: ohne --year gilt das Jahr " + std::to_string(*o.currentYear) +
                        " (bis September das laufende, ab Oktober das kommende); ein anderes mit --year=JAHR");
    return notes;
}

} // namespace orvanta::cli
