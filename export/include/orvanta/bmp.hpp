// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The 24-bit BMP file of a surface: a 14-byte file header, a 40-byte info header,
// then the surface's bytes, which are already the file's pixel rows.
#pragma once

#include "orvanta/encoder.hpp"
#include "orvanta/surface.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace orvanta {

constexpr std::uint64_t kBitmapHeaderSize = 54;
constexpr std::uint64_t kBitmapMaxFileSize = 0xFFFFFFFFull; // bfSize is 32 bits
// The resolution fields' value when a request names none, in pixels per metre.
constexpr std::int32_t kBitmapDefaultPelsPerMeter = 100;

// 54 + height x stride.
std::uint64_t BitmapFileSize(std::int32_t width, std::int32_t height) noexcept;
// Raises the file-too-large error when the size fields cannot hold the file.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapHeader(std::int32_t width, std::int32_t height,
                                                         std::int32_t pelsPerMeter = kBitmapDefaultPelsPerMeter);

void EncodeBitmapFile(const TPixelView& pixels, TByteSink& sink,
                      std::int32_t pelsPerMeter = kBitmapDefaultPelsPerMeter);
// The complete file image in memory.
std::vector<std::uint8_t> EncodeBitmapFile(const TPixelView& pixels,
                                           std::int32_t pelsPerMeter = kBitmapDefaultPelsPerMeter);

inline void EncodeBitmapFile(const TSurface& surface, TByteSink& sink,
                             std::int32_t pelsPerMeter = kBitmapDefaultPelsPerMeter) {
    EncodeBitmapFile(surface.View(), sink, pelsPerMeter);
}
inline std::vector<std::uint8_t> EncodeBitmapFile(const TSurface& surface,
                                                  std::int32_t pelsPerMeter = kBitmapDefaultPelsPerMeter) {
    return EncodeBitmapFile(surface.View(), pelsPerMeter);
}

class TBitmapEncoder final : public TPageEncoder {
public:
    explicit TBitmapEncoder(std::int32_t pelsPerMeter = kBitmapDefaultPelsPerMeter) : pelsPerMeter_(pelsPerMeter) {}
    std::string_view Extension() const override { return ExtensionOf(TOutputFormat::Bmp); }
    void CheckSize(std::int32_t width, std::int32_t height, int pixelsPerInch) const override;
    bool NeedsPixels() const override { return true; }
    void Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const override;

private:
    std::int32_t pelsPerMeter_;
};

} // namespace orvanta
