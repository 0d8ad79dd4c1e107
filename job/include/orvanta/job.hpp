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
#include "orvanta/layout.hpp"
#include "orvanta/page.hpp"
#include "orvanta/request.hpp"
#include "orvanta/text_measurer.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// Told for each entry a page does not show in full, on the job's calling thread.
using TLeftOutObserver = std::function<void(const TLeftOutEntry&)>;

// The context of a process without a window: month names from the environment's locale,
// 96 pixels per inch, the fixed system palette.
TJobContext ContextFromEnvironment();

// Once per process at start-up, before the first file is written (a fetched calendar's
// cache too): a file-size limit must fail the write (so the save cleans up) instead of
// killing the process, and an interrupt removes the temporaries of saves in flight.
void PrepareProcess();

// Once per process before the first job: PrepareProcess, and temporaries that killed saves
// left in dir are removed.
void PrepareJobProcess(const TOutputDirectory& dir);

// Lays the requested page out with `measurer`, paints it on the canvas when a format
// needs pixels, and saves it in dir in each of the context's formats; returns the file
// names. Any error ends the job where it arises; the files saved before it are told to
// `saved` (also called for each file of a job that succeeds). A `fileName` replaces the
// month's own name, for a context of exactly one format (a user's "save as").
std::vector<std::string> RunMonthPageJob(const TPageRequest& request, const TJobContext& context,
                                         TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                                         const std::function<void(const std::string&)>& saved = {},
                                         const std::string& fileName = {}, const TLeftOutObserver& leftOut = {});

// The year on one page (LayOutYearPage) saved in each of the context's formats as
// YearPageFileName; returns the file names, telling each to `saved` as RunMonthPageJob does.
std::vector<std::string> RunYearPageJob(const TYearPageRequest& request, const TJobContext& context,
                                        TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                                        const std::function<void(const std::string&)>& saved = {});

struct TYearObserver {
    std::function<void(std::int32_t month)> MonthStarting; // before the job waits for a month
    // Each file saved, as soon as it carries its name, with its month; 0 for the pages that
    // are no month's (the year's own document jahr_<year>.pdf, the year on one page, the cover).
    std::function<void(std::int32_t month, const std::string& fileName)> PageSaved;
    // A German note for the user that is no error (fewer workers than asked, say).
    std::function<void(const std::string& text)> Note;
    // Asked before each month is saved: true ends the year there, no error; the months
    // made but not saved and the year's document are discarded.
    std::function<bool()> Cancelled;
    TLeftOutObserver LeftOut; // a month's entries not shown in full, before its files are saved
};

// January to December of the request's year, drawn on the caller's canvas one after another, in
// order. The first error ends the year; the months saved before it stay. A format that
// makes documents (PDF) gets the twelve pages as one file, jahr_<year><extension>, saved
// after December, instead of a file a month; its target is checked before the first month,
// and each page is drawn into it (and let go) as soon as its month is saved. A `yearPage`
// is made and saved first, in every format as RunYearPageJob saves it (told as month 0),
// and leads the documents' pages; its failure ends the year before January. A `cover`
// comes before it: a file in each format that is no document (named by CoverFileName) and
// the documents' first page.
void RunYearJob(const TPageRequest& request, const TJobContext& context, TTextMeasurer& measurer, TCanvas& canvas,
                const TOutputDirectory& dir, const TYearObserver& observer = {},
                const std::optional<TYearPageRequest>& yearPage = std::nullopt,
                const std::optional<TCoverRequest>& cover = std::nullopt);

// The same year with the months drawn and encoded by up to `jobs` workers, each on a
// surface of its own (fewer when that many pages do not fit in memory, said through
// observer.Note). What it promises is RunYearJob's: the same bytes, files saved and
// reported in month order, nothing saved after the first failing month (a later month
// finished early is discarded), observer called on the calling thread only.
// Each worker measures with its own TFontEngineMeasurer made from `fonts`.
void RunParallelYearJob(const TPageRequest& request, const TJobContext& context, const TFontEngineSession& fonts,
                        int jobs, const TOutputDirectory& dir, const TYearObserver& observer = {},
                        const std::optional<TYearPageRequest>& yearPage = std::nullopt,
                        const std::optional<TCoverRequest>& cover = std::nullopt);

// The names a run saves under, all of them, before the first page is drawn: the month
// pages of firstMonth ... lastMonth in every format (with the year's documents when
// `year`, and then the `cover` where there is one), and the year on one page when
// there is one. Raises a German BadInput where two pages would share a name (the last
// would replace the others) or where a name is longer than the folder's file system
// allows (it would fail only after the first months).
void CheckSavedNames(const TPageRequest& request, const TJobContext& context, std::int32_t firstMonth,
                     std::int32_t lastMonth, bool year, const std::optional<TYearPageRequest>& yearPage,
                     const std::optional<TCoverRequest>& cover, const TOutputDirectory& dir);

// The photo file of request's month on a wall page; none without one.
const std::string* MonthPhotoFile(const TWallPageRequest& request);
const std::string* MonthPhotoFile(const TPageRequest& request);

// The month's photo read for its place on the page, as the jobs lay it out (a printout
// draws the same); none when the month has no file. Raises what reading the picture raises.
std::optional<TResolvedPicture> ReadMonthPhoto(const TPageRequest& request, int pixelsPerInch);

// A photo of less resolution than this on paper is printed visibly soft.
inline constexpr int kLeastPhotoDpi = 150;

// Reads every photo of the months firstMonth ... lastMonth through at a small scale before
// anything is drawn: a file no reader accepts is refused (a German BadInput naming it)
// while no file is written yet. Returns a German warning for each photo of less than
// kLeastPhotoDpi on paper, where the context prints at a resolution asked for (a page
// sized in pixels for a screen has no paper to be soft on), and a note for each that
// filling its room cuts by more than a third of its height or width.
std::vector<TPlanWarning> CheckPhotos(const TPageRequest& request, std::int32_t firstMonth, std::int32_t lastMonth,
                                      const TJobContext& context);
// The same for the cover, where there is one.
std::vector<TPlanWarning> CheckCover(const std::optional<TCoverRequest>& cover, const TJobContext& context);

// The processors this process may use: its CPU affinity, bounded by its cgroup's CPU quota.
int UsableProcessorCount();

// The workers a year of these pages is worth when the user names no number: the usable
// processors, but one for small pages, whose year is bound by starting the process.
int DefaultYearJobs(const TPageRequest& request);

} // namespace orvanta
