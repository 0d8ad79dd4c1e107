// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A module of the package's private folder, for libraries only some jobs need: found from
// the program's own place (bin/../lib/orvanta/modules; the build tree is laid out the
// same way), opened once and never closed, since what it hands out lives as long as the
// process.
#pragma once

#include <string>

namespace orvanta {

struct TPrivateModule {
    std::string Path;      // where it was looked for
    std::string Why;       // German, after `refusal`: missing or not loadable; empty once opened
    void* Entry = nullptr; // the entry function once opened; null in a module of another build
};

// Opens `file` and finds its function `entry`; `refusal` begins the reason.
TPrivateModule OpenPrivateModule(const char* file, const char* entry, const std::string& refusal);

// The reason for a module of another build than the program's (`found`: its version, or null).
std::string OtherBuildReason(const TPrivateModule& module, const char* found, const char* expected,
                             const std::string& refusal);

} // namespace orvanta
