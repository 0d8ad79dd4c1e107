// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a program needs of the calendar reader without loading it: its error and the zone
// name as the system gives it.
#include "orvanta/events.hpp"

#include <unistd.h>

namespace orvanta {

CalendarError::CalendarError(std::string file, int line, std::string reason)
    : Error(ErrorKind::BadInput,
            "Termindatei \"" + file + "\"" + (line > 0 ? ", Zeile " + std::to_string(line) : "") + ": " + reason),
      file_(std::move(file)), line_(line), reason_(std::move(reason)) {}

std::string ConfiguredZoneName(const char* tz) {
    std::string name;
    if (tz == nullptr) {
        char target[512];
        const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
        if (n > 0) {
            name.assign(target, static_cast<std::size_t>(n));
            const std::size_t at = name.find("zoneinfo/");
            name = at == std::string::npos ? "" : name.substr(at + 9);
        }
    } else {
        name = tz[0] == ':' ? tz + 1 : tz;
    }
    return name;
}

} // namespace orvanta
