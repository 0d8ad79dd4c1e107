// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One page made and saved: a month's, the year on one page, a cover; the jobs of one page.
#include "page_making.hpp"

#include "orvanta/bmp.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/memory.hpp"
#include "orvanta/pdf.hpp"
#include "orvanta/png.hpp"
#include "orvanta/svg.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>

namespace orvanta {

// Only the month names, the page language and the creation time are filled in here; every other
// field of the context keeps its default.
TJobContext ContextFromEnvironment() {
    TJobContext context;
    context.MonthNames = LoadMonthNames();
    context.Language = LoadPageLanguage();
    context.CreationTime = SourceDateEpoch();
    return context;
}

// SIGXFSZ is ignored so that a write past the file size limit fails with an error the job can
// report, instead of the signal ending the process.
void PrepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
    InstallInterruptCleanup();
}

// Signals are set up before stale temporaries are removed from the folder, so the interrupt
// cleanup is in place for the rest of the job.
void PrepareJobProcess(const TOutputDirectory& dir) {
    PrepareProcess();
    RemoveStaleTemporaries(dir);
}

namespace jobs {

namespace {

// Converts dots per inch to dots per metre by dividing by 0.0254 and rounding: 300 dpi gives
// 11811.
std::int32_t PelsPerMeter(int dpi) { return static_cast<std::int32_t>(std::lround(dpi / 0.0254)); }

// A job's pages take memory only as far as the machine can spare it.
const TMachineMemory& MachineMemory() {
    // Built on the first call and shared by every page of the process afterwards.
    static const TMachineMemory memory;
    return memory;
}

} // namespace

// A linear search that is true when the format appears at least once in the context's list.
bool Has(const TJobContext& context, TOutputFormat format) {
    return std::find(context.Formats.begin(), context.Formats.end(), format) != context.Formats.end();
}

// Makes one encoder for each listed format in list order, so a format listed twice gets two
// encoders.
TEncoders Encoders(const TJobContext& context) {
    const int dpi = context.Render.PixelsPerInch;
    TEncoders encoders;
    for (const TOutputFormat format : context.Formats) {
        switch (format) {
        case TOutputFormat::Bmp:
            // BMP takes its density from the resolution only when a print resolution is asked for,
            // while PNG always does.
            encoders.push_back(std::make_unique<TBitmapEncoder>(context.PrintResolution ? PelsPerMeter(dpi)
                                                                                        : kBitmapDefaultPelsPerMeter));
            break;
        case TOutputFormat::Png:
            encoders.push_back(std::make_unique<TPngEncoder>(PelsPerMeter(dpi)));
            break;
        case TOutputFormat::Pdf:
            encoders.push_back(std::make_unique<TPdfEncoder>(TPdfSettings{context.CreationTime}));
            break;
        case TOutputFormat::Svg:
            encoders.push_back(std::make_unique<TSvgEncoder>());
            break;
        }
    }
    return encoders;
}

namespace {

// Merges the lambdas below into one visitor for std::visit, with each request kind taking the
// overload that fits it.
template <class... F>
struct TOverloaded : F... {
    using F::operator()...;
};
// Clang before 17 deduces no aggregate's arguments by itself.
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;

} // namespace

// Every exception, including a refused size or reservation, is kept in the result, and files
// written before it stay in made.Files; the laid-out page is left in the caller's `page`, which
// TYearFiles keeps for its documents.
TMadePage MakePage(TPageOfJob request, const TPageEncoders& encoders, TTextMeasurer& measurer, TCanvas& canvas,
                   const TOutputDirectory& dir, TResolvedPage& page, const std::string& fileName) noexcept {
    TMadePage made;
    try {
        const TJobContext& context = encoders.Context;
        // What the request alone decides is refused before any memory is taken or drawn.
        const auto [breite, hoehe] = std::visit(TOverloaded{
                                                    [](const TPageRequest* r) {
                                                        // The month's own lambda is a non-template, so it
                                                        // wins over the generic one for TPageRequest*; only
                                                        // a month takes its size from its sheet, while year
                                                        // and cover requests carry it themselves.
                                                        return std::pair{SheetOf(*r).Breite, SheetOf(*r).Hoehe};
                                                    },
                                                    [](const auto* r) {
                                                        return std::pair{r->Breite, r->Hoehe};
                                                    },
                                                },
                                                request);
        // Document encoders check the size too, although no document is written here, so a page
        // too large for one fails before it is drawn.
        for (const auto* list : {&encoders.Files, &encoders.Documents})
            for (const TPageEncoder* e : *list) e->CheckSize(breite, hoehe, context.Render.PixelsPerInch);
        // One picture decoded at a time, and only at the size it is printed.
        const int ppi = context.Render.PixelsPerInch;
        // Only a month or a cover reads a picture, and it is passed to the layout as a pointer, or
        // null where there is none.
        page = std::visit(TOverloaded{
                              [&](const TPageRequest* month) {
                                  const std::optional<TResolvedPicture> photo = ReadMonthPhoto(*month, ppi);
                                  return LayOutPage(*month, context.Render, context.MonthNames, context.Language,
                                                    measurer, photo ? &*photo : nullptr);
                              },
                              [&](const TYearPageRequest* year) {
                                  return LayOutYearPage(*year, context.Render, context.Language, measurer);
                              },
                              [&](const TCoverRequest* cover) {
                                  const std::optional<TResolvedPicture> photo =
                                      ReadPhoto(cover->Picture.File, CoverPhotoRoom(*cover, ppi), cover->Picture.Fit,
                                                cover->Picture.Focus, ppi);
                                  return LayOutCoverPage(*cover, context.Render, measurer, photo ? &*photo : nullptr);
                              },
                          },
                          request);
        // Copied before painting, so the left-out entries are still reported by SaveMade when
        // painting or writing fails.
        made.LeftOut = page.LeftOut;
        // Only the file encoders decide whether pixels are painted; the documents gather laid-out
        // pages.
        const bool pixels = std::any_of(encoders.Files.begin(), encoders.Files.end(),
                                        [](const TPageEncoder* e) { return e->NeedsPixels(); });
        if (pixels) {
            // The budget is set before painting, so the surface's memory is weighed against what
            // the machine can spare.
            canvas.Surface().SetBudget(&MachineMemory());
            PaintPage(page, canvas);
        } else if (page.Failure) {
            throw *page.Failure;
        }
        // Pixels stay empty unless the page was painted.
        TRenderedPage rendered{&page, std::nullopt};
        if (pixels) rendered.Pixels = canvas.Surface().View();
        // A fixed name overrides every encoder's own name; RunMonthPageJob allows that only with
        // one format, so no two files share it.
        const auto nameOf = [&](const TPageEncoder& e) {
            if (!fileName.empty()) return fileName;
            return std::visit(TOverloaded{
                                  [&](const TPageRequest*) {
                                      return MonthFileName(context.FileName, page.Jahr, page.Monat, page.Name,
                                                           e.Extension());
                                  },
                                  [&](const TYearPageRequest* year) {
                                      return YearPageFileName(year->Jahr, year->YearPage.StartMonth, e.Extension());
                                  },
                                  [&](const TCoverRequest* cover) {
                                      return CoverFileName(context.FileName, cover->Jahr, e.Extension());
                                  },
                              },
                              request);
        };
        // Files are written in encoder order; a throw stops the later ones, and those already
        // written are kept.
        for (const TPageEncoder* e : encoders.Files)
            made.Files.push_back(WriteFile(*e, {&rendered, 1}, nameOf(*e), dir));
    } catch (...) { made.Failure = std::current_exception(); }
    return made;
}

// Renames the month's files into place in order, telling each one as it gets its name.
void SaveMade(TMadePage& made, const std::function<void(const std::string&)>& saved, const TLeftOutObserver& leftOut) {
    // Left-out entries are reported before any file is renamed.
    if (leftOut)
        for (const TLeftOutEntry& e : made.LeftOut) leftOut(e);
    // Each file is renamed and then announced; if a rename throws, that exception propagates and
    // the stored failure is not raised.
    for (auto& file : made.Files) {
        file->Commit();
        if (saved) saved(file->Name());
    }
    // The stored failure is raised only after every file made before it is in place.
    if (made.Failure) std::rethrow_exception(made.Failure);
}

} // namespace jobs

