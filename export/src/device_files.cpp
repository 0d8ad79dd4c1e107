// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/device_files.hpp"

#include "orvanta/errors.hpp"
#include "png_io.hpp"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <stdexcept>
#include <string>

namespace orvanta {

namespace {

// Appends each write to the referenced vector, which must outlive the sink.
class VectorSink final : public TByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}
    void Write(std::span<const std::uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

private:
    std::vector<std::uint8_t>& out_;
};

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

std::size_t Count(const TPanelImage& image) {
    // Multiplied as size_t, so a large width times height cannot overflow 32 bits.
    return static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
}

void CheckShape(const TPanelImage& image) {
    // Rejects an empty image and a pixel buffer whose size is not Width times Height, before any
    // loop walks the pixels.
    if (image.Width < 1 || image.Height < 1 || image.Pixels.size() != Count(image))
        throw std::logic_error("a panel image of no pixels, or of fewer than it claims");
}

void CheckBelow(const TPanelImage& image, int limit) {
    // limit is the number of values the panel knows; with limit 2 only 0 and 1 pass.
    for (std::uint8_t v : image.Pixels)
        if (v >= limit) throw std::logic_error("a panel image with a value its panel has not");
}

// Packs each row MSB first into `out` (zeros), 1 where `set` holds; rows of rowBytes.
template <class TSet>
void PackBits(const TPanelImage& image, std::size_t rowBytes, bool bottomUp, std::uint8_t* out, TSet set) {
    // out must be zeroed and hold Height rows of rowBytes, because bits are only ORed in. Example:
    // x = 10 sets mask 0x20 in byte 1. With bottomUp, image row 0 lands in the last buffer row.
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint8_t* row = out + rowBytes * static_cast<std::size_t>(bottomUp ? image.Height - 1 - y : y);
        for (std::int32_t x = 0; x < image.Width; ++x)
            if (set(image.At(x, y))) row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
}

// libpng with everything that needs its longjmp target; rows already packed.
struct TPngSpec {
    std::int32_t Width, Height;
    int BitDepth, ColorType;
    std::span<const png_color> Palette;
    std::span<const std::uint8_t> Rows;
    std::size_t RowBytes;
    int Level;
};

bool WritePngRows(png_structp png, png_infop info, const TPngSpec& spec) {
    // A libpng error longjmps back to this setjmp and the function returns false. A longjmp skips
    // destructors, so this frame holds only trivially destructible values.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.Width), static_cast<png_uint_32>(spec.Height), spec.BitDepth,
                 spec.ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.Palette.empty()) png_set_PLTE(png, info, spec.Palette.data(), static_cast<int>(spec.Palette.size()));
    // Dithered rows gain nothing from filters (measured: a fifth smaller without), and
    // zlib's 9 costs nine times the time of its 6 for 2 to 10 % less.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, spec.Level);
    png_write_info(png, info);
    // Rows are read in order, RowBytes apart, so Rows must hold Height times RowBytes bytes.
    for (std::int32_t y = 0; y < spec.Height; ++y)
        png_write_row(png, spec.Rows.data() + spec.RowBytes * static_cast<std::size_t>(y));
    png_write_end(png, info);
    return true;
}

std::vector<std::uint8_t> WritePng(const TPngSpec& spec) {
    std::vector<std::uint8_t> out;
    VectorSink sink(out);
    png_io::TWriteState state{&sink, nullptr};
    // The output collects in memory through png_io's callbacks. Once the info struct exists, both
    // structs are destroyed on every path.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_io::OnError, png_io::OnWarning);
    if (png == nullptr) throw Error::OutOfMemory();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw Error::OutOfMemory();
    }
    png_set_write_fn(png, &state, png_io::WriteData, png_io::Flush);
    const bool ok = WritePngRows(png, info, spec);
    png_destroy_write_struct(&png, &info);
    // A failure stored in state by the callbacks is rethrown first; a bare longjmp exit is
    // reported as out of memory.
    if (state.failure) std::rethrow_exception(state.failure);
    if (!ok) throw Error::OutOfMemory();
    return out;
}

// Samples of `bitDepth` bits packed MSB first into rows of whole bytes.
std::vector<std::uint8_t> PackSamples(const TPanelImage& image, int bitDepth, std::size_t& rowBytes,
                                      const std::array<std::uint8_t, 256>& sampleOf) {
    // Example: 10 samples of 2 bits are 20 bits, rounded up to 3 bytes.
    rowBytes = (static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(bitDepth) + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(image.Height), 0);
    const int perByte = 8 / bitDepth;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint8_t* row = rows.data() + rowBytes * static_cast<std::size_t>(y);
        for (std::int32_t x = 0; x < image.Width; ++x) {
            // Fills each byte from its high bits down. With bitDepth 2 and x = 5, x % 4 = 1 gives
            // shift 8 - 2 * 2 = 4.
            const int shift = 8 - bitDepth * (x % perByte + 1);
            row[x / perByte] |= static_cast<std::uint8_t>(sampleOf[image.At(x, y)] << shift);
        }
    }
    return rows;
}

