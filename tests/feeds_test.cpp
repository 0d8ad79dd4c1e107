// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds layer's parts that need no server: URLs as given, WebDAV answers from strangers,
// the calendar a query's objects become, the cache's files.
#include "cache.hpp"
#include "dav.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"
#include "transfer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace orvanta;
using namespace orvanta::feeds;

namespace {

struct TUrlCase {
    const char* Name;
    const char* Given;
    const char* Fetched; // nullptr: refused
    const char* Shown;
};

const TUrlCase kUrls[] = {
    {"https as it is", "https://dav.example.org/cal/", "https://dav.example.org/cal/", "https://dav.example.org/cal/"},
    {"webcal over https", "webcal://example.org/f.ics", "https://example.org/f.ics", "https://example.org/f.ics"},
    {"webcals over https", "webcals://example.org/f.ics", "https://example.org/f.ics", "https://example.org/f.ics"},
    {"http only when written so", "http://127.0.0.1:8080/f.ics", "http://127.0.0.1:8080/f.ics",
     "http://127.0.0.1:8080/f.ics"},
    {"a secret query not shown", "https://example.org/f.ics?token=abc", "https://example.org/f.ics?token=abc",
     "https://example.org/f.ics"},
    {"a user name not shown", "https://anna@example.org/f.ics", "https://anna@example.org/f.ics",
     "https://example.org/f.ics"},
    {"ftp refused", "ftp://example.org/f.ics", nullptr, ""},
    {"file refused", "file:///etc/passwd", nullptr, ""},
    {"a password refused", "https://anna:Geheim42@example.org/f.ics", nullptr, ""},
};

TEST(Feeds, UrlsAsGiven) {
    for (const TUrlCase& c : kUrls) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(IsUrl(c.Given));
        if (c.Fetched == nullptr) {
            try {
                (void)CheckedUrl(c.Given);
                ADD_FAILURE() << "accepted";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), ErrorKind::BadInput);
                EXPECT_EQ(std::string(e.what()).find("Geheim42"), std::string::npos) << e.what();
            }
            continue;
        }
        EXPECT_EQ(CheckedUrl(c.Given), c.Fetched);
        EXPECT_EQ(ShownUrl(CheckedUrl(c.Given)), c.Shown);
    }
    for (const char* file : {"termine.ics", "/home/anna/termine.ics", "C:/termine.ics", "a b://x", "://x"})
        EXPECT_FALSE(IsUrl(file)) << file;
}

// Typed wrong: refused with the part that is wrong, and the login never shown.
TEST(Feeds, MalformedUrlsSayWhatIsWrongNeverTheLogin) {
    const struct {
        const char* Given;
        const char* Reason;
    } rows[] = {
        {"https:/bob:Pw-9xQ@example.org/x",
         "\"https:/example.org/x\" ist keine lesbare Adresse: nach \"https:\" gehören "
         "zwei Schrägstriche"},
        {"WEBCAL:example.org/f.ics", "nach \"webcal:\" gehören zwei Schrägstriche"},
        {"https://example.org:99999/f.ics",
         "\"https://example.org:99999/f.ics\" ist keine lesbare Adresse: die Portnummer"},
        {"https://bob:Pw-9xQ@example.org:0/f.ics",
         "die Portnummer nach dem Server muss eine Zahl von 1 bis 65535 sein"},
        {"webcal://", "\"webcal://\" nennt keinen Server"},
        {"https://bob:Pw-9xQ@/x", "nennt keinen Server"},
        {"https://example.org/mein kalender.ics", "sie enthält ein Leerzeichen"},
        {"https://bob:Pw-9xQ@exa mple.org/", "sie enthält ein Leerzeichen"},
        {"https://example.org/a\tb", "sie enthält ein Steuerzeichen"},
        {"https://[::1/x", "die IPv6-Adresse"},
        {"https://ex%00ample.org/", "keine lesbare Adresse"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Given);
        EXPECT_TRUE(IsUrl(r.Given)) << "taken for a file name, and named with its login";
        EXPECT_EQ(ShownUrl(r.Given).find("Pw-9xQ"), std::string::npos) << ShownUrl(r.Given);
        try {
            (void)CheckedUrl(r.Given);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_EQ(e.kind(), ErrorKind::BadInput);
            EXPECT_NE(text.find(r.Reason), std::string::npos) << text;
            EXPECT_EQ(text.find("Pw-9xQ"), std::string::npos) << text;
            EXPECT_EQ(text.find("bob"), std::string::npos) << text;
        }
    }
    for (const char* file : {"C:/termine.ics", "mailto:anna@example.org", "termine:2027.ics"})
        EXPECT_FALSE(IsUrl(file)) << file;
}

