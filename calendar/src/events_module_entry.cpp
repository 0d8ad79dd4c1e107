// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "events_module.hpp"

namespace {
// The loader compares Version and MarkedDaySize with its own build before it calls any of the
// three functions here.
constexpr orvanta::TEventsModule kModule{
    ORVANTA_VERSION,          sizeof(orvanta::TMarkedDay), &orvanta::ReadEventDays,
    &orvanta::ParseEventDays, &orvanta::LocalZoneName,
};
} // namespace

extern "C" const orvanta::TEventsModule* orvanta_events_module() { return &kModule; }