std::uint8_t Grey(int level, int levelCount, int maxSample) {
    // Spaces levels evenly from 0 to maxSample, rounded to the nearest. Example: 3 levels at 8
    // bits give 0, (510 + 2) / 4 = 128 and (1020 + 2) / 4 = 255.
    return static_cast<std::uint8_t>((2 * level * maxSample + (levelCount - 1)) / (2 * (levelCount - 1)));
}

[[noreturn]] void TooLarge(const TDeviceProfile& profile, std::size_t bytes) {
    throw Error(ErrorKind::FileTooLarge, "Die Datei für " + std::string(profile.Name) + " wäre " +
                                             std::to_string(bytes) + " Bytes groß; das Gerät nimmt höchstens " +
                                             std::to_string(profile.MaxFileBytes) +
                                             " Bytes an (zu viele feine Muster, etwa in einem Foto)");
}

} // namespace

TPanelImage Rotated(const TPanelImage& image, int degrees) {
    CheckShape(image);
    // Example: ((-90 % 360) + 360) % 360 = 270, so a negative angle turns the other way. The 90
    // case moves the top row to the right column, which is a clockwise turn.
    const int turn = ((degrees % 360) + 360) % 360;
    if (turn % 90 != 0) throw std::logic_error("a panel turns by quarter turns only");
    const bool sideways = turn == 90 || turn == 270;
    TPanelImage out(sideways ? image.Height : image.Width, sideways ? image.Width : image.Height);
    for (std::int32_t y = 0; y < image.Height; ++y)
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const std::uint8_t v = image.At(x, y);
            switch (turn) {
            case 0:
                out.At(x, y) = v;
                break;
            case 90: // the top row becomes the right column
                out.At(image.Height - 1 - y, x) = v;
                break;
            case 180:
                out.At(image.Width - 1 - x, image.Height - 1 - y) = v;
                break;
            default: // 270: the top row becomes the left column, read upwards
                out.At(y, image.Width - 1 - x) = v;
                break;
            }
        }
    return out;
}

std::vector<std::uint8_t> EncodeMonoBmp(const TPanelImage& levels) {
    CheckShape(levels);
    CheckBelow(levels, 2);
    // 14 bytes of file header, 40 of info header and 8 for two palette entries of 4 bytes each.
    constexpr std::uint32_t kHeader = 14 + 40 + 8;
    // BMP rows are padded to whole 4-byte words. Example: width 100 gives (131 / 32) * 4 = 16
    // bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(levels.Width) + 31) / 32) * 4;
    const std::size_t imageSize = rowBytes * static_cast<std::size_t>(levels.Height);
    // The sum is checked in size_t against the 32-bit bfSize field.
    if (kHeader + imageSize > 0xFFFFFFFFu) throw Error::FileTooLarge(kHeader + imageSize);
    std::vector<std::uint8_t> out(kHeader + imageSize, 0);
    std::uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<std::uint32_t>(kHeader + imageSize)); // bfSize
    Put32(p + 10, kHeader);                                        // bfOffBits
    Put32(p + 14, 40);                                             // biSize
    Put32(p + 18, static_cast<std::uint32_t>(levels.Width));
    Put32(p + 22, static_cast<std::uint32_t>(levels.Height)); // positive: bottom-up
    Put16(p + 26, 1);                                         // biPlanes
    Put16(p + 28, 1);                                         // biBitCount
    Put32(p + 34, static_cast<std::uint32_t>(imageSize));     // biSizeImage
    Put32(p + 46, 2);                                         // biClrUsed
    Put32(p + 50, 2);                                         // biClrImportant
    // The palette the TRMNL firmware calls standard: black 00 00 00 00, white FF FF FF 00;
    // the other order it shows inverted.
    p[58] = p[59] = p[60] = 0xFF;
    // A set bit is level 1, which palette entry 1 shows white. Rows are written bottom-up.
    PackBits(levels, rowBytes, true, p + kHeader, [](std::uint8_t v) { return v == 1; });
    return out;
}

