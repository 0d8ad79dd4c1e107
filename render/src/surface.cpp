// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/surface.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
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

void TSurface::Pages::Release() noexcept {
    if (data != nullptr) ::munmap(data, bytes);
    data = nullptr;
    bytes = 0;
}

bool TSurface::Pages::Allocate(std::size_t n) noexcept {
    constexpr std::size_t huge = 2u << 20;
    // From an eighth of a huge page on (the default page is 750 KB), one huge page costs
    // less than the faults of its 4 KiB pages.
    const std::size_t unit = n >= huge / 8 ? huge : 4096;
    const std::size_t rounded = (n + unit - 1) / unit * unit;
    // Fresh anonymous pages are zero: a new surface is black without a pass over it.
    void* p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // Huge pages spare a page fault per 4 KiB and the TLB misses of the file's one pass
    // over the page, which dominate a large page's cost on a virtual machine.
    if (rounded >= huge) ::madvise(p, rounded, MADV_HUGEPAGE);
    data = static_cast<std::uint8_t*>(p);
    bytes = rounded;
    return true;
}

bool TSurface::Pages::Commit() noexcept {
    // Taking every page now turns a shortage into a failed call instead of an OOM kill
    // half-way through the drawing; the drawing would touch every page anyway.
    constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE, Linux 5.14
    if (::madvise(data, bytes, kPopulateWrite) == 0) return true;
    if (errno != EINVAL) return false;
    for (std::size_t at = 0; at < bytes; at += 4096) data[at] = 0; // an older kernel: touch each page
    return true;
}

void TSurface::Resize(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) throw Error::RangeCheck();
    const std::size_t stride = StrideFor(width);
    const std::size_t bytes = stride * static_cast<std::size_t>(height); // <= 300000 * 99999, fits 64 bits
    if (bytes > capacity_) {
        // The old page is not needed any more: give it back before asking for the new one.
        data_.Release();
        capacity_ = 0;
        width_ = height_ = 0;
        stride_ = 0;
        // Refuse what the machine cannot hold before touching a page of it: an
        // overcommitted allocation would otherwise be killed while it is filled.
        // Small pages skip the look-up: they cannot be what tips a machine over.
        constexpr std::uint64_t reserve = 64ull << 20;
        if (bytes >= reserve) {
            const TMemoryCommitLock lock;
            if (bytes + reserve > AvailableMemoryBytes()) throw Error::OutOfMemory();
            if (!data_.Allocate(bytes)) throw Error::OutOfMemory();
            if (!data_.Commit()) {
                data_.Release();
                throw Error::OutOfMemory();
            }
        } else if (!data_.Allocate(bytes)) {
            throw Error::OutOfMemory();
        }
        capacity_ = bytes;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    // A reused buffer has old bytes where this width puts its pad.
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(width);
    if (stride != pixelBytes)
        for (std::int32_t y = 0; y < height; ++y) std::memset(Row(y) + pixelBytes, 0, stride - pixelBytes);
}

void TSurface::FillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, TRgb c) noexcept {
    if (x0 >= x1) return;
    std::uint8_t* p = Row(y) + 3 * static_cast<std::size_t>(x0);
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    if (c.R == c.G && c.G == c.B) {
        std::memset(p, c.R, 3 * n);
        return;
    }
    p[0] = c.B;
    p[1] = c.G;
    p[2] = c.R;
    // Double the filled run until the span is covered.
    std::size_t done = 3;
    const std::size_t total = 3 * n;
    while (done < total) {
        const std::size_t chunk = std::min(done, total - done);
        std::memcpy(p + done, p, chunk);
        done += chunk;
    }
}

void TSurface::FillRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, TRgb c) noexcept {
    if (x0 >= x1 || y0 >= y1) return;
    FillSpan(y0, x0, x1, c);
    const std::uint8_t* first = Row(y0) + 3 * static_cast<std::size_t>(x0);
    const std::size_t n = 3 * static_cast<std::size_t>(x1 - x0);
    for (std::int32_t y = y0 + 1; y < y1; ++y) std::memcpy(Row(y) + 3 * static_cast<std::size_t>(x0), first, n);
}

} // namespace orvanta
