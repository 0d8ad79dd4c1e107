// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwords.hpp"

#include <libsecret/secret.h>

#include <cstdlib>

namespace orvanta::app {
namespace {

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

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

} // namespace

// Without a session bus there is no Secret Service; asking would only start a bus of its own.
TPasswords::TPasswords(bool keyring) : keyring_(keyring && std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {}

TPasswords::~TPasswords() {
    for (auto& [key, password] : memory_) Wipe(password);
}

std::optional<std::string> TPasswords::Find(const std::string& url, const std::string& user) {
    if (const auto it = memory_.find({url, user}); it != memory_.end()) return it->second;
    if (!keyring_) return std::nullopt;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "url", url.c_str(), "user", user.c_str(),
                                               static_cast<char*>(nullptr));
    if (error != nullptr) {
        // No Secret Service answers: this run asks instead.
        g_error_free(error);
        keyring_ = false;
        return std::nullopt;
    }
    if (found == nullptr) return std::nullopt;
    std::string password(found);
    secret_password_free(found);
    memory_[{url, user}] = password;
    return password;
}

void TPasswords::Keep(const std::string& url, const std::string& user, const std::string& password) {
    memory_[{url, user}] = password;
    if (!keyring_) return;
    GError* error = nullptr;
    const std::string label = "Orvanta: " + user + " bei " + url;
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &error,
                               "url", url.c_str(), "user", user.c_str(), static_cast<char*>(nullptr));
    if (error != nullptr) {
        g_error_free(error);
        keyring_ = false;
    }
}

void TPasswords::Forget(const std::string& url, const std::string& user) {
    if (const auto it = memory_.find({url, user}); it != memory_.end()) {
        Wipe(it->second);
        memory_.erase(it);
    }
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
