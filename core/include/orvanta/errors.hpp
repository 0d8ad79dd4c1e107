// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The errors every layer raises. what() is the text the user sees, exactly;
// the front ends report them in one place each.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

enum class ErrorKind {
    RangeCheck,
    ArithmeticOverflow,
    InvalidDate,
    CreateFile,
    StreamWrite,
    OutOfMemory,
    FileTooLarge,
    BadInput,     // the program's own German messages about what the user gave it
    FetchFailed,  // a calendar on a server that could not be had, with the reason in German
    NoFont,       // no face with digits at all: every text would be empty boxes
    Installation, // a part of the program that is missing or of another build
};

// A setting the request policy or the feeds refuse, named by what it is and why, not by how
// a front end asks for it: the command line words it with its options, the window with its
// controls.
enum class TSetting {
    Paper,
    Landscape,
    Margin,
    FileName,
    Photos,
    PhotoPlacement,
    PhotoFocus,
    Shade,
    StartMonth,
    CalendarAddress, // a calendar's URL
    Offline,         // the cached copies only
    CalendarSearch,  // asking a server for its calendars
    CoverTitle
};
enum class TSettingReason {
    ExcludesSize,        // a paper with a width or height given
    NeedsPaper,          // landscape without a paper
    NoPageAtDpi,         // Values: the paper's name, the dpi
    NeedsPhotos,         // the photos' height, fit or focus without photos (or a cover)
    NeedsCover,          // a cover's title without a cover
    NeedsWall,           // photos without the wall layout
    NeedsWallOrYearPage, // margins or shaded periods
    NeedsYearPage,       // a first month without the year page
    NotAMonth,           // a first month outside 1 to 12
    NoRoom,              // margins that leave no room for the calendar
    Empty,               // Values: the pattern
    LeavesFolder,        // Values: the pattern
    BadPlaceholder,      // Values: the pattern
    PasswordInAddress,   // Values: the address as shown
    NoCopy,              // Values: the calendar as shown, why there is no copy to use
    NeedsServer,         // a search with the cached copies only
};
struct TSettingFault {
    TSetting Setting;
    TSettingReason Reason;
    std::vector<std::string> Values;
    bool operator==(const TSettingFault&) const = default;
};

// A server that refused the login given for a calendar (HTTP 401 or 403).
struct TLoginRefusal {
    std::string Url; // as feeds::ShownUrl shows the calendar's address
    long Status = 0;
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }

    static Error RangeCheck() { return {ErrorKind::RangeCheck, "Range check error"}; }
    static Error ArithmeticOverflow() { return {ErrorKind::ArithmeticOverflow, "Arithmetic overflow"}; }
    static Error InvalidDate(std::int32_t year, std::int32_t month, std::int32_t day) {
        return {ErrorKind::InvalidDate, std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                                            " is not a valid date specification"};
    }
    static Error CreateFile(const std::string& name) {
        Error e(ErrorKind::CreateFile, "Unable to create file \"" + name + "\"");
        e.file_ = name;
        return e;
    }
    // The same texts with the reason after a colon, in German, as the system or the save gives it.
    static Error CreateFile(const std::string& name, const std::string& why) {
        Error e(ErrorKind::CreateFile, "Unable to create file \"" + name + "\": " + why);
        e.file_ = name;
        e.reason_ = why;
        return e;
    }
    static Error StreamWrite() { return {ErrorKind::StreamWrite, "Stream write error"}; }
    static Error StreamWrite(const std::string& why) {
        Error e(ErrorKind::StreamWrite, "Stream write error: " + why);
        e.reason_ = why;
        return e;
    }
    static Error OutOfMemory() { return {ErrorKind::OutOfMemory, "Out of memory"}; }
    static Error FileTooLarge(std::uint64_t bytes) {
        return {ErrorKind::FileTooLarge, "Die Seite ist zu groß für eine BMP-Datei: " + std::to_string(bytes) +
                                             " Bytes, höchstens 4294967295 sind möglich"};
    }

    static Error BadInput(const std::string& text) { return {ErrorKind::BadInput, text}; }
    static Error FetchFailed(const std::string& text) { return {ErrorKind::FetchFailed, text}; }
    // A FetchFailed a front end can tell from the others without reading its text, to ask
    // for another password.
    static Error LoginRefused(const std::string& text, TLoginRefusal refusal) {
        Error e(ErrorKind::FetchFailed, text);
        e.refusal_ = std::move(refusal);
        return e;
    }
    // A BadInput whose words are the front end's; what() is only a fallback.
    static Error Setting(TSettingFault fault) {
        Error e(ErrorKind::BadInput, "Die Einstellungen passen nicht zusammen");
        e.fault_ = std::move(fault);
        return e;
    }
    // The same of another kind, with a fallback that says it without a front end's words.
    static Error Setting(TSettingFault fault, ErrorKind kind, const std::string& text) {
        Error e(kind, text);
        e.fault_ = std::move(fault);
        return e;
    }
    const std::optional<TSettingFault>& fault() const noexcept { return fault_; }
    const std::optional<TLoginRefusal>& refusal() const noexcept { return refusal_; }
    // A file error's parts, for a front end that words it all in German: the file's name
    // (CreateFile) and the German reason with its folder; empty where not known.
    const std::string& file() const noexcept { return file_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    ErrorKind kind_;
    std::optional<TSettingFault> fault_;
    std::optional<TLoginRefusal> refusal_;
    std::string file_, reason_;
};

// The German text of a system error number, for the program's own German sentences.
inline std::string GermanSystemError(int error) {
    switch (error) {
    case ENOENT:
        return "Datei oder Verzeichnis nicht gefunden";
    case EACCES:
        return "Keine Berechtigung";
    case EPERM:
        return "Vorgang nicht zulässig";
    case ENOTDIR:
        return "Kein Verzeichnis";
    case EISDIR:
        return "Ist ein Verzeichnis";
    case ELOOP:
        return "Zu viele Ebenen aus symbolischen Verknüpfungen";
    case ENAMETOOLONG:
        return "Dateiname zu lang";
    case ENOSPC:
        return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    case EROFS:
        return "Dateisystem ist nur lesbar";
    case EIO:
        return "Ein- oder Ausgabefehler";
    case EPIPE:
        return "Datenübergabe unterbrochen (broken pipe)";
    case EEXIST:
        return "Die Datei existiert bereits";
    case EFBIG:
        return "Datei zu groß";
    case EDQUOT:
        return "Der zugewiesene Plattenplatz (Quota) ist überschritten";
    case EBADF:
        return "Ungültiger Dateideskriptor";
    case EINVAL:
        return "Ungültiges Argument";
    case ENOMEM:
        return "Nicht genügend Hauptspeicher verfügbar";
    case EBUSY:
        return "Gerät oder Ressource belegt";
    case EMFILE:
        return "Zu viele offene Dateien";
    case ENODEV:
        return "Kein passendes Gerät gefunden";
    case ENXIO:
        return "Kein solches Gerät oder keine solche Adresse";
    case ETXTBSY:
        return "Das Programm kann nicht ausgeführt oder verändert werden (busy)";
    case EXDEV:
        return "Ungültiger Link über Gerätegrenzen hinweg";
    default:
        return "Systemfehler " + std::to_string(error);
    }
}

} // namespace orvanta
