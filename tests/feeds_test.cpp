// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds layer's parts that need no server: URLs as given, WebDAV answers from strangers,
// the calendar a query's objects become, the cache's files and their format, password files.
#include "cache.hpp"
#include "dav.hpp"
#include "origin.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"
#include "orvanta/secret.hpp"
#include "transfer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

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

// Whether a login given for one URL goes with a request to another: the same scheme, host
// and port, however written; nothing else.
struct TOriginCase {
    const char* Given;
    const char* Asked;
    bool Login;
};

const TOriginCase kOrigins[] = {
    {"https://dav.example.org/cal/", "https://dav.example.org/other/path?q=1", true},
    {"https://dav.example.org/cal/", "https://dav.example.org:443/cal/", true},
    {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
    {"http://example.org/a", "http://example.org:80/b", true},
    {"https://Dav.Example.ORG/cal/", "HTTPS://dav.example.org/cal/", true},
    {"webcal://example.org/f.ics", "https://example.org/f.ics", true},
    {"https://anna@example.org/f.ics", "https://example.org/g.ics", true},
    {"https://dav.example.org/cal/", "http://dav.example.org/cal/", false},     // the scheme
    {"http://example.org/", "https://example.org:80/", false},                  // the scheme, one port
    {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},              // the port
    {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},              // another name
    {"https://example.org/", "https://example.org.evil.test/", false},          // a longer host
    {"https://example.org/", "https://evil.test/?https://example.org/", false}, // in the query
    {"https://example.org/", "https://example.org@evil.test/", false},          // user info
    {"https://example.org/", "https://example.org./", false},                   // a trailing dot
    {"https://example.org/", "https://sub.example.org/", false},
    {"https://example.org/", "ftp://example.org/", false},
    {"https://example.org/", "file:///etc/passwd", false},
    {"https://example.org/", "/relative/path", false},
    {"https://example.org/", "", false},
    {"", "", false},
    {"kein URL", "kein URL", false},
};

TEST(Feeds, LoginsGoToTheirOriginOnly) {
    for (const TOriginCase& c : kOrigins) {
        SCOPED_TRACE(std::string(c.Given) + " -> " + c.Asked);
        EXPECT_EQ(SameOrigin(c.Given, c.Asked), c.Login);
        EXPECT_EQ(SameOrigin(c.Asked, c.Given), c.Login) << "the rule is symmetric";
    }
    EXPECT_EQ(OriginOf("https://Example.org/x"), "https://example.org:443");
    EXPECT_EQ(OriginOf("http://127.0.0.1/x"), "http://127.0.0.1:80");
    EXPECT_EQ(OriginOf("webcals://example.org:8443/x"), "https://example.org:8443");
    EXPECT_EQ(OriginOf("ftp://example.org/"), "");
}

// Where a redirect leads: resolved against the URL it answered, never to another scheme than
// http(s), never down from https, and without a login the server wrote into it.
struct THopCase {
    const char* From;
    const char* Location;
    bool Secure;
    const char* To; // nullptr: refused
};

const THopCase kHops[] = {
    {"https://a.example/cal/x", "/moved/", true, "https://a.example/moved/"},
    {"https://a.example/cal/x", "y", true, "https://a.example/cal/y"},
    {"https://a.example/cal/", "https://b.example:8443/k", true, "https://b.example:8443/k"},
    {"http://a.example/cal/", "https://b.example/k", false, "https://b.example/k"},
    {"http://a.example/cal/", "//b.example/k", false, "http://b.example/k"},
    {"https://a.example/", "https://eve:geheim@b.example/k", true, "https://b.example/k"},
    {"https://a.example/", "/k#frag", true, "https://a.example/k"},
    {"https://a.example/", "/mit leerzeichen", true, "https://a.example/mit%20leerzeichen"},
    {"https://a.example/", "http://a.example/k", true, nullptr},
    {"http://a.example/", "file:///etc/passwd", false, nullptr},
    {"https://a.example/", "file:///etc/passwd", true, nullptr},
    {"http://a.example/", "gopher://b.example/", false, nullptr},
    {"http://a.example/", "javascript:alert(1)", false, nullptr},
};

TEST(Feeds, RedirectHops) {
    for (const THopCase& c : kHops) {
        SCOPED_TRACE(std::string(c.From) + " + " + c.Location);
        const THop hop = NextHop(c.From, c.Location, c.Secure);
        if (c.To == nullptr) {
            EXPECT_EQ(hop.Url, "");
            EXPECT_EQ(hop.Refusal.rfind("Weiterleitung verweigert: ", 0), 0u) << hop.Refusal;
        } else {
            EXPECT_EQ(hop.Url, c.To);
            EXPECT_EQ(hop.Refusal, "");
        }
    }
    EXPECT_EQ(NextHop("https://a.example/", "http://b.example/", true).Refusal,
              "Weiterleitung verweigert: von https aus nur wieder zu https");
    EXPECT_EQ(NextHop("http://a.example/", "file:///etc/passwd", false).Refusal,
              "Weiterleitung verweigert: nur zu http oder https");
}

template <typename T>
concept Streamable = requires(std::ostream& o, const T& t) {
    o << t;
};

// A password in memory: moved, never copied but on request, never printed; the process
// undumpable while one is held.
TEST(Secret, MovedNotCopiedAndTheProcessUndumpableMeanwhile) {
    static_assert(!std::is_copy_constructible_v<TSecret> && !std::is_copy_assignable_v<TSecret>);
    static_assert(std::is_nothrow_move_constructible_v<TSecret> && !Streamable<TSecret>);
    static_assert(!std::is_convertible_v<TSecret, std::string> && !std::is_convertible_v<std::string, TSecret>);
    ASSERT_EQ(TSecret::HeldCount(), 0);
    const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    {
        std::string typed = "Geheim-123";
        TSecret a = TSecret::Taken(typed);
        EXPECT_EQ(typed, "") << "the string it came from is wiped";
        EXPECT_EQ(a.View(), "Geheim-123");
        EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        TSecret b = std::move(a);
        EXPECT_TRUE(a.Empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
        EXPECT_EQ(std::string(b.CStr()), "Geheim-123");
        const TSecret c = b.Copy();
        EXPECT_TRUE(c == b);
        EXPECT_EQ(TSecret::HeldCount(), 2);
        TSharedSecret shared = SharedSecret(std::move(b));
        const TSharedSecret again = shared; // the settings' copies share one
        EXPECT_EQ(TSecret::HeldCount(), 2);
        b = TSecret("kurz");
        b.Clear();
        EXPECT_TRUE(b.Empty());
        EXPECT_EQ(b.View(), "");
    }
    EXPECT_EQ(TSecret::HeldCount(), 0);
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), dumpable) << "given back once none is held";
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

// A folder of its own under the temporary directory, removed at the end.
struct TScratch {
    std::filesystem::path Root;
    explicit TScratch(const std::string& name)
        : Root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root);
    }
    ~TScratch() { std::filesystem::remove_all(Root); }
    void Write(const std::string& name, const std::string& bytes, mode_t mode = 0600) const {
        const std::filesystem::path path = Root / name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
};

