// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A year in order: its lead pages, its months, its documents, on this thread.
#include "page_making.hpp"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

namespace jobs {

// Runs months 1 to 12 in order; for each it tells MonthStarting, makes the page through `make`,
// checks for cancellation, saves, then adds the month to the documents. Each observer callback is
// optional, so each one is tested before it is called.
void SaveYear(const TYearObserver& observer, TYearFiles& files,
              const std::function<TMadePage(std::int32_t month)>& make) {
    for (std::int32_t month = 1; month <= 12; ++month) {
        if (observer.MonthStarting) observer.MonthStarting(month);
        TMadePage made = make(month);
        // Cancellation is checked after the page is made and before it is saved. A cancelled year
        // leaves this month unsaved and never reaches SaveDocuments, so no documents are written
        // from a part of the year.
        if (observer.Cancelled && observer.Cancelled()) return; // `made` goes unsaved
        SaveMade(
            made,
            [&](const std::string& name) {
                if (observer.PageSaved) observer.PageSaved(month, name);
            },
            observer.LeftOut);
        files.AddToDocuments(month);
    }
    // Only reached when all twelve months went through, so the documents always hold the lead
    // pages and every month.
    files.SaveDocuments(observer);
}

namespace {

// A page before the months (the cover, the year on one page), made and saved first, told
// as month 0; false when the year was cancelled there.
bool SaveLeadPage(TPageOfJob request, TYearFiles& files, TTextMeasurer& measurer, TCanvas& canvas,
                  const TOutputDirectory& dir, const TYearObserver& observer) {
    // The cover is stored under TYearFiles::kCover and the year page under slot 0. PageSaved
    // reports both as month 0.
    const bool cover = std::holds_alternative<const TCoverRequest*>(request);
    const std::int32_t slot = cover ? TYearFiles::kCover : 0;
    TResolvedPage scratch;
    // The cover is made as a month is: a file where the months have theirs, a page of the documents.
    const TPageEncoders& encoders = cover ? files.PageEncoders() : files.YearPageEncoders();
    TMadePage made = MakePage(request, encoders, measurer, canvas, dir, files.PageOf(slot, scratch));
    // This is the same check as in SaveYear: a lead page made after cancellation is dropped, and
    // the caller stops before any month.
    if (observer.Cancelled && observer.Cancelled()) return false;
    SaveMade(
        made,
        [&](const std::string& name) {
            if (observer.PageSaved) observer.PageSaved(0, name);
        },
        observer.LeftOut);
    files.AddToDocuments(slot);
    return true;
}

} // namespace

// The cover comes first and then the year page. A cancel during the cover means the year page is
// never made, and the result is true when neither is requested.
bool SaveLeadPages(const std::optional<TCoverRequest>& cover, const std::optional<TYearPageRequest>& yearPage,
                   TYearFiles& files, TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                   const TYearObserver& observer) {
    if (cover && !SaveLeadPage(&*cover, files, measurer, canvas, dir, observer)) return false;
    return !yearPage || SaveLeadPage(&*yearPage, files, measurer, canvas, dir, observer);
}

} // namespace jobs

using namespace jobs;

void RunYearJob(const TPageRequest& request, const TJobContext& context, TTextMeasurer& measurer, TCanvas& canvas,
                const TOutputDirectory& dir, const TYearObserver& observer,
                const std::optional<TYearPageRequest>& yearPage, const std::optional<TCoverRequest>& cover) {
    // Every file name the job could write is checked here, before any page is made or saved, so a
    // clash or an overlong name stops the job with nothing written.
    CheckSavedNames(request, context, 1, 12, true, yearPage, cover, dir);
    // Held until the function ends, so it is destroyed on every way out, including the early
    // return after a cancelled lead page and a thrown error.
    const TFlushAtEnd flush{dir};
    TYearFiles files(context, SheetOf(request).Jahr, dir, yearPage.has_value(), cover.has_value());
    if (!SaveLeadPages(cover, yearPage, files, measurer, canvas, dir, observer)) return;
    TResolvedPage scratch;
    // `scratch` lives outside the lambda and is reused by every month's PageOf call.
    SaveYear(observer, files, [&](std::int32_t month) {
        const TPageRequest page = ForMonth(request, month);
        return MakePage(&page, files.PageEncoders(), measurer, canvas, dir, files.PageOf(month, scratch));
    });
}

// Builds every name the job would write, for each encoder, and then checks each against the file
// system's name limit and against all earlier names. The pairwise comparison is quadratic, but the
// list is short: at most a year page, a cover or year file, and twelve months per encoder.
void CheckSavedNames(const TPageRequest& page, const TJobContext& context, std::int32_t firstMonth,
                     std::int32_t lastMonth, bool year, const std::optional<TYearPageRequest>& yearPage,
                     const std::optional<TCoverRequest>& cover, const TOutputDirectory& dir) {
    const TEncoders encoders = Encoders(context);
    const TMonthSheet& request = SheetOf(page);
    std::vector<std::string> names;
    for (const auto& e : encoders) {
        // This is pushed before the document test, so document encoders get a year page name too.
        if (yearPage) names.push_back(YearPageFileName(yearPage->Jahr, yearPage->YearPage.StartMonth, e->Extension()));
        // In a year job, a document encoder writes one year file instead of cover and month files;
        // `continue` skips those.
        if (year && e->IsDocument()) {
            names.push_back(YearFileName(request.Jahr, e->Extension()));
            continue;
        }
        if (year && cover) names.push_back(CoverFileName(context.FileName, request.Jahr, e->Extension()));
        for (std::int32_t m = firstMonth; m <= lastMonth; ++m)
            names.push_back(
                MonthFileName(context.FileName, request.Jahr, m, LongMonthName(context.MonthNames, m), e->Extension()));
    }
    // pathconf returns -1 when it fails or knows no limit, which falls back to NAME_MAX. AT_FDCWD
    // means the output goes to the current directory.
    const long most = dir.Fd() == AT_FDCWD ? ::pathconf(".", _PC_NAME_MAX) : ::fpathconf(dir.Fd(), _PC_NAME_MAX);
    const std::size_t longest = most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
    // Used only to add a hint to the duplicate message when the pattern has neither %m nor %B.
    const bool perMonth =
        context.FileName.find("%m") != std::string::npos || context.FileName.find("%B") != std::string::npos;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The size is compared in bytes, so a name with umlauts reaches the limit sooner than its
        // letter count suggests.
        if (names[i].size() > longest)
            throw Error::BadInput("Dateiname \"" + names[i] + "\" ist " + std::to_string(names[i].size()) +
                                  " Bytes lang, das Dateisystem erlaubt höchstens " + std::to_string(longest));
        for (std::size_t j = 0; j < i; ++j)
            if (names[j] == names[i])
                throw Error::BadInput(
                    "zwei Seiten bekämen denselben Dateinamen \"" + names[i] + "\", die spätere ersetzte die frühere" +
                    (perMonth ? std::string() : ": das Namensmuster \"" + context.FileName + "\" braucht %m oder %B"));
    }
}

} // namespace orvanta
