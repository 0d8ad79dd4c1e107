// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Micro benchmarks of the page job's steps. Built with -DORVANTA_BUILD_BENCH=ON.
#include "orvanta/bmp.hpp"
#include "orvanta/calendar.hpp"
#include "orvanta/canvas.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/geometry.hpp"
#include "orvanta/page.hpp"
#include "orvanta/png.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace orvanta;

namespace {

// Set by main to a session on its stack that outlives every benchmark run; Fonts() dereferences it
// unchecked, so it may only be called while main's benchmarks run.
const TFontEngineSession* g_fonts = nullptr;
const TFontEngineSession& Fonts() { return *g_fonts; }

// 2017 is not a leap year, so the loop visits 365 days, which matches the items count below; the
// sum goes to DoNotOptimize so that no CalendarWeek call is dropped.
void BM_CalendarWeekWholeYear(benchmark::State& state) {
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::int32_t m = 1; m <= 12; ++m)
            for (std::int32_t d = 1, n = MonthLength(2017, m); d <= n; ++d) sum += CalendarWeek(2017, m, d);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 365);
}
BENCHMARK(BM_CalendarWeekWholeYear);

void BM_GridAndLayout(benchmark::State& state) {
    for (auto _ : state) {
        // Both results are discarded, and DoNotOptimize keeps their work from being optimised
        // away.
        benchmark::DoNotOptimize(BuildPageGrid(500, 500));
        benchmark::DoNotOptimize(LayoutMonth(7, 31));
    }
}
BENCHMARK(BM_GridAndLayout);

TGridPageRequest Request(std::int32_t size) {
    // A square page of side size; every other field keeps its default.
    TGridPageRequest r;
    r.Breite = r.Hoehe = size;
    return r;
}

// The grid page laid out and painted, as a month job does before encoding.
TResolvedPage Draw(const TGridPageRequest& r, const TRenderContext& context, TTextMeasurer& measurer, TCanvas& canvas) {
    // The measurer sizes the texts during layout, and PaintPage then draws the resolved items onto
    // the canvas's surface; the page is returned so that a caller can pair it with that surface,
    // as BM_EncodePngA4 does.
    TResolvedPage page = LayOutPage(r, context, EnglishMonthNames(), measurer);
    PaintPage(page, canvas);
    return page;
}

void BM_DrawMonthPage(benchmark::State& state) {
    // Surface, canvas and measurer are built once, so every pass repaints the same surface; the
    // bytes count uses its size after the last pass.
    const TGridPageRequest r = Request(static_cast<std::int32_t>(state.range(0)));
    TSurface surface;
    TCanvas canvas(surface);
    TFontEngineMeasurer measurer(Fonts());
    for (auto _ : state) Draw(r, TRenderContext{}, measurer, canvas);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(surface.Bytes().size()));
}
BENCHMARK(BM_DrawMonthPage)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The page without its texts: background, grid and band, to split fill from text.
void BM_PageFillOnly(benchmark::State& state) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    TSurface surface;
    TCanvas canvas(surface);
    for (auto _ : state) {
        surface.Resize(size, size);
        const TPageGrid g = BuildPageGrid(size, size);
        canvas.BrushColor = 0xFFFFFF;
        // The rectangle runs one pixel past every edge, so white covers the whole surface.
        canvas.Rectangle(-1, -1, size + 1, size + 1);
        // Entries 0 to 9 give ten horizontal and ten vertical lines, each running from the edge to
        // its coordinate plus size, past the page's far side.
        for (std::size_t i = 0; i <= 9; ++i) {
            canvas.MoveTo(0, g.ProzenteY[i]);
            canvas.LineTo(g.ProzenteX[i] + size, g.ProzenteY[i]);
            canvas.MoveTo(g.ProzenteX[i], 0);
            canvas.LineTo(g.ProzenteX[i], g.ProzenteY[i] + size);
        }
        canvas.BrushColor = 0x808080;
        canvas.Rectangle(-1, -1, size, g.ProzenteY[1]);
        // Makes the canvas's writes count as observed, so no pass is optimised away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageFillOnly)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_TextOut(benchmark::State& state) {
    TSurface surface;
    surface.Resize(100, 100);
    TCanvas canvas(surface);
    // The font is applied once outside the loop, so only the drawing of the two-digit text is
    // timed.
    canvas.ApplyFont({kDefaultFace, 10, 0, 0});
    for (auto _ : state) canvas.TextOut(20, 20, "31");
}
BENCHMARK(BM_TextOut)->Unit(benchmark::kMicrosecond);

