// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Photos read through Qt's image readers (JPEG and PNG, WebP where Debian's plugin is
// installed), upright as their EXIF orientation says. A file is refused with a German
// BadInput that names it and says why; damaged data that a reader would only warn about
// (a JPEG cut short) is refused too, so that no half-grey photo is printed.
#pragma once

#include "orvanta/picture.hpp"

#include <cstdint>
#include <string>

namespace orvanta {

struct TPictureInfo {
    std::int32_t Width = 0, Height = 0; // upright
    bool Photographic = false;          // a JPEG
};

// The picture's size and kind from its header alone.
TPictureInfo PictureHeader(const std::string& file);

// The header, and the data decoded at a small scale to see that all of it is readable.
TPictureInfo InspectPicture(const std::string& file);

// The part `cut` of the upright picture, scaled to width x height; only that much is
// decoded where the reader can scale (a JPEG is decoded at an eighth, a quarter or half
// of its size), so a large photo never lies in memory whole.
TPicture ReadPicture(const std::string& file, const TPictureCut& cut, std::int32_t width, std::int32_t height);

// The picture as a file's bytes for embedding: a JPEG for a photo, else a PNG.
std::string EncodePicture(const TPicture& picture);

} // namespace orvanta
