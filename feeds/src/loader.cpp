// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds functions for the programs: libcurl, libxml2 and libcrypto cost every start
// tens of milliseconds of loading, so they live in a module opened on the first URL.
#include "module.hpp"

#include "orvanta/errors.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvanta::feeds {
namespace {

// Where the package keeps its private files, relative to the program: bin/../lib/orvanta
// when installed; the build tree's output folders are arranged the same way.
std::filesystem::path ModulePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / ".." / "lib" / "orvanta" / "modules" / kModuleFile).lexically_normal();
}

struct TLoaded {
    const TFeedsModule* Module = nullptr;
    std::string Why; // German, when there is no module
};

TLoaded Load() {
    const std::string prefix = "Kalender von Servern lassen sich nicht abrufen: ";
    const std::filesystem::path path = ModulePath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return {nullptr, prefix + "das Modul \"" + (path.empty() ? std::string(kModuleFile) : path.string()) +
                             "\" fehlt (Orvanta ist unvollständig installiert)"};
    // Never closed: what it allocated (libcurl's global state, strings handed out) lives
    // until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return {nullptr, prefix + "das Modul \"" + path.string() + "\" lässt sich nicht laden (" +
                             (why != nullptr ? why : "ohne Angabe") + ")"};
    }
    const auto entry = reinterpret_cast<decltype(&orvanta_feeds_module)>(dlsym(handle, kModuleEntry));
    const TFeedsModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || std::string(module->Version) != ORVANTA_VERSION ||
        module->SettingsSize != sizeof(TFeedSettings) || module->CalendarTextSize != sizeof(TCalendarText) ||
        module->FoundCalendarSize != sizeof(TFoundCalendar))
        return {nullptr, prefix + "das Modul \"" + path.string() + "\" gehört zu einer anderen Fassung von Orvanta (" +
                             (module != nullptr ? module->Version : "ohne Kennung") + " statt " ORVANTA_VERSION ")"};
    module->JoinTemporaries(ProcessTemporaries());
    return {module, {}};
}

const TFeedsModule& Module() {
    static const TLoaded loaded = Load(); // once, also across the window's worker threads
    if (loaded.Module == nullptr) throw Error::FetchFailed(loaded.Why);
    return *loaded.Module;
}

} // namespace

std::string CheckedUrl(std::string_view text) { return Module().Checked(text); }

std::string ShownUrl(std::string_view url) { return Module().Shown(url); }

TCalendarText FetchCalendar(const std::string& url, std::int32_t firstYear, std::int32_t lastYear,
                            const TFeedSettings& settings, const TNote& note, const TCalendarReader& read) {
    return Module().Fetch(url, firstYear, lastYear, settings, note, read);
}

std::vector<TFoundCalendar> FindCalendars(const std::string& url, const TFeedSettings& settings) {
    return Module().Find(url, settings);
}

bool SameOrigin(std::string_view a, std::string_view b) { return Module().Same(a, b); }

} // namespace orvanta::feeds
