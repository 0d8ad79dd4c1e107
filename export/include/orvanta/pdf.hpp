// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Vector PDF through Qt's PDF writer: fills on whole pixels of the page's resolution,
// texts as real text in embedded subset fonts. The same request gives the same bytes.
#pragma once

#include "orvanta/encoder.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

struct TPdfSettings {
    int Dpi = 96; // page size = pixels / dpi inches
    TSystemPalette Palette = DefaultSystemPalette();
    std::optional<std::int64_t> CreationTime; // seconds since 1970 (SOURCE_DATE_EPOCH); none: 1970
};

// The settings' creation time from SOURCE_DATE_EPOCH, as packaging tools set it.
std::optional<std::int64_t> SourceDateEpoch();

// One document, a page per description (each measured by MeasurePage).
void EncodePdfDocument(const std::vector<const TPageDescription*>& pages, const TPdfSettings& settings,
                       TByteSink& sink);

class TPdfEncoder final : public TPageEncoder {
public:
    explicit TPdfEncoder(TPdfSettings settings) : settings_(std::move(settings)) {}
    std::string_view Extension() const override { return ".pdf"; }
    void CheckSize(std::int32_t, std::int32_t) const override {}
    void Encode(const TRenderedPage& page, TByteSink& sink) const override;

private:
    TPdfSettings settings_;
};

} // namespace orvanta