using namespace jobs;

// Every format becomes a file of its own with no documents, and no left-out observer is passed, so
// left-out entries are not reported.
std::vector<std::string> RunYearPageJob(const TYearPageRequest& request, const TJobContext& context,
                                        TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                                        const std::function<void(const std::string&)>& saved) {
    // Destroyed when the function returns or throws, so the folder is flushed even after a
    // failure.
    const TFlushAtEnd flush{dir};
    const TEncoders encoders = Encoders(context);
    TPageEncoders files{context, {}, {}};
    for (const auto& e : encoders) files.Files.push_back(e.get());
    TResolvedPage page;
    TMadePage made = MakePage(&request, files, measurer, canvas, dir, page);
    std::vector<std::string> names;
    SaveMade(made,
             [&](const std::string& name) {
                 names.push_back(name);
                 if (saved) saved(name);
             },
             {});
    return names;
}

std::vector<std::string> RunMonthPageJob(const TPageRequest& request, const TJobContext& context,
                                         TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                                         const std::function<void(const std::string&)>& saved,
                                         const std::string& fileName, const TLeftOutObserver& leftOut) {
    // With several formats, every file would be written under the one name, so this combination is
    // refused.
    if (!fileName.empty() && context.Formats.size() != 1)
        throw std::logic_error("a month saved under a name of its own has one format");
    const TFlushAtEnd flush{dir};
    // A month alone is a file in every format, a document of one page included.
    const TEncoders encoders = Encoders(context);
    TPageEncoders files{context, {}, {}};
    for (const auto& e : encoders) files.Files.push_back(e.get());
    TResolvedPage page;
    TMadePage made = MakePage(&request, files, measurer, canvas, dir, page, fileName);
    std::vector<std::string> names;
    SaveMade(
        made,
        [&](const std::string& name) {
            names.push_back(name);
            if (saved) saved(name);
        },
        leftOut);
    return names;
}

} // namespace orvanta
