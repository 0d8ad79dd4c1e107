// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "config.hpp"
#include "http.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/input_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::serve {

namespace {

// Strips only spaces and tabs from both ends, so other whitespace stays in the text; "  a b\t"
// becomes "a b", and an all-blank input gives an empty string.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// Options that make no picture: a listing, a folder, a year, the help.
constexpr std::string_view kNotForDisplays[] = {"help",          "version",     "list-colors",    "list-devices",
                                                "list-holidays", "list-photos", "list-calendars", "output-dir",
                                                "whole-year",    "jobs",        "year",           "month",
                                                "year-page",     "start-month", "cover"};

// Looks a config key up in the command line's option table by comparing it with each row name past
// its first two characters, so the key "device" finds the row named "--device"; null when no row
// matches.
const cli::TOptionRow* FindRow(std::string_view key) {
    for (const cli::TOptionRow& row : cli::kOptionRows)
        if (row.Name.size() == key.size() + 2 && row.Name.substr(2) == key) return &row;
    return nullptr;
}

// A yes or no as people write it in such files.
std::optional<bool> ParseSwitch(std::string_view v) {
    std::string low(v);
    std::transform(low.begin(), low.end(), low.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view yes : {"ja", "yes", "true", "on", "an", "1"})
        if (low == yes) return true;
    for (std::string_view no : {"nein", "no", "false", "off", "aus", "0"})
        if (low == no) return false;
    return std::nullopt;
}

// Takes exactly "HH:MM" with two digits each and returns minutes after midnight: "04:00" gives 240
// and "23:59" gives 1439, while "4:00", "24:00" and "12:60" give none.
std::optional<int> ParseClock(std::string_view v) {
    if (v.size() != 5 || v[2] != ':') return std::nullopt;
    for (std::size_t k : {0u, 1u, 3u, 4u})
        if (v[k] < '0' || v[k] > '9') return std::nullopt;
    const int h = (v[0] - '0') * 10 + (v[1] - '0'), m = (v[3] - '0') * 10 + (v[4] - '0');
    if (h > 23 || m > 59) return std::nullopt;
    return h * 60 + m;
}

// A display name has 1 to 64 characters, each a letter or digit by std::isalnum, a dash or an
// underscore; the name later appears in messages and is compared for duplicates.
bool ValidSectionName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// Bounds are unsigned here but cli::ParseInteger takes int32, so each max passed must fit in
// int32; every maximum used below, up to 1 << 20, does.
unsigned ParseCount(const std::string& what, const std::string& v, unsigned min, unsigned max) {
    return static_cast<unsigned>(
        cli::ParseInteger(what, v, static_cast<std::int32_t>(min), static_cast<std::int32_t>(max)));
}

} // namespace

// Accepts "[IPV6]:PORT" or "HOST:PORT" with exactly one colon, so "[::1]:8080" gives host "::1"
// and port 8080 while a bare "::1:8080" is refused. The port must be 1 to 5 digits within
// 1..65535, so "0" and "65536" fail. host and port are written only after every check passes, so
// on a throw the caller's values stay as they were.
void ParseListen(const std::string& what, const std::string& text, std::string& host, std::uint16_t& port) {
    // One message for every malformed form; it always throws, so code after each call to it runs
    // only for text that passed.
    const auto bad = [&] {
        throw Error::BadInput("ungültiger Wert für " + what + ": \"" + text +
                              "\" (erwartet: ADRESSE:PORT, etwa 127.0.0.1:8080 oder [::1]:8080)");
    };
    std::string h;
    std::string p;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        // For "[::1]" with nothing after the bracket, or "[::1]x", this fails before text[close +
        // 1] is read or a substring is taken.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') bad();
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        // A second colon anywhere makes find differ from rfind; only the bracket form may contain
        // several.
        if (colon == std::string::npos || text.find(':') != colon) bad();
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    // The digit and length tests before strtol keep signs and spaces out, so "+80" and " 80" are
    // refused rather than read as 80.
    if (h.empty() || p.empty() || p.size() > 5 ||
        !std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); }))
        bad();
    const long n = std::strtol(p.c_str(), nullptr, 10);
    if (n < 1 || n > 65535) bad();
    host = h;
    port = static_cast<std::uint16_t>(n);
}

