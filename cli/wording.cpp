// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.hpp"

namespace orvanta::cli {

namespace {

// An index past the fault's values gives an empty string, so a message still forms when a value is
// missing.
std::string Value(const TSettingFault& fault, std::size_t i) { return i < fault.Values.size() ? fault.Values[i] : ""; }

std::string FileNameText(const TSettingFault& fault) {
    // Any reason other than Empty and LeavesFolder is worded as a bad % directive.
    const char* why = fault.Reason == TSettingReason::Empty          ? "der Name ist leer"
                      : fault.Reason == TSettingReason::LeavesFolder ? "ein \"/\" führte aus dem Zielordner"
                                                                     : "erlaubt nach %: Y, m, B oder %";
    // Quotes the refused name before the reason, so an empty name shows as "" followed by (der
    // Name ist leer).
    return "ungültiger Wert für --file-name: \"" + Value(fault, 0) + "\" (" + why + ")";
}

} // namespace

std::string SettingText(const TSettingFault& fault) {
    using R = TSettingReason;
    // Several settings have two messages and choose by Reason; any reason besides the one tested
    // falls to the second, more general text.
    switch (fault.Setting) {
    case TSetting::Paper:
        if (fault.Reason == R::NoPageAtDpi)
            return "--paper=" + Value(fault, 0) + " ergibt bei " + Value(fault, 1) +
                   " dpi keine Seite von 1 bis 99999 Pixeln";
        return "--paper legt Breite und Höhe fest und lässt sich nicht mit --width oder --height verbinden";
    case TSetting::Landscape:
        return "--landscape gilt nur zusammen mit --paper";
    case TSetting::Margin:
        if (fault.Reason == R::NoRoom) return "--margin lässt bei dieser Seitengröße keinen Platz für den Kalender";
        return "--margin gilt nur zusammen mit --layout=wall oder --year-page";
    case TSetting::FileName:
        return FileNameText(fault);
    case TSetting::Photos:
        return "--photos und --photo gelten nur zusammen mit --layout=wall";
    case TSetting::PhotoPlacement:
        return "--photo-height und --photo-fit gelten nur zusammen mit --photos oder --photo";
    case TSetting::PhotoFocus:
        return "--photo-focus gilt nur zusammen mit --photos, --photo oder --cover";
    case TSetting::Shade:
        return "--shade und --shade-color gelten nur zusammen mit --layout=wall oder --year-page";
    case TSetting::StartMonth:
        if (fault.Reason == R::NotAMonth) return "--start-month muss ein Monat von 1 bis 12 sein";
        return "--start-month gilt nur zusammen mit --year-page";
    case TSetting::CalendarAddress:
        return "Die Adresse " + Value(fault, 0) +
               " enthält ein Passwort; es wird nicht benutzt, denn eine Befehlszeile sehen alle "
               "Benutzer des Rechners (--user mit --password-file oder ~/.netrc nehmen)";
    case TSetting::Offline:
        // Both values are joined with ": " and followed by the note that --offline fetches
        // nothing.
        return Value(fault, 0) + ": " + Value(fault, 1) + " (mit --offline wird nichts abgerufen)";
    case TSetting::CalendarSearch:
        return "--list-calendars fragt den Server und geht darum nicht mit --offline";
    case TSetting::CoverTitle:
        return "--cover-title gilt nur zusammen mit --cover";
    }
    // Reached only for a Setting value none of the cases above names.
    return "ungültige Optionen";
}

// A fault attached to the error is worded through its options; an error without one keeps its own
// what() text.
std::string ErrorText(const Error& e) { return e.fault() ? SettingText(*e.fault()) : e.what(); }

} // namespace orvanta::cli
