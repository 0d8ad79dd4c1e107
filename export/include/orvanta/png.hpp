// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Lossless 24-bit PNG of a surface through libpng: the same pixels as the BMP, a pHYs
// chunk with the resolution, rows streamed straight from the surface.
#pragma once

#include "orvanta/encoder.hpp"

#include <cstdint>

namespace orvanta {

class TPngEncoder final : public TPageEncoder {
public:
    // pelsPerMeter 0: no pHYs chunk.
    explicit TPngEncoder(std::int32_t pelsPerMeter = 0) : pelsPerMeter_(pelsPerMeter) {}
    std::string_view Extension() const override { return ".png"; }
    void CheckSize(std::int32_t, std::int32_t) const override {} // PNG holds 2^31 - 1 per side
    void Encode(const TRenderedPage& page, TByteSink& sink) const override;

private:
    std::int32_t pelsPerMeter_;
};

} // namespace orvanta
