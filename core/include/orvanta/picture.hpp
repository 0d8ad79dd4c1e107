// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A photo as a page carries it: already cut and scaled for its place, upright.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvanta {

// The picture formats Orvanta reads, as a file's header tells them.
enum class TPictureFormat : std::uint8_t { Unknown, Jpeg, Png, WebP };

// The names a photo folder's files may end in (lowercase) and the format each stands for:
// a folder is scanned by these, a file is read by what its header says.
struct TPictureExtension {
    std::string_view Extension;
    TPictureFormat Format;
};
constexpr std::array<TPictureExtension, 4> kPictureExtensions = {{
    {".jpg", TPictureFormat::Jpeg},
    {".jpeg", TPictureFormat::Jpeg},
    {".png", TPictureFormat::Png},
    {".webp", TPictureFormat::WebP},
}};

constexpr std::optional<TPictureFormat> PictureFormatByExtension(std::string_view lowercase) {
    for (const auto& [extension, format] : kPictureExtensions)
        if (extension == lowercase) return format;
    return std::nullopt;
}

// The format's name as image readers know it ("jpeg"); empty for Unknown.
constexpr std::string_view ReaderName(TPictureFormat format) {
    switch (format) {
    case TPictureFormat::Jpeg:
        return "jpeg";
    case TPictureFormat::Png:
        return "png";
    case TPictureFormat::WebP:
        return "webp";
    case TPictureFormat::Unknown:
        break;
    }
    return {};
}

enum class TPhotoFit : std::uint8_t {
    Cover,   // fills its place, cut around the centre
    Contain, // shown whole, the background around it
};

// Where a filling photo keeps its height when it is cut: the top (heads), the middle, the foot.
enum class TPhotoFocus : std::uint8_t { Middle, Top, Bottom };

// Pixels of 8-bit RGB, rows top-down without padding.
struct TPicture {
    std::int32_t Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
    bool Photographic = false; // read from a JPEG: a lossy copy of it loses nothing more
};

// A part of an upright picture, in its own pixels.
struct TPictureCut {
    std::int32_t X = 0, Y = 0, W = 0, H = 0;
    friend bool operator==(const TPictureCut&, const TPictureCut&) = default;
};

} // namespace orvanta