std::vector<std::uint8_t> EncodeGreyPng(const TPanelImage& levels, int levelCount, int bitDepth, int effort) {
    CheckShape(levels);
    // Example: 3 levels fit in 2 bits (up to 4), while 5 levels need 4 bits.
    if (levelCount < 2 || levelCount > 256 || (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8) ||
        levelCount > (1 << bitDepth))
        throw std::logic_error("grey levels that the bit depth cannot hold");
    CheckBelow(levels, levelCount);
    std::array<std::uint8_t, 256> sampleOf{};
    for (int level = 0; level < levelCount; ++level)
        sampleOf[static_cast<std::size_t>(level)] = Grey(level, levelCount, (1 << bitDepth) - 1);
    std::size_t rowBytes = 0;
    const std::vector<std::uint8_t> rows = PackSamples(levels, bitDepth, rowBytes, sampleOf);
    return WritePng({levels.Width, levels.Height, bitDepth, PNG_COLOR_TYPE_GRAY, {}, rows, rowBytes, effort});
}

std::vector<std::uint8_t> EncodeInkPng(const TPanelImage& codes, std::span<const TInk> inks, int effort) {
    CheckShape(codes);
    int entries = 0;
    // The palette runs up to the highest code, so codes may have gaps; gap entries stay white.
    for (const TInk& ink : inks) entries = std::max(entries, ink.Code + 1);
    if (entries < 1 || entries > 256) throw std::logic_error("inks of no palette");
    std::array<bool, 256> known{};
    for (const TInk& ink : inks) known[ink.Code] = true;
    for (std::uint8_t v : codes.Pixels)
        if (!known[v]) throw std::logic_error("a panel image with an ink its panel has not");
    std::vector<png_color> palette(static_cast<std::size_t>(entries), png_color{255, 255, 255});
    for (const TInk& ink : inks) palette[ink.Code] = {ink.Nominal.R, ink.Nominal.G, ink.Nominal.B};
    // The smallest PNG depth that holds every index. Example: 3 entries need 2 bits and 5 entries
    // need 4.
    const int bitDepth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
    std::array<std::uint8_t, 256> sampleOf{};
    // An identity mapping, so each code is its own palette index.
    for (std::size_t i = 0; i < sampleOf.size(); ++i) sampleOf[i] = static_cast<std::uint8_t>(i);
    std::size_t rowBytes = 0;
    const std::vector<std::uint8_t> rows = PackSamples(codes, bitDepth, rowBytes, sampleOf);
    return WritePng({codes.Width, codes.Height, bitDepth, PNG_COLOR_TYPE_PALETTE, palette, rows, rowBytes, effort});
}

std::vector<std::uint8_t> EncodeRawMono(const TPanelImage& levels) {
    CheckShape(levels);
    CheckBelow(levels, 2);
    const std::size_t rowBytes = (static_cast<std::size_t>(levels.Width) + 7) / 8;
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(levels.Height), 0);
    // Here a set bit marks level 0, the reverse of the BMP packing. Rows run top-down and are
    // padded only to a whole byte.
    PackBits(levels, rowBytes, false, out.data(), [](std::uint8_t v) { return v == 0; });
    return out;
}

std::vector<std::uint8_t> EncodeRawBlackRed(const TPanelImage& codes) {
    CheckShape(codes);
    CheckBelow(codes, 3);
    const std::size_t rowBytes = (static_cast<std::size_t>(codes.Width) + 7) / 8;
    const std::size_t plane = rowBytes * static_cast<std::size_t>(codes.Height);
    std::vector<std::uint8_t> out(2 * plane, 0);
    // Two equal planes, one after the other: the first marks white pixels and the second red ones.
    PackBits(codes, rowBytes, false, out.data(), [](std::uint8_t v) { return v == kBwrWhite; });
    PackBits(codes, rowBytes, false, out.data() + plane, [](std::uint8_t v) { return v == kBwrRed; });
    return out;
}

