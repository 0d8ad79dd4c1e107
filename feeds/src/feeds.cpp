// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/feeds.hpp"

#include "cache.hpp"
#include "dav.hpp"
#include "origin.hpp"
#include "orvanta/errors.hpp"
#include "transfer.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

namespace orvanta::feeds {
namespace {

const std::string kPropfind = R"(<?xml version="1.0" encoding="utf-8"?>
<D:propfind xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:A="http://apple.com/ns/ical/">
 <D:prop><D:resourcetype/><D:displayname/><A:calendar-color/><D:current-user-principal/>
  <C:calendar-home-set/><C:supported-calendar-component-set/></D:prop>
</D:propfind>
)";

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return std::tolower(static_cast<unsigned char>(c)); });
    return out;
}

struct TUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using TUrl = std::unique_ptr<CURLU, TUrlDeleter>;

TUrl Parsed(const std::string& url, unsigned flags = 0) {
    TUrl u(curl_url());
    if (!u) throw Error::OutOfMemory();
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) return nullptr;
    return u;
}

std::string Part(const TUrl& u, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(u.get(), part, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// An href of a WebDAV answer as a URL. A server may point to another one only over https;
// the login does not go along (the session keeps it to its own origin).
std::string Resolved(const std::string& base, const std::string& href) {
    if (href.empty()) return {};
    const TUrl u = Parsed(base);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, href.c_str(), 0) != CURLUE_OK) return {};
    const std::string url = Part(u, CURLUPART_URL);
    if (!SameOrigin(url, base) && Lower(Part(u, CURLUPART_SCHEME)) != "https") return {};
    return url;
}

std::string Stamp(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y, %H:%M", &local);
    return text;
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string Range(std::int32_t firstYear, std::int32_t lastYear) {
    // A day on either side: a timed event's day is the viewer's, the query's times are UTC.
    char text[160];
    std::snprintf(text, sizeof text, R"(start="%04d1231T000000Z" end="%04d0102T000000Z")", firstYear - 1, lastYear + 1);
    return text;
}

std::string Query(std::int32_t firstYear, std::int32_t lastYear) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
 <D:prop><D:getetag/><C:calendar-data/></D:prop>
 <C:filter><C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT">
  <C:time-range )" +
           Range(firstYear, lastYear) + R"(/>
 </C:comp-filter></C:comp-filter></C:filter>
</C:calendar-query>
)";
}

Error Refused(const std::string& shown, long status) {
    const std::string code = " (HTTP " + std::to_string(status) + ")";
    if (status == 401 || status == 403)
        return Error::LoginRefused(shown + ": Anmeldung abgelehnt" + code, {shown, status});
    if (status == 404 || status == 410) return Error::FetchFailed(shown + ": nicht gefunden" + code);
    return Error::FetchFailed(shown + ": unerwartete Antwort des Servers" + code);
}

// What every answer must not be: a refusal, or the server failing or asking for patience
// (a copy may stand in).
void CheckStatus(const TResponse& r, const std::string& url, const std::string& shown) {
    if (r.Status == 401 || r.Status == 403) throw Refused(shown, r.Status);
    if (r.Status == 429 || r.Status >= 500) {
        std::string reason =
            r.Status == 429 ? "zu viele Anfragen, HTTP 429" : "Serverfehler " + std::to_string(r.Status);
        if (const std::string wait = RetryWait(r.RetryAfter, Now()); !wait.empty()) reason += "; " + wait;
        throw TUnreachable{"Server " + ServerOf(url), reason};
    }
}

// A captive portal's login page, a proxy's error page: the usual answer that is no calendar.
bool IsHtml(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<') return false;
    const std::string head = Lower(text.substr(first, 4096));
    return head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos;
}

// A refusal from an origin the login was not sent to: the user is told why.
void CheckLogin(const TResponse& r, const TSession& session, const std::string& shown) {
    if (!r.OtherOrigin || (r.Status != 401 && r.Status != 403)) return;
    throw Error::FetchFailed(shown + ": der Server verweist auf " + OriginOf(r.EffectiveUrl) +
                             "; dorthin geht die Anmeldung für " + session.LoginOrigin() +
                             " nicht mit, und ohne sie lehnt " + OriginOf(r.EffectiveUrl) + " ab (HTTP " +
                             std::to_string(r.Status) + ")");
}

