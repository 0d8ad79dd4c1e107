// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar reader for the programs: libical and its ICU calendars are loaded only by a
// job that reads events, from a module opened on the first calendar file.
#include "events_module.hpp"

#include "orvanta/private_module.hpp"

#include <string>

namespace orvanta {
namespace {

struct TLoaded {
    const TEventsModule* Module = nullptr;
    std::string Why; // German, when there is no module
};

TLoaded Load() {
    const std::string prefix = "Termindateien lassen sich nicht lesen: ";
    const TPrivateModule opened = OpenPrivateModule(kEventsModuleFile, kEventsModuleEntry, prefix);
    if (!opened.Why.empty()) return {nullptr, opened.Why};
    const auto entry = reinterpret_cast<decltype(&orvanta_events_module)>(opened.Entry);
    const TEventsModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || std::string(module->Version) != ORVANTA_VERSION ||
        module->MarkedDaySize != sizeof(TMarkedDay))
        return {nullptr,
                OtherBuildReason(opened, module != nullptr ? module->Version : nullptr, ORVANTA_VERSION, prefix)};
    return {module, {}};
}

const TEventsModule& Module() {
    static const TLoaded loaded = Load(); // once, also across the window's worker threads
    if (loaded.Module == nullptr) throw Error(ErrorKind::Installation, loaded.Why);
    return *loaded.Module;
}

} // namespace

std::vector<TMarkedDay> ReadEventDays(const std::string& path, std::int32_t firstYear, std::int32_t lastYear,
                                      const std::string& localZone, std::vector<std::string>* warnings,
                                      TLeapDay leapDay) {
    return Module().Read(path, firstYear, lastYear, localZone, warnings, leapDay);
}

std::vector<TMarkedDay> ParseEventDays(std::string_view text, const std::string& name, std::int32_t firstYear,
                                       std::int32_t lastYear, const std::string& localZone,
                                       std::vector<std::string>* warnings, TLeapDay leapDay) {
    return Module().Parse(text, name, firstYear, lastYear, localZone, warnings, leapDay);
}

std::string LocalZoneName(const char* tz) { return Module().Zone(tz); }

} // namespace orvanta
