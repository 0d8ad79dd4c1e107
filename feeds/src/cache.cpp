// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache.hpp"

#include "io.hpp"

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
#include <random>

namespace orvanta::feeds {
namespace {

std::string DefaultDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/orvanta";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/orvanta";
    return {};
}

// mkdir -p with the folders the program makes private to the user.
int MakeFolders(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > kMaxBodyBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const long got = ReadUpTo(fd, text.data(), text.size());
    ::close(fd);
    if (got < 0 || static_cast<std::size_t>(got) != text.size()) return std::nullopt;
    return text;
}

// Header values from a server, kept on one line each.
std::string OneLine(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\n' && c != '\r') out += c;
    return out;
}

std::string Record(const TCacheEntry& e) {
    return "etag " + OneLine(e.ETag) + "\nlast-modified " + OneLine(e.LastModified) + "\ncolor " + OneLine(e.Color) +
           "\ncaldav " + (e.CalDav ? "1" : "0") + "\nstored " + std::to_string(e.Stored) + "\n";
}

void ReadRecord(const std::string& text, TCacheEntry& e) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space), value = line.substr(space + 1);
        if (name == "etag") e.ETag = value;
        else if (name == "last-modified") e.LastModified = value;
        else if (name == "color") e.Color = value;
        else if (name == "caldav") e.CalDav = value == "1";
        else if (name == "stored") e.Stored = std::strtoll(value.c_str(), nullptr, 10);
    }
}

} // namespace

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
    const auto record = ReadWhole(dir_ + "/" + key + ".meta");
    auto body = record ? ReadWhole(dir_ + "/" + key + ".ics") : std::nullopt;
    if (!body) return std::nullopt;
    TCacheEntry e;
    ReadRecord(*record, e);
    e.Body = std::move(*body);
    return e;
}

void TCache::WriteFile(const std::string& name, const std::string& bytes) const {
    const auto failed = [&](int e) {
        return Error::FetchFailed("Zwischenspeicher \"" + dir_ +
                                  "\" lässt sich nicht schreiben: " + GermanSystemError(e));
    };
    if (const int e = MakeFolders(dir_)) throw failed(e);
    // Written beside the target and renamed over it: a reader never sees half an entry.
    std::random_device random;
    const std::string target = dir_ + "/" + name;
    const std::string temp = target + ".tmp" + std::to_string(random());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw failed(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temp.c_str());
            throw failed(e);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        throw failed(e);
    }
}

void TCache::Store(const std::string& key, const TCacheEntry& entry) const {
    if (!Usable()) return;
    WriteFile(key + ".ics", entry.Body);
    WriteFile(key + ".meta", Record(entry));
}

void TCache::Touch(const std::string& key, const TCacheEntry& entry) const {
    if (!Usable()) return;
    WriteFile(key + ".meta", Record(entry));
}

} // namespace orvanta::feeds
