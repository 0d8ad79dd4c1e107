// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fetched calendars kept for the next run and for a server that cannot be reached: one file
// per entry, its record of validators ahead of the body, written whole or not at all (the
// pages' atomic file), only the user may read it, named by the SHA-256 of the URL so that a
// secret link does not become a file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::feeds {

struct TCacheEntry {
    std::string Body;
    std::string ETag, LastModified;
    std::string Color;       // a CalDAV collection's colour
    std::int64_t Stored = 0; // when the server last confirmed the copy (Unix seconds)
};

// An entry as its file holds it: "orvanta-cache 1", a line per field, "body <bytes>", an empty
// line, then the body. A value cannot break its line.
std::string EncodeEntry(const TCacheEntry& entry);
// Nothing for a file that is not such an entry, or whose body is not whole.
std::optional<TCacheEntry> DecodeEntry(std::string_view text);

class TCache {
public:
    // dir empty: $XDG_CACHE_HOME/orvanta, else ~/.cache/orvanta; nothing when neither is known.
    explicit TCache(const std::string& dir);
    bool Usable() const noexcept { return !dir_.empty(); }

    // The entry under key; nothing when there is none or it cannot be read whole. An entry
    // of the earlier layout (a .meta record beside an .ics body) is read as well.
    std::optional<TCacheEntry> Load(const std::string& key) const;
    // Replaces the entry with one rename. Raises a German FetchFailed (wrapped by the
    // caller as a warning) when it cannot be written; the old entry then stays.
    void Store(const std::string& key, const TCacheEntry& entry) const;
    // Forgets the entry, in either layout.
    void Drop(const std::string& key) const noexcept;

private:
    std::string dir_;
};

// The cache key of a URL (and, for a CalDAV query, its years): hex SHA-256.
std::string CacheKey(const std::string& text);

} // namespace orvanta::feeds
