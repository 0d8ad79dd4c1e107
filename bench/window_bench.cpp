// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's whole-year job against the command line's loop, in one process and at the
// same size, to show that the preview adds no copy of the page.
#include "form1.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/job.hpp"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvanta;

namespace {

void BM_WindowWholeYear(benchmark::State& state) {
    app::TForm1 form;
    form.show();
    form.SpinEdit1->SetValue(static_cast<double>(state.range(0)));
    form.SpinEdit2->SetValue(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        form.Button5Click();
        QApplication::processEvents(); // the preview repaints once the handler returns
    }
}
BENCHMARK(BM_WindowWholeYear)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_CommandLineWholeYear(benchmark::State& state) {
    TSurface surface;
    TCanvas canvas(surface);
    const TOutputDirectory dir;
    TGridPageRequest r;
    r.Breite = r.Hoehe = static_cast<std::int32_t>(state.range(0));
    const TJobContext context = ContextFromEnvironment();
    const TFontEngineSession fonts; // the QApplication's own
    TFontEngineMeasurer measurer(fonts);
    for (auto _ : state) RunYearJob(r, context, measurer, canvas, dir);
}
BENCHMARK(BM_CommandLineWholeYear)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
