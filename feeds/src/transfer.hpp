// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP exchange through libcurl with the limits no server may push past: http and
// https only, never from https down to http, at most five redirects, time limits, the body
// capped after decompression, certificates checked. The login stays inside the session.
#pragma once

#include "orvanta/feeds.hpp"

#include <memory>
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
    std::string EffectiveUrl; // after redirects
};

// The server could not be reached or failed on its side: a cached copy may stand in.
struct TUnreachable {
    std::string Server, Reason;
    bool Cut = false; // it answered, but the answer ended before its Content-Length
};

class TSession {
public:
    // Reads the password file (raises a German BadInput if others may read it).
    explicit TSession(const TFeedSettings& settings);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The answer, whatever its status. Throws TUnreachable for a timeout, an unknown name
    // or a refused connection; Error::FetchFailed for what no copy may cover (a
    // certificate, a redirect refused, a body too large).
    TResponse Perform(const TRequest& request) const;

private:
    TFeedSettings settings_;
    std::string password_;
    bool hasPassword_ = false;
};

// "host" or "host:port" of a URL, for messages.
std::string ServerOf(const std::string& url);

} // namespace orvanta::feeds
