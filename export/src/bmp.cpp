// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/bmp.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>

namespace orvanta {

namespace {
// Little-endian, the byte order of BMP header fields; only the low 16 bits of v are stored.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

class MemorySink final : public TByteSink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& out) : out_(out) {}
    void Write(std::span<const std::uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

private:
    std::vector<std::uint8_t>& out_;
};
} // namespace

// Computed in 64 bits so that the product cannot overflow before it is compared with
// kBitmapMaxFileSize.
std::uint64_t BitmapFileSize(std::int32_t width, std::int32_t height) noexcept {
    return kBitmapHeaderSize + TSurface::StrideFor(width) * static_cast<std::uint64_t>(height);
}

// Raises FileTooLarge before any byte is written, which lets CheckSize use it alone as a size
// test.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapHeader(std::int32_t width, std::int32_t height,
                                                         std::int32_t pelsPerMeter) {
    const std::uint64_t fileSize = BitmapFileSize(width, height);
    if (fileSize > kBitmapMaxFileSize) throw Error::FileTooLarge(fileSize);
    const auto imageSize = static_cast<std::uint32_t>(fileSize - kBitmapHeaderSize);

    std::array<std::uint8_t, kBitmapHeaderSize> h{};
    std::uint8_t* p = h.data();
    // file header
    p[0] = 'B';
    p[1] = 'M';                                         // bfType
    Put32(p + 2, static_cast<std::uint32_t>(fileSize)); // bfSize
    Put16(p + 6, 0);                                    // bfReserved1
    Put16(p + 8, 0);                                    // bfReserved2
    Put32(p + 10, kBitmapHeaderSize);                   // bfOffBits
    // bitmap info header
    Put32(p + 14, 40);                                       // biSize
    Put32(p + 18, static_cast<std::uint32_t>(width));        // biWidth
    Put32(p + 22, static_cast<std::uint32_t>(height));       // biHeight, positive: bottom-up
    Put16(p + 26, 1);                                        // biPlanes
    Put16(p + 28, 24);                                       // biBitCount
    Put32(p + 30, 0);                                        // biCompression = BI_RGB
    Put32(p + 34, imageSize);                                // biSizeImage
    Put32(p + 38, static_cast<std::uint32_t>(pelsPerMeter)); // biXPelsPerMeter
    Put32(p + 42, static_cast<std::uint32_t>(pelsPerMeter)); // biYPelsPerMeter
    Put32(p + 46, 0);                                        // biClrUsed
    Put32(p + 50, 0);                                        // biClrImportant
    return h;
}

void EncodeBitmapFile(const TPixelView& pixels, TByteSink& sink, std::int32_t pelsPerMeter) {
    const auto header = BitmapHeader(pixels.Width, pixels.Height, pelsPerMeter);
    sink.Write(header);
    const std::size_t stride = TSurface::StrideFor(pixels.Width);
    if (pixels.Stride == stride) { // the surface's own layout is the file's: one write
        sink.Write({pixels.Data, stride * static_cast<std::size_t>(pixels.Height)});
        return;
    }
    // Only 3 * Width bytes are copied per row, so the row's remaining bytes stay zero as padding
    // for every row.
    std::vector<std::uint8_t> row(stride, 0);
    // Walks from the last row up, because a positive biHeight declares the file's rows bottom-up.
    for (std::int32_t y = pixels.Height - 1; y >= 0; --y) {
        std::copy_n(pixels.Row(y), 3 * static_cast<std::size_t>(pixels.Width), row.begin());
        sink.Write(row);
    }
}

std::vector<std::uint8_t> EncodeBitmapFile(const TPixelView& pixels, std::int32_t pelsPerMeter) {
    std::vector<std::uint8_t> out;
    // Reserves the whole file size at once, so the sink's insertions never reallocate.
    out.reserve(BitmapFileSize(pixels.Width, pixels.Height));
    MemorySink sink(out);
    EncodeBitmapFile(pixels, sink, pelsPerMeter);
    return out;
}

// Only the header's size check matters here; the header itself is dropped.
void TBitmapEncoder::CheckSize(std::int32_t width, std::int32_t height, int) const {
    BitmapHeader(width, height, pelsPerMeter_);
}

void TBitmapEncoder::Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const {
    // A BMP holds one image, so several pages, or a page that was not painted, is the caller's
    // error.
    if (pages.size() != 1 || !pages[0].Pixels) throw std::logic_error("the BMP encoder needs one painted page");
    EncodeBitmapFile(*pages[0].Pixels, sink, pelsPerMeter_);
}

} // namespace orvanta