std::string LastSegment(const std::string& href) {
    std::string s = href;
    while (!s.empty() && s.back() == '/') s.pop_back();
    const std::size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

} // namespace

namespace {

bool IsSchemeText(std::string_view s) {
    return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool IsFetchScheme(const std::string& scheme) {
    return scheme == "https" || scheme == "http" || scheme == "webcal" || scheme == "webcals";
}

// A URL that does not parse, shown as far as it can be without its login: the scheme and
// the slashes as typed, the server part after its last "@", the path, no query.
std::string Rough(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    if (const std::size_t colon = text.find(':');
        colon != std::string_view::npos && IsSchemeText(text.substr(0, colon))) {
        at = colon + 1;
        while (at < text.size() && text[at] == '/') ++at;
        out = std::string(text.substr(0, at));
    }
    const std::size_t end = text.find_first_of("/?#", at);
    std::string_view authority = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (const std::size_t login = authority.rfind('@'); login != std::string_view::npos)
        authority.remove_prefix(login + 1);
    out += authority;
    if (end != std::string_view::npos && text[end] == '/') {
        const std::size_t stop = text.find_first_of("?#", end);
        out += text.substr(end, stop == std::string_view::npos ? std::string_view::npos : stop - end);
    }
    return out;
}

} // namespace

std::string ShownUrl(std::string_view text) {
    const TUrl u = Parsed(std::string(text), CURLU_NON_SUPPORT_SCHEME);
    if (!u) return Rough(text);
    const std::string port = Part(u, CURLUPART_PORT);
    return Part(u, CURLUPART_SCHEME) + "://" + Part(u, CURLUPART_HOST) + (port.empty() ? "" : ":" + port) +
           Part(u, CURLUPART_PATH);
}

std::string CheckedUrl(std::string_view text) {
    const std::string shown = "\"" + ShownUrl(text) + "\"";
    const auto unreadable = [&](const std::string& why) {
        return Error::BadInput(shown + " ist keine lesbare Adresse: " + why);
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !IsSchemeText(text.substr(0, colon)))
        throw Error::BadInput(shown + " ist keine Adresse (erwartet wie https://server/pfad)");
    const std::string scheme = Lower(text.substr(0, colon));
    if (!IsFetchScheme(scheme))
        throw Error::BadInput("Adressen mit \"" + scheme +
                              "://\" werden nicht abgerufen; erlaubt: https://, http://, " +
                              "webcal:// und webcals:// (beide über https)");
    // libcurl would read it all the same, and show it mended: shown as typed, but for the login.
    if (text.substr(colon, 3) != "://")
        throw Error::BadInput("\"" + Rough(text) + "\" ist keine lesbare Adresse: nach \"" + scheme +
                              ":\" gehören zwei Schrägstriche");
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') throw unreadable("sie enthält ein Leerzeichen (in einer Adresse %20)");
        if (c < 0x20 || c == 0x7F) throw unreadable("sie enthält ein Steuerzeichen");
    }
    const std::string url =
        scheme == "webcal" || scheme == "webcals" ? "https" + std::string(text.substr(colon)) : std::string(text);
    TUrl u(curl_url());
    if (!u) throw Error::OutOfMemory();
    switch (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0)) {
    case CURLUE_OK:
        break;
    case CURLUE_OUT_OF_MEMORY:
        throw Error::OutOfMemory();
    case CURLUE_NO_HOST:
        throw Error::BadInput(shown + " nennt keinen Server");
    case CURLUE_BAD_PORT_NUMBER:
        throw unreadable("die Portnummer nach dem Server muss eine Zahl von 1 bis 65535 sein");
    case CURLUE_BAD_HOSTNAME:
        throw unreadable("der Name des Servers enthält Zeichen, die dort nicht stehen dürfen");
    case CURLUE_BAD_IPV6:
        throw unreadable("die IPv6-Adresse in [ ] ist unvollständig oder ungültig");
    case CURLUE_BAD_LOGIN:
    case CURLUE_BAD_USER:
    case CURLUE_BAD_PASSWORD:
        throw unreadable("der Teil vor dem \"@\" ist ungültig");
    default:
        throw unreadable("sie folgt nicht dem Aufbau https://server/pfad");
    }
    if (Part(u, CURLUPART_PORT) == "0")
        throw unreadable("die Portnummer nach dem Server muss eine Zahl von 1 bis 65535 sein");
    // A command line is visible to every user of the machine: the password is not taken.
    char* password = nullptr;
    const bool hasPassword = curl_url_get(u.get(), CURLUPART_PASSWORD, &password, 0) == CURLUE_OK;
    curl_free(password);
    if (hasPassword)
        throw Error::BadInput("Die Adresse " + ShownUrl(url) +
                              " enthält ein Passwort; es wird nicht benutzt, denn eine Befehlszeile sehen alle "
                              "Benutzer des Rechners (--user mit --password-file oder ~/.netrc nehmen)");
    if (Part(u, CURLUPART_HOST).empty()) throw Error::BadInput("\"" + ShownUrl(url) + "\" nennt keinen Server");
    return url;
}

