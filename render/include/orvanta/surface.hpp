// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface: Breite x Hoehe pixels of 8-bit RGB, kept exactly as a 24-bit BMP
// stores its pixel data (rows bottom-up, blue-green-red, rows padded with zeros to a
// multiple of 4 bytes), so that saving is a header plus one pass over this memory.
#pragma once

#include "orvanta/color.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace orvanta {

// Pixels as the writers read them: Width x Height, 3 bytes a pixel (B G R), rows Stride
// bytes apart and bottom-up in memory, as a BMP stores them.
struct TPixelView {
    const std::uint8_t* Data = nullptr;
    std::size_t Stride = 0;
    std::int32_t Width = 0, Height = 0;
    // Row y counted from the top of the page.
    const std::uint8_t* Row(std::int32_t y) const noexcept {
        return Data + static_cast<std::size_t>(Height - 1 - y) * Stride;
    }
};

// What a surface keeps while it takes a large page.
class TMemoryHold {
public:
    virtual ~TMemoryHold() = default;
};

// Whether a large page may be taken: decided by the job (the machine's free memory, the
// user's other jobs), asked by the surface before it allocates.
class TMemoryBudget {
public:
    virtual ~TMemoryBudget() = default;
    // Raises "Out of memory" when `bytes` cannot be had; the hold is kept while the pages
    // are taken.
    virtual std::unique_ptr<TMemoryHold> Reserve(std::uint64_t bytes) const = 0;
};

class TSurface {
public:
    TSurface() = default;

    // Makes the surface exactly width x height (each >= 1). The pixels are left
    // unspecified (black when newly allocated); the pad bytes are zero.
    // Raises "Out of memory" when the pixels cannot be had: a large page is refused by the
    // budget before it is touched, or when it cannot be taken whole.
    void Resize(std::int32_t width, std::int32_t height);
    // The budget large pages are asked of from now on; none: they are only taken whole.
    void SetBudget(const TMemoryBudget* budget) noexcept { budget_ = budget; }

    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }
    std::size_t Stride() const noexcept { return stride_; }
    static std::size_t StrideFor(std::int32_t width) noexcept {
        return (3 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    }

    TPixelView View() const noexcept { return {data_.get(), stride_, width_, height_}; }

    // The pixel data in file order.
    std::span<const std::uint8_t> Bytes() const noexcept {
        return {data_.get(), stride_ * static_cast<std::size_t>(height_)};
    }

    // Row y counted from the top of the page; 3 bytes per pixel, B G R.
    std::uint8_t* Row(std::int32_t y) noexcept {
        return data_.get() + static_cast<std::size_t>(height_ - 1 - y) * stride_;
    }
    const std::uint8_t* Row(std::int32_t y) const noexcept { return const_cast<TSurface*>(this)->Row(y); }

    TRgb Pixel(std::int32_t x, std::int32_t y) const noexcept {
        const std::uint8_t* p = Row(y) + 3 * static_cast<std::size_t>(x);
        return {p[2], p[1], p[0]};
    }
    // Fills x0 <= x < x1 of row y; the caller clips.
    void FillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, TRgb c) noexcept;
    // Fills the rectangle x0 <= x < x1, y0 <= y < y1; the caller clips.
    void FillRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, TRgb c) noexcept;

private:
    struct Pages {
        std::uint8_t* data = nullptr;
        std::size_t bytes = 0;
        Pages() = default;
        Pages(Pages&& o) noexcept : data(o.data), bytes(o.bytes) {
            o.data = nullptr;
            o.bytes = 0;
        }
        Pages& operator=(Pages&& o) noexcept {
            if (this != &o) {
                Release();
                data = o.data;
                bytes = o.bytes;
                o.data = nullptr;
                o.bytes = 0;
            }
            return *this;
        }
        ~Pages() { Release(); }
        void Release() noexcept;
        bool Allocate(std::size_t n) noexcept;
        bool Commit() noexcept; // backs every page with memory; false when there is none
        std::uint8_t* get() const noexcept { return data; }
    };
    Pages data_;
    const TMemoryBudget* budget_ = nullptr;
    std::size_t capacity_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::size_t stride_ = 0;
};

} // namespace orvanta
