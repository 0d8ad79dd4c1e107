// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where bytes go without knowing they end in a file: an encoder writes a page into one,
// the cache a calendar; the atomic file provides it.
#pragma once

#include <cstdint>
#include <span>

namespace orvanta {

class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace orvanta
