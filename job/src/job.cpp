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
    RemoveStaleTemporaries(dir);
}

std::string RunMonthPageJob(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                            const TOutputDirectory& dir) {
    const TPageDescription page = DrawMonthPage(request, context.MonthNames, context.Render, canvas);
    const TBitmapEncoder bmp(context.BitmapPelsPerMeter);
    return SaveMonthPage(bmp, TRenderedPage{&page, &canvas.Surface()}, page.MonthName, dir);
}

void RunYearJob(TPageRequest request, const TJobContext& context, TCanvas& canvas, const TOutputDirectory& dir,
                const TYearObserver& observer) {
    for (std::int32_t month = 1; month <= 12; ++month) {
        request.Monat = month;
        if (observer.MonthStarting) observer.MonthStarting(month);
        const std::string name = RunMonthPageJob(request, context, canvas, dir);
        if (observer.MonthSaved) observer.MonthSaved(month, name);
    }
}

} // namespace orvanta
