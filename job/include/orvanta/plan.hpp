// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one step from what a front end collected to the job it runs: the request policy,
// the marked days read from their sources, the photos assigned and read through, the
// faces checked, one context. Both front ends only collect settings, plan, and run the
// plan (or print its pages); what to tell the user comes back as data.
#pragma once

#include "orvanta/errors.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/request.hpp"
#include "orvanta/text_measurer.hpp"

#include <cstdint>
#include <string>

namespace orvanta {

class TFontEngineSession;

// The months a job draws: their photos are assigned and read through first. None (0) for
// the year on one page alone, which shows no photo.
struct TJobScope {
    std::int32_t FirstMonth = 0, LastMonth = 0;
    static TJobScope Month(std::int32_t month) { return {month, month}; }
    static TJobScope Months(std::int32_t first, std::int32_t last) { return {first, last}; }
    static TJobScope Year() { return {1, 12}; }
    static TJobScope NoMonth() { return {}; }
    bool WholeYear() const noexcept { return FirstMonth == 1 && LastMonth == 12; }
};

// Where a job runs: the front end's context (month names, palette, words, creation date),
// the viewer's time zone, and the process's font session, without which nothing is drawn:
// a plan without one (a listing of the marked days) reads no picture and checks no face.
struct TJobEnvironment {
    TJobContext Context;
    std::string Zone = "UTC";
    const TFontEngineSession* Fonts = nullptr;
};

// The time zone the process's user reads dates in (TZ, else the system's).
std::string ProcessZoneName();

// The environment of a process without a window: its locale's month names and words,
// SOURCE_DATE_EPOCH, its time zone, and `fonts`.
TJobEnvironment ProcessEnvironment(const TFontEngineSession* fonts);

// The plan of `settings` for `scope`: PrepareRequest, then the marked and shaded days of
// the page's year (and the next year's marked days for a year page that starts after
// January), the photos of the scope's months (the folder's pictures from January, a single
// file for the page's month; each read through at a small scale) and the faces. Raises
// what the policy and the sources raise (BadInput naming the file, setting errors) before
// anything is drawn or written; ErrorKind::NoFont when no face is usable at all.
TJobPlan PlanJob(const TRequestSettings& settings, const TJobScope& scope, const TJobEnvironment& environment);

// Whether e tells of a calendar's file that could not be read, rather than of a setting.
bool IsCalendarError(const Error& e);

// The plan's month `month` laid out as the jobs lay it out, with its photo read at its
// printed size: what a printout draws.
TResolvedPage LayOutPlannedMonth(const TJobPlan& plan, std::int32_t month, TTextMeasurer& measurer);
// The plan's year on one page, laid out.
TResolvedPage LayOutPlannedYearPage(const TJobPlan& plan, TTextMeasurer& measurer);
// The plan's cover, its picture read as the saved cover has it.
TResolvedPage LayOutPlannedCover(const TJobPlan& plan, TTextMeasurer& measurer);

} // namespace orvanta
