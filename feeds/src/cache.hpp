// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fetched calendars kept for the next run and for a server that cannot be reached: one
// body and one small record of its validators per entry, files only the user may read,
// named by the SHA-256 of the URL so that a secret link does not become a file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvanta::feeds {

struct TCacheEntry {
    std::string Body;
    std::string ETag, LastModified;
    std::string Color;       // a CalDAV collection's colour
    bool CalDav = false;     // the URL named a calendar collection
    std::int64_t Stored = 0; // when the server last confirmed the copy (Unix seconds)
};

class TCache {
public:
    // dir empty: $XDG_CACHE_HOME/orvanta, else ~/.cache/orvanta; nothing when neither is known.
    explicit TCache(const std::string& dir);
    bool Usable() const noexcept { return !dir_.empty(); }

    // The entry under key; nothing when there is none or it cannot be read whole.
    std::optional<TCacheEntry> Load(const std::string& key) const;
    // Raises a German FetchFailed (wrapped by the caller as a warning) when it cannot be written.
    void Store(const std::string& key, const TCacheEntry& entry) const;
    // The record alone, after a 304: the body stays as it is.
    void Touch(const std::string& key, const TCacheEntry& entry) const;

private:
    std::string dir_;
    void WriteFile(const std::string& name, const std::string& bytes) const;
};

// The cache key of a URL (and, for a CalDAV query, its years): hex SHA-256.
std::string CacheKey(const std::string& text);

} // namespace orvanta::feeds
