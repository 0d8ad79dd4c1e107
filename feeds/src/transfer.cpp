// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer.hpp"

#include "io.hpp"
#include "origin.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/input_file.hpp"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace orvanta::feeds {
namespace {

constexpr long kConnectSeconds = 10;
constexpr long kStallSeconds = 30; // no byte for this long: the transfer has stalled
constexpr std::size_t kMaxPasswordBytes = 4096;

int Cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// libcurl keeps its own copies of the login (the options, the Authorization header it
// builds) and frees them as they are: its memory is wiped here before it is given back.
void Wiped(void* p) {
    if (p == nullptr) return;
    TSecret::Wipe(static_cast<char*>(p), ::malloc_usable_size(p));
    std::free(p);
}
void* Moved(void* p, std::size_t size) {
    if (p == nullptr) return std::malloc(size);
    if (size == 0) {
        Wiped(p);
        return nullptr;
    }
    void* q = std::malloc(size);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, std::min(size, ::malloc_usable_size(p)));
    Wiped(p);
    return q;
}
char* Duplicated(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, s, n);
    return copy;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(
        once, [] { curl_global_init_mem(CURL_GLOBAL_DEFAULT, std::malloc, Wiped, Moved, Duplicated, std::calloc); });
}

TSecret ReadPasswordFile(const std::string& path) {
    const TInputFile file(path);
    if (file.Fault() != TInputFile::TFault::None) throw Error::BadInput("Passwortdatei \"" + path + "\" " + file.Why());
    // As ssh refuses a key others may read: such a password is no longer the user's alone.
    if ((file.Stat().st_mode & 077) != 0)
        throw Error::BadInput("Passwortdatei \"" + path +
                              "\" dürfen auch andere lesen; sie wird nicht benutzt (chmod 600 macht sie privat)");
    // The file's bytes land in a secret of their own, so that they are wiped as it is.
    TSecret text = TSecret::Buffer(kMaxPasswordBytes);
    char* bytes = text.Data();
    const long got = ReadUpTo(file.Fd(), bytes, text.Size());
    const int readError = errno;
    if (got < 0)
        throw Error::BadInput("Passwortdatei \"" + path + "\" lässt sich nicht lesen: " + GermanSystemError(readError));
    std::size_t end = 0;
    while (end < static_cast<std::size_t>(got) && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    if (end == 0) throw Error::BadInput("Passwortdatei \"" + path + "\": die erste Zeile ist leer");
    return TSecret(text.View().substr(0, end));
}

// libcurl reads the CA file only once a TLS connection starts, and would wait there on a
// FIFO; a file it cannot use would be reported as the server's certificate.
void CheckCaFile(const std::string& path) {
    constexpr std::size_t kMaxCaBytes = 16u << 20; // the system's whole bundle is under 1 MB
    const auto refuse = [&](const std::string& why) {
        return Error::BadInput("Zertifikatsdatei \"" + path + "\" " + why);
    };
    const TInputFile file(path);
    if (file.Fault() != TInputFile::TFault::None) throw refuse(file.Why());
    if (static_cast<std::uint64_t>(file.Stat().st_size) > kMaxCaBytes)
        throw refuse("ist größer als " + std::to_string(kMaxCaBytes >> 20) + " MB, zu groß für Zertifikate");
    std::string text(static_cast<std::size_t>(file.Stat().st_size), '\0');
    const long got = ReadUpTo(file.Fd(), text.data(), text.size());
    if (got < 0) throw refuse("lässt sich nicht lesen: " + GermanSystemError(errno));
    text.resize(static_cast<std::size_t>(got));
    // What libcurl's OpenSSL reads from it: certificates (and CRLs) in PEM.
    int usable = 0;
    if (BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))) {
        if (STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr)) {
            for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
                const X509_INFO* info = sk_X509_INFO_value(infos, i);
                if (info->x509 != nullptr || info->crl != nullptr) ++usable;
            }
            sk_X509_INFO_pop_free(infos, X509_INFO_free);
        }
        BIO_free(bio);
    }
    ERR_clear_error();
    if (usable == 0) throw refuse("enthält kein Zertifikat im PEM-Format (Text ab \"-----BEGIN CERTIFICATE-----\")");
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