namespace {
// The settings with the login the window gave for this calendar, where it gave one.
TFeedSettings ForUrl(const std::string& target, const TFeedSettings& settings) {
    TFeedSettings own = settings;
    own.Logins.clear();
    // A stored address that no longer reads is no match, not a reason to refuse this one.
    const auto same = [&](const std::string& url) {
        try {
            return IsUrl(url) && CheckedUrl(url) == target;
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::BadInput) throw;
            return false;
        }
    };
    for (const TFeedSettings::TLogin& login : settings.Logins) {
        if (!same(login.Url)) continue;
        own.User = login.User;
        own.Password = login.Password;
        own.PasswordFile.reset();
        break;
    }
    return own;
}
} // namespace

TCalendarText FetchCalendar(const std::string& url, std::int32_t firstYear, std::int32_t lastYear,
                            const TFeedSettings& given, const TNote& note, const TCalendarReader& read) {
    const std::string target = CheckedUrl(url);
    const TFeedSettings settings = ForUrl(target, given);
    const std::string shown = ShownUrl(target);
    const TCache cache(settings.CacheDir);
    const std::string feedKey = CacheKey(target);
    const std::string queryKey = CacheKey(target + "\n" + std::to_string(firstYear) + "-" + std::to_string(lastYear));
    const auto tell = [&](const std::string& text) {
        if (note) note(text);
    };
    const auto keep = [&](const std::string& key, const TCacheEntry& entry) {
        try {
            cache.Store(key, entry);
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::FetchFailed) throw;
            tell(e.what());
        }
    };
    // Why a text is no calendar; empty when it is one.
    const auto unreadable = [&](const std::string& text) -> std::string {
        if (text.empty()) return "leere Antwort";
        if (IsHtml(text)) return "HTML-Seite";
        if (!read) return {};
        try {
            read(text);
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::BadInput) throw;
            return e.what();
        }
        return {};
    };
    // The cached copy, read; one that cannot be read is dropped, and `dropped` says why.
    std::string dropped;
    const auto readable = [&](const std::string& key, std::optional<TCacheEntry> entry) {
        if (!entry) return entry;
        if (const std::string why = unreadable(entry->Body); !why.empty()) {
            cache.Drop(key);
            dropped = "die zwischengespeicherte Fassung war nicht lesbar (" + why + ") und ist verworfen";
            return std::optional<TCacheEntry>();
        }
        return entry;
    };
    const auto copy = [&]() {
        auto entry = readable(feedKey, cache.Load(feedKey));
        return entry ? entry : readable(queryKey, cache.Load(queryKey));
    };
    // A copy standing in for an answer that cannot be used.
    const auto fallBack = [&](const std::string& why) -> TCalendarText {
        const auto entry = copy();
        if (!entry)
            throw Error::FetchFailed(shown + ": " + why + "; " +
                                     (dropped.empty() ? "es gibt keine zwischengespeicherte Fassung" : dropped));
        tell(shown + ": " + why + "; es gilt der Stand vom " + Stamp(entry->Stored));
        return {entry->Body, entry->Color, shown};
    };
    const auto noCalendar = [](const std::string& at, const std::string& why) {
        return "Server " + ServerOf(at) + " lieferte keinen lesbaren Kalender (" + why + ")";
    };
    if (settings.Offline) {
        const auto entry = copy();
        if (!entry)
            throw Error::FetchFailed(shown + ": " + (dropped.empty() ? "keine zwischengespeicherte Fassung" : dropped) +
                                     " (mit --offline wird nichts abgerufen)");
        return {entry->Body, entry->Color, shown};
    }

    const TSession session(settings, target);
    // A copy fetched whole says the URL is a plain feed: no probe, one request to revalidate it.
    std::optional<TCacheEntry> cached = cache.Load(feedKey);
    try {
        // Whether the URL names a calendar collection; any answer but a multistatus (a feed
        // server refusing the method, a public link that wants no login) leaves it to GET.
        std::vector<TDavResponse> props;
        std::string at;
        if (!cached) {
            TResponse probe = session.Perform({"PROPFIND", target, kPropfind, {"Depth: 0"}});
            if (probe.Status == 207) props = ParseMultistatus(probe.Body, shown);
            at = std::move(probe.EffectiveUrl);
        }
        const auto calendar =
            std::find_if(props.begin(), props.end(), [](const TDavResponse& r) { return r.Calendar; });
        if (calendar != props.end()) {
            const TResponse answer = session.Perform({"REPORT", at, Query(firstYear, lastYear), {"Depth: 1"}});
            CheckLogin(answer, session, shown);
            CheckStatus(answer, at, shown);
            if (answer.Status != 207) throw Refused(shown, answer.Status);
            // In the order of their names: a server's own order may change from one answer to
            // the next, and the order of a day's entries would change with it.
            std::vector<TDavResponse> found = ParseMultistatus(answer.Body, shown);
            std::stable_sort(found.begin(), found.end(),
                             [](const TDavResponse& a, const TDavResponse& b) { return a.Href < b.Href; });
            std::vector<std::string> objects;
            std::size_t withoutData = 0;
            for (TDavResponse& r : found) {
                if (!r.CalendarData.empty()) objects.push_back(std::move(r.CalendarData));
                else if (!r.Href.empty() && r.Href.back() != '/') ++withoutData; // a collection carries none
            }
            // A server that answers the query without the data it asked for (some want a
            // multiget): the events are not there, and an empty calendar is no good copy.
            if (objects.empty() && withoutData > 0)
                return fallBack("Server " + ServerOf(at) + " lieferte zu " + std::to_string(withoutData) +
                                " Terminen keine Kalenderdaten (calendar-data)");
            TCacheEntry entry;
            entry.Body = MergedCalendar(objects);
            if (const std::string why = unreadable(entry.Body); !why.empty()) return fallBack(noCalendar(at, why));
            entry.Color = calendar->Color;
            entry.Stored = Now();
            if (withoutData == 0) keep(queryKey, entry);
            else
                tell(shown + ": Server " + ServerOf(at) + " lieferte zu " + std::to_string(withoutData) + " von " +
                     std::to_string(withoutData + objects.size()) +
                     " Terminen keine Kalenderdaten (calendar-data); sie fehlen, und die Antwort wird nicht "
                     "zwischengespeichert");
            return {std::move(entry.Body), std::move(entry.Color), shown};
        }

        TRequest get{"GET", target, {}, {}};
        if (cached) {
            if (!cached->ETag.empty()) get.Headers.push_back("If-None-Match: " + cached->ETag);
            if (!cached->LastModified.empty()) get.Headers.push_back("If-Modified-Since: " + cached->LastModified);
        }
        TResponse answer = session.Perform(get);
        CheckLogin(answer, session, shown);
        CheckStatus(answer, target, shown);
        if (answer.Status == 304 && cached) {
            if (unreadable(cached->Body).empty()) {
                // The whole entry again, the body as it was: one file, one rename.
                TCacheEntry entry = std::move(*cached);
                entry.Stored = Now();
                keep(feedKey, entry);
                return {std::move(entry.Body), {}, shown};
            }
            // A copy the server confirms but nobody can read: asked for again, without its validators.
            cache.Drop(feedKey);
            cached.reset();
            answer = session.Perform({"GET", target, {}, {}});
            CheckStatus(answer, target, shown);
        }
        if (answer.Status != 200) throw Refused(shown, answer.Status);
        if (const std::string why = unreadable(answer.Body); !why.empty())
            return fallBack(noCalendar(answer.EffectiveUrl, why));
        TCacheEntry entry;
        entry.Body = std::move(answer.Body);
        entry.ETag = answer.ETag;
        entry.LastModified = answer.LastModified;
        entry.Stored = Now();
        keep(feedKey, entry);
        return {std::move(entry.Body), {}, shown};
    } catch (const TUnreachable& u) { return fallBack(u.Said()); }
}

