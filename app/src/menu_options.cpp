// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_options.hpp"

#include "orvanta/device_settings.hpp"

#include <QDate>

namespace orvanta::app {

TDate LocalToday() {
    const QDate d = QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

std::optional<TDeviceOutput> MenuDevice(const TMenuOptions& options) {
    if (!options.Device) return std::nullopt;
    const TDeviceProfile* profile = FindDevice(*options.Device);
    if (profile == nullptr) return std::nullopt;
    TDeviceOutput device{profile, &profile->Formats.front(), 0, options.DevicePreviewFile};
    if (options.DeviceFormat)
        if (const TDeviceFormat* f = FindDeviceFormat(*profile, *options.DeviceFormat)) device.Format = f;
    // A turn across the panel only where its file may be turned.
    const int r = options.DeviceRotation;
    if (r == 180 || ((r == 90 || r == 270) && profile->Rotatable)) device.Rotation = r;
    return device;
}

TRequestSettings ApplyMenuOptions(TRequestSettings settings, const TMenuOptions& options, TDate today) {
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
    if (const std::optional<TDeviceOutput> device = MenuDevice(options)) {
        // The device sets the size: a paper's or the window's does not count.
        settings.Paper.reset();
        settings.Landscape = false;
        settings.Dpi.reset();
        UseDevice(settings, *device);
        if (settings.Layout == TLayoutKind::Panel) {
            // As on the command line: the screen shows today's month.
            settings.Panel.Today = today;
            settings.Panel.AgendaDays = 14;
            settings.Year = today.Jahr;
            settings.Month = today.Monat;
        }
    }
    return settings;
}

TRequestSettings WithYearPage(TRequestSettings settings, const TMenuOptions& options) {
    settings.YearPage = true;
    settings.StartMonth = options.StartMonth;
    return settings;
}

} // namespace orvanta::app
