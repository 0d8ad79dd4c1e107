// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the menus "Seite" and "Feiertage" collect beyond Form1's controls, and where it is
// remembered. It only adds to the settings Form1 reads: the job is still planned by the
// shared step (PlanJob).
#pragma once

#include "orvanta/color.hpp"
#include "orvanta/devices.hpp"
#include "orvanta/request.hpp"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSettings;

namespace orvanta::app {

struct TMenuOptions {
    // Seite. No paper: the size is the window's Höhe and Breite.
    std::optional<std::string> Paper;
    bool Landscape = false;
    std::optional<int> Dpi;
    bool CenterTexts = false;
    int LineWidth = 1;                   // under the wall layout 1 means "sized for the sheet"
    bool Wall = false;                   // the wall calendar instead of the grid
    std::optional<double> MarginMm;      // wall only; none: its default
    std::optional<std::string> FileName; // the month files' pattern; none: the layout's
    // A folder's pictures above the months, from January (wall only; empty: none).
    QString PhotoFolder;
    int PhotoHeightPercent = 50;
    TPhotoFit PhotoFit = TPhotoFit::Cover;
    TPhotoFocus PhotoFocus = TPhotoFocus::Middle; // what a cut picture keeps of its height
    // The year on one page: its first month, and whether the year's export leads with it.
    int StartMonth = 1;
    bool YearPageFirst = false;
    // A picture for a title page before January of a whole year (empty: none).
    QString CoverFile;
    // The file of an e-paper panel or e-reader instead of the page's formats (a name of
    // DeviceProfiles()); none: a page. Its format (none: the profile's first), how far the
    // page is turned into the file, and whether the panel's preview is saved beside it.
    std::optional<std::string> Device;
    std::optional<std::string> DeviceFormat;
    int DeviceRotation = 0;
    bool DevicePreviewFile = false;
    QString CoverTitle; // a line under the cover's year (empty: none)
    // The menu "Feiertage": the marks of days, holidays and beyond (calendar files and
    // subscriptions with their logins, shaded periods); stored under "Feiertage/".
    std::optional<std::string> Region; // a name of kHolidayRegions
    std::vector<std::string> EventFiles;
    // A subscription's user name by its URL; its password is in the keyring or asked for.
    std::vector<std::pair<std::string, std::string>> EventUsers;
    bool ShowNames = false;
    std::optional<int> NameSize;    // points; none: 70 % of the day numbers' font
    std::optional<int> NameMinSize; // points; none: the page's own legible floor
    bool Ages = false;
    bool StartTimes = true;                 // the wall page's times before the names
    TLeapDay LeapDay = TLeapDay::AsWritten; // a 29 February birthday in a common year
    std::optional<TColor> SaturdayColor, SundayColor, HolidayColor, EventColor;
    std::vector<std::string> ShadeFiles; // periods tinted on the wall and the year page
    std::optional<TColor> ShadeColor;
    // Datei
    QString OutputFolder; // the last folder saved into
    friend bool operator==(const TMenuOptions&, const TMenuOptions&) = default;
};

// The date of this computer's clock.
TDate LocalToday();
// Form1's settings with the menus' options laid over them. With a device, its panel page
// shows `today`'s month.
TRequestSettings ApplyMenuOptions(TRequestSettings settings, const TMenuOptions& options, TDate today = LocalToday());
// The device's file the options ask for; none without a device (or with one no longer known).
std::optional<TDeviceOutput> MenuDevice(const TMenuOptions& options);
// The same settings asking for the year on one page as well, from the options' first month.
TRequestSettings WithYearPage(TRequestSettings settings, const TMenuOptions& options);

// Remembered between runs, every field under its key of MenuSettingsKeys(); a value out of its
// range is clamped to it, one that cannot be read keeps the default.
TMenuOptions LoadMenuOptions(QSettings& store);
void SaveMenuOptions(const TMenuOptions& options, QSettings& store);
QStringList MenuSettingsKeys();

// The user's settings file, and why it cannot be read without hanging or losing it (not a
// plain file, not readable); empty when it can.
QString UserSettingsPath();
QString SettingsFileProblem(const QString& path);

} // namespace orvanta::app