// Discards the bytes; passing the pointer to DoNotOptimize keeps each Write call.
class NullSink final : public TByteSink {
public:
    void Write(std::span<const std::uint8_t> bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

// Encoding is the header plus a view of the surface's bytes: no copy.
void BM_EncodeBitmapFile(benchmark::State& state) {
    TSurface surface;
    surface.Resize(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(0)));
    NullSink sink;
    for (auto _ : state) EncodeBitmapFile(surface, sink);
}
BENCHMARK(BM_EncodeBitmapFile)->Arg(500)->Arg(4000);

// For comparison: the same bytes copied into memory, as a writer that builds a file image would.
void BM_EncodeBitmapFileToMemory(benchmark::State& state) {
    TSurface surface;
    surface.Resize(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(EncodeBitmapFile(surface).data());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(surface.Bytes().size()));
}
BENCHMARK(BM_EncodeBitmapFileToMemory)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

// PNG settings on a real print page (A4 at 300 dpi, centred texts): time per page, and the
// file size as a counter.
void BM_EncodePngA4(benchmark::State& state) {
    using C = TPngCompression;
    // The three arguments are filter, strategy and level, in that order: ArgsProduct gives 3 x 2 x
    // 2 = 12 runs, and Args adds one more.
    const C compression{static_cast<C::TFilter>(state.range(0)), static_cast<C::TStrategy>(state.range(1)),
                        static_cast<int>(state.range(2))};
    TGridPageRequest r = Request(0);
    // A4 at 300 dpi: 210 mm / 25.4 x 300 ≈ 2480 and 297 mm / 25.4 x 300 ≈ 3508 pixels.
    r.Breite = 2480;
    r.Hoehe = 3508;
    r.Monat = 5;
    r.CellStyle.CenterTexts = true;
    const TRenderContext context{300, DefaultSystemPalette()};
    TSurface surface;
    TCanvas canvas(surface);
    TFontEngineMeasurer measurer(Fonts());
    // The page is laid out and painted once, before the loop, so that only encoding is timed.
    const TResolvedPage page = Draw(r, context, measurer, canvas);
    class CountingSink final : public TByteSink {
    public:
        std::size_t bytes = 0;
        void Write(std::span<const std::uint8_t> b) override { bytes += b.size(); }
    };
    const TPngEncoder encoder(11811, compression);
    std::size_t size = 0;
    for (auto _ : state) {
        CountingSink sink;
        // Encode takes a span of pages; here it is one page paired with the painted surface.
        const TRenderedPage rendered{&page, surface.View()};
        encoder.Encode({&rendered, 1}, sink);
        // Only the last pass's count is kept and is reported in KiB, so 512000 bytes shows as 500.
        size = sink.bytes;
    }
    state.counters["KiB"] = static_cast<double>(size) / 1024;
}
// filter (0 none, 1 up, 2 adaptive) x strategy (0 default, 1 filtered, 2 RLE) x level
BENCHMARK(BM_EncodePngA4)->ArgsProduct({{0, 1, 2}, {0, 2}, {1, 6}})->Args({1, 1, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The third argument 1 overwrites any LANG already set, before fonts or benchmarks start.
    setenv("LANG", "C.UTF-8", 1);
    const TFontEngineSession fonts;
    // The session is a local of main, so it outlives Shutdown and g_fonts stays valid for every
    // benchmark.
    g_fonts = &fonts;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
