// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_header.hpp"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace orvanta {

namespace {

// Also caps what is read for a PNG or WebP EXIF chunk.
constexpr std::size_t kMostExif = 1 << 16; // an EXIF block is at most one JPEG segment
// Bounds each walk over JPEG segments, PNG chunks or WebP chunks. Past this count the walk stops
// and the header keeps what it found.
constexpr int kMostSegments = 4096;

// Up to n bytes at offset; fewer at the end of the file.
std::string Read(int fd, std::uint64_t offset, std::size_t n) {
    // pread leaves the descriptor's file position untouched, which matters because the same
    // descriptor is handed on to other readers.
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, bytes.data() + got, n - got, static_cast<off_t>(offset + got));
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

// Reads n bytes at `at` as a big-endian number, so bytes 01 02 give 258. The caller must make sure
// at + n lies within b.
std::uint32_t Big(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(k)]);
    return v;
}
// Reads the same bytes in reverse order, so 01 02 give 513.
std::uint32_t Little(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(k)]);
    return v;
}

void ReadJpeg(int fd, TPictureHeader& h) {
    // Starts after the 2-byte start marker. Each segment is FF, a type byte and a 2-byte length
    // that counts itself but not the marker, so a length of 16 puts the next marker 18 bytes on.
    std::uint64_t at = 2;
    for (int segments = 0; segments < kMostSegments; ++segments) {
        std::string marker = Read(fd, at, 4);
        // Fill bytes may stand before a marker.
        while (marker.size() == 4 && static_cast<std::uint8_t>(marker[0]) == 0xFF &&
               static_cast<std::uint8_t>(marker[1]) == 0xFF)
            marker = Read(fd, ++at, 4);
        if (marker.size() < 4 || static_cast<std::uint8_t>(marker[0]) != 0xFF) return;
        const std::uint8_t type = static_cast<std::uint8_t>(marker[1]);
        if (type == 0xD9 || type == 0xDA) return; // the image data before any frame header: malformed
        const std::uint32_t length = Big(marker, 2, 2);
        if (length < 2) return;
        // EXIF is read only while the orientation is still 1, so the first block that gives
        // another value keeps it.
        if (type == 0xE1 && h.Orientation == 1) {
            const std::string app1 = Read(fd, at + 4, std::min<std::size_t>(length - 2, kMostExif));
            if (app1.starts_with(std::string_view("Exif\0\0", 6))) h.Orientation = ExifOrientation(app1);
        }
        // Standard start-of-frame markers; C4, C8 and CC share that range but carry no frame.
        const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
        if (frame) {
            // Precision, height, width and component count take 6 bytes, followed by 3 bytes for
            // each of up to 255 components.
            const std::string sof = Read(fd, at + 4, std::min<std::uint32_t>(length - 2, 6 + 3 * 255));
            if (sof.size() < 6) return;
            h.Height = static_cast<std::int32_t>(Big(sof, 1, 2));
            h.Width = static_cast<std::int32_t>(Big(sof, 3, 2));
            h.Progressive = type == 0xC2 || type == 0xC6 || type == 0xCA || type == 0xCE;
            const std::size_t components = static_cast<std::uint8_t>(sof[5]);
            // A cut-short component list ends the walk with width and height set but
            // CoefficientBytes left unadded.
            if (sof.size() < 6 + 3 * components) return;
            // The high nibble is the horizontal sampling factor and the low nibble the vertical
            // one.
            int hMax = 1, vMax = 1;
            for (std::size_t c = 0; c < components; ++c) {
                const auto s = static_cast<std::uint8_t>(sof[6 + 3 * c + 1]);
                hMax = std::max(hMax, s >> 4);
                vMax = std::max(vMax, s & 15);
            }
            // Each component's 8 x 8 blocks, 64 coefficients of 2 bytes each.
            for (std::size_t c = 0; c < components; ++c) {
                const auto s = static_cast<std::uint8_t>(sof[6 + 3 * c + 1]);
                // Each component's size is rounded up after scaling by its factor over the
                // largest. In a 6000 x 4000 photo with 4:2:0 sampling, luma is 750 x 500 blocks
                // (48,000,000 bytes) and each chroma component is 375 x 250 blocks (12,000,000
                // bytes), 72,000,000 bytes in all.
                const std::uint64_t w = (std::uint64_t{static_cast<std::uint32_t>(h.Width)} * std::max(1, s >> 4) +
                                         static_cast<unsigned>(hMax) - 1) /
                                        static_cast<unsigned>(hMax);
                const std::uint64_t v = (std::uint64_t{static_cast<std::uint32_t>(h.Height)} * std::max(1, s & 15) +
                                         static_cast<unsigned>(vMax) - 1) /
                                        static_cast<unsigned>(vMax);
                h.CoefficientBytes += (w + 7) / 8 * ((v + 7) / 8) * 128;
            }
            // The walk ends at the first frame header, so EXIF placed after it is not seen.
            return;
        }
        at += 2 + length;
    }
}

