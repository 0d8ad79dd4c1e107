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

TDeviceFrame MakeDeviceFrame(const TPageRequest& request, const TJobContext& context, const TDeviceOutput& device,
                             TTextMeasurer& measurer, TCanvas& canvas, bool preview,
                             const std::function<void(TPanelImage&)>& mark) {
    const TResolvedPage page =
        LayOutPage(request, context.Render, context.MonthNames, context.Language, measurer, nullptr);
    PaintPage(page, canvas);
    // The preview is the page as the device hangs, the file as its framebuffer holds it.
    TPanelImage shown = Quantise(canvas.Surface().View(), *device.Profile);
    if (mark) mark(shown);
    const TPanelImage image = Rotated(shown, device.Rotation);
    TDeviceFrame frame;
    frame.FileName = MonthFileName(context.FileName, page.Jahr, page.Monat, page.Name, device.Format->Extension);
    frame.Bytes = EncodeDeviceFile(*device.Profile, *device.Format, image);
    if (device.Preview || preview) frame.Preview = EncodeDevicePreview(*device.Profile, shown);
    frame.LeftOut = page.LeftOut;
    if (device.Preview)
        frame.PreviewName = MonthFileName(context.FileName, page.Jahr, page.Monat, page.Name, ".vorschau.png");
    return frame;
}

std::vector<std::string> RunDeviceJob(const TPageRequest& request, const TJobContext& context,
                                      const TDeviceOutput& device, TTextMeasurer& measurer, TCanvas& canvas,
                                      const TOutputDirectory& dir, const std::function<void(const std::string&)>& saved,
                                      const TLeftOutObserver& leftOut) {
    const jobs::TFlushAtEnd flush{dir};
    TDeviceFrame frame = MakeDeviceFrame(request, context, device, measurer, canvas);
    // Both files are made before either is in place: a file too large leaves none.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    files.emplace_back(frame.FileName, std::move(frame.Bytes));
    if (device.Preview) files.emplace_back(frame.PreviewName, std::move(frame.Preview));
    if (leftOut)
        for (const TLeftOutEntry& e : frame.LeftOut) leftOut(e);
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
