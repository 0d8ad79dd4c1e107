// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer.hpp"

#include "io.hpp"
#include "origin.hpp"

#include "orvanta/errors.hpp"

#include <curl/curl.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        throw Error::BadInput("Passwortdatei \"" + path + "\" lässt sich nicht lesen: " + GermanSystemError(e));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error::BadInput("Passwortdatei \"" + path + "\" ist keine gewöhnliche Datei");
    }
    // As ssh refuses a key others may read: such a password is no longer the user's alone.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        throw Error::BadInput("Passwortdatei \"" + path +
                              "\" dürfen auch andere lesen; sie wird nicht benutzt (chmod 600 macht sie privat)");
    }
    // The file's bytes land in a secret of their own, so that they are wiped as it is.
    TSecret text = TSecret::Buffer(kMaxPasswordBytes);
    char* bytes = text.Data();
    const long got = ReadUpTo(fd, bytes, text.Size());
    const int readError = errno;
    ::close(fd);
    if (got < 0)
        throw Error::BadInput("Passwortdatei \"" + path + "\" lässt sich nicht lesen: " + GermanSystemError(readError));
    std::size_t end = 0;
    while (end < static_cast<std::size_t>(got) && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    if (end == 0) throw Error::BadInput("Passwortdatei \"" + path + "\": die erste Zeile ist leer");
    return TSecret(text.View().substr(0, end));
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
        response->Location.clear();
    } else if (StartsWithNoCase(line, "etag:")) {
        response->ETag = Trimmed(line.substr(5));
    } else if (StartsWithNoCase(line, "last-modified:")) {
        response->LastModified = Trimmed(line.substr(14));
    } else if (StartsWithNoCase(line, "location:")) {
        response->Location = Trimmed(line.substr(9));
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
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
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

TSession::TSession(const TFeedSettings& settings, const std::string& loginUrl)
    : settings_(settings), origin_(OriginOf(loginUrl)) {
    GlobalInit();
    settings_.Password.reset();
    if (settings.Password) password_ = settings.Password;
    else if (settings_.PasswordFile) password_ = SharedSecret(ReadPasswordFile(*settings_.PasswordFile));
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

TResponse TSession::Perform(const TRequest& request) const {
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) throw Error::OutOfMemory();
    CURL* c = curl.get();
    bool secure = StartsWithNoCase(request.Url, "https:"); // once over https, never down again
    const long timeout = std::clamp<long>(settings_.TimeoutSeconds, kTimeoutMin, kTimeoutMax);
    // The hops share one bound, as libcurl's own following did.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);

    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Also bounds libcurl's own retries (a login asked again).
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::min(kStallSeconds, timeout));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Orvanta");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReadHeader);
    if (settings_.CaFile) {
        // The private CA joins the system's store instead of replacing it.
        curl_easy_setopt(c, CURLOPT_CAINFO, settings_.CaFile->c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    if (settings_.Cancel != nullptr) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Cancelled);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, settings_.Cancel);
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

    const std::string shown = ShownUrl(request.Url);
    const auto refused = [&](const std::string& why) { return Error::FetchFailed(shown + ": " + why); };
    std::string url = WithoutLogin(request.Url);
    for (long hops = 0;; ++hops) {
        TResponse response;
        TSink sink{&response};
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
        // The login, netrc's too, for its own origin only; another is asked without one.
        const bool login = !origin_.empty() && OriginOf(url) == origin_;
        curl_easy_setopt(c, CURLOPT_USERNAME, login && user_ ? user_->c_str() : nullptr);
        curl_easy_setopt(c, CURLOPT_PASSWORD, login && password_ ? password_->CStr() : nullptr);
        curl_easy_setopt(c, CURLOPT_NETRC,
                         static_cast<long>(login && !password_ ? CURL_NETRC_OPTIONAL : CURL_NETRC_IGNORED));
        if (login && !password_ && settings_.NetrcFile)
            curl_easy_setopt(c, CURLOPT_NETRC_FILE, settings_.NetrcFile->c_str());
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const std::string server = ServerOf(url);
        if (left <= 0) throw TUnreachable{server, "Zeitüberschreitung"};
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min<long>(kConnectSeconds * 1000, left));

        const CURLcode rc = curl_easy_perform(c);
        switch (rc) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            throw TUnreachable{server, "Zeitüberschreitung"};
        case CURLE_COULDNT_RESOLVE_HOST:
            throw TUnreachable{server, "Name unbekannt"};
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw TUnreachable{server, "Proxy unbekannt"};
        case CURLE_COULDNT_CONNECT:
            throw TUnreachable{server, "Verbindung abgelehnt"};
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            throw TUnreachable{server, "Verbindung abgebrochen"};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
            throw refused("Zertifikat von " + server + " nicht vertrauenswürdig");
        case CURLE_SSL_CONNECT_ERROR:
            throw refused("keine sichere Verbindung zu " + server + " (TLS)");
        case CURLE_TOO_MANY_REDIRECTS:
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
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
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
