// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds functions for the programs: libcurl, libxml2 and libcrypto cost every start
// tens of milliseconds of loading, so they live in a module opened on the first URL.
#include "module.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/private_module.hpp"

#include <string>

namespace orvanta::feeds {
namespace {

struct TLoaded {
    const TFeedsModule* Module = nullptr;
    std::string Why; // German, when there is no module
};

TLoaded Load() {
    const std::string prefix = "Kalender von Servern lassen sich nicht abrufen: ";
    const TPrivateModule opened = OpenPrivateModule(kModuleFile, kModuleEntry, prefix);
    if (!opened.Why.empty()) return {nullptr, opened.Why};
    const auto entry = reinterpret_cast<decltype(&orvanta_feeds_module)>(opened.Entry);
    const TFeedsModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || std::string(module->Version) != ORVANTA_VERSION ||
        module->SettingsSize != sizeof(TFeedSettings) || module->CalendarTextSize != sizeof(TCalendarText) ||
        module->FoundCalendarSize != sizeof(TFoundCalendar))
        return {nullptr,
                OtherBuildReason(opened, module != nullptr ? module->Version : nullptr, ORVANTA_VERSION, prefix)};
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
