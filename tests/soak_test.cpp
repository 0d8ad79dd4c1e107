// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A thousand page jobs in one process: memory stays flat after warm-up, and the
// sanitizer build checks that nothing leaks.
#include "orvanta/calendar.hpp"
#include "orvanta/job.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace orvanta;
using orvanta::testing::ResidentKiB;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false; // ASan's quarantine grows by design
#else
constexpr bool kMeasuresMemory = true;
#endif

TEST(Soak, ThousandJobsInOneProcess) {
    const fs::path dir = fs::temp_directory_path() / ("orvanta-soak-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const TOutputDirectory out(dir.string());
    TSurface surface;
    TCanvas canvas(surface);
    TGridPageRequest r;
    long afterWarmUp = 0;
    for (int job = 0; job < 1000; ++job) {
        r.Breite = 60 + job % 7 * 13; // sizes change, so the surface is resized again and again
        r.Hoehe = 50 + job % 5 * 17;
        r.Monat = 1 + job % 12;
        r.Jahr = 2000 + job % 30;
        r.ZahlenFont.Style = static_cast<TFontStyles>(job % 16);
        RunMonthPageJob(r, TJobContext{}, orvanta::testing::Measurer(), canvas, out);
        if (job == 99) afterWarmUp = ResidentKiB();
    }
    const long growth = ResidentKiB() - afterWarmUp;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 12);
    fs::remove_all(dir);
    if (kMeasuresMemory) { EXPECT_LT(growth, 1024) << "KiB grown over 900 jobs"; }
}

} // namespace
