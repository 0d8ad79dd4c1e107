// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/save.hpp"

#include "orvanta/bmp.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/file_patterns.hpp"

#include <cstdio>

namespace orvanta {

// Fills the fixed pattern kGridFileName with year and month both 0, so only a %B and the extension
// make the names differ; a %Y or %m in that pattern would write 0 or 00.
std::string MonthImageFileName(std::string_view monthName, std::string_view extension) {
    return MonthFileName(kGridFileName, 0, 0, monthName, extension);
}

// Refuses an empty pattern, any '/', and a '%' that is last or not followed by Y, m, B or '%'; the
// ++i skips the checked letter, so "%%" passes as one pair while "50%" and "%d" fail.
void CheckFileNamePattern(std::string_view pattern) {
    const auto bad = [&](TSettingReason why) {
        throw Error::Setting({TSetting::FileName, why, {std::string(pattern)}});
    };
    if (pattern.empty()) bad(TSettingReason::Empty);
    if (pattern.find('/') != std::string_view::npos) bad(TSettingReason::LeavesFolder);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 >= pattern.size() || std::string_view("YmB%").find(pattern[i + 1]) == std::string_view::npos)
            bad(TSettingReason::BadPlaceholder);
        ++i;
    }
}

// Checks nothing itself: an unknown "%x" writes x, a final '%' stays as it is, and "%%" gives one
// '%'; e.g. "%Y-%m_%B" with 2025, 3 and "März" gives "2025-03_März" plus the extension.
std::string MonthFileName(std::string_view pattern, std::int32_t year, std::int32_t month, std::string_view monthName,
                          std::string_view extension) {
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            name += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
        case 'Y':
            name += std::to_string(year);
            break;
        case 'm': {
            char two[8];
            // Pads to two digits: month 3 gives "03", 12 stays "12", and the 0 of month images and
            // covers gives "00".
            std::snprintf(two, sizeof two, "%02d", static_cast<int>(month));
            name += two;
            break;
        }
        case 'B':
            name += monthName;
            break;
        default:
            name += pattern[i];
        }
    }
    return name + std::string(extension);
}

std::string YearFileName(std::int32_t year, std::string_view extension) {
    return "jahr_" + std::to_string(year) + std::string(extension);
}

std::string YearPageFileName(std::int32_t year, std::int32_t startMonth, std::string_view extension) {
    // A year starting in January names one year; any other start spans two, e.g. 2025 starting in
    // September gives "jahr_2025-2026_uebersicht", with the next year widened to 64 bits before
    // adding one.
    const std::string years =
        startMonth == 1 ? std::to_string(year) : std::to_string(year) + "-" + std::to_string(std::int64_t{year} + 1);
    return "jahr_" + years + "_uebersicht" + std::string(extension);
}

std::string CoverFileName(std::string_view pattern, std::int32_t year, std::string_view extension) {
    // Month 0 and the month name "Titelblatt": %B writes that word and %m writes "00".
    return MonthFileName(pattern, year, 0, "Titelblatt", extension);
}

std::unique_ptr<TAtomicFile> OpenFile(const TOutputDirectory& dir, const std::string& name, TFileSystem& fs) {
    CheckFileName(name);
    return std::make_unique<TAtomicFile>(dir, name, fs);
}

std::unique_ptr<TAtomicFile> WriteFile(const TPageEncoder& encoder, std::span<const TRenderedPage> pages,
                                       const std::string& name, const TOutputDirectory& dir, TFileSystem& fs) {
    // A page the format cannot describe is refused before anything is created.
    for (const TRenderedPage& p : pages) {
        // Every page is checked before the file is opened, so a refused size leaves nothing
        // behind; a page with pixels alone is measured at 96 pixels per inch.
        if (p.Page != nullptr) encoder.CheckSize(p.Page->Breite, p.Page->Hoehe, p.Page->PixelsPerInch);
        else encoder.CheckSize(p.Pixels->Width, p.Pixels->Height, 96); // pixels alone: no physical size
    }
    // The name is checked in OpenFile before the file object exists; the encoder then writes
    // straight into that file's sink.
    auto file = OpenFile(dir, name, fs);
    encoder.Encode(pages, file->Sink());
    return file;
}

} // namespace orvanta
