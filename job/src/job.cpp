// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/job.hpp"

#include "orvanta/bmp.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/save.hpp"

#include <csignal>

namespace orvanta {

TJobContext ContextFromEnvironment() {
    TJobContext context;
    context.MonthNames = LoadMonthNames();
    return context;
}

void PrepareJobProcess(const TOutputDirectory& dir) {
    std::signal(SIGXFSZ, SIG_IGN);
    InstallInterruptCleanup();
    RemoveStaleTemporaries(dir);
}

namespace {

// Flushes the folder when the job ends, however it ends: the renames before a failure stand.
struct TFlushAtEnd {
    const TOutputDirectory& dir;
    ~TFlushAtEnd() { dir.Flush(); }
};

std::string SaveMonth(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                      const TOutputDirectory& dir) {
    const TBitmapEncoder bmp(context.BitmapPelsPerMeter);
    // What the request alone decides is refused before any memory is taken or drawn.
    bmp.CheckSize(request.Breite, request.Hoehe);
    const TPageDescription page = DrawMonthPage(request, context.MonthNames, context.Render, canvas);
    return SaveMonthPage(bmp, TRenderedPage{&page, &canvas.Surface()}, page.MonthName, dir);
}

} // namespace

std::string RunMonthPageJob(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                            const TOutputDirectory& dir) {
    const TFlushAtEnd flush{dir};
    return SaveMonth(request, context, canvas, dir);
}

void RunYearJob(TPageRequest request, const TJobContext& context, TCanvas& canvas, const TOutputDirectory& dir,
                const TYearObserver& observer) {
    const TFlushAtEnd flush{dir};
    for (std::int32_t month = 1; month <= 12; ++month) {
        request.Monat = month;
        if (observer.MonthStarting) observer.MonthStarting(month);
        const std::string name = SaveMonth(request, context, canvas, dir);
        if (observer.MonthSaved) observer.MonthSaved(month, name);
    }
}

} // namespace orvanta
