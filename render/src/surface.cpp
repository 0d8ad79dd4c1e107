#include "orvanta/surface.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>

namespace orvanta {

namespace {

std::uint64_t ReadNumber(const char* path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max") return std::numeric_limits<std::uint64_t>::max();
    return std::strtoull(word.c_str(), nullptr, 10);
}

std::uint64_t MemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    return std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t VirtualSize() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    in >> pages;
    return pages * 4096;
}

} // namespace

std::uint64_t AvailableMemoryBytes() {
    std::uint64_t avail = MemAvailable();
    const std::uint64_t cgMax = ReadNumber("/sys/fs/cgroup/memory.max");
    if (cgMax != std::numeric_limits<std::uint64_t>::max()) {
        const std::uint64_t used = ReadNumber("/sys/fs/cgroup/memory.current");
        avail = std::min(avail, cgMax > used ? cgMax - used : 0);
    }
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
        if (bytes >= reserve && bytes + reserve > AvailableMemoryBytes()) throw Error::OutOfMemory();
        if (!data_.Allocate(bytes)) throw Error::OutOfMemory();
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
