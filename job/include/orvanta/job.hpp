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
#include "orvanta/page.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace orvanta {

// What a job needs besides its request: how points become pixels, which colours the
// system colours stand for, the month names, and the file format's settings.
struct TJobContext {
    TRenderContext Render;
    TMonthNames MonthNames = EnglishMonthNames();
    std::int32_t BitmapPelsPerMeter = kBitmapDefaultPelsPerMeter;
};

// The context of a process without a window: month names from the environment's locale,
// 96 pixels per inch, the fixed system palette.
TJobContext ContextFromEnvironment();

// Once per process before the first job: a file-size limit must fail the write (so the
// save cleans up) instead of killing the process, and temporaries that killed saves left
// in dir are removed.
void PrepareJobProcess(const TOutputDirectory& dir);

// Draws the requested page on the canvas and saves it in dir; returns the file name.
// Any error ends the job where it arises.
std::string RunMonthPageJob(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                            const TOutputDirectory& dir);

struct TYearObserver {
    std::function<void(std::int32_t month)> MonthStarting; // before a month is drawn
    std::function<void(std::int32_t month, const std::string& fileName)> MonthSaved;
};

// January to December of request.Jahr, in order. The first error ends the year; the
// months saved before it stay.
void RunYearJob(TPageRequest request, const TJobContext& context, TCanvas& canvas, const TOutputDirectory& dir,
                const TYearObserver& observer = {});

} // namespace orvanta
