// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "origin.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace orvanta::feeds {
namespace {

struct TUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using TUrl = std::unique_ptr<CURLU, TUrlDeleter>;

// A failed allocation becomes OutOfMemory, so callers never receive an empty handle.
TUrl NewUrl() {
    TUrl u(curl_url());
    if (!u) throw Error::OutOfMemory();
    return u;
}

// Gives the part as text, or empty when libcurl has none or fails. The libcurl string is released
// here on every path.
std::string Part(const TUrl& u, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    const bool ok = curl_url_get(u.get(), part, &value, flags) == CURLUE_OK && value != nullptr;
    std::string out(ok ? value : "");
    curl_free(value); // libcurl may leave a value behind on a failure too (an IDN host)
    return out;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return std::tolower(static_cast<unsigned char>(c)); });
    return s;
}

#ifdef CURLU_PUNYCODE
constexpr unsigned kHostFlags = CURLU_PUNYCODE; // one name, however it is written
#else
constexpr unsigned kHostFlags = 0;
#endif

} // namespace

std::string OriginOf(std::string_view text) {
    // An embedded NUL would cut short the C string that libcurl reads, so such text has no origin,
    // just like empty text.
    if (text.empty() || text.find('\0') != std::string_view::npos) return {};
    std::string url(text);
    const std::size_t colon = url.find("://");
    if (colon != std::string::npos) {
        const std::string scheme = Lower(url.substr(0, colon));
        if (scheme == "webcal" || scheme == "webcals") url = "https" + url.substr(colon);
    }
    const TUrl u = NewUrl();
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    const std::string scheme = Lower(Part(u, CURLUPART_SCHEME));
    if (scheme != "http" && scheme != "https") return {};
    const std::string host = Lower(Part(u, CURLUPART_HOST, kHostFlags));
    const std::string port = Part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (host.empty() || port.empty()) return {};
    return scheme + "://" + host + ":" + port;
}

bool SameOrigin(std::string_view a, std::string_view b) {
    const std::string origin = OriginOf(a);
    // Two URLs without an origin never match, even though both give the same empty string.
    return !origin.empty() && origin == OriginOf(b);
}

THop NextHop(std::string_view from, std::string_view location, bool secure) {
    THop hop;
    const TUrl u = NewUrl();
    const std::string base(from), target(location);
    // The Location is resolved against the current URL, so a relative /cal.ics keeps from's
    // scheme, host and port. The flags let spaces and other schemes parse, so the checks below can
    // refuse them by reason.
    if (location.find('\0') != std::string_view::npos ||
        curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_URL, target.c_str(),
                     CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        hop.Refusal = "Weiterleitung verweigert: keine lesbare Adresse";
        return hop;
    }
    const std::string scheme = Lower(Part(u, CURLUPART_SCHEME));
    // This check comes first, so an http target reached from https gets the more specific refusal.
    if (secure && scheme != "https") {
        hop.Refusal = "Weiterleitung verweigert: von https aus nur wieder zu https";
        return hop;
    }
    if (scheme != "http" && scheme != "https") {
        hop.Refusal = "Weiterleitung verweigert: nur zu http oder https";
        return hop;
    }
    // A login in a Location is the server's, not the user's: it is not sent.
    if (curl_url_set(u.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        throw Error::OutOfMemory();
    // The fragment has been removed too, so this is exactly the URL that is requested next.
    hop.Url = Part(u, CURLUPART_URL);
    // A target that parses but still yields no origin, such as one with no host, is refused as
    // unreadable.
    if (hop.Url.empty() || OriginOf(hop.Url).empty()) {
        hop.Url.clear();
        hop.Refusal = "Weiterleitung verweigert: keine lesbare Adresse";
    }
    return hop;
}

} // namespace orvanta::feeds
