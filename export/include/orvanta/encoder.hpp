// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An encoder turns a drawn page into the bytes of one file format. It never sees a
// file: the bytes go to a sink, which the atomic file provides.
#pragma once

#include "orvanta/page.hpp"
#include "orvanta/surface.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace orvanta {

class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

// The page as the encoders receive it: its description, and its raster when one was drawn.
struct TRenderedPage {
    const TPageDescription* Description = nullptr;
    const TSurface* Raster = nullptr;
};

class TPageEncoder {
public:
    virtual ~TPageEncoder() = default;
    // The file name's extension, with its dot.
    virtual std::string_view Extension() const = 0;
    // Raises the format's error for a page size it cannot hold, before any file exists.
    virtual void CheckSize(std::int32_t width, std::int32_t height) const = 0;
    virtual void Encode(const TRenderedPage& page, TByteSink& sink) const = 0;
};

} // namespace orvanta
