// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwords.hpp"

#include <libsecret/secret.h>

#include <cstdlib>

namespace orvanta::app {
namespace {

// The schema is built once, on the first call, as a function-local static. SecretSchema s{} zeroes
// the rest of the attributes array, so the entry after "user" ends the list as libsecret expects.
// Lookup, store and clear all pass this same schema, so their url and user attributes match.
const SecretSchema* Schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.orvanta.Kalender";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"url", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

} // namespace

// Without a session bus there is no Secret Service; asking would only start a bus of its own.
TPasswords::TPasswords(bool keyring) : keyring_(keyring && std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {}

TPasswords::~TPasswords() = default;

TSharedSecret TPasswords::Find(const std::string& url, const std::string& user) {
    // Memory is checked first, so a password kept or found earlier in this run is answered without
    // asking the keyring.
    if (const auto it = memory_.find({url, user}); it != memory_.end()) return it->second;
    if (!keyring_) return nullptr;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "url", url.c_str(), "user", user.c_str(),
                                               static_cast<char*>(nullptr));
    // An error means no Secret Service answered. keyring_ is switched off, so every later call in
    // this run stays in memory only.
    if (error != nullptr) {
        // No Secret Service answers: this run asks instead.
        g_error_free(error);
        keyring_ = false;
        return nullptr;
    }
    // A null result without an error means the keyring holds no entry for this url and user.
    if (found == nullptr) return nullptr;
    TSharedSecret password = SharedSecret(TSecret(found));
    secret_password_free(found); // libsecret wipes its own copy
    // The password is cached so the next Find for the same pair skips the keyring.
    memory_[{url, user}] = password;
    return password;
}

TSharedSecret TPasswords::Keep(const std::string& url, const std::string& user, TSecret given) {
    TSharedSecret password = SharedSecret(std::move(given));
    // The password goes into memory before the keyring is tried, so it stays usable this run even
    // if storing fails.
    memory_[{url, user}] = password;
    if (!keyring_) return password;
    GError* error = nullptr;
    // The label is the text the keyring shows for the entry.
    const std::string label = "Orvanta: " + user + " bei " + url;
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password->CStr(), nullptr, &error,
                               "url", url.c_str(), "user", user.c_str(), static_cast<char*>(nullptr));
    if (error != nullptr) {
        g_error_free(error);
        keyring_ = false;
    }
    return password;
}

void TPasswords::Forget(const std::string& url, const std::string& user) {
    // Wiped once the last fetch holding it lets go.
    memory_.erase({url, user});
    if (!keyring_) return;
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "url", url.c_str(), "user", user.c_str(),
                               static_cast<char*>(nullptr));
    if (error != nullptr) {
        g_error_free(error);
        keyring_ = false;
    }
}

} // namespace orvanta::app
