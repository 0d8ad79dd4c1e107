// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_options.hpp"

namespace orvanta::app {

TRequestSettings ApplyMenuOptions(TRequestSettings settings, const TMenuOptions& options) {
    if (options.Paper) {
        settings.Paper = PaperByName(*options.Paper);
        // A known paper replaces the window's size; an unknown remembered name keeps it.
        if (settings.Paper) {
            settings.Width.reset();
            settings.Height.reset();
        }
    }
    settings.Landscape = settings.Paper && options.Landscape;
    settings.Dpi = options.Dpi;
    settings.CenterTexts = options.CenterTexts;
    // 1 is the grid's own width, and under the wall "sized for the sheet".
    if (options.LineWidth != 1) settings.LineWidth = options.LineWidth;
    settings.FileName = options.FileName;
    settings.HolidayRegion = options.Region;
    settings.EventFiles = options.EventFiles;
    settings.ShowNames = options.ShowNames;
    if (options.NameSize) {
        // As --name-font=:N: the names' own font at that size.
        settings.NameFont = TDayMarking{}.NameFont;
        settings.NameFont->Size = *options.NameSize;
    }
    settings.NameMinSize = options.NameMinSize;
    settings.Ages = options.Ages;
    settings.StartTimes = options.StartTimes;
    settings.LeapDay = options.LeapDay;
    settings.SaturdayColor = options.SaturdayColor;
    settings.SundayColor = options.SundayColor;
    settings.HolidayColor = options.HolidayColor;
    settings.EventColor = options.EventColor;
    if (options.Wall) {
        settings.Layout = TLayoutKind::Wall;
        // The seed's font buttons and band colour are the grid's: the wall sizes its own.
        settings.DayFont.reset();
        settings.WeekdayFont.reset();
        settings.MonthFont.reset();
        settings.WeekFont.reset();
        settings.BandColor.reset();
        settings.MarginMm = options.MarginMm;
        settings.ShadeFiles = options.ShadeFiles;
        settings.ShadeColor = options.ShadeColor;
        if (!options.PhotoFolder.isEmpty()) {
            settings.PhotoFolder = options.PhotoFolder.toStdString();
            settings.PhotoHeightPercent = options.PhotoHeightPercent;
            settings.PhotoFit = options.PhotoFit;
            if (options.PhotoFocus != TPhotoFocus::Middle) settings.PhotoFocus = options.PhotoFocus;
        }
    }
    if (!options.CoverFile.isEmpty()) {
        // The cover is fitted as the photos are; the plan keeps it for a whole year only.
        settings.CoverFile = options.CoverFile.toStdString();
        settings.PhotoFit = options.PhotoFit;
        if (options.PhotoFocus != TPhotoFocus::Middle) settings.PhotoFocus = options.PhotoFocus;
        if (const QString title = options.CoverTitle.trimmed(); !title.isEmpty())
            settings.CoverTitle = title.toStdString();
    }
    return settings;
}

TRequestSettings WithYearPage(TRequestSettings settings, const TMenuOptions& options) {
    settings.YearPage = true;
    settings.StartMonth = options.StartMonth;
    return settings;
}

} // namespace orvanta::app
