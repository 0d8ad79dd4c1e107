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

TMonthNames LoadMonthNames() {
    // POSIX precedence for the time category.
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && *value != '\0') return LoadMonthNamesFrom(value);
    }
    return LoadMonthNamesFrom("C");
}

} // namespace orvanta
