// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/device_job.hpp"

#include "page_making.hpp"

#include "orvanta/device_files.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/quantise.hpp"
#include "orvanta/save.hpp"

#include <memory>

namespace orvanta {

std::vector<std::string> RunDeviceJob(const TPageRequest& request, const TJobContext& context,
                                      const TDeviceOutput& device, TTextMeasurer& measurer, TCanvas& canvas,
                                      const TOutputDirectory& dir, const std::function<void(const std::string&)>& saved,
                                      const TLeftOutObserver& leftOut) {
    const jobs::TFlushAtEnd flush{dir};
    const TResolvedPage page =
        LayOutPage(request, context.Render, context.MonthNames, context.Language, measurer, nullptr);
    PaintPage(page, canvas);
    // The preview is the page as the device hangs, the file as its framebuffer holds it.
    const TPanelImage shown = Quantise(canvas.Surface().View(), *device.Profile);
    const TPanelImage image = Rotated(shown, device.Rotation);
    // Both files are made before either is in place: a file too large leaves none.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    const std::string name =
        MonthFileName(context.FileName, page.Jahr, page.Monat, page.Name, device.Format->Extension);
    files.emplace_back(name, EncodeDeviceFile(*device.Profile, *device.Format, image));
    if (device.Preview)
        files.emplace_back(MonthFileName(context.FileName, page.Jahr, page.Monat, page.Name, ".vorschau.png"),
                           EncodeDevicePreview(*device.Profile, shown));
    if (leftOut)
        for (const TLeftOutEntry& e : page.LeftOut) leftOut(e);
    std::vector<std::string> names;
    for (auto& [fileName, bytes] : files) {
        TAtomicFile file(dir, fileName);
        file.Sink().Write(bytes);
        file.Commit();
        names.push_back(fileName);
        if (saved) saved(fileName);
    }
    return names;
}

} // namespace orvanta
