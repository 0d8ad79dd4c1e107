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
    std::string EffectiveUrl; // after redirects
    std::string Location;     // the last answer's, if it had one
    bool OtherOrigin = false; // EffectiveUrl lies outside the login's origin: asked without it
};

// The server could not be reached or failed on its side: a cached copy may stand in.
struct TUnreachable {
    std::string Server, Reason;
};

class TSession {
public:
    // Reads the password file (raises a German BadInput if others may read it). The login
    // (user, password, netrc) is for loginUrl's origin; a user inside loginUrl is its user.
    TSession(const TFeedSettings& settings, const std::string& loginUrl);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The answer, whatever its status. Throws TUnreachable for a timeout, an unknown name
    // or a refused connection; Error::FetchFailed for what no copy may cover (a
    // certificate, a redirect refused, a body too large).
    TResponse Perform(const TRequest& request) const;

    // "scheme://host:port" the login is for.
    const std::string& LoginOrigin() const { return origin_; }

private:
    TFeedSettings settings_; // without the password
    std::string origin_;
    std::optional<std::string> user_;
    TSharedSecret password_; // null: none given, netrc may have one
};

// "host" or "host:port" of a URL, for messages.
std::string ServerOf(const std::string& url);

} // namespace orvanta::feeds
