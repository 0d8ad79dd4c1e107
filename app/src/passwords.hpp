// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The subscriptions' passwords: in the desktop's keyring (libsecret) where a Secret Service
// answers, and in this run's memory in any case. Never in a file of ours. No Qt, no GLib in
// this header: GLib's names collide with Qt's keywords.
#pragma once

#include "orvanta/secret.hpp"

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace orvanta::app {

class TPasswords {
public:
    // keyring false: memory only (tests, or a desktop without a Secret Service).
    explicit TPasswords(bool keyring = true);
    ~TPasswords();
    TPasswords(const TPasswords&) = delete;
    TPasswords& operator=(const TPasswords&) = delete;

    // Null where none is known. Shared, not copied: the fetches use this one.
    TSharedSecret Find(const std::string& url, const std::string& user);
    TSharedSecret Keep(const std::string& url, const std::string& user, TSecret password);
    TSharedSecret Keep(const std::string& url, const std::string& user, std::string_view password) {
        return Keep(url, user, TSecret(password));
    }
    // A password the server refused: gone from this run and from the keyring, so that the
    // user is asked again instead of meeting the same refusal every time.
    void Forget(const std::string& url, const std::string& user);

private:
    bool keyring_;
    std::map<std::pair<std::string, std::string>, TSharedSecret> memory_;
};

} // namespace orvanta::app
