// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar reader for the programs: libical and its ICU calendars are loaded only by a
// job that reads events, from a module opened on the first calendar file.
#include "events_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvanta {
namespace {

// The package's private folder, relative to the program: bin/../lib/orvanta/modules when
// installed; the build tree is arranged the same way.
std::filesystem::path ModulePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / ".." / "lib" / "orvanta" / "modules" / kEventsModuleFile).lexically_normal();
}

struct TLoaded {
    const TEventsModule* Module = nullptr;
    std::string Why; // German, when there is no module
};

TLoaded Load() {
    const std::string prefix = "Termindateien lassen sich nicht lesen: ";
    const std::filesystem::path path = ModulePath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return {nullptr, prefix + "das Modul \"" + (path.empty() ? std::string(kEventsModuleFile) : path.string()) +
                             "\" fehlt (Orvanta ist unvollständig installiert)"};
    // Never closed: libical's zones and caches live until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return {nullptr, prefix + "das Modul \"" + path.string() + "\" lässt sich nicht laden (" +
                             (why != nullptr ? why : "ohne Angabe") + ")"};
    }
    const auto entry = reinterpret_cast<decltype(&orvanta_events_module)>(dlsym(handle, kEventsModuleEntry));
    const TEventsModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || std::string(module->Version) != ORVANTA_VERSION ||
        module->MarkedDaySize != sizeof(TMarkedDay))
        return {nullptr, prefix + "das Modul \"" + path.string() + "\" gehört zu einer anderen Fassung von Orvanta (" +
                             (module != nullptr ? module->Version : "ohne Kennung") + " statt " ORVANTA_VERSION ")"};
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