TEST(Feeds, CacheFilesAreTheUsersAlone) {
    const TScratch scratch("orvanta-feeds-test");
    const std::filesystem::path dir = scratch.Root / "orvanta";
    const TCache cache(dir.string());
    const std::string key = CacheKey("https://example.org/f.ics?token=geheim");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(key, CacheKey("https://example.org/f.ics?token=anders"));
    EXPECT_FALSE(cache.Load(key));
    TCacheEntry entry;
    entry.Body = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    entry.ETag = "\"v1\"";
    entry.Stored = 1797426180;
    cache.Store(key, entry);
    ASSERT_TRUE(cache.Load(key));
    EXPECT_EQ(cache.Load(key)->Body, entry.Body);
    // One file per entry, and nothing beside it: no temporary, no second file.
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) names.push_back(f.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{key + ".entry"});
    struct stat st {};
    ASSERT_EQ(::stat((dir / (key + ".entry")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    cache.Drop(key);
    EXPECT_FALSE(cache.Load(key));
}

// The record's own format: what goes in comes out, a header value cannot forge a line or
// the body, and a file that is not whole is no entry.
TEST(Feeds, CacheEntryFormat) {
    TCacheEntry e;
    e.Body = "BEGIN:VCALENDAR\r\n\n\nstored 1\nbody 3\n\nEND:VCALENDAR\r\n"; // record lines inside the body
    e.ETag = "W/\"v1\"\r\nstored 1\n\nbody 0";
    e.LastModified = "Wed, 16 Dec 2026 13:03:00 GMT";
    e.Color = "#3A7BD5";
    e.Stored = 1797426180;
    const std::string bytes = EncodeEntry(e);
    EXPECT_EQ(bytes.substr(0, 16), "orvanta-cache 1\n");
    const auto back = DecodeEntry(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Body, e.Body);
    EXPECT_EQ(back->ETag, "W/\"v1\"stored 1body 0") << "a header value keeps to its line";
    EXPECT_EQ(back->LastModified, e.LastModified);
    EXPECT_EQ(back->Color, e.Color);
    EXPECT_EQ(back->Stored, e.Stored);

    TCacheEntry empty;
    const auto none = DecodeEntry(EncodeEntry(empty));
    ASSERT_TRUE(none) << "an entry with an empty body and no validators is still an entry";
    EXPECT_EQ(none->Body, "");
    EXPECT_EQ(none->ETag, "");

    const std::size_t head = bytes.find("\n\n") + 2;
    struct TBroken {
        const char* Name;
        std::string Text;
    };
    const TBroken broken[] = {
        {"empty", ""},
        {"the body cut short", bytes.substr(0, bytes.size() - 1)},
        {"the body grown", bytes + "X"},
        {"only the record", bytes.substr(0, head)},
        {"no blank line", bytes.substr(0, head - 1)},
        {"another version", "orvanta-cache 2" + bytes.substr(15)},
        {"no version line", bytes.substr(16)},
        {"no body size", "orvanta-cache 1\netag x\n\nBEGIN:VCALENDAR"},
        {"a body size that is no number", "orvanta-cache 1\nbody -1\n\n"},
        {"a body size past any file", "orvanta-cache 1\nbody 99999999999999999999\n\n"},
        {"the earlier layout's record", "etag \"v1\"\nlast-modified \ncolor \ncaldav 0\nstored 1\n"},
    };
    for (const TBroken& b : broken) EXPECT_FALSE(DecodeEntry(b.Text)) << b.Name;
    // Fields it does not know (a later version's) or no longer reads (an earlier one's "caldav")
    // are passed over.
    const auto later = DecodeEntry("orvanta-cache 1\netag \"v\"\ncaldav 1\nfuture thing\nbody 2\n\nok");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->ETag, "\"v\"");
    EXPECT_EQ(later->Body, "ok");
}

// Files of the earlier layout are read; storing replaces them by one entry; a damaged entry
// is none; what stands where an entry should be never stops a store for good.
TEST(Feeds, CacheLayouts) {
    const TScratch scratch("orvanta-cache-layouts");
    const std::string dir = scratch.Root.string();
    const TCache cache(dir);
    const std::string key = CacheKey("https://example.org/old.ics");
    scratch.Write(key + ".meta", "etag \"old\"\nlast-modified \ncolor #112233\ncaldav 1\nstored 42\n");
    scratch.Write(key + ".ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    const auto old = cache.Load(key);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->ETag, "\"old\"");
    EXPECT_EQ(old->Color, "#112233");
    EXPECT_EQ(old->Stored, 42);
    EXPECT_EQ(old->Body, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    TCacheEntry fresh = *old;
    fresh.Body = "BEGIN:VCALENDAR\r\nX-NEU:1\r\nEND:VCALENDAR\r\n";
    cache.Store(key, fresh);
    EXPECT_FALSE(std::filesystem::exists(scratch.Root / (key + ".meta")));
    EXPECT_FALSE(std::filesystem::exists(scratch.Root / (key + ".ics")));
    ASSERT_TRUE(cache.Load(key));
    EXPECT_EQ(cache.Load(key)->Body, fresh.Body);

    // A record without its body is no entry.
    const std::string lone = CacheKey("https://example.org/lone.ics");
    scratch.Write(lone + ".meta", "etag \"x\"\n");
    EXPECT_FALSE(cache.Load(lone));

    // A damaged entry is none, and the next store mends it.
    const std::string damaged = CacheKey("https://example.org/damaged.ics");
    scratch.Write(damaged + ".entry", EncodeEntry(fresh).substr(0, 40));
    EXPECT_FALSE(cache.Load(damaged));
    cache.Store(damaged, fresh);
    ASSERT_TRUE(cache.Load(damaged));

    // A folder where the entry goes: a German FetchFailed, nothing else touched.
    const std::string blocked = CacheKey("https://example.org/blocked.ics");
    std::filesystem::create_directory(scratch.Root / (blocked + ".entry"));
    try {
        cache.Store(blocked, fresh);
        ADD_FAILURE() << "stored over a folder";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::FetchFailed);
        EXPECT_NE(std::string(e.what()).find("Zwischenspeicher"), std::string::npos) << e.what();
    }
    for (const auto& f : std::filesystem::directory_iterator(scratch.Root))
        EXPECT_EQ(f.path().filename().string().find(".tmp"), std::string::npos) << f.path();
}

// As ssh refuses a key others may read: a password file open to the group or to all is not
// used, whichever of their bits is set.
TEST(Feeds, APasswordFileOthersMayReadIsRefused) {
    const TScratch scratch("orvanta-password-modes");
    const mode_t refused[] = {0640, 0604, 0644, 0660, 0620, 0602, 0610, 0601, 0700 | 040};
    const mode_t taken[] = {0600, 0400, 0700};
    for (const mode_t mode : refused) {
        scratch.Write("pw", "Zugang-geheim\n", mode);
        TFeedSettings settings;
        settings.PasswordFile = (scratch.Root / "pw").string();
        try {
            const TSession session(settings, "https://kalender.example/");
            ADD_FAILURE() << "mode " << std::oct << mode << " taken";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::BadInput);
            EXPECT_NE(std::string(e.what()).find("dürfen auch andere lesen"), std::string::npos) << e.what();
        }
    }
    for (const mode_t mode : taken) {
        scratch.Write("pw", "Zugang-geheim\n", mode);
        TFeedSettings settings;
        settings.PasswordFile = (scratch.Root / "pw").string();
        EXPECT_NO_THROW(const TSession session(settings, "https://kalender.example/")) << "mode " << std::oct << mode;
    }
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

namespace {

// The needles are kept masked: the test's own copy of them would be found otherwise.
constexpr char kMask = 0x5A;

std::string Masked(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c ^ kMask);
    return out;
}

// Whether the process's heap and anonymous memory hold the masked text, read through
// /proc/self/mem so that no freed block is touched directly.
bool InMemory(const std::string& masked) {
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) return false;
    bool found = false;
    std::string line, buffer;
    while (!found && std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3 || perms[0] != 'r' || perms[1] != 'w')
            continue;
        const std::size_t slash = line.find_first_of("/[");
        const std::string name = slash == std::string::npos ? "" : line.substr(slash);
        if (!(name.empty() || name == "[heap]") || to - from > (1ul << 30)) continue;
        buffer.resize(to - from);
        const ssize_t got = ::pread(mem, buffer.data(), buffer.size(), static_cast<off_t>(from));
        if (got <= 0) continue;
        for (std::size_t i = 0; !found && i + masked.size() <= static_cast<std::size_t>(got); ++i) {
            std::size_t j = 0;
            while (j < masked.size() && static_cast<char>(buffer[i + j] ^ kMask) == masked[j]) ++j;
            found = j == masked.size();
        }
    }
    buffer.assign(buffer.size(), '\0');
    ::close(mem);
    return found;
}