// The netrc file libcurl may read, checked as every input file is: the one given, or
// ~/.netrc where there is one.
std::optional<std::string> CheckedNetrc(const std::optional<std::string>& given) {
    std::string path;
    if (given) {
        path = *given;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return std::nullopt;
        path = home + "/.netrc";
    }
    const TInputFile file(path);
    if (file.Fault() == TInputFile::TFault::None) return path;
    if (!given && file.Fault() == TInputFile::TFault::Unreadable && file.SystemError() == ENOENT) return std::nullopt;
    throw Error::BadInput("Anmeldedatei (netrc) \"" + path + "\" " + file.Why());
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string LowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return std::tolower(static_cast<unsigned char>(c)); });
    return s;
}

// Whether no_proxy names host, as libcurl matches it: "*", a name and its subdomains
// (with or without a leading dot), an address, an IPv4 range in CIDR form.
bool Bypassed(std::string host, const std::string& list) {
    if (list == "*") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.') host.pop_back();
    host = LowerCase(host);
    in_addr address{};
    const bool isAddress = ::inet_pton(AF_INET, host.c_str(), &address) == 1;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(',', at), list.find(' ', at));
        std::string token = LowerCase(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? list.size() : end + 1;
        if (token.empty()) continue;
        if (const std::size_t slash = token.find('/'); isAddress && slash != std::string::npos) {
            in_addr net{};
            const int bits = std::atoi(token.c_str() + slash + 1);
            if (::inet_pton(AF_INET, token.substr(0, slash).c_str(), &net) != 1 || bits < 0 || bits > 32) continue;
            const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
            if ((ntohl(address.s_addr) & mask) == (ntohl(net.s_addr) & mask)) return true;
            continue;
        }
        if (token.front() == '.') token.erase(0, 1);
        while (!token.empty() && token.back() == '.') token.pop_back();
        if (token.empty()) continue;
        if (host == token) return true;
        if (!isAddress && host.size() > token.size() &&
            host.compare(host.size() - token.size(), token.size(), token) == 0 &&
            host[host.size() - token.size() - 1] == '.')
            return true;
    }
    return false;
}

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct TSink {
    TResponse* Response;
    bool TooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<TSink*>(user);
    const std::size_t n = size * count;
    std::string& body = sink->Response->Body;
    if (body.size() + n > kMaxBodyBytes) {
        sink->TooLarge = true;
        return 0;
    }
    // Room for the largest body at once: it is copied once, not again at each doubling,
    // and the pages it does not fill are never touched.
    if (body.capacity() < kMaxBodyBytes) body.reserve(kMaxBodyBytes);
    body.append(data, n);
    return n;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The validators of the last response only: a redirect's headers are not the calendar's.
std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* response = static_cast<TResponse*>(user);
    const std::string_view line(data, size * count);
    if (StartsWithNoCase(line, "HTTP/")) {
        response->ETag.clear();
        response->LastModified.clear();
        response->RetryAfter.clear();
        response->Location.clear();
    } else if (StartsWithNoCase(line, "location:")) {
        response->Location = Trimmed(line.substr(9));
    } else if (StartsWithNoCase(line, "retry-after:")) {
        response->RetryAfter = Trimmed(line.substr(12));
    } else if (StartsWithNoCase(line, "etag:")) {
        response->ETag = Trimmed(line.substr(5));
    } else if (StartsWithNoCase(line, "last-modified:")) {
        response->LastModified = Trimmed(line.substr(14));
    }
    return size * count;
}

struct TUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using TUrl = std::unique_ptr<CURLU, TUrlDeleter>;

TUrl Parsed(const std::string& url) {
    TUrl u(curl_url());
    if (!u) throw Error::OutOfMemory();
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
    return u;
}

// The URL as it is sent: a login goes by the session's options, never inside the URL.
std::string WithoutLogin(const std::string& url) {
    CURLU* u = curl_url();
    if (u == nullptr) throw Error::OutOfMemory();
    std::string out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr) out = text;
        curl_free(text);
    }
    curl_url_cleanup(u);
    if (out.empty()) throw Error::FetchFailed(ShownUrl(url) + ": keine lesbare Adresse");
    return out;
}

} // namespace

