// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "module.hpp"

namespace {
// The order follows TFeedsModule's fields. The version and the three record sizes let the loader
// refuse a module whose records are laid out differently.
constexpr orvanta::feeds::TFeedsModule kModule{
    ORVANTA_VERSION,
    sizeof(orvanta::feeds::TFeedSettings),
    sizeof(orvanta::feeds::TCalendarText),
    sizeof(orvanta::feeds::TFoundCalendar),
    &orvanta::feeds::CheckedUrl,
    &orvanta::feeds::ShownUrl,
    &orvanta::feeds::FetchCalendar,
    &orvanta::feeds::FindCalendars,
    &orvanta::feeds::SameOrigin,
    &orvanta::ShareTemporaries,
};
} // namespace

// Returns the address of one static table, so every call gives the same pointer.
extern "C" const orvanta::feeds::TFeedsModule* orvanta_feeds_module() { return &kModule; }
