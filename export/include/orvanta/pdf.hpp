// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Vector PDF through Qt's PDF writer: fills on whole pixels of the page's resolution,
// texts as real text in embedded subset fonts. The same request gives the same bytes.
// Pages of a job go into one document.
#pragma once

#include "orvanta/encoder.hpp"

#include <cstdint>
#include <optional>

namespace orvanta {

struct TPdfSettings {
    std::optional<std::int64_t> CreationTime; // seconds since 1970 (SOURCE_DATE_EPOCH); none: 1970
};

// The settings' creation time from SOURCE_DATE_EPOCH, as packaging tools set it.
std::optional<std::int64_t> SourceDateEpoch();

class TPdfEncoder final : public TPageEncoder {
public:
    explicit TPdfEncoder(TPdfSettings settings = {}) : settings_(settings) {}
    std::string_view Extension() const override { return ".pdf"; }
    void CheckSize(std::int32_t, std::int32_t) const override {}
    bool NeedsPixels() const override { return false; }
    bool IsDocument() const override { return true; }
    // A page each, of size pixels / the page's pixels per inch.
    void Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const override;

private:
    TPdfSettings settings_;
};

} // namespace orvanta
