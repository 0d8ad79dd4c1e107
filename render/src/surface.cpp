// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/surface.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace orvanta {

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
        // A large page is taken whole at once (Commit): a shortage is then a failed call,
        // not an OOM kill half-way through the drawing. Whether the machine can spare it
        // is the budget's to say, asked first and held while the pages are taken.
        constexpr std::uint64_t kLarge = 64ull << 20;
        if (bytes >= kLarge) {
            const std::unique_ptr<TMemoryHold> hold = budget_ != nullptr ? budget_->Reserve(bytes) : nullptr;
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