std::vector<TFoundCalendar> FindCalendars(const std::string& url, const TFeedSettings& given) {
    const std::string target = CheckedUrl(url);
    const TFeedSettings settings = ForUrl(target, given);
    const std::string shown = ShownUrl(target);
    if (settings.Offline) throw Error::BadInput("--list-calendars fragt den Server und geht darum nicht mit --offline");
    const TSession session(settings, target);
    struct TAnswer {
        std::string Base;
        std::vector<TDavResponse> Responses;
    };
    const auto propfind = [&](const std::string& at, const char* depth) {
        const TResponse r = session.Perform({"PROPFIND", at, kPropfind, {std::string("Depth: ") + depth}});
        CheckLogin(r, session, shown);
        CheckStatus(r, at, shown);
        TAnswer a{r.EffectiveUrl, {}};
        if (r.Status == 207) a.Responses = ParseMultistatus(r.Body, ShownUrl(at));
        return a;
    };
    const auto calendarsIn = [&](const std::string& home) {
        std::vector<TFoundCalendar> found;
        if (home.empty()) return found;
        const TAnswer a = propfind(home, "1");
        for (const TDavResponse& r : a.Responses) {
            if (!r.Calendar || !r.EventsToo) continue;
            const std::string at = Resolved(a.Base, r.Href);
            if (at.empty()) continue;
            found.push_back({r.DisplayName.empty() ? LastSegment(r.Href) : r.DisplayName, r.Color, at,
                             OriginOf(at) != session.LoginOrigin()});
        }
        return found;
    };
    const auto from = [&](const std::string& start) -> std::vector<TFoundCalendar> {
        const TAnswer a = propfind(start, "0");
        if (a.Responses.empty()) return {};
        const TDavResponse& r = a.Responses.front();
        if (r.Calendar)
            return {{r.DisplayName.empty() ? LastSegment(r.Href) : r.DisplayName, r.Color, a.Base,
                     OriginOf(a.Base) != session.LoginOrigin()}};
        if (!r.HomeHref.empty()) return calendarsIn(Resolved(a.Base, r.HomeHref));
        if (!r.PrincipalHref.empty()) {
            const std::string principal = Resolved(a.Base, r.PrincipalHref);
            if (!principal.empty() && principal != a.Base) {
                const TAnswer p = propfind(principal, "0");
                if (!p.Responses.empty() && !p.Responses.front().HomeHref.empty())
                    return calendarsIn(Resolved(p.Base, p.Responses.front().HomeHref));
            }
        }
        // An address that is itself a calendar home.
        return calendarsIn(a.Base);
    };
    try {
        std::vector<TFoundCalendar> found;
        const TUrl u = Parsed(target);
        const std::string path = u ? Part(u, CURLUPART_PATH) : std::string();
        // A server's bare address: RFC 6764 names where its CalDAV service lives.
        if (path.empty() || path == "/") found = from(Resolved(target, "/.well-known/caldav"));
        if (found.empty()) found = from(target);
        if (found.empty())
            throw Error::FetchFailed(shown + ": keine Kalender gefunden (der Server antwortet nicht wie ein "
                                             "CalDAV-Server, oder das Konto hat keine)");
        return found;
    } catch (const TUnreachable& u) { throw Error::FetchFailed(shown + ": " + u.Said()); }
}

} // namespace orvanta::feeds
