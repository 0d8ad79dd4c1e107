// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a device's file asks of a page, in one place for every front end, so that the window
// and the command line write the same bytes for it.
#pragma once

#include "orvanta/devices.hpp"
#include "orvanta/request.hpp"

namespace orvanta {

// The settings made for the device's file: its size (across where the file is turned by 90
// or 270), its levels and inks, the panel page unless the wall is asked for. The file takes
// the place of the page's formats.
void UseDevice(TRequestSettings& settings, const TDeviceOutput& device);

} // namespace orvanta
