// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_options.hpp"

namespace orvanta::app {

TRequestSettings ApplyMenuOptions(TRequestSettings settings, const TMenuOptions& options) {
    if (options.Paper) {
        settings.Paper = PaperByName(*options.Paper);
        settings.SizeGiven = !settings.Paper; // an unknown remembered name: the window's size
    }
    settings.Landscape = settings.Paper && options.Landscape;
    settings.Dpi = options.Dpi;
    settings.Page.CellStyle.CenterTexts = options.CenterTexts;
    settings.Page.CellStyle.LineWidth = options.LineWidth;
    settings.FileName = options.FileName;
    settings.HolidayRegion = options.Region;
    settings.EventFiles = options.EventFiles;
    settings.Page.Marking.ShowNames = options.ShowNames;
    if (options.NameSize) {
        // As --name-font=:N: the names' own font at that size.
        settings.NameFont = TDayMarking{}.NameFont;
        settings.NameFont->Size = *options.NameSize;
    }
    if (options.NameMinSize) settings.Page.Marking.NameMinSize = *options.NameMinSize;
    settings.Page.Marking.Ages = options.Ages;
    settings.Page.Marking.StartTimes = options.StartTimes;
    settings.LeapDay = options.LeapDay;
    settings.Page.Marking.SaturdayColor = options.SaturdayColor;
    settings.Page.Marking.SundayColor = options.SundayColor;
    settings.Page.Marking.HolidayColor = options.HolidayColor;
    if (options.EventColor) settings.Page.Marking.EventColor = *options.EventColor;
    if (options.Wall) {
        settings.Page.Kind = TLayoutKind::Wall;
        settings.MarginMm = options.MarginMm;
        settings.Given.LineWidth = options.LineWidth != 1;
        settings.ShadeFiles = options.ShadeFiles;
        settings.ShadeColor = options.ShadeColor;
        if (!options.PhotoFolder.isEmpty()) {
            settings.PhotoFolder = options.PhotoFolder.toStdString();
            settings.PhotoHeightPercent = options.PhotoHeightPercent;
            settings.PhotoFit = options.PhotoFit;
        }
    }
    if (!options.CoverFile.isEmpty()) {
        // The cover is fitted as the photos are; the plan keeps it for a whole year only.
        settings.CoverFile = options.CoverFile.toStdString();
        settings.PhotoFit = options.PhotoFit;
    }
    return settings;
}

TRequestSettings WithYearPage(TRequestSettings settings, const TMenuOptions& options) {
    settings.YearPage = true;
    settings.StartMonth = options.StartMonth;
    return settings;
}

} // namespace orvanta::app
