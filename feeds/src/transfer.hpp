// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP exchange through libcurl with the limits no server may push past: http and
// https only, never from https down to http, at most five redirects, time limits, the body
// capped after decompression, certificates checked. The login stays inside the session.
#pragma once

#include "orvanta/feeds.hpp"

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
};

// The server, or the proxy on the way to it, could not be reached or failed on its side:
// a cached copy may stand in.
struct TUnreachable {
    std::string Party; // "Server host:port" or "Proxy host:port"
    std::string Reason;
    std::string Said() const { return Party + " nicht erreichbar (" + Reason + ")"; }
};

class TSession {
public:
    // Reads the password file (raises a German BadInput if others may read it) and checks
    // the other files the transfers will read: each must be an ordinary file, the CA file
    // hold PEM certificates. The session's time bound starts here.
    explicit TSession(const TFeedSettings& settings);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The answer, whatever its status. Throws TUnreachable for a timeout (the session's
    // whole time, not each request's), an unknown name or a refused connection;
    // Error::FetchFailed for what no copy may cover (a certificate, a redirect refused, a
    // body too large).
    TResponse Perform(const TRequest& request) const;

private:
    TFeedSettings settings_;
    std::string password_;
    bool hasPassword_ = false;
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
