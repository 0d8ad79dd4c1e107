// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/memory.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t ReadNumber(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max") return kUnlimited;
    return std::strtoull(word.c_str(), nullptr, 10);
}

// A key's value in a "key value" file such as /proc/meminfo or a cgroup's memory.stat.
std::uint64_t ReadKey(const std::string& path, const std::string& key, std::uint64_t missing) {
    std::ifstream in(path);
    std::string k, rest;
    std::uint64_t value = 0;
    while (in >> k >> value) {
        if (k == key) return value;
        std::getline(in, rest);
    }
    return missing;
}

std::uint64_t VirtualSize() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    in >> pages;
    return pages * 4096;
}

// What one cgroup level still allows: its limit less what it holds, where the page cache
// that could be dropped does not count as held.
std::uint64_t Headroom(std::uint64_t limit, std::uint64_t used, std::uint64_t reclaimable) {
    if (limit == kUnlimited || limit >= (1ull << 62)) return kUnlimited; // v1 writes "no limit" as a huge number
    used = used > reclaimable ? used - reclaimable : 0;
    return limit > used ? limit - used : 0;
}

// The least headroom over every level of this process's memory cgroup, v2 or v1: a
// limit on any ancestor binds as well. Inside a container the cgroup path may name
// levels above the visible root; those that cannot be seen are left out.
std::uint64_t CgroupHeadroom() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::uint64_t least = kUnlimited;
    while (std::getline(in, line)) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        const bool v2 = controllers.empty();
        bool v1Memory = false;
        for (std::size_t p = 0; p <= controllers.size();) {
            const std::size_t q = std::min(controllers.find(',', p), controllers.size());
            v1Memory = v1Memory || controllers.compare(p, q - p, "memory") == 0;
            p = q + 1;
        }
        if (!v2 && !v1Memory) continue;
        const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        for (;;) {
            const std::string dir = root + (path == "/" ? "" : path);
            if (v2) {
                least = std::min(least, Headroom(ReadNumber(dir + "/memory.max"), ReadNumber(dir + "/memory.current"),
                                                 ReadKey(dir + "/memory.stat", "inactive_file", 0)));
            } else {
                least = std::min(least, Headroom(ReadNumber(dir + "/memory.limit_in_bytes"),
                                                 ReadNumber(dir + "/memory.usage_in_bytes"),
                                                 ReadKey(dir + "/memory.stat", "total_inactive_file", 0)));
            }
            if (path.empty() || path == "/") break;
            path.erase(path.rfind('/'));
            if (path.empty()) path.push_back('/');
        }
    }
    return least;
}

// Held while a large page checks what is free and takes it, so that two jobs started
// together do not both count the same free memory: the second sees what the first took.
// Per user; without a private place for the lock file, no lock is taken.
class TMemoryCommitLock {
public:
    TMemoryCommitLock() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string path;
        if (runtime != nullptr && *runtime != '\0') {
            path = runtime;
            path += "/orvanta-memory.lock";
        } else {
            path = "/tmp/orvanta-memory-";
            path += std::to_string(::getuid());
            path += ".lock";
        }
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode))) {
            ::close(fd_); // someone else's file: not ours to wait on
            fd_ = -1;
        }
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~TMemoryCommitLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TMemoryCommitLock(const TMemoryCommitLock&) = delete;
    TMemoryCommitLock& operator=(const TMemoryCommitLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

std::uint64_t AvailableMemoryBytes() {
    const std::uint64_t kib = ReadKey("/proc/meminfo", "MemAvailable:", 0);
    std::uint64_t avail = kib != 0 ? kib * 1024 : kUnlimited;
    avail = std::min(avail, CgroupHeadroom());
    rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t vsz = VirtualSize();
        avail = std::min<std::uint64_t>(avail, lim.rlim_cur > vsz ? lim.rlim_cur - vsz : 0);
    }
    return avail;
}

namespace {
// The lock as a hold: other jobs of the user wait until this page is taken.
class TLockHold final : public TMemoryHold {
    TMemoryCommitLock lock_;
};
} // namespace

std::unique_ptr<TMemoryHold> TMachineMemory::Reserve(std::uint64_t bytes) const {
    auto hold = std::make_unique<TLockHold>();
    // Refuse what the machine cannot hold before a page of it is touched, with room left
    // for everything else the job needs.
    constexpr std::uint64_t kReserve = 64ull << 20;
    if (bytes + kReserve > AvailableMemoryBytes()) throw Error::OutOfMemory();
    return hold;
}

} // namespace orvanta
