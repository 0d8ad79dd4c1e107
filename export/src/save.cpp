// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/save.hpp"

#include "orvanta/bmp.hpp"

namespace orvanta {

std::string MonthImageFileName(std::string_view monthName, std::string_view extension) {
    return "monat_" + std::string(monthName) + std::string(extension);
}

std::string YearFileName(std::int32_t year, std::string_view extension) {
    return "jahr_" + std::to_string(year) + std::string(extension);
}

std::unique_ptr<TAtomicFile> OpenFile(const TOutputDirectory& dir, const std::string& name, TFileSystem& fs) {
    CheckFileName(name);
    return std::make_unique<TAtomicFile>(dir, name, fs);
}

std::unique_ptr<TAtomicFile> WriteFile(const TPageEncoder& encoder, std::span<const TRenderedPage> pages,
                                       const std::string& name, const TOutputDirectory& dir, TFileSystem& fs) {
    // A page the format cannot describe is refused before anything is created.
    for (const TRenderedPage& p : pages) {
        if (p.Page != nullptr) encoder.CheckSize(p.Page->Breite, p.Page->Hoehe, p.Page->PixelsPerInch);
        else encoder.CheckSize(p.Pixels->Width, p.Pixels->Height, 96); // pixels alone: no physical size
    }
    auto file = OpenFile(dir, name, fs);
    encoder.Encode(pages, file->Sink());
    return file;
}

std::string SaveMonthImage(const TSurface& surface, std::string_view monthName, const TOutputDirectory& dir,
                           TFileSystem& fs) {
    const std::string name = MonthImageFileName(monthName);
    const TRenderedPage page{nullptr, surface.View()};
    WriteFile(TBitmapEncoder(), {&page, 1}, name, dir, fs)->Commit();
    return name;
}

} // namespace orvanta
