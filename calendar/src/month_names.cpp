// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/calendar.hpp"

#include "orvanta/errors.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string_view>

namespace orvanta {
namespace {

constexpr std::array<const char*, 12> kEnglishNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// The locale's bytes in its own codeset, as UTF-8. An 8-bit codeset maps each byte to one
// precomposed character, so the result is already in NFC.
std::optional<std::string> ToUtf8(const char* text, const char* codeset) {
    if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) return std::string(text);
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(text);
    std::string out(in.size() * 4 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

const TMonthNames& EnglishMonthNames() {
    static const TMonthNames names = [] {
        TMonthNames n;
        for (std::size_t i = 0; i < n.size(); ++i) n[i] = kEnglishNames[i];
        return n;
    }();
    return names;
}

const std::string& LongMonthName(const TMonthNames& names, std::int32_t Monat) {
    if (Monat < 1 || Monat > 12) throw Error::RangeCheck();
    return names[static_cast<std::size_t>(Monat - 1)];
}

TMonthNames LoadMonthNamesFrom(const std::string& localeName) {
    TMonthNames names = EnglishMonthNames();
    // Only the time category (and its codeset) is resolved, so a missing category
    // elsewhere does not throw the lookup back to English.
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return names;
    const char* codeset = nl_langinfo_l(CODESET, loc);
    for (int m = 0; m < 12; ++m) {
        // The standalone form: a heading says "Март", not the genitive "марта".
        const char* name = nl_langinfo_l(static_cast<nl_item>(ALTMON_1 + m), loc);
        if (name == nullptr || *name == '\0') name = nl_langinfo_l(static_cast<nl_item>(MON_1 + m), loc);
        if (name == nullptr) continue;
        if (auto utf8 = ToUtf8(name, codeset)) names[static_cast<std::size_t>(m)] = std::move(*utf8);
    }
    freelocale(loc);
    return names;
}

namespace {
// The locale the time category comes from, by POSIX precedence.
std::string TimeLocaleName() {
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}
} // namespace

TMonthNames LoadMonthNames() { return LoadMonthNamesFrom(TimeLocaleName()); }

const TPageLanguage& GermanPageLanguage() {
    static const TPageLanguage german = {
        {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
         "November", "Dezember"},
        {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
        {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
        "KW",
    };
    return german;
}

namespace {
// The week column's label where one is known for the language; the German one otherwise.
std::string WeekLabelFor(std::string_view language) {
    if (language == "en" || language == "nl") return "Wk";
    if (language == "fr" || language == "es") return "Sem.";
    if (language == "it") return "Sett.";
    return "KW";
}
} // namespace

TPageLanguage LoadPageLanguageFrom(const std::string& localeName) {
    const std::string_view language = std::string_view(localeName).substr(0, localeName.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX") return GermanPageLanguage();
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return GermanPageLanguage();
    const char* codeset = nl_langinfo_l(CODESET, loc);
    TPageLanguage out = GermanPageLanguage();
    bool complete = true;
    const auto take = [&](nl_item item, std::string& into) {
        const char* text = nl_langinfo_l(item, loc);
        std::optional<std::string> utf8 = text != nullptr && *text != '\0' ? ToUtf8(text, codeset) : std::nullopt;
        if (utf8) into = std::move(*utf8);
        else complete = false;
    };
    for (int m = 0; m < 12; ++m) {
        const char* alt = nl_langinfo_l(static_cast<nl_item>(ALTMON_1 + m), loc);
        take(static_cast<nl_item>(alt != nullptr && *alt != '\0' ? ALTMON_1 + m : MON_1 + m),
             out.Months[static_cast<std::size_t>(m)]);
    }
    for (int d = 0; d < 7; ++d) { // glibc counts from Sunday
        const auto k = static_cast<std::size_t>((d + 6) % 7);
        take(static_cast<nl_item>(DAY_1 + d), out.Weekdays[k]);
        take(static_cast<nl_item>(ABDAY_1 + d), out.ShortWeekdays[k]);
    }
    freelocale(loc);
    if (!complete) return GermanPageLanguage(); // one language a page, never a mixture
    out.WeekLabel = WeekLabelFor(language);
    return out;
}

TPageLanguage LoadPageLanguage() { return LoadPageLanguageFrom(TimeLocaleName()); }

} // namespace orvanta
