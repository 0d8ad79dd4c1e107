// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/job.hpp"

#include "orvanta/bmp.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/pdf.hpp"
#include "orvanta/png.hpp"
#include "orvanta/save.hpp"
#include "orvanta/svg.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

namespace orvanta {

TJobContext ContextFromEnvironment() {
    TJobContext context;
    context.MonthNames = LoadMonthNames();
    context.CreationTime = SourceDateEpoch();
    return context;
}

namespace {
std::int32_t PelsPerMeter(int dpi) { return static_cast<std::int32_t>(std::lround(dpi / 0.0254)); }
} // namespace

void SetPrintResolution(TJobContext& context, int dpi) {
    context.Render.PixelsPerInch = dpi;
    context.Dpi = dpi;
    context.BitmapPelsPerMeter = PelsPerMeter(dpi);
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

bool Has(const TJobContext& context, TOutputFormat format) {
    return std::find(context.Formats.begin(), context.Formats.end(), format) != context.Formats.end();
}

TPdfSettings PdfSettings(const TJobContext& context) {
    return {context.Dpi, context.Render.Palette, context.CreationTime};
}

std::vector<std::unique_ptr<TPageEncoder>> Encoders(const TJobContext& context) {
    std::vector<std::unique_ptr<TPageEncoder>> encoders;
    for (const TOutputFormat format : context.Formats) {
        switch (format) {
        case TOutputFormat::Bmp:
            encoders.push_back(std::make_unique<TBitmapEncoder>(context.BitmapPelsPerMeter));
            break;
        case TOutputFormat::Png:
            encoders.push_back(std::make_unique<TPngEncoder>(PelsPerMeter(context.Dpi)));
            break;
        case TOutputFormat::Pdf:
            encoders.push_back(std::make_unique<TPdfEncoder>(PdfSettings(context)));
            break;
        case TOutputFormat::Svg:
            encoders.push_back(std::make_unique<TSvgEncoder>(context.Dpi, context.Render.Palette));
            break;
        }
    }
    return encoders;
}

// One month in every format, the page drawn once; the names of the files saved.
std::vector<std::string> SaveMonth(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                                   const TOutputDirectory& dir, TPageDescription& page, bool forDocument = false) {
    const auto encoders = Encoders(context);
    // What the request alone decides is refused before any memory is taken or drawn.
    for (const auto& e : encoders) e->CheckSize(request.Breite, request.Hoehe);
    page = DescribeMonthPage(request, context.MonthNames);
    const bool raster = Has(context, TOutputFormat::Bmp) || Has(context, TOutputFormat::Png);
    const bool vector = Has(context, TOutputFormat::Pdf) || Has(context, TOutputFormat::Svg);
    if (vector || forDocument || NeedsMeasuring(page)) MeasurePage(page, context.Render);
    if (raster) DrawPage(page, context.Render, canvas);
    else if (page.Failure) throw *page.Failure;
    std::vector<std::string> names;
    const TRenderedPage rendered{&page, raster ? &canvas.Surface() : nullptr};
    for (const auto& e : encoders) names.push_back(SaveMonthPage(*e, rendered, page.MonthName, dir));
    return names;
}

} // namespace

std::vector<std::string> RunMonthPageJob(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                                         const TOutputDirectory& dir) {
    const TFlushAtEnd flush{dir};
    TPageDescription page;
    return SaveMonth(request, context, canvas, dir, page);
}

void RunYearJob(TPageRequest request, const TJobContext& context, TCanvas& canvas, const TOutputDirectory& dir,
                const TYearObserver& observer) {
    const TFlushAtEnd flush{dir};
    // A year in PDF is one document of twelve pages, the way a year is printed.
    const bool document = Has(context, TOutputFormat::Pdf);
    TJobContext monthly = context;
    std::erase(monthly.Formats, TOutputFormat::Pdf);
    std::vector<TPageDescription> pages(document ? 12 : 1);
    for (std::int32_t month = 1; month <= 12; ++month) {
        request.Monat = month;
        if (observer.MonthStarting) observer.MonthStarting(month);
        TPageDescription& page = pages[document ? static_cast<std::size_t>(month - 1) : 0];
        for (const std::string& name : SaveMonth(request, monthly, canvas, dir, page, document))
            if (observer.MonthSaved) observer.MonthSaved(month, name);
    }
    if (!document) return;
    const std::string name = "jahr_" + std::to_string(request.Jahr) + ".pdf";
    std::vector<const TPageDescription*> all;
    for (const TPageDescription& p : pages) all.push_back(&p);
    TAtomicFile file(dir, name);
    EncodePdfDocument(all, PdfSettings(context), file.Sink());
    file.Commit();
    if (observer.MonthSaved) observer.MonthSaved(0, name);
}

} // namespace orvanta
