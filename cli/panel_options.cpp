// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --device, --layout=panel and their options, checked together after the whole line is read.
#include "options.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/device_settings.hpp"
#include "orvanta/holidays.hpp"
#include "orvanta/limits.hpp"

#include <algorithm>
#include <ctime>

namespace orvanta::cli {

namespace {

// Joins every profile's name with ", " for the message about an unknown --device; the empty check
// keeps the separator off the front of the list.
std::string ProfileNames() {
    std::string names;
    for (const TDeviceProfile& p : DeviceProfiles()) names.append(names.empty() ? "" : ", ").append(p.Name);
    return names;
}

// The same joined list for one profile's formats, shown when --format names none of them.
std::string FormatNames(const TDeviceProfile& profile) {
    std::string names;
    for (const TDeviceFormat& f : profile.Formats) names.append(names.empty() ? "" : ", ").append(f.Name);
    return names;
}

// The date of this computer's clock in its own zone; a reproducible build's fixed time is
// for the files' dates, not for which day is today.
TDate LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        throw Error::BadInput("das heutige Datum lässt sich nicht bestimmen: bitte --today=JJJJ-MM-TT angeben");
    // tm_year counts from 1900 and tm_mon from 0, so a tm of 126, 4, 18 gives the date 2026-05-18.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void Refuse(const std::string& text) { throw Error::BadInput(text); }

} // namespace

// Accepts exactly ten characters with dashes at indexes 4 and 7: "2027-05-18" gives year 2027,
// month 5, day 18.
TDate ParseDate(const std::string& option, const std::string& text) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        std::int32_t v = 0;
        for (std::size_t k = from; k < from + count; ++k) {
            // A non-digit makes its whole field -1, which the range check below then refuses, so
            // "20x7-05-18" fails like any other bad date.
            if (text[k] < '0' || text[k] > '9') return -1;
            v = v * 10 + (text[k] - '0');
        }
        return v;
    };
    const auto bad = [&] {
        throw Error::BadInput("ungültiger Wert für " + option + ": \"" + text +
                              "\" (erwartet: ein Datum JJJJ-MM-TT, etwa 2027-05-18)");
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') bad();
    const TDate d{digits(0, 4), digits(5, 2), digits(8, 2)};
    // The day's upper bound comes from MonthLength for that year and month rather than a fixed 31,
    // so a day past the month's end is refused.
    if (d.Jahr < 1 || d.Monat < 1 || d.Monat > 12 || d.Tag < 1 || d.Tag > MonthLength(d.Jahr, d.Monat)) bad();
    return d;
}

void FinishPanelOptions(TOptions& o) {
    TOptions::TPanelOptions& p = o.panel;
    TRequestSettings& s = o.settings;
    // An empty --device= still enters here because deviceGiven is set, so FindDevice judges the
    // empty name instead of it being dropped unnoticed.
    if (!p.deviceName.empty() || p.deviceGiven) {
        const TDeviceProfile* profile = FindDevice(p.deviceName);
        if (profile == nullptr)
            Refuse("unbekanntes Gerät für --device: \"" + p.deviceName + "\" (bekannt: " + ProfileNames() + ")");
        if (s.Width || s.Height || s.Paper)
            Refuse("--device=" + p.deviceName +
                   " bestimmt die Größe selbst: --width, --height und --paper gehen "
                   "nicht zusammen mit --device");
        if (p.gridGiven)
            Refuse("--layout=grid geht nicht zusammen mit --device: das Gerät zeigt --layout=panel oder wall");
        if (o.wholeYear) Refuse("--whole-year geht nicht zusammen mit --device: ein Gerät zeigt einen Monat");
        // Defaults are the profile's first format and rotation 0, replaced below by --format and
        // --rotate when they were given.
        TDeviceOutput device{profile, &profile->Formats.front(), p.rotation.value_or(0), p.preview};
        if (p.formatText) {
            device.Format = FindDeviceFormat(*profile, *p.formatText);
            if (device.Format == nullptr)
                Refuse("--device=" + p.deviceName + " kennt das Format \"" + *p.formatText +
                       "\" nicht (erlaubt: " + FormatNames(*profile) + ")");
        }
        // Only a quarter turn swaps width and height, so 0 and 180 are accepted for every profile.
        if ((device.Rotation == 90 || device.Rotation == 270) && !profile->Rotatable)
            Refuse("--rotate=" + std::to_string(device.Rotation) + " geht nicht mit --device=" + p.deviceName +
                   ": seine Datei hat die feste Größe " + std::to_string(profile->Width) + " × " +
                   std::to_string(profile->Height) + " (erlaubt: 0 oder 180)");
        UseDevice(s, device);
        // Set after UseDevice and before the layout checks below, which take o.device as the sign
        // that a device was given.
        o.device = device;
    } else {
        if (p.rotation) Refuse("--rotate gilt nur zusammen mit --device");
        if (p.preview) Refuse("--preview gilt nur zusammen mit --device");
    }
    // Every layout but panel takes this branch; only the panel below gets Today and AgendaDays
    // written into the settings.
    if (s.Layout != TLayoutKind::Panel) {
        if (o.device) {
            // A screen on the wall shows the month it hangs in, as the panel does.
            const TDate today = p.today ? *p.today : LocalToday();
            // On a device with a wall or grid layout, an explicit --year or --month still wins
            // over today's date.
            if (!o.yearGiven) s.Year = today.Jahr;
            if (!o.monthGiven) s.Month = today.Monat;
            if (p.agendaDays) Refuse("--agenda-days gilt nur zusammen mit --layout=panel");
            return;
        }
        const bool calendar = s.Layout == TLayoutKind::Wall || s.YearPage;
        if (p.today && !calendar)
            Refuse("--today gilt nur zusammen mit --device, --layout=panel, --layout=wall oder --year-page");
        if (p.agendaDays) Refuse("--agenda-days gilt nur zusammen mit --device oder --layout=panel");
        // A calendar for the wall is for the year on the wall now, or the one about to begin:
        // the seed's 2017 stays the grid page's.
        if (calendar && !o.yearGiven) {
            const TDate today = p.today ? *p.today : LocalToday();
            // From October on the coming year is meant: 2026-10-05 gives 2027, 2026-09-30 gives
            // 2026, and the result never exceeds kCalendarYearMax.
            s.Year = std::min(today.Jahr + (today.Monat >= 10 ? 1 : 0), limits::kCalendarYearMax);
            // Kept so that a note can say which year was taken from today.
            o.currentYear = s.Year;
        }
        return;
    }
    s.Panel.Today = p.today ? *p.today : LocalToday();
    s.Panel.AgendaDays = p.agendaDays.value_or(14);
    // The screen shows today's month.
    s.Year = s.Panel.Today.Jahr;
    s.Month = s.Panel.Today.Monat;
}

} // namespace orvanta::cli
