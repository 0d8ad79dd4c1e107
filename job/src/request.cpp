// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/request.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/events.hpp"
#include "orvanta/holidays.hpp"
#include "orvanta/limits.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace orvanta {

const std::array<TPaper, 6> kPapers = {{
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"A6", 105, 148},
    {"Letter", 215.9, 279.4},
    {"Legal", 215.9, 355.6},
}};

std::optional<TPaper> PaperByName(std::string_view name) {
    for (const TPaper& p : kPapers)
        if (std::equal(p.Name.begin(), p.Name.end(), name.begin(), name.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return p;
    return std::nullopt;
}

std::int32_t PaperPixels(double millimetres, int dpi) {
    return static_cast<std::int32_t>(std::lround(millimetres / 25.4 * dpi)); // halves away from zero
}

bool AsksForMarks(const TRequestSettings& settings) {
    return settings.HolidayRegion.has_value() || !settings.EventFiles.empty();
}

TPreparedRequest PrepareRequest(const TRequestSettings& settings) {
    TPreparedRequest out{settings.Page, settings.Dpi, settings.Formats};
    TPageRequest& r = out.Page;
    if (AsksForMarks(settings) && !r.Marking.HolidayColor) r.Marking.HolidayColor = clRed;
    if (settings.NameFont) {
        r.Marking.NameFont = *settings.NameFont;
    } else {
        r.Marking.NameFont = r.ZahlenFont;
        r.Marking.NameFont.Size = std::max(limits::kFontSizeMin, r.ZahlenFont.Size * 7 / 10);
        r.Marking.NameFont.Style = 0;
    }
    if (settings.Paper && settings.SizeGiven)
        throw Error::BadInput(
            "--paper legt Breite und Höhe fest und lässt sich nicht mit --width oder --height verbinden");
    if (settings.Landscape && !settings.Paper) throw Error::BadInput("--landscape gilt nur zusammen mit --paper");
    if (const auto& paper = settings.Paper) {
        if (!out.Dpi) out.Dpi = 300;
        const std::int32_t w = PaperPixels(paper->WidthMm, *out.Dpi), h = PaperPixels(paper->HeightMm, *out.Dpi);
        if (std::min(w, h) < limits::kPageSizeMin || std::max(w, h) > limits::kPageSizeMax)
            throw Error::BadInput("--paper=" + std::string(paper->Name) + " ergibt bei " + std::to_string(*out.Dpi) +
                                  " dpi keine Seite von 1 bis 99999 Pixeln");
        r.Breite = settings.Landscape ? h : w;
        r.Hoehe = settings.Landscape ? w : h;
    }
    return out;
}

std::vector<TMarkedDay> ReadMarkedDays(const TRequestSettings& settings, std::int32_t firstYear, std::int32_t lastYear,
                                       const std::string& zone) {
    std::vector<TMarkedDay> days;
    if (settings.HolidayRegion)
        for (std::int32_t year = firstYear; year <= lastYear; ++year)
            for (TMarkedDay& d : PublicHolidays(*settings.HolidayRegion, year)) days.push_back(std::move(d));
    for (const std::string& file : settings.EventFiles)
        for (TMarkedDay& d : ReadEventDays(file, firstYear, lastYear, zone)) days.push_back(std::move(d));
    SortMarkedDays(days);
    return days;
}

std::vector<TFontSpec> RequestFonts(const TPageRequest& page) {
    std::vector<TFontSpec> fonts = {page.ZahlenFont, page.WochentageFont, page.MonatFont, page.KWFont};
    if (page.Marking.ShowNames) fonts.push_back(page.Marking.NameFont);
    return fonts;
}

} // namespace orvanta
