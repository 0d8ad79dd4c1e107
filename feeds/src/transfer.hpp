// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP exchange through libcurl with the limits no server may push past: http and
// https only, never from https down to http, at most five redirects, time limits, the body
// capped after decompression, certificates checked. The login stays inside the session
// and goes with a request only to the origin it was given for: redirects are followed here,
// hop by hop, so that each hop is sent with or without it by its own URL.
#pragma once

#include "orvanta/feeds.hpp"
#include "orvanta/secret.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::feeds {

struct TRequest {
    std::string Method = "GET";
    std::string Url;
    std::string Body; // sent as application/xml when not empty
    std::vector<std::string> Headers;
};

struct TResponse {
    long Status = 0;
    std::string Body;
    std::string ETag, LastModified;
    std::string RetryAfter;   // as the server sent it: seconds or an HTTP date
    std::string EffectiveUrl; // after redirects
    std::string Location;     // the last answer's, if it had one
    bool OtherOrigin = false; // EffectiveUrl lies outside the login's origin: asked without it
};

// The server, or the proxy on the way to it, could not be reached or failed on its side:
// a cached copy may stand in.
struct TUnreachable {
    std::string Party; // "Server host:port" or "Proxy host:port"
    std::string Reason;
    bool Cut = false; // it answered, but the answer ended before its Content-Length
    std::string Said() const {
        return Party + (Cut ? " lieferte keinen lesbaren Kalender (" : " nicht erreichbar (") + Reason + ")";
    }
};

class TSession {
public:
    // Reads the password file (raises a German BadInput if others may read it) and checks
    // the other files the transfers will read: each must be an ordinary file, the CA file
    // hold PEM certificates. The session's time bound starts here. The login (user,
    // password, netrc) is for loginUrl's origin; a user inside loginUrl is its user.
    TSession(const TFeedSettings& settings, const std::string& loginUrl);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The answer, whatever its status. Throws TUnreachable for a timeout (the session's
    // whole time, not each request's), an unknown name or a refused connection;
    // Error::FetchFailed for what no copy may cover (a certificate, a redirect refused, a
    // body too large).
    TResponse Perform(const TRequest& request) const;

    // "scheme://host:port" the login is for.
    const std::string& LoginOrigin() const { return origin_; }

private:
    TFeedSettings settings_; // without the password
    std::string origin_;
    std::optional<std::string> user_;
    TSharedSecret password_;           // null: none given, netrc may have one
    std::optional<std::string> netrc_; // the file to read logins from, where there is one
    std::chrono::steady_clock::time_point deadline_;
};

// "host" or "host:port" of a URL, for messages.
std::string ServerOf(const std::string& url);

// "Server host:port", or "Proxy host:port" where the environment routes url through one
// (https_proxy, http_proxy, all_proxy, no_proxy as libcurl reads them).
std::string PartyOf(const std::string& url);
std::string ProxyOf(const std::string& url); // empty: none

// When a server asks to be asked again (Retry-After: seconds or an HTTP date), as a German
// phrase: "neuer Versuch frühestens in 2 Minuten", "… ab 16.12.2026, 14:03" (local time);
// empty for a value that says nothing usable.
std::string RetryWait(const std::string& retryAfter, std::int64_t now);

} // namespace orvanta::feeds
