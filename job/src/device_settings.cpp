// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/device_settings.hpp"

namespace orvanta {

void UseDevice(TRequestSettings& s, const TDeviceOutput& device) {
    const TDeviceProfile& profile = *device.Profile;
    if (s.Layout == TLayoutKind::Grid) s.Layout = TLayoutKind::Panel;
    const bool across = device.Rotation == 90 || device.Rotation == 270;
    s.Width = across ? profile.Height : profile.Width;
    s.Height = across ? profile.Width : profile.Height;
    s.Panel.GreyLevels = profile.GreyLevels;
    s.Panel.Device = std::string(profile.Name);
    s.Panel.EventColor = s.EventColor; // a calendar's colour gives way to the user's
    // Red marks where the panel has a pure red ink.
    s.Panel.HasRed = false;
    for (const TInk& ink : profile.Inks)
        s.Panel.HasRed = s.Panel.HasRed || (ink.Nominal.R == 255 && ink.Nominal.G == 0 && ink.Nominal.B == 0);
    s.Formats = {TOutputFormat::Png};
}

} // namespace orvanta