std::string ServerOf(const std::string& url) {
    std::string server;
    if (CURLU* u = curl_url()) {
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) == CURLUE_OK) {
            char* host = nullptr;
            char* port = nullptr;
            if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) server = host;
            if (curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK) server += std::string(":") + port;
            curl_free(host);
            curl_free(port);
        }
        curl_url_cleanup(u);
    }
    return server.empty() ? ShownUrl(url) : server;
}

std::string ProxyOf(const std::string& url) {
    std::string scheme, host;
    if (CURLU* u = curl_url()) {
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
            char* text = nullptr;
            if (curl_url_get(u, CURLUPART_SCHEME, &text, 0) == CURLUE_OK) scheme = LowerCase(text);
            curl_free(text);
            text = nullptr;
            if (curl_url_get(u, CURLUPART_HOST, &text, 0) == CURLUE_OK) host = text;
            curl_free(text);
        }
        curl_url_cleanup(u);
    }
    if (scheme != "http" && scheme != "https") return {};
    std::string noProxy = Env("no_proxy");
    if (noProxy.empty()) noProxy = Env("NO_PROXY");
    if (Bypassed(host, noProxy)) return {};
    // libcurl leaves HTTP_PROXY in capitals alone: a CGI program's request can set it.
    std::string proxy = Env((scheme + "_proxy").c_str());
    if (proxy.empty() && scheme == "https") proxy = Env("HTTPS_PROXY");
    if (proxy.empty()) proxy = Env("all_proxy");
    if (proxy.empty()) proxy = Env("ALL_PROXY");
    if (proxy.empty()) return {};
    // Its host and port only: a proxy's address may carry a login too.
    return ServerOf(proxy);
}

std::string PartyOf(const std::string& url) {
    const std::string proxy = ProxyOf(url);
    return proxy.empty() ? "Server " + ServerOf(url) : "Proxy " + proxy;
}

std::string RetryWait(const std::string& retryAfter, std::int64_t now) {
    std::int64_t wait = -1;
    if (!retryAfter.empty() && retryAfter.size() <= 10 &&
        std::all_of(retryAfter.begin(), retryAfter.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        wait = std::stoll(retryAfter);
    } else if (!retryAfter.empty()) {
        const time_t at = curl_getdate(retryAfter.c_str(), nullptr);
        if (at != -1) wait = static_cast<std::int64_t>(at) - now;
    }
    if (wait <= 0) return {};
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string first = "neuer Versuch frühestens ";
    if (wait <= 90) return first + "in " + count(wait, "Sekunde", "Sekunden");
    if (wait < 7200) return first + "in " + count((wait + 59) / 60, "Minute", "Minuten");
    const std::time_t t = static_cast<std::time_t>(now + wait);
    std::tm local{};
    char text[32];
    if (localtime_r(&t, &local) == nullptr || std::strftime(text, sizeof text, "%d.%m.%Y, %H:%M", &local) == 0)
        return {};
    return first + "ab " + text;
}

TSession::TSession(const TFeedSettings& settings, const std::string& loginUrl)
    : settings_(settings), origin_(OriginOf(loginUrl)) {
    GlobalInit();
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::seconds(std::clamp<long>(settings_.TimeoutSeconds, kTimeoutMin, kTimeoutMax));
    // Basic sends "user:password": a name with a colon is the curl habit of both in one.
    if (settings_.User && settings_.User->find(':') != std::string::npos)
        throw Error::BadInput("Der Benutzername enthält einen Doppelpunkt; ein Passwort gehört nicht dorthin, "
                              "sondern in eine Passwortdatei, die nur der Benutzer lesen darf");
    if (settings_.CaFile) CheckCaFile(*settings_.CaFile);
    settings_.Password.reset();
    if (settings.Password) password_ = settings.Password;
    else if (settings_.PasswordFile) password_ = SharedSecret(ReadPasswordFile(*settings_.PasswordFile));
    // A netrc file named is checked even where a password makes it unused: it is the user's mistake either way.
    if (!password_ || settings_.NetrcFile) netrc_ = CheckedNetrc(settings_.NetrcFile);
    // A user written into the URL is that URL's, as libcurl takes it; the URL itself goes
    // out without it, and so does every hop.
    if (const TUrl u = Parsed(loginUrl)) {
        char* user = nullptr;
        if (curl_url_get(u.get(), CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK && user != nullptr &&
            *user != '\0')
            user_ = std::string(user);
        curl_free(user);
    }
    if (!user_) user_ = settings_.User;
}

TSession::~TSession() = default;

namespace {

// The handle's settings for every hop; the headers' list lives as long as the handle uses it.
std::unique_ptr<curl_slist, TListDeleter> Configure(CURL* c, const TRequest& request, const TFeedSettings& settings) {
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed below, hop by hop; this bounds libcurl's own retries (a login asked again).
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Orvanta");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReadHeader);
    if (settings.CaFile) {
        // The private CA takes the bundle's place; the folder of certificates libcurl was
        // built with stays, so the system's store still counts.
        curl_easy_setopt(c, CURLOPT_CAINFO, settings.CaFile->c_str());
    }
    if (settings.Cancel != nullptr) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Cancelled);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, settings.Cancel);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));

    std::unique_ptr<curl_slist, TListDeleter> headers;
    const auto addHeader = [&](const std::string& h) {
        curl_slist* l = curl_slist_append(headers.get(), h.c_str());
        if (l == nullptr) throw Error::OutOfMemory();
        (void)headers.release();
        headers.reset(l);
    };
    for (const std::string& h : request.Headers) addHeader(h);
    if (request.Method != "GET") {
        // PROPFIND and REPORT keep their method and body on every hop.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        addHeader("Content-Type: application/xml; charset=utf-8");
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    return headers;
}