void ReadPng(int fd, TPictureHeader& h) {
    // Starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, hence 12 + length to the next chunk.
    std::uint64_t at = 8;
    for (int chunks = 0; chunks < kMostSegments; ++chunks) {
        const std::string head = Read(fd, at, 8);
        if (head.size() < 8) return;
        const std::uint32_t length = Big(head, 0, 4);
        const std::string_view type = std::string_view(head).substr(4, 4);
        if (type == "IHDR") {
            const std::string ihdr = Read(fd, at + 8, 10);
            if (ihdr.size() < 10) return;
            // Byte 9 of IHDR is the colour type, and 3 means palette.
            h.Palette = ihdr[9] == 3;
            // Clamped so that a 32-bit size never turns negative as int32.
            h.Width = static_cast<std::int32_t>(std::min<std::uint32_t>(Big(ihdr, 0, 4), 0x7FFFFFFF));
            h.Height = static_cast<std::int32_t>(std::min<std::uint32_t>(Big(ihdr, 4, 4), 0x7FFFFFFF));
        } else if (type == "eXIf") {
            h.Orientation = ExifOrientation(Read(fd, at + 8, std::min<std::size_t>(length, kMostExif)));
            return;
        } else if (type == "IEND") {
            return;
        }
        at += 12 + std::uint64_t{length};
    }
}

// The chunk walk starts after the 12-byte RIFF header. Width and height come only from a VP8X
// chunk; a file without one leaves them unset here.
void ReadWebP(int fd, TPictureHeader& h) {
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < kMostSegments; ++chunks) {
        const std::string head = Read(fd, at, 8);
        if (head.size() < 8) return;
        const std::string_view type = std::string_view(head).substr(0, 4);
        const std::uint32_t length = Little(head, 4, 4);
        if (type == "VP8X") {
            const std::string x = Read(fd, at + 8, 10);
            if (x.size() < 10) return;
            // The canvas size is stored minus one in 24-bit little-endian fields.
            h.Width = static_cast<std::int32_t>(Little(x, 4, 3) + 1);
            h.Height = static_cast<std::int32_t>(Little(x, 7, 3) + 1);
        } else if (type == "EXIF") {
            h.Orientation = ExifOrientation(Read(fd, at + 8, std::min<std::size_t>(length, kMostExif)));
            return;
        }
        // Chunk data is padded to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14.
        at += 8 + std::uint64_t{length} + (length & 1);
    }
}

} // namespace

// Walks a TIFF structure: the byte order (MM or II), the value 42, then the offset of the first
// IFD, whose 12-byte entries hold a tag, a type, a count and a value. Anything missing, malformed
// or out of range gives 1.
int ExifOrientation(std::string_view exif) {
    if (exif.starts_with(std::string_view("Exif\0\0", 6))) exif.remove_prefix(6);
    if (exif.size() < 8) return 1;
    const bool big = exif.starts_with("MM");
    if (!big && !exif.starts_with("II")) return 1;
    const auto get = [&](std::size_t at, int n) -> std::uint32_t {
        // A read past the end gives 0 instead of overrunning, which then fails the checks that
        // follow.
        if (at + static_cast<std::size_t>(n) > exif.size()) return 0;
        return big ? Big(exif, at, n) : Little(exif, at, n);
    };
    if (get(2, 2) != 42) return 1;
    const std::size_t ifd = get(4, 4);
    // An offset below 8 would point into the TIFF header itself.
    if (ifd < 8 || ifd + 2 > exif.size()) return 1;
    const std::uint32_t entries = get(ifd, 2);
    // The loop stops at the declared entry count or where the next entry would run past the block,
    // whichever comes first.
    for (std::uint32_t k = 0; k < entries && ifd + 2 + 12 * (k + 1) <= exif.size(); ++k) {
        const std::size_t entry = ifd + 2 + 12 * k;
        if (get(entry, 2) != 0x0112) continue;
        const std::uint32_t value = get(entry, 2) == 0x0112 && get(entry + 2, 2) == 3 ? get(entry + 8, 2) : 1;
        // The first orientation tag decides; any value outside 1 to 8 counts as 1.
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

TPictureHeader ReadPictureHeader(int fd) {
    TPictureHeader h;
    // Fewer than 12 bytes can still match JPEG or PNG; WebP needs all 12.
    const std::string magic = Read(fd, 0, 12);
    if (magic.size() >= 3 && magic.starts_with("\xFF\xD8\xFF")) {
        h.Format = TPictureFormat::Jpeg;
        ReadJpeg(fd, h);
    } else if (magic.starts_with("\x89PNG\r\n\x1A\n")) {
        h.Format = TPictureFormat::Png;
        ReadPng(fd, h);
    } else if (magic.size() == 12 && magic.starts_with("RIFF") && magic.substr(8) == "WEBP") {
        h.Format = TPictureFormat::WebP;
        ReadWebP(fd, h);
    }
    return h;
}

} // namespace orvanta
