// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Saving pages: the files' names, made here only, and the same checks for every file:
// the name, the encoder's size check before anything is created, then the encoded bytes
// through an atomic file.
#pragma once

#include "orvanta/atomic_file.hpp"
#include "orvanta/encoder.hpp"
#include "orvanta/surface.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvanta {

// The grid's default name (kGridFileName) for a month + extension (".bmp" unless another
// format is asked for).
std::string MonthImageFileName(std::string_view monthName, std::string_view extension = ".bmp");
// A month's file name from a pattern: %Y the year, %m the month 01 to 12, %B the month's
// name, %% a percent sign; then the extension.
std::string MonthFileName(std::string_view pattern, std::int32_t year, std::int32_t month, std::string_view monthName,
                          std::string_view extension);
// Raises a setting error (TSetting::FileName) for a pattern that is empty, holds a "/" (a name could leave the
// output folder) or a "%" before anything but Y, m, B and %.
void CheckFileNamePattern(std::string_view pattern);
// A document of a whole year: "jahr_" + year + extension.
std::string YearFileName(std::int32_t year, std::string_view extension);
// The year on one page: "jahr_" + year + "_uebersicht" + extension; from a start month other
// than January it spans two years and is named for both ("jahr_2027-2028_uebersicht"), so
// that it never replaces the calendar year's page.
std::string YearPageFileName(std::int32_t year, std::int32_t startMonth, std::string_view extension);
// A year's cover by the months' pattern as month 00 named "Titelblatt" ("kalender_2027-00",
// "monat_Titelblatt"): by number it sorts before January.
std::string CoverFileName(std::string_view pattern, std::int32_t year, std::string_view extension);

// Checks the name and what stands there now, and makes the temporary the bytes go to.
// Raises "Unable to create file "<name>"".
std::unique_ptr<TAtomicFile> OpenFile(const TOutputDirectory& dir, const std::string& name,
                                      TFileSystem& fs = TFileSystem::Posix());

// The pages encoded into a new temporary for `name`, not yet renamed into place (Commit).
// Raises the format's own error for a size it cannot hold before the file is made, then
// what OpenFile and the encoder raise ("Stream write error").
std::unique_ptr<TAtomicFile> WriteFile(const TPageEncoder& encoder, std::span<const TRenderedPage> pages,
                                       const std::string& name, const TOutputDirectory& dir,
                                       TFileSystem& fs = TFileSystem::Posix());

} // namespace orvanta
