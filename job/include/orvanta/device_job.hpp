// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A month for an e-paper panel or an e-reader: the page drawn at the panel's size, brought
// to its levels or inks, turned as the device hangs, and saved as the exact file it takes.
#pragma once

#include "orvanta/devices.hpp"
#include "orvanta/job.hpp"

#include <functional>
#include <string>
#include <vector>

namespace orvanta {

// A device's month as bytes in memory, for a front end that hands them out itself.
struct TDeviceFrame {
    std::string FileName; // as RunDeviceJob would save it
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint8_t> Preview; // empty unless the device output asks for one
    std::string PreviewName;           // set where the device output asks for one
    std::vector<TLeftOutEntry> LeftOut;
};

// The frame RunDeviceJob saves, made and kept in memory; the preview is made when asked
// for or when `preview` says so. `mark` may draw on the panel's image (as the device hangs)
// before it is turned and encoded.
TDeviceFrame MakeDeviceFrame(const TPageRequest& request, const TJobContext& context, const TDeviceOutput& device,
                             TTextMeasurer& measurer, TCanvas& canvas, bool preview = false,
                             const std::function<void(TPanelImage&)>& mark = {});

// The preview goes beside the file as <name>.vorschau.png.
// The request's page (the file's size, across where it is turned by 90 or 270) drawn, quantised and saved in dir as the
// month's file with the format's extension, and the preview after it where asked for;
// returns the file names, each told to `saved` once it is in place.
std::vector<std::string> RunDeviceJob(const TPageRequest& request, const TJobContext& context,
                                      const TDeviceOutput& device, TTextMeasurer& measurer, TCanvas& canvas,
                                      const TOutputDirectory& dir,
                                      const std::function<void(const std::string&)>& saved = {},
                                      const TLeftOutObserver& leftOut = {});

} // namespace orvanta
