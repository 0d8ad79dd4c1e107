// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a month page: its file name, the encoder's size check before anything is
// created, then the encoded bytes through an atomic file.
#pragma once

#include "orvanta/atomic_file.hpp"
#include "orvanta/encoder.hpp"
#include "orvanta/surface.hpp"

#include <string>
#include <string_view>

namespace orvanta {

// "monat_" + month name + extension (".bmp" unless another format is asked for).
std::string MonthImageFileName(std::string_view monthName, std::string_view extension = ".bmp");

// Saves the page as monat_<monthName><extension> in dir and returns the file name.
// Raises "Unable to create file "<name>"", "Stream write error" or the format's own error.
std::string SaveMonthPage(const TPageEncoder& encoder, const TRenderedPage& page, std::string_view monthName,
                          const TOutputDirectory& dir, TFileSystem& fs = TFileSystem::Posix());

// The surface as monat_<monthName>.bmp with the default resolution fields.
std::string SaveMonthImage(const TSurface& surface, std::string_view monthName, const TOutputDirectory& dir,
                           TFileSystem& fs = TFileSystem::Posix());

} // namespace orvanta
