// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/png.hpp"

#include "orvanta/errors.hpp"
#include "png_io.hpp"

#include <csetjmp>
#include <exception>
#include <png.h>
#include <stdexcept>
#include <zlib.h>

namespace orvanta {

namespace {

using png_io::Flush;
using png_io::OnError;
using png_io::OnWarning;
using png_io::TWriteState;
using png_io::WriteData;

// Everything that needs a longjmp target, with no C++ object alive across it.
bool EncodeRows(png_structp png, png_infop info, const TPixelView& surface, std::int32_t pelsPerMeter,
                const TPngCompression& compression) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.Width), static_cast<png_uint_32>(surface.Height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pelsPerMeter > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(pelsPerMeter), static_cast<png_uint_32>(pelsPerMeter),
                     PNG_RESOLUTION_METER);
    // A page is mostly rows that repeat the row above: the "up" filter makes them zeros,
    // which run-length coding packs as small as full deflate does (31.9 against 31.0 KB for
    // a 2000 x 2000 page) at two thirds of the time of letting libpng try filters per row.
    using F = TPngCompression::TFilter;
    using S = TPngCompression::TStrategy;
    png_set_filter(png, PNG_FILTER_TYPE_BASE,
                   compression.Filter == F::Up     ? PNG_FILTER_UP
                   : compression.Filter == F::None ? PNG_FILTER_NONE
                                                   : PNG_ALL_FILTERS);
    png_set_compression_strategy(png, compression.Strategy == S::Rle        ? Z_RLE
                                      : compression.Strategy == S::Filtered ? Z_FILTERED
                                                                            : Z_DEFAULT_STRATEGY);
    png_set_compression_level(png, compression.Level);
    png_write_info(png, info);
    png_set_bgr(png); // the surface keeps blue, green, red, as the BMP does
    for (std::int32_t y = 0; y < surface.Height; ++y)
        png_write_row(png, const_cast<png_bytep>(surface.Row(y))); // libpng does not write through it
    png_write_end(png, info);
    return true;
}

} // namespace

void TPngEncoder::Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const {
    if (pages.size() != 1 || !pages[0].Pixels) throw std::logic_error("the PNG encoder needs one painted page");
    TWriteState state{&sink, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) throw Error::OutOfMemory();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw Error::OutOfMemory();
    }
    png_set_write_fn(png, &state, WriteData, Flush);
    const bool ok = EncodeRows(png, info, *pages[0].Pixels, pelsPerMeter_, compression_);
    png_destroy_write_struct(&png, &info);
    if (state.failure) std::rethrow_exception(state.failure);
    if (!ok) throw Error::OutOfMemory(); // libpng fails only when it cannot get memory
}

} // namespace orvanta
