// The 24-bit BMP file of a surface: a 14-byte file header, a 40-byte info header,
// then the surface's bytes, which are already the file's pixel rows.
#pragma once

#include "orvanta/surface.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvanta {

constexpr std::uint64_t kBitmapHeaderSize = 54;
constexpr std::uint64_t kBitmapMaxFileSize = 0xFFFFFFFFull; // bfSize is 32 bits

// 54 + height x stride.
std::uint64_t BitmapFileSize(std::int32_t width, std::int32_t height) noexcept;
// Raises the file-too-large error when the size fields cannot hold the file.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapHeader(std::int32_t width, std::int32_t height);

// Where encoded bytes go. The encoder never sees a file.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

void EncodeBitmapFile(const TSurface& surface, TByteSink& sink);
// The complete file image in memory.
std::vector<std::uint8_t> EncodeBitmapFile(const TSurface& surface);

} // namespace orvanta