// Retry-After in seconds or as an HTTP date, said the way a person plans by.
TEST(Feeds, RetryAfterSaysWhenToAskAgain) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::int64_t now = 1797426180; // Wed, 16 Dec 2026 13:03:00 GMT
    const struct {
        const char* Given;
        const char* Said;
    } rows[] = {
        {"1", "neuer Versuch frühestens in 1 Sekunde"},
        {"90", "neuer Versuch frühestens in 90 Sekunden"},
        {"91", "neuer Versuch frühestens in 2 Minuten"},
        {"120", "neuer Versuch frühestens in 2 Minuten"},
        {"7199", "neuer Versuch frühestens in 120 Minuten"},
        {"7200", "neuer Versuch frühestens ab 16.12.2026, 15:03"},
        {"Wed, 16 Dec 2026 16:03:00 GMT", "neuer Versuch frühestens ab 16.12.2026, 16:03"},
        {"Wed, 16 Dec 2026 13:04:00 GMT", "neuer Versuch frühestens in 60 Sekunden"},
        {"Wed, 16 Dec 2026 12:00:00 GMT", ""}, // past: nothing to wait for
        {"0", ""},
        {"-5", ""},
        {"bald", ""},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(RetryWait(r.Given, now), r.Said) << r.Given;
}

// The proxy a message blames is the one libcurl goes through: its variables, no_proxy, and
// never the proxy's own login.
TEST(Feeds, TheProxyOfAUrlIsTheOneLibcurlTakes) {
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    const struct {
        std::vector<std::pair<const char*, const char*>> Env;
        const char* Url;
        const char* Proxy;
    } rows[] = {
        {{}, "https://example.org/f.ics", ""},
        {{{"http_proxy", "http://anna:Pw-9xQ@proxy.example:3128"}}, "http://example.org/f.ics", "proxy.example:3128"},
        {{{"HTTP_PROXY", "http://proxy.example:3128"}}, "http://example.org/f.ics", ""},
        {{{"http_proxy", "http://proxy.example:3128"}}, "https://example.org/f.ics", ""},
        {{{"HTTPS_PROXY", "proxy.example:8443"}}, "https://example.org/f.ics", "proxy.example:8443"},
        {{{"https_proxy", "a.example:1"}, {"HTTPS_PROXY", "b.example:2"}}, "https://example.org/", "a.example:1"},
        {{{"all_proxy", "socks5://s.example:1080"}}, "https://example.org/f.ics", "s.example:1080"},
        {{{"https_proxy", "p.example:1"}, {"no_proxy", "example.org"}}, "https://cal.example.org/f.ics", ""},
        {{{"https_proxy", "p.example:1"}, {"NO_PROXY", ".example.org"}}, "https://example.org/f.ics", ""},
        {{{"https_proxy", "p.example:1"}, {"no_proxy", "ample.org"}}, "https://example.org/f.ics", "p.example:1"},
        {{{"http_proxy", "p.example:1"}, {"no_proxy", "localhost, 127.0.0.0/8"}}, "http://127.0.0.1:8080/", ""},
        {{{"http_proxy", "p.example:1"}, {"no_proxy", "10.0.0.0/8"}}, "http://127.0.0.1:8080/", "p.example:1"},
        {{{"http_proxy", "p.example:1"}, {"no_proxy", "*"}}, "http://example.org/", ""},
    };
    for (const auto& r : rows) {
        for (const char* name : names) ::unsetenv(name);
        for (const auto& [name, value] : r.Env) ::setenv(name, value, 1);
        EXPECT_EQ(ProxyOf(r.Url), r.Proxy) << r.Url;
        EXPECT_EQ(PartyOf(r.Url), *r.Proxy == '\0' ? "Server " + ServerOf(r.Url) : std::string("Proxy ") + r.Proxy);
    }
    for (const char* name : names) ::unsetenv(name);
}

const char* kHome = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:x="http://apple.com/ns/ical/">
 <d:response><d:href>/anna/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop>
   <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>/anna/familie/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
   <d:displayname> Familie </d:displayname><x:calendar-color>#3a7bd5ff</x:calendar-color></d:prop>
   <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>/anna/aufgaben/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
   <c:supported-calendar-component-set><c:comp name="VTODO"/></c:supported-calendar-component-set></d:prop>
   <d:status>HTTP/1.1 200 OK</d:status></d:propstat>
  <d:propstat><d:prop><d:displayname>nie gezeigt</d:displayname></d:prop>
   <d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response>
</d:multistatus>)";

TEST(Feeds, MultistatusOfACalendarHome) {
    const auto r = ParseMultistatus(kHome, "test");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_FALSE(r[0].Calendar);
    EXPECT_TRUE(r[1].Calendar);
    EXPECT_TRUE(r[1].EventsToo);
    EXPECT_EQ(r[1].DisplayName, "Familie");
    EXPECT_EQ(r[1].Color, "#3A7BD5");
    EXPECT_TRUE(r[2].Calendar);
    EXPECT_FALSE(r[2].EventsToo);
    EXPECT_EQ(r[2].DisplayName, "") << "a property of a failed propstat is none";
}

