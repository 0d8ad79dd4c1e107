// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Calendars on a server: a feed fetched whole (https, http, webcal, webcals) or a CalDAV
// calendar asked for a range of years, through libcurl, kept in a cache the server can
// revalidate. Hands the calendar's text to whoever reads it; knows nothing of pages.
// Passwords come from a file only the user may read, from netrc or from the window's memory,
// and go to the origin (scheme, host, port) of the URL they were given for, nowhere else.
#pragma once

#include "orvanta/secret.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::feeds {

// How to reach the servers, as the user chose, nothing derived; and Cancel, the front end's
// switch to stop a transfer under way, which is no setting and is never stored.
struct TFeedSettings {
    std::optional<std::string> User;
    std::optional<std::string> PasswordFile; // its first line is the password
    std::optional<std::string> NetrcFile;    // instead of ~/.netrc
    std::optional<std::string> CaFile;       // a private CA, besides the system's store
    bool Offline = false;                    // the cache only, the server is not asked
    std::int32_t TimeoutSeconds = 60;        // a whole fetch; connecting at most 10 s of it
    std::string CacheDir;                    // empty: $XDG_CACHE_HOME/orvanta
    // The window's route: a password held in memory only, and each subscription's own login.
    // Shared, not copied, by the copies of the settings; set (even empty): no netrc.
    TSharedSecret Password;
    struct TLogin {
        std::string Url, User;
        TSharedSecret Password;
        friend bool operator==(const TLogin&, const TLogin&) = default;
    };
    std::vector<TLogin> Logins;                // for the URL it names, in place of User
    const std::atomic<bool>* Cancel = nullptr; // once set, a transfer stops
    friend bool operator==(const TFeedSettings&, const TFeedSettings&) = default;
};

constexpr std::int32_t kTimeoutMin = 1, kTimeoutMax = 600;
constexpr std::size_t kMaxBodyBytes = 32u << 20; // as a calendar file may be
constexpr long kMaxRedirects = 5;

// Whether text is written as a URL ("scheme://…") rather than as a file name.
bool IsUrl(std::string_view text);

// The URL as fetched (webcal:// and webcals:// become https://). Raises a German BadInput
// for a scheme other than https, http, webcal and webcals, and for a password inside the
// URL, without repeating it.
std::string CheckedUrl(std::string_view text);

// Whether two URLs share an origin (scheme, host and port, the default port written or not):
// a login given for one is sent to the other. False where either is no http or https URL.
bool SameOrigin(std::string_view a, std::string_view b);

// The URL as messages show it: without user, password and query.
std::string ShownUrl(std::string_view url);

struct TCalendarText {
    std::string Text;  // iCalendar
    std::string Color; // the collection's calendar-color as #RRGGBB; empty: none
    std::string Name;  // what messages call it (ShownUrl)
};

// Called with a German warning (the cached copy used in place of an unreachable server).
using TNote = std::function<void(const std::string&)>;

// Reads a calendar's text as its user will. Returns when it can; raises an Error of kind
// BadInput whose text says why it cannot (without naming the calendar, which the fetch
// names). Called for every text before it is cached or handed back, so a text it refuses
// never replaces a good copy.
using TCalendarReader = std::function<void(const std::string& text)>;

// The calendar at url with the events of firstYear ... lastYear at least: a CalDAV
// calendar collection is asked with a calendar-query REPORT for those years, anything
// else fetched whole with GET (revalidated against the cache). When the server cannot be
// reached, fails, is busy (429, 503) or sends what `read` refuses, the cached copy is used
// and `note` told so; a copy `read` refuses is dropped. A redirect to another origin is
// followed without the login; a refusal there names both origins. Raises a German
// FetchFailed naming the URL (without credentials) and the reason (also when cancelled),
// BadInput for a login that cannot be read. Without `read` only an empty answer and an
// HTML page count as unreadable.
TCalendarText FetchCalendar(const std::string& url, std::int32_t firstYear, std::int32_t lastYear,
                            const TFeedSettings& settings, const TNote& note = {}, const TCalendarReader& read = {});

struct TFoundCalendar {
    std::string Name;
    std::string Color; // #RRGGBB or empty
    std::string Url;   // to give to FetchCalendar
    // On another origin than the URL asked: found without the login, which is not its.
    bool OtherOrigin = false;
};

// The calendars reachable from a server's address, an account's or a principal's URL
// (RFC 6764 /.well-known/caldav, current-user-principal, calendar-home-set), or the one
// calendar a URL names. The login goes only to the URL's origin: a home or a calendar that
// a server names elsewhere is asked without it. Raises what FetchCalendar raises.
std::vector<TFoundCalendar> FindCalendars(const std::string& url, const TFeedSettings& settings);

} // namespace orvanta::feeds
