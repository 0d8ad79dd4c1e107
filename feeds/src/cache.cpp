// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache.hpp"

#include "io.hpp"

#include "orvanta/atomic_file.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>

namespace orvanta::feeds {
namespace {

// Only absolute values count, so a relative XDG_CACHE_HOME or HOME is passed over. With neither,
// the empty result leaves the cache unusable, and Load, Store and Drop then do nothing. Example:
// XDG_CACHE_HOME unset and HOME "/home/u" give "/home/u/.cache/orvanta".
std::string DefaultDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/orvanta";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/orvanta";
    return {};
}

// mkdir -p with the folders the program makes private to the user.
int MakeFolders(const std::string& dir) {
    // The loop makes each prefix that ends before a slash, then the whole path; starting at 1
    // skips the root. "/a/b" makes "/a", then "/a/b". EEXIST passes and any other errno stops the
    // walk. Mode 0700 applies only to folders made here.
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// The record ahead of a body: a few header values, each of which libcurl caps.
constexpr std::uint64_t kMaxRecordBytes = 1u << 20;

std::optional<std::string> ReadWhole(const std::string& path) {
    // O_NOFOLLOW refuses a symlink as the last component.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); // a FIFO must not hang us
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Both caps together bound the allocation below. A FIFO or device is refused as not regular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > kMaxBodyBytes + kMaxRecordBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const long got = ReadUpTo(fd, text.data(), text.size());
    ::close(fd);
    // Anything but exactly the size fstat reported, such as a file that shrank after fstat, yields
    // nothing rather than part of a file.
    if (got < 0 || static_cast<std::size_t>(got) != text.size()) return std::nullopt;
    return text;
}

// Header values from a server, kept on one line each.
std::string OneLine(const std::string& s) {
    // Line breaks are dropped, not escaped, so a value cannot end its record line early or forge
    // another field.
    std::string out;
    for (char c : s)
        if (c != '\n' && c != '\r') out += c;
    return out;
}

constexpr std::string_view kMagic = "orvanta-cache 1\n";
constexpr const char* kEntry = ".entry";

// The record of the earlier layout: the same lines, the body in a file of its own.
void ReadFields(std::string_view text, TCacheEntry& e, std::optional<std::uint64_t>* bodySize = nullptr) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, space);
        const std::string value(line.substr(space + 1));
        if (name == "etag") e.ETag = value;
        else if (name == "last-modified") e.LastModified = value;
        else if (name == "color") e.Color = value;
        else if (name == "stored") e.Stored = std::strtoll(value.c_str(), nullptr, 10);
        else if (name == "body" && bodySize != nullptr && !value.empty() &&
                 value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 12)
            *bodySize = std::strtoull(value.c_str(), nullptr, 10);
    }
}

// An entry has up to three names: key.entry, and key.meta with key.ics in the earlier layout.
std::string Path(const std::string& dir, const std::string& key, const char* ext) { return dir + "/" + key + ext; }

} // namespace

namespace {
// Everything of an entry's file before its body.
std::string Head(const TCacheEntry& e) {
    // With empty fields, a stored time of 0 and a 5-byte body: "orvanta-cache 1\netag
    // \nlast-modified \ncolor \nstored 0\nbody 5\n\n". OneLine keeps any "\n\n" out of the values,
    // so the first one ends the record.
    return std::string(kMagic) + "etag " + OneLine(e.ETag) + "\nlast-modified " + OneLine(e.LastModified) + "\ncolor " +
           OneLine(e.Color) + "\nstored " + std::to_string(e.Stored) + "\nbody " + std::to_string(e.Body.size()) +
           "\n\n";
}

// The view borrows the string without copying. In Store, the temporary from Head lives until Write
// returns.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
} // namespace

std::string EncodeEntry(const TCacheEntry& e) { return Head(e) + e.Body; }

std::optional<TCacheEntry> DecodeEntry(std::string_view text) {
    if (text.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    // Starting at the magic's own newline lets it count as the first of the pair. The record is
    // then bytes 16 through blank, each field line with its newline, and the body starts at blank
    // + 2.
    const std::size_t blank = text.find("\n\n", kMagic.size() - 1);
    if (blank == std::string_view::npos) return std::nullopt;
    TCacheEntry e;
    std::optional<std::uint64_t> size;
    ReadFields(text.substr(kMagic.size(), blank + 1 - kMagic.size()), e, &size);
    // A body cut short, or grown, is not the one the record describes.
    const std::string_view body = text.substr(blank + 2);
    if (!size || *size != body.size()) return std::nullopt;
    e.Body = std::string(body);
    return e;
}

// SHA-256 gives 32 bytes, written high nibble first as 64 lowercase hex characters; byte 0x3f
// becomes "3f". A failed digest is reported as OutOfMemory.
std::string CacheKey(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) throw Error::OutOfMemory();
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

TCache::TCache(const std::string& dir) : dir_(dir.empty() ? DefaultDir() : dir) {}

std::optional<TCacheEntry> TCache::Load(const std::string& key) const {
    if (!Usable()) return std::nullopt;
    // If a .entry file is read but does not decode, nothing is returned and the earlier layout is
    // not tried. An earlier entry needs both files and has no body-size check.
    if (auto text = ReadWhole(Path(dir_, key, kEntry))) return DecodeEntry(*text);
    const auto record = ReadWhole(Path(dir_, key, ".meta"));
    auto body = record ? ReadWhole(Path(dir_, key, ".ics")) : std::nullopt;
    if (!body) return std::nullopt;
    TCacheEntry e;
    ReadFields(*record, e);
    e.Body = std::move(*body);
    return e;
}

void TCache::Store(const std::string& key, const TCacheEntry& entry) const {
    if (!Usable()) return;
    const auto failed = [&](const std::string& why) {
        return Error::FetchFailed("Zwischenspeicher \"" + dir_ + "\" lässt sich nicht schreiben: " + why);
    };
    // After the folders are made, the O_PATH open checks that dir_ is a directory; a file of that
    // name fails here with its errno.
    if (const int e = MakeFolders(dir_)) throw failed(GermanSystemError(e));
    if (const int fd = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); fd >= 0) ::close(fd);
    else throw failed(GermanSystemError(errno));
    try {
        const TOutputDirectory dir(dir_);
        // What a run killed part-way (SIGKILL, a power cut) left behind.
        RemoveStaleTemporaries(dir);
        TAtomicFile file(dir, key + kEntry, TFileSystem::Posix(), 0600);
        // As EncodeEntry has it, without a second copy of a body of up to 32 MB.
        file.Sink().Write(Bytes(Head(entry)));
        file.Sink().Write(Bytes(entry.Body));
        file.Commit();
        dir.Flush();
    } catch (const Error& e) {
        // Only failures to create or write the file, and bad input, become the German FetchFailed.
        // Any other kind passes up unchanged.
        if (e.kind() != ErrorKind::CreateFile && e.kind() != ErrorKind::StreamWrite && e.kind() != ErrorKind::BadInput)
            throw;
        throw failed(e.reason().empty() ? e.what() : e.reason());
    }
    // The earlier layout's files would only be read if this entry went missing.
    ::unlink(Path(dir_, key, ".meta").c_str());
    ::unlink(Path(dir_, key, ".ics").c_str());
}

// unlink results are ignored, so missing files in either layout are no error.
void TCache::Drop(const std::string& key) const noexcept {
    if (!Usable()) return;
    for (const char* ext : {kEntry, ".meta", ".ics"}) ::unlink(Path(dir_, key, ext).c_str());
}

} // namespace orvanta::feeds