// Why a hop failed, said as the user reads it: TUnreachable where a copy may stand in.
[[noreturn]] void RaiseTransferFault(CURLcode rc, CURL* c, const std::string& at, const TResponse& response,
                                     const TSink& sink, bool secure, const TFeedSettings& settings,
                                     const std::string& shown) {
    const auto refused = [&](const std::string& why) { return Error::FetchFailed(shown + ": " + why); };
    const std::string server = "Server " + ServerOf(at);
    const std::string proxy = ProxyOf(at);
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: {
        // Before any connection stood, the time ran out on the way: at the proxy, where there is one.
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        throw TUnreachable{connected == 0 && !proxy.empty() ? "Proxy " + proxy : server, "Zeitüberschreitung"};
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        throw TUnreachable{server, "Name unbekannt"};
    case CURLE_COULDNT_RESOLVE_PROXY:
        throw TUnreachable{proxy.empty() ? server : "Proxy " + proxy,
                           proxy.empty() ? "Proxy unbekannt" : "Name unbekannt"};
    case CURLE_COULDNT_CONNECT:
        // Through a proxy, the only connection made is to the proxy.
        throw TUnreachable{proxy.empty() ? server : "Proxy " + proxy, "Verbindung abgelehnt"};
    case CURLE_RECV_ERROR: {
        long connectCode = 0;
        curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        if (connectCode >= 300 && !proxy.empty())
            throw TUnreachable{"Proxy " + proxy,
                               "er verweigert den Weg zu " + server + ", HTTP " + std::to_string(connectCode)};
        throw TUnreachable{server, "Verbindung abgebrochen"};
    }
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        throw TUnreachable{server, "Verbindung abgebrochen"};
    case CURLE_PARTIAL_FILE:
        throw TUnreachable{server, "unvollständig, kürzer als seine Content-Length", true};
    case CURLE_SSL_CACERT_BADFILE:
        if (settings.CaFile)
            throw Error::BadInput("Zertifikatsdatei \"" + *settings.CaFile + "\" lässt sich nicht als PEM lesen");
        throw refused("die Zertifikate des Systems lassen sich nicht lesen");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        throw refused("Zertifikat von " + ServerOf(at) + " nicht vertrauenswürdig");
    case CURLE_SSL_CONNECT_ERROR:
        throw refused("keine sichere Verbindung zu " + ServerOf(at) + " (TLS)");
    case CURLE_TOO_MANY_REDIRECTS:
        // libcurl counts a Digest retry after stale=true as a hop: the last answer says which it was.
        if (response.Status == 401 || response.Status == 407)
            throw refused("Anmeldung abgelehnt: der Server nennt jede Anmeldung veraltet (Digest, stale=true) und "
                          "verlangt immer wieder eine neue (HTTP " +
                          std::to_string(response.Status) + ")");
        throw refused("mehr als " + std::to_string(kMaxRedirects) + " Weiterleitungen");
    case CURLE_UNSUPPORTED_PROTOCOL:
        throw refused(secure ? "Weiterleitung verweigert: von https aus nur wieder zu https"
                             : "Weiterleitung verweigert: nur zu http oder https");
    case CURLE_FILESIZE_EXCEEDED:
        throw refused("größer als " + std::to_string(kMaxBodyBytes >> 20) + " MB");
    case CURLE_WRITE_ERROR:
        if (sink.TooLarge) throw refused("größer als " + std::to_string(kMaxBodyBytes >> 20) + " MB");
        throw refused("Übertragung abgebrochen");
    case CURLE_BAD_CONTENT_ENCODING:
        throw refused("die Antwort ist fehlerhaft komprimiert");
    case CURLE_ABORTED_BY_CALLBACK:
        throw refused("abgebrochen");
    case CURLE_LOGIN_DENIED:
        throw refused("Anmeldung abgelehnt");
    case CURLE_OUT_OF_MEMORY:
        throw Error::OutOfMemory();
    default:
        throw refused(std::string("Übertragung gescheitert (") + curl_easy_strerror(rc) + ")");
    }
}

} // namespace

