// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Lossless 24-bit PNG of a surface through libpng: the same pixels as the BMP, a pHYs
// chunk with the resolution, rows streamed straight from the surface.
#pragma once

#include "orvanta/encoder.hpp"

#include <cstdint>

namespace orvanta {

// How rows are filtered and deflated. The defaults are what measured best on real pages
// (bench/micro.cpp, BM_EncodePngA4); the others exist for that comparison.
struct TPngCompression {
    enum class TFilter { None, Up, Adaptive } Filter = TFilter::Up;
    enum class TStrategy { Default, Filtered, Rle } Strategy = TStrategy::Rle;
    int Level = 1; // zlib's 1 (fastest) to 9
};

class TPngEncoder final : public TPageEncoder {
public:
    // pelsPerMeter 0: no pHYs chunk.
    explicit TPngEncoder(std::int32_t pelsPerMeter = 0, TPngCompression compression = {})
        : pelsPerMeter_(pelsPerMeter), compression_(compression) {}
    std::string_view Extension() const override { return ExtensionOf(TOutputFormat::Png); }
    void CheckSize(std::int32_t, std::int32_t, int) const override {} // PNG holds 2^31 - 1 per side
    bool NeedsPixels() const override { return true; }
    void Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const override;

private:
    std::int32_t pelsPerMeter_;
    TPngCompression compression_;
};

} // namespace orvanta