// Reads the text line by line, tracking whether it is before any section, in [server] or in a
// display; every fault throws BadInput prefixed with "file:line: ", and for key lines also with
// the key. A display's keys become command-line arguments in its Args, each checked on arrival,
// and the whole set is checked together when the section closes. StateFile starts at the default
// path so a file without a state key still has one.
TServeConfig ParseConfig(std::string_view text, const std::string& fileName) {
    TServeConfig config;
    config.StateFile = DefaultStatePath();
    enum class TSection { None, Server, Display } section = TSection::None;
    std::vector<std::string> macs;
    int lineNo = 0;
    std::size_t pos = 0;
    const auto at = [&](int line) { return fileName + ":" + std::to_string(line) + ": "; };
    // Closes the current display section and does nothing outside one, so it can run at every
    // header and at the end of the text. Without a device key DisplayOptions fills in its default
    // device, which is accepted only for a display with a mac. Errors of the combined check are
    // rethrown with the line of the section header, not the current line.
    const auto finishDisplay = [&] {
        if (section != TSection::Display) return;
        TDisplayConfig& d = config.Displays.back();
        if (!d.HasDevice && d.Mac.empty())
            throw Error::BadInput(at(d.Line) + "Abschnitt [" + d.Name +
                                  "]: der Schlüssel \"device\" fehlt (ein Gerät von orvanta-cli --list-devices; "
                                  "nur ein TRMNL-Gerät mit mac nennt seine Größe selbst)");
        try {
            (void)DisplayOptions(d, {2027, 1, 1});
        } catch (const Error& e) { throw Error::BadInput(at(d.Line) + "Abschnitt [" + d.Name + "]: " + e.what()); }
    };
    // The <= gives one more round after the last newline: "a\nb" yields "a" and "b", "a\n" yields
    // "a" and an empty line that is skipped, and empty text yields one empty line, so lineNo
    // counts lines as an editor does.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // After the final segment pos passes text.size(), which ends the loop.
        pos = end + 1;
        ++lineNo;
        // Drops the carriage return of CRLF line endings before any other test, so it never ends
        // up in a value.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // Tested on the whole line before comments are cut, so a NUL even inside a trailing
        // comment fails.
        if (raw.find('\0') != std::string_view::npos)
            throw Error::BadInput(at(lineNo) + "die Zeile enthält ein Nullzeichen");
        // A comment after a value needs a space before its ';': "#" starts colours.
        for (std::size_t k = 1; k < raw.size(); ++k)
            if (raw[k] == ';' && (raw[k - 1] == ' ' || raw[k - 1] == '\t')) {
                // Cuts at the first ';' preceded by a space or tab, starting at index 1: "a = x ;
                // note" keeps "a = x " and "a=x;y" stays whole. A line beginning with ';' is
                // caught after trimming.
                raw = raw.substr(0, k);
                break;
            }
        const std::string line = Trim(raw);
        // '#' marks a comment only as the first non-blank character, so a value may contain it.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // finishDisplay runs before the new name is examined, so faults of the previous display
        // are reported first.
        if (line[0] == '[') {
            if (line.back() != ']')
                throw Error::BadInput(at(lineNo) + "ein Abschnitt wird als [NAME] geschrieben: \"" + line + "\"");
            finishDisplay();
            const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
            if (name == "server") {
                // [server] is allowed only before anything else: a second [server] finds section
                // already Server, and one after a display finds Displays non-empty.
                if (section != TSection::None || !config.Displays.empty())
                    throw Error::BadInput(at(lineNo) +
                                          "der Abschnitt [server] steht als erster und nur einmal in der Datei");
                section = TSection::Server;
                continue;
            }
            if (!ValidSectionName(name))
                throw Error::BadInput(at(lineNo) + "ungültiger Name einer Anzeige: \"" + name +
                                      "\" (erlaubt: Buchstaben a-z, Ziffern, - und _, höchstens 64 Zeichen)");
            // Names are compared exactly, so "Kitchen" and "kitchen" are two displays.
            for (const TDisplayConfig& d : config.Displays)
                if (d.Name == name)
                    throw Error::BadInput(at(lineNo) + "die Anzeige [" + name + "] steht schon in Zeile " +
                                          std::to_string(d.Line));
            TDisplayConfig d;
            d.Name = name;
            d.Line = lineNo;
            // Pushed now so that later key lines reach it through Displays.back(), and
            // finishDisplay checks it at the next header or the end.
            config.Displays.push_back(std::move(d));
            section = TSection::Display;
            continue;
        }
        // Without '=' the whole line is the key and the value is empty; only a switch option reads
        // that as yes.
        const std::size_t eq = line.find('=');
        const std::string key = Trim(std::string_view(line).substr(0, eq == std::string::npos ? line.size() : eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(std::string_view(line).substr(eq + 1));
        // Trimming happens first, so quotes keep inner spaces: name = " a " gives " a ". A lone
        // '"' is kept.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        const std::string where = at(lineNo) + "Schlüssel \"" + key + "\": ";
        if (key.empty()) throw Error::BadInput(at(lineNo) + "eine Zeile wird als SCHLÜSSEL = WERT geschrieben");
        if (section == TSection::None)
            throw Error::BadInput(where + "steht vor dem ersten Abschnitt ([server] oder [NAME] einer Anzeige)");
        // Refused in both sections, before any section's own key handling.
        if (key == "password" || key == "passwort")
            throw Error::BadInput(where +
                                  "ein Passwort steht nie in dieser Datei; es gehört in eine Datei, die nur "
                                  "Sie lesen dürfen (chmod 600), genannt mit password-file = DATEI, oder in ~/.netrc");
        // Any BadInput from the branches below is rethrown by the catch at the loop's end with
        // where in front, so inner messages name only the value.
        try {
            if (section == TSection::Server) {
                const std::string opt = key;
                if (key == "listen") ParseListen(opt, value, config.Host, config.Port);
                else if (key == "url") {
                    if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
                        throw Error::BadInput("ungültiger Wert für url: \"" + value +
                                              "\" (erwartet: die Adresse, unter der die Geräte diesen Dienst "
                                              "erreichen, etwa http://192.168.1.5:8080)");
                    while (!value.empty() && value.back() == '/') value.pop_back();
                    config.Url = value;
                } else if (key == "state") {
                    if (value.empty()) throw Error::BadInput("state braucht eine Datei");
                    config.StateFile = value;
                } else if (key == "connections") config.Connections = ParseCount(opt, value, 1, 100000);
                else if (key == "per-client") config.PerClient = ParseCount(opt, value, 1, 100000);
                else if (key == "timeout") config.TimeoutSeconds = ParseCount(opt, value, 1, 3600);
                else if (key == "threads") config.Threads = ParseCount(opt, value, 1, 256);
                else if (key == "fetch-interval")
                    config.FetchInterval = static_cast<int>(ParseCount(opt, value, 10, 86400));
                else if (key == "refresh-min") config.RefreshMin = static_cast<int>(ParseCount(opt, value, 5, 86400));
                else if (key == "refresh-max") config.RefreshMax = static_cast<int>(ParseCount(opt, value, 5, 86400));
                else if (key == "refresh") config.RefreshDefault = static_cast<int>(ParseCount(opt, value, 5, 86400));
                else if (key == "log-bytes") config.LogBytes = ParseCount(opt, value, 256, 1u << 20);
                else
                    throw Error::BadInput("unbekannter Schlüssel im Abschnitt [server] (bekannt: listen, url, state, "
                                          "connections, per-client, timeout, threads, fetch-interval, refresh, "
                                          "refresh-min, refresh-max, log-bytes)");
                // continue inside the try ends the iteration for a server key; the code below runs
                // only in display sections.
                continue;
            }
            // section is Display here and every display header pushed an entry, so back() exists.
            TDisplayConfig& d = config.Displays.back();
            if (key == "mac") {
                const std::optional<std::string> mac = NormalMac(value);
                if (!mac)
                    throw Error::BadInput("ungültiger Wert für mac: \"" + value +
                                          "\" (erwartet: sechs Hexadezimalpaare, etwa AA:BB:CC:DD:EE:FF)");
                // Compared in normalized form, so "aa-bb-cc-dd-ee-ff" and "AA:BB:CC:DD:EE:FF" in
                // two sections collide.
                if (std::find(macs.begin(), macs.end(), *mac) != macs.end())
                    throw Error::BadInput("die MAC-Adresse " + *mac + " gehört schon einer anderen Anzeige");
                macs.push_back(*mac);
                d.Mac = *mac;
                continue;
            }
            if (key == "redraw") {
                d.Redraw = ParseClock(value);
                if (!d.Redraw)
                    throw Error::BadInput("ungültiger Wert für redraw: \"" + value +
                                          "\" (erwartet: HH:MM, etwa 04:00)");
                continue;
            }
            if (key == "night") {
                // Splits at the first dash: "23:00-06:00" gives From 1380 and To 360, and From
                // greater than To makes TTimeSpan wrap past midnight. Equal ends are refused since
                // that span would contain no minute.
                const std::size_t dash = value.find('-');
                const std::optional<int> from =
                    dash == std::string::npos ? std::nullopt : ParseClock(Trim(value.substr(0, dash)));
                const std::optional<int> to =
                    dash == std::string::npos ? std::nullopt : ParseClock(Trim(value.substr(dash + 1)));
                if (!from || !to || *from == *to)
                    throw Error::BadInput("ungültiger Wert für night: \"" + value +
                                          "\" (erwartet: HH:MM-HH:MM, etwa 23:00-06:00)");
                d.Night = TTimeSpan{*from, *to};
                continue;
            }
            if (key == "battery") {
                const std::optional<bool> on = ParseSwitch(value);
                if (!on) throw Error::BadInput("ungültiger Wert für battery: \"" + value + "\" (erlaubt: ja, nein)");
                d.Battery = *on;
                continue;
            }
            // The table lookup precedes the kNotForDisplays test, so an unknown key gets the
            // unknown-key message rather than the not-for-display one.
            const cli::TOptionRow* row = FindRow(key);
            if (row == nullptr)
                throw Error::BadInput("unbekannter Schlüssel (die Schlüssel sind die Optionen von orvanta-cli ohne "
                                      "\"--\", dazu mac, redraw, night und battery)");
            if (std::find(std::begin(kNotForDisplays), std::end(kNotForDisplays), key) != std::end(kNotForDisplays))
                throw Error::BadInput("gilt nicht für eine Anzeige des Dienstes");
            // An option with a value becomes "--name=value", an empty value giving "--name=" for
            // the parser to judge. A switch is added bare when yes or written without '=', and
            // dropped when no, in which case HasDevice, TodayGiven and Login stay unset too.
            std::string arg = std::string(row->Name);
            if (row->TakesValue) {
                arg += "=" + value;
            } else {
                const std::optional<bool> on = eq == std::string::npos ? std::optional<bool>(true) : ParseSwitch(value);
                if (!on) throw Error::BadInput("ungültiger Wert: \"" + value + "\" (erlaubt: ja, nein)");
                if (!*on) continue;
            }
            d.Args.push_back(arg);
            // Each value is checked where it stands; what goes together is checked at the section's end.
            (void)cli::ParseOptionList(d.Args);
            // Set only after the value passed the parser. HasDevice and TodayGiven stop
            // DisplayOptions adding its own --device and --today; Login makes LoadConfig demand a
            // file only the owner may read or write.
            if (key == "device") d.HasDevice = true;
            if (key == "today") d.TodayGiven = true;
            if (key == "user" || key == "password-file" || key == "netrc-file") d.Login = true;
        } catch (const Error& e) { throw Error::BadInput(where + e.what()); }
    }
    // Closes the last display; text with no sections at all gives a config without displays.
    finishDisplay();
    // Checked after the whole file so the refresh keys may come in any order. RefreshDefault is
    // then pulled into range: with min 60 and max 3600, refresh = 30 becomes 60.
    if (config.RefreshMin > config.RefreshMax)
        throw Error::BadInput(fileName + ": refresh-min ist größer als refresh-max");
    config.RefreshDefault = std::clamp(config.RefreshDefault, config.RefreshMin, config.RefreshMax);
    return config;
}

// Builds the list as a command line: --device first when the section has none, then the section's
// arguments in file order, then --today as zero-padded four-, two- and two-digit fields unless the
// section set its own date.
cli::TOptions DisplayOptions(const TDisplayConfig& display, const TDate& today, const std::string& device) {
    std::vector<std::string> args;
    if (!display.HasDevice) args.push_back("--device=" + device);
    args.insert(args.end(), display.Args.begin(), display.Args.end());
    if (!display.TodayGiven) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.Jahr, today.Monat, today.Tag);
        args.push_back(std::string("--today=") + date);
    }
    return cli::ParseCommandLine(args);
}