TResponse TSession::Perform(const TRequest& request) const {
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) throw Error::OutOfMemory();
    CURL* c = curl.get();
    bool secure = StartsWithNoCase(request.Url, "https:"); // once over https, never down again

    const auto headers = Configure(c, request, settings_);

    const std::string shown = ShownUrl(request.Url);
    const auto refused = [&](const std::string& why) { return Error::FetchFailed(shown + ": " + why); };
    std::string url = WithoutLogin(request.Url);
    for (long hops = 0;; ++hops) {
        // One bound for all the requests of a fetch, as the user reads it.
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
        if (left <= 0) throw TUnreachable{PartyOf(url), "Zeitüberschreitung"};
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::min<long long>(kConnectSeconds * 1000, left)));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::clamp<long long>(left / 1000, 1, kStallSeconds)));
        TResponse response;
        TSink sink{&response};
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
        // The login, netrc's too, for its own origin only; another is asked without one.
        const bool login = !origin_.empty() && OriginOf(url) == origin_;
        curl_easy_setopt(c, CURLOPT_USERNAME, login && user_ ? user_->c_str() : nullptr);
        curl_easy_setopt(c, CURLOPT_PASSWORD, login && password_ ? password_->CStr() : nullptr);
        // Only the netrc file checked above; never one libcurl finds on its own.
        const bool netrc = login && !password_ && netrc_;
        curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(netrc ? CURL_NETRC_OPTIONAL : CURL_NETRC_IGNORED));
        curl_easy_setopt(c, CURLOPT_NETRC_FILE, netrc ? netrc_->c_str() : nullptr);

        const CURLcode rc = curl_easy_perform(c);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
        // The hop that failed: its server or the proxy on the way to it.
        if (rc != CURLE_OK) RaiseTransferFault(rc, c, url, response, sink, secure, settings_, shown);
        const bool redirect = response.Status == 300 || response.Status == 301 || response.Status == 302 ||
                              response.Status == 303 || response.Status == 307 || response.Status == 308;
        if (!redirect || response.Location.empty()) {
            response.EffectiveUrl = url;
            response.OtherOrigin = !login;
            return response;
        }
        if (hops == kMaxRedirects) throw refused("mehr als " + std::to_string(kMaxRedirects) + " Weiterleitungen");
        THop next = NextHop(url, response.Location, secure);
        if (!next.Refusal.empty()) throw refused(next.Refusal);
        url = std::move(next.Url);
        secure = secure || StartsWithNoCase(url, "https:");
    }
}

} // namespace orvanta::feeds
