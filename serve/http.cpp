// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "http.hpp"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdio>

namespace orvanta::serve {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t'; }
} // namespace

// Walks the entries, skipping spaces, tabs and commas between them. "*" matches anything; a "W/"
// prefix is dropped, so a weak tag matches when its quoted part equals etag. With etag "\"v1\"",
// the list W/"v0", "v1" matches at its second entry. An entry not starting with a quote, or left
// unclosed, ends the scan with false even if a later entry would match.
bool EtagMatches(std::string_view list, std::string_view etag) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (IsSpace(list[i]) || list[i] == ',')) ++i;
        if (i >= list.size()) break;
        if (list[i] == '*') return true;
        if (list.substr(i, 2) == "W/") i += 2;
        if (i >= list.size() || list[i] != '"') return false;
        const std::size_t close = list.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        if (list.substr(i, close + 1 - i) == etag) return true;
        i = close + 1;
    }
    return false;
}

// Checks the fixed layout position by position; the weekday letters are not examined. Seconds up
// to 60 admit a leap second, years before 1970 are refused, and timegm reads the fields as UTC.
std::optional<std::time_t> ParseHttpDate(std::string_view s) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
        s[22] != ':' || s[25] != ' ' || s.substr(26) != "GMT")
        return std::nullopt;
    // Gives -1 on any non-digit, which the range checks below refuse.
    const auto num = [&](std::size_t from, std::size_t n) -> int {
        int v = 0;
        for (std::size_t k = from; k < from + n; ++k) {
            if (s[k] < '0' || s[k] > '9') return -1;
            v = v * 10 + (s[k] - '0');
        }
        return v;
    };
    int month = -1;
    for (std::size_t m = 0; m < months.size(); ++m)
        if (s.substr(8, 3) == months[m]) month = static_cast<int>(m);
    const int day = num(5, 2), year = num(12, 4), h = num(17, 2), mi = num(20, 2), sec = num(23, 2);
    if (month < 0 || day < 1 || day > 31 || year < 1970 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    return timegm(&tm);
}

// gmtime_r keeps no shared buffer; 40 bytes hold the 29 characters of this format.
std::string HttpDate(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// OR-collects every byte difference over the full length instead of stopping at the first one;
// volatile keeps the loop from being turned into an early exit. Different lengths return at once.
bool ConstantTimeEqual(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    volatile unsigned char diff = 0;
    for (std::size_t k = 0; k < a.size(); ++k) diff = diff | static_cast<unsigned char>(a[k] ^ b[k]);
    return diff == 0;
}

// Positions 2, 5, 8, 11 and 14 must be ':' or '-', mixed forms allowed, and all become ':'; the
// rest must be hex digits, lower case raised to upper. "aa-bb-cc-dd-ee-ff" gives
// "AA:BB:CC:DD:EE:FF".
std::optional<std::string> NormalMac(std::string_view v) {
    if (v.size() != 17) return std::nullopt;
    std::string mac;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const char c = v[k];
        if (k % 3 == 2) {
            if (c != ':' && c != '-') return std::nullopt;
            mac += ':';
        } else {
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex) return std::nullopt;
            mac += c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return mac;
}

// An empty "logs" array gives 0, not none.
std::optional<std::size_t> LogEntries(std::string_view body) {
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue logs = doc.object().value(QStringLiteral("logs"));
    if (!logs.isArray()) return std::nullopt;
    return static_cast<std::size_t>(logs.toArray().size());
}

// Cut to 64 bytes first; then each byte outside 0x20..0x7e, every byte of a UTF-8 sequence
// included, becomes '?', so a log line carries no control characters.
std::string LoggedValue(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 64)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// At most 20 characters of the display name, "_", and the time modulo 10^10 padded to ten digits:
// 20 + 1 + 10 = 31. Time 42 gives "name_0000000042".
std::string DeviceFileName(std::string_view display, std::time_t drawn) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(drawn) % 10000000000LL);
    return std::string(display.substr(0, 20)) + "_" + digits;
}

} // namespace orvanta::serve
