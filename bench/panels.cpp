// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One e-paper frame from painted pixels to its file, and its preview, per panel: the
// page's lower half a photo (dithered), the rest flat (thresholded).
#include "orvanta/device_files.hpp"
#include "orvanta/quantise.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace orvanta;

// A white page with a 4-pixel black top band; from row Height/2 down it is a gradient written one
// pixel at a time. Red rises with x (Width 800, x 400 gives 127), while green and blue wrap every
// 256 through & 0xFF.
TSurface Page(const TDeviceProfile& profile) {
    TSurface page;
    page.Resize(profile.Width, profile.Height);
    page.FillRect(0, 0, profile.Width, profile.Height, {255, 255, 255});
    page.FillRect(0, 0, profile.Width, 4, {0, 0, 0});
    for (std::int32_t y = profile.Height / 2; y < profile.Height; ++y)
        for (std::int32_t x = 0; x < profile.Width; ++x)
            page.FillSpan(y, x, x + 1,
                          {static_cast<std::uint8_t>(x * 255 / profile.Width), static_cast<std::uint8_t>(y & 0xFF),
                           static_cast<std::uint8_t>((x + y) & 0xFF)});
    return page;
}

// Starts at the gradient's first row; Quantise is given it as the page's only photo rectangle.
TPixelRect Photo(const TDeviceProfile& profile) { return {0, profile.Height / 2, profile.Width, profile.Height}; }

void BM_PanelQuantise(benchmark::State& state) {
    // DenseRange(0, 12) runs indexes 0 to 12, each picking the profile at that position in
    // DeviceProfiles(); the label shows the profile's name.
    const TDeviceProfile& profile = DeviceProfiles()[static_cast<std::size_t>(state.range(0))];
    const TSurface page = Page(profile);
    const TPixelRect photo = Photo(profile);
    for (auto _ : state) benchmark::DoNotOptimize(Quantise(page.View(), profile, {&photo, 1}));
    state.SetLabel(std::string(profile.Name));
}
BENCHMARK(BM_PanelQuantise)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

void BM_PanelFile(benchmark::State& state) {
    const TDeviceProfile& profile = DeviceProfiles()[static_cast<std::size_t>(state.range(0))];
    const TSurface page = Page(profile);
    const TPixelRect photo = Photo(profile);
    // Quantised once before the loop, so only the file encoding in the profile's first format is
    // timed.
    const TPanelImage image = Quantise(page.View(), profile, {&photo, 1});
    for (auto _ : state) benchmark::DoNotOptimize(EncodeDeviceFile(profile, profile.Formats.front(), image));
    state.SetLabel(std::string(profile.Name));
}
BENCHMARK(BM_PanelFile)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

void BM_PanelPreview(benchmark::State& state) {
    const TDeviceProfile& profile = DeviceProfiles()[static_cast<std::size_t>(state.range(0))];
    const TSurface page = Page(profile);
    const TPixelRect photo = Photo(profile);
    // As in BM_PanelFile, only the preview's encoding is inside the loop.
    const TPanelImage image = Quantise(page.View(), profile, {&photo, 1});
    for (auto _ : state) benchmark::DoNotOptimize(EncodeDevicePreview(profile, image));
    state.SetLabel(std::string(profile.Name));
}
BENCHMARK(BM_PanelPreview)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

} // namespace