TEST(Feeds, HostileWebDavAnswersAreRefused) {
    // Entities that would grow to gigabytes, and one that would read a local file.
    const char* laughs = R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>
<d:multistatus xmlns:d="DAV:"><d:response><d:href>&b;</d:href></d:response></d:multistatus>)";
    const char* local = R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<d:multistatus xmlns:d="DAV:"><d:response><d:href>&x;</d:href></d:response></d:multistatus>)";
    for (const char* body : {laughs, local, "<d:multistatus xmlns:d=\"DAV:\">", "kein XML"}) {
        try {
            (void)ParseMultistatus(body, "https://example.org/");
            ADD_FAILURE() << "read: " << body;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::FetchFailed);
            EXPECT_EQ(std::string(e.what()).rfind("https://example.org/: ", 0), 0u) << e.what();
        }
    }
    EXPECT_TRUE(ParseMultistatus("<html><body>Anmeldung</body></html>", "x").empty());
}

TEST(Feeds, ColorsOfCollections) {
    EXPECT_EQ(CalendarColor("#FF8800"), "#FF8800");
    EXPECT_EQ(CalendarColor("#ff8800cc"), "#FF8800");
    for (const char* bad : {"", "red", "#FF88", "#GG8800", "#FF8800CCDD", "FF8800"}) EXPECT_EQ(CalendarColor(bad), "");
}

TEST(Feeds, QueryObjectsBecomeOneCalendar) {
    const std::string zone = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                             "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const auto object = [&](const char* uid) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Server//EN\r\nX-WR-CALNAME:Familie\r\n" + zone +
               "BEGIN:VEVENT\r\nUID:" + uid +
               "\r\nDTSTART;TZID=Europe/Berlin:20270311T143000\r\nSUMMARY:Lange\r\n"
               " r Name\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    const std::string merged = MergedCalendar({object("a"), object("b")});
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = merged.find(what); p != std::string::npos; p = merged.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("BEGIN:VCALENDAR"), 1u);
    EXPECT_EQ(count("BEGIN:VTIMEZONE"), 1u) << "a time zone once";
    EXPECT_EQ(count("BEGIN:VEVENT"), 2u);
    EXPECT_EQ(count("BEGIN:VALARM"), 2u);
    EXPECT_EQ(count("\r\n r Name\r\n"), 2u) << "folded lines stay with their property";
    EXPECT_EQ(count("X-WR-CALNAME"), 0u);
    EXPECT_EQ(merged.substr(merged.size() - 15), "END:VCALENDAR\r\n");
}

TEST(Feeds, CacheFilesAreTheUsersAlone) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvanta-feeds-test-" + std::to_string(::getpid())) / "orvanta";
    const TCache cache(dir.string());
    const std::string key = CacheKey("https://example.org/f.ics?token=geheim");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(key, CacheKey("https://example.org/f.ics?token=anders"));
    EXPECT_FALSE(cache.Load(key));
    TCacheEntry entry;
    entry.Body = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    entry.ETag = "\"v1\"\r\nstored 1";
    entry.LastModified = "Wed, 16 Dec 2026 13:03:00 GMT";
    entry.Stored = 1797426180;
    cache.Store(key, entry);
    const auto back = cache.Load(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Body, entry.Body);
    EXPECT_EQ(back->ETag, "\"v1\"stored 1") << "a header value cannot forge a line of the record";
    EXPECT_EQ(back->LastModified, entry.LastModified);
    EXPECT_EQ(back->Stored, entry.Stored);
    for (const char* ext : {".ics", ".meta"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / (key + ext)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::remove_all(dir.parent_path());
}

} // namespace

// The window's cancel button: a transfer to a server that never answers stops once the flag
// is set, with its own message, not after the time limit as an unreachable server would.
TEST(Feeds, ACancelledFetchStopsAndSaysSo) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0); // connections wait in the backlog, never answered
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvanta-cancel-test-" + std::to_string(::getpid()));
    const std::atomic<bool> cancel{true};
    TFeedSettings settings;
    settings.CacheDir = dir.string();
    settings.TimeoutSeconds = 2;
    settings.Cancel = &cancel;
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/f.ics";
    try {
        (void)FetchCalendar(url, 2026, 2026, settings);
        ADD_FAILURE() << "a cancelled fetch returned";
    } catch (const Error& e) { EXPECT_EQ(std::string(e.what()), url + ": abgebrochen"); }
    ::close(listener);
    std::filesystem::remove_all(dir);
}
