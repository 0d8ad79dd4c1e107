// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The month and year jobs both front ends run: describe the page, draw it, save it.
// Everything a job reads comes in as arguments; nothing is read from global state.
#pragma once

#include "orvanta/atomic_file.hpp"
#include "orvanta/bmp.hpp"
#include "orvanta/calendar.hpp"
#include "orvanta/canvas.hpp"
#include "orvanta/encoder.hpp"
#include "orvanta/formats.hpp"
#include "orvanta/page.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// What a job needs besides its request: how points become pixels, which colours the
// system colours stand for, the month names, and the files' formats and settings.
struct TJobContext {
    TRenderContext Render;
    TMonthNames MonthNames = EnglishMonthNames();
    std::int32_t BitmapPelsPerMeter = kBitmapDefaultPelsPerMeter;
    // The formats each page is saved in, drawn once for all of them.
    std::vector<TOutputFormat> Formats = {TOutputFormat::Bmp};
    int Dpi = 96;                             // the PNG's resolution field and the PDF's and SVG's physical size
    std::optional<std::int64_t> CreationTime; // the PDF's creation date (SOURCE_DATE_EPOCH)
};

// The context for a print resolution: fonts, resolution fields and physical sizes at dpi.
void SetPrintResolution(TJobContext& context, int dpi);

// The context of a process without a window: month names from the environment's locale,
// 96 pixels per inch, the fixed system palette.
TJobContext ContextFromEnvironment();

// Once per process before the first job: a file-size limit must fail the write (so the
// save cleans up) instead of killing the process, and temporaries that killed saves left
// in dir are removed.
void PrepareJobProcess(const TOutputDirectory& dir);

// Draws the requested page on the canvas and saves it in dir in each of the context's
// formats; returns the file names. Any error ends the job where it arises.
std::vector<std::string> RunMonthPageJob(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                                         const TOutputDirectory& dir);

struct TYearObserver {
    std::function<void(std::int32_t month)> MonthStarting; // before a month is drawn
    // Each file saved; month 0 is the year's own document (jahr_<year>.pdf).
    std::function<void(std::int32_t month, const std::string& fileName)> MonthSaved;
};

// January to December of request.Jahr, in order. The first error ends the year; the
// months saved before it stay. With PDF among the formats the twelve pages are saved as
// one document, jahr_<year>.pdf, once December is drawn, instead of a PDF a month.
void RunYearJob(TPageRequest request, const TJobContext& context, TCanvas& canvas, const TOutputDirectory& dir,
                const TYearObserver& observer = {});

} // namespace orvanta