std::vector<std::uint8_t> EncodeNibbles(const TPanelImage& codes) {
    CheckShape(codes);
    CheckBelow(codes, 16);
    // Pimoroni's drivers pair the flattened buffer, so an odd row shares a byte with the next.
    std::vector<std::uint8_t> out((codes.Pixels.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < codes.Pixels.size(); ++i)
        out[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? codes.Pixels[i] << 4 : codes.Pixels[i]);
    return out;
}

std::vector<std::uint8_t> EncodeNibblesSplit(const TPanelImage& codes) {
    // The turned image is split by column into two halves, each packed as nibbles and appended. An
    // odd width gives the extra column to the second half: width 7 splits into 3 and 4.
    const TPanelImage turned = Rotated(codes, 90);
    const std::int32_t half = turned.Width / 2;
    std::vector<std::uint8_t> out;
    for (std::int32_t from : {0, half}) {
        TPanelImage part(from == 0 ? half : turned.Width - half, turned.Height);
        for (std::int32_t y = 0; y < turned.Height; ++y)
            for (std::int32_t x = 0; x < part.Width; ++x) part.At(x, y) = turned.At(from + x, y);
        const std::vector<std::uint8_t> bytes = EncodeNibbles(part);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<std::uint8_t> EncodeRgbPng(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    if (width < 1 || height < 1 || rgb.size() != rowBytes * static_cast<std::size_t>(height))
        throw std::logic_error("RGB pixels of another size");
    // For the window and the eye: the quickest deflate (a fifth of level 6's time).
    return WritePng({width, height, 8, PNG_COLOR_TYPE_RGB, {}, rgb, rowBytes, 1});
}

std::vector<std::uint8_t> EncodeDeviceFile(const TDeviceProfile& profile, const TDeviceFormat& format,
                                           const TPanelImage& image) {
    if (image.Width != profile.Width || image.Height != profile.Height)
        throw std::logic_error("a panel image of another size than its panel");
    const auto encode = [&](int effort) {
        // Only the two PNG encodings call this, and anything that is not PngGrey is encoded as
        // PngInks.
        return format.Encoding == TDeviceEncoding::PngGrey
                   ? EncodeGreyPng(image, profile.GreyLevels, format.BitDepth, effort)
                   : EncodeInkPng(image, profile.Inks, effort);
    };
    std::vector<std::uint8_t> bytes;
    switch (format.Encoding) {
    case TDeviceEncoding::Bmp1:
        bytes = EncodeMonoBmp(image);
        break;
    case TDeviceEncoding::PngGrey:
    case TDeviceEncoding::PngInks:
        // The fast effort is tried first; the best effort runs only when the fast result is over
        // the limit.
        bytes = encode(kPngEffortFast);
        // Near the firmware's limit the slow best is worth its time.
        if (profile.MaxFileBytes != 0 && bytes.size() > profile.MaxFileBytes) bytes = encode(kPngEffortBest);
        break;
    case TDeviceEncoding::RawMono:
        bytes = EncodeRawMono(image);
        break;
    case TDeviceEncoding::RawBlackRed:
        bytes = EncodeRawBlackRed(image);
        break;
    case TDeviceEncoding::RawNibbles:
        bytes = EncodeNibbles(image);
        break;
    case TDeviceEncoding::RawNibblesSplit:
        bytes = EncodeNibblesSplit(image);
        break;
    }
    // Applies to every encoding, including a PNG already redone at best effort; a MaxFileBytes of
    // 0 means no limit.
    if (profile.MaxFileBytes != 0 && bytes.size() > profile.MaxFileBytes) TooLarge(profile, bytes.size());
    return bytes;
}

std::vector<std::uint8_t> DevicePreviewRgb(const TDeviceProfile& profile, const TPanelImage& image) {
    CheckShape(image);
    std::array<std::array<std::uint8_t, 3>, 256> colour{};
    std::array<bool, 256> known{};
    // A panel without inks shows greys spread from 0 to 255. Ink panels show their measured
    // colours, not the nominal ones EncodeInkPng writes into the palette.
    if (profile.Inks.empty()) {
        for (int level = 0; level < profile.GreyLevels; ++level) {
            const std::uint8_t g = Grey(level, profile.GreyLevels, 255);
            colour[static_cast<std::size_t>(level)] = {g, g, g};
            known[static_cast<std::size_t>(level)] = true;
        }
    } else {
        for (const TInk& ink : profile.Inks) {
            colour[ink.Code] = {ink.Measured.R, ink.Measured.G, ink.Measured.B};
            known[ink.Code] = true;
        }
    }
    std::vector<std::uint8_t> rgb(3 * Count(image));
    std::uint8_t* out = rgb.data();
    for (std::uint8_t v : image.Pixels) {
        // Values the panel lacks are refused here, because their colour slot would still hold
        // black.
        if (!known[v]) throw std::logic_error("a panel image with a value its panel has not");
        out[0] = colour[v][0];
        out[1] = colour[v][1];
        out[2] = colour[v][2];
        out += 3;
    }
    return rgb;
}

std::vector<std::uint8_t> EncodeDevicePreview(const TDeviceProfile& profile, const TPanelImage& image) {
    // Chains the preview colours into EncodeRgbPng, which packs them as 8-bit RGB at deflate level
    // 1.
    return EncodeRgbPng(image.Width, image.Height, DevicePreviewRgb(profile, image));
}

} // namespace orvanta
