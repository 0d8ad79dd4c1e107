// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libpng's output and error plumbing, shared by the page and the panel encoders.
#pragma once

#include "orvanta/encoder.hpp"

#include <exception>
#include <png.h>

namespace orvanta::png_io {

// libpng reports errors by longjmp; the sink's exception is kept here and raised again
// once control is back in C++ frames, never thrown through libpng's.
struct TWriteState {
    TByteSink* sink;
    std::exception_ptr failure;
};

inline void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<TWriteState*>(png_get_io_ptr(png));
    try {
        state->sink->Write({data, length});
    } catch (...) {
        state->failure = std::current_exception();
        png_error(png, "write failed");
    }
}
inline void Flush(png_structp) {}
inline void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void OnWarning(png_structp, png_const_charp) {}

} // namespace orvanta::png_io
