// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/save.hpp"

#include "orvanta/bmp.hpp"

namespace orvanta {

std::string MonthImageFileName(std::string_view monthName, std::string_view extension) {
    return "monat_" + std::string(monthName) + std::string(extension);
}

std::string SaveMonthPage(const TPageEncoder& encoder, const TRenderedPage& page, std::string_view monthName,
                          const TOutputDirectory& dir, TFileSystem& fs) {
    const std::string name = MonthImageFileName(monthName, encoder.Extension());
    CheckFileName(name);
    // A page the format cannot describe is refused before anything is created.
    const TSurface* raster = page.Raster;
    const TPageDescription* description = page.Description;
    encoder.CheckSize(raster ? raster->Width() : description->Breite, raster ? raster->Height() : description->Hoehe);
    TAtomicFile file(dir, name, fs);
    encoder.Encode(page, file.Sink());
    file.Commit();
    return name;
}

std::string SaveMonthImage(const TSurface& surface, std::string_view monthName, const TOutputDirectory& dir,
                           TFileSystem& fs) {
    return SaveMonthPage(TBitmapEncoder(), TRenderedPage{nullptr, &surface}, monthName, dir, fs);
}

} // namespace orvanta
