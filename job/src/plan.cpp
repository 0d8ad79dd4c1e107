// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/plan.hpp"

#include "page_making.hpp"

#include "orvanta/canvas.hpp"
#include "orvanta/events.hpp"
#include "orvanta/job.hpp"

#include <algorithm>
#include <cstdlib>

namespace orvanta {

// Unchecked: the zone database comes with the calendar reader, loaded only to read events.
std::string ProcessZoneName() { return ConfiguredZoneName(std::getenv("TZ")); }

TJobEnvironment ProcessEnvironment(const TFontEngineSession* fonts) {
    return {ContextFromEnvironment(), ProcessZoneName(), fonts};
}

TJobPlan PlanJob(const TRequestSettings& settings, const TJobScope& scope, const TJobEnvironment& environment) {
    TJobPlan plan = PrepareRequest(settings, environment.Context);
    const TMonthSheet& r = SheetOf(plan.Page);
    const std::string& zone = environment.Zone;
    // What the calendars' files could not give is told, not dropped.
    std::vector<std::string> notes;
    // A panel's list of appointments reaches into the next year at December's end.
    const std::int32_t lastYear = KindOf(plan.Page) == TLayoutKind::Panel ? std::min(r.Jahr + 1, 9999) : r.Jahr;
    TDayMarking marks = r.Marking;
    marks.Days = ReadMarkedDays(settings, r.Jahr, lastYear, zone, &notes);
    marks.Shaded = ReadShadedDays(settings, r.Jahr, r.Jahr, zone, &notes);
    for (const std::string& text : notes) plan.Warnings.push_back({TPlanWarning::TKind::Calendar, text});
    auto* wall = std::get_if<TWallPageRequest>(&plan.Page);
    const bool photos = wall != nullptr && wall->Wall.Photos && scope.LastMonth > 0;
    if (!scope.WholeYear()) plan.Cover.reset(); // a cover leads a whole year only
    if (photos) {
        // A whole year takes all twelve pictures of the folder and the single file for the page's month.
        const bool wholeYear = scope.WholeYear();
        wall->Wall.Photos->Files = AssignPhotos(settings, wholeYear ? r.Monat : scope.LastMonth, wholeYear);
    }
    // The year page from a later month reaches into the next year and marks its days too.
    if (auto& yearPage = plan.YearPage) {
        std::vector<std::string> later;
        const bool laterStart = yearPage->YearPage.StartMonth != 1;
        yearPage->Marking.Days = laterStart ? ReadMarkedDays(settings, r.Jahr, r.Jahr + 1, zone, &later) : marks.Days;
        yearPage->Marking.Shaded =
            laterStart ? ReadShadedDays(settings, r.Jahr, r.Jahr + 1, zone, &later) : marks.Shaded;
        // What the first reading said already is not said twice.
        for (std::string& text : later)
            if (std::find(notes.begin(), notes.end(), text) == notes.end())
                plan.Warnings.push_back({TPlanWarning::TKind::Calendar, std::move(text)});
    }
    std::visit([&marks](TMonthSheet& sheet) { sheet.Marking = std::move(marks); }, plan.Page);
    if (environment.Fonts == nullptr) return plan;
    // Every photo is read through before the first file is made.
    if (photos)
        for (TPlanWarning& w : CheckPhotos(plan.Page, scope.FirstMonth, scope.LastMonth, plan.Context))
            plan.Warnings.push_back(std::move(w));
    for (TPlanWarning& w : CheckCover(plan.Cover, plan.Context)) plan.Warnings.push_back(std::move(w));
    for (std::string& text : CheckFonts(RequestFonts(settings)))
        plan.Warnings.push_back({TPlanWarning::TKind::ReplacedFace, std::move(text)});
    return plan;
}

bool IsCalendarError(const Error& e) { return dynamic_cast<const CalendarError*>(&e) != nullptr; }

TResolvedPage LayOutPlannedMonth(const TJobPlan& plan, std::int32_t month, TTextMeasurer& measurer) {
    const TPageRequest request = ForMonth(plan.Page, month);
    const TJobContext& context = plan.Context;
    // The month's photo as the saved pages have it.
    const std::optional<TResolvedPicture> photo = ReadMonthPhoto(request, context.Render.PixelsPerInch);
    return LayOutPage(request, context.Render, context.MonthNames, context.Language, measurer,
                      photo ? &*photo : nullptr);
}

TResolvedPage LayOutPlannedYearPage(const TJobPlan& plan, TTextMeasurer& measurer) {
    const TJobContext& context = plan.Context;
    return LayOutYearPage(*plan.YearPage, context.Render, context.Language, measurer);
}

TResolvedPage LayOutPlannedCover(const TJobPlan& plan, TTextMeasurer& measurer) {
    const TCoverRequest& cover = *plan.Cover;
    const int ppi = plan.Context.Render.PixelsPerInch;
    const std::optional<TResolvedPicture> photo =
        jobs::ReadPhoto(cover.Picture.File, CoverPhotoRoom(cover, ppi), cover.Picture.Fit, cover.Picture.Focus, ppi);
    return LayOutCoverPage(cover, plan.Context.Render, measurer, photo ? &*photo : nullptr);
}

} // namespace orvanta