// Reads the whole file and parses it; the descriptor is closed on every path before a throw, and
// O_CLOEXEC keeps it out of any program started meanwhile. fstat refuses directories, FIFOs and
// other non-regular files.
TServeConfig LoadConfig(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error::BadInput("die Konfiguration \"" + path + "\" lässt sich nicht lesen: " + GermanSystemError(errno));
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error::BadInput("die Konfiguration \"" + path + "\" ist keine gewöhnliche Datei");
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved first since close may change it.
            const int error = errno;
            ::close(fd);
            throw Error::BadInput("die Konfiguration \"" + path +
                                  "\" lässt sich nicht lesen: " + GermanSystemError(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Tested after each append, so reading stops at most one 64 KiB buffer beyond 4 MiB
        // (4194304 bytes).
        if (text.size() > (4u << 20)) {
            ::close(fd);
            throw Error::BadInput("die Konfiguration \"" + path + "\" ist größer als 4 MiB");
        }
    }
    ::close(fd);
    TServeConfig config = ParseConfig(text, path);
    // The mode is from the same descriptor that was read. Any group or other read or write bit
    // counts: 0644 with a login display is refused, 0600 passes, and a file naming no login passes
    // with any mode.
    if ((st.st_mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH)) != 0)
        for (const TDisplayConfig& d : config.Displays)
            if (d.Login)
                throw Error::BadInput(
                    "die Konfiguration \"" + path + "\" nennt im Abschnitt [" + d.Name +
                    "] eine Anmeldung, darf aber auch von anderen gelesen werden: bitte chmod 600 \"" + path + "\"");
    return config;
}

namespace {
// The variable is used only when set and absolute; otherwise HOME plus the fallback, and with HOME
// unset too, the fallback alone such as "/.config".
std::string XdgDir(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v != nullptr && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + fallback;
}
} // namespace

std::string DefaultConfigPath() { return XdgDir("XDG_CONFIG_HOME", "/.config") + "/Orvanta/panels.conf"; }
std::string DefaultStatePath() { return XdgDir("XDG_STATE_HOME", "/.local/state") + "/orvanta/serve.state"; }

} // namespace orvanta::serve