std::string Base64(std::string_view in) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4); // one buffer, wiped by the caller
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(in[i]) << 16) |
                           (i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) << 8 : 0u) |
                           (i + 2 < in.size() ? static_cast<unsigned char>(in[i + 2]) : 0u);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < in.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? digits[n & 63] : '=';
    }
    return out;
}

} // namespace

// The promise that a password does not linger in freed memory, kept by every copy: the file's
// bytes, the session's, and libcurl's own (its option and the Basic header it builds).
TEST(Secret, NoCopyOfThePasswordOutlivesTheSession) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps the heap where this scan does not look";
#endif
    // Made at run time, and held masked by the test (its plain forms only in wiped secrets).
    const std::string password = Masked("Wisch-") + Masked(std::to_string(::getpid())) + Masked("-Zq7Lm");
    std::string header;
    {
        const std::string login = Masked("anna:") + password;
        TSecret plain = TSecret::Buffer(login.size());
        for (std::size_t i = 0; i < login.size(); ++i) plain.Data()[i] = static_cast<char>(login[i] ^ kMask);
        std::string encoded = Base64(plain.View());
        header = Masked(encoded);
        TSecret::Wipe(encoded.data(), encoded.size());
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvanta-wipe-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "passwort").string();
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        for (char c : password) {
            const char plain = static_cast<char>(c ^ kMask);
            ASSERT_EQ(::write(fd, &plain, 1), 1);
        }
        ::close(fd);
    }
    // The server is a child process: what it reads is in its memory, not in this one's.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        for (int answered = 0; answered < 2; ++answered) {
            const int c = ::accept(listener, nullptr, nullptr);
            if (c < 0) ::_exit(1);
            std::string request;
            char chunk[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, chunk, sizeof chunk);
                if (n <= 0) break;
                request.append(chunk, static_cast<std::size_t>(n));
            }
            const bool authorized = request.find("Authorization: Basic ") != std::string::npos;
            const std::string answer = authorized
                                           ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                                           : "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                                             "Content-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::write(c, answer.data(), answer.size());
            ::close(c);
        }
        ::_exit(0);
    }
    ::close(listener);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/f.ics";
    long status = 0;
    bool heldDuring = false;
    {
        TFeedSettings settings;
        settings.User = "anna";
        settings.PasswordFile = file;
        settings.TimeoutSeconds = 30;
        const TSession session(settings, url);
        status = session.Perform({"GET", url, {}, {}}).Status;
        heldDuring = InMemory(password);
    }
    int exited = 0;
    ::waitpid(server, &exited, 0);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 200) << "the login was sent";
    EXPECT_TRUE(heldDuring) << "the scan finds the password while the session holds it";
    EXPECT_FALSE(InMemory(password)) << "the password";
    EXPECT_FALSE(InMemory(header)) << "its Basic header";
}
