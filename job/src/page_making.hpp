// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the page jobs, the year job and its workers share: the encoders of a job, a page made
// and not yet saved, and the year's files. Not part of the library's interface.
#pragma once

#include "orvanta/job.hpp"
#include "orvanta/save.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvanta::jobs {

// Flushes the folder when the job ends, however it ends: the renames before a failure stand.
struct TFlushAtEnd {
    const TOutputDirectory& dir;
    ~TFlushAtEnd() { dir.Flush(); }
};

bool Has(const TJobContext& context, TOutputFormat format);

using TEncoders = std::vector<std::unique_ptr<TPageEncoder>>;
// One encoder a format of the context, in its order.
TEncoders Encoders(const TJobContext& context);

// A page laid out and encoded, its files written under temporary names and not yet
// renamed, in the order of the formats. A failure part-way keeps the files made before it:
// they are saved, then the failure is raised, as if each had been saved at once.
struct TMadePage {
    std::vector<std::unique_ptr<TAtomicFile>> Files;
    std::exception_ptr Failure;
    std::vector<TLeftOutEntry> LeftOut;
};

// What a page is made with: its encoders, each a file of the page; and the encoders
// whose documents gather the pages, which the page only has to be checked for.
struct TPageEncoders {
    const TJobContext& Context;
    std::vector<const TPageEncoder*> Files;
    std::vector<const TPageEncoder*> Documents;
};

// A page a job makes, each kind laid out by its own layout: a month's, the year on one page,
// or the year's cover.
using TPageOfJob = std::variant<const TPageRequest*, const TYearPageRequest*, const TCoverRequest*>;

// Lays out, paints where a format needs pixels and encodes one page under temporary names;
// never raises: a failure is kept in the result for SaveMade.
TMadePage MakePage(TPageOfJob request, const TPageEncoders& encoders, TTextMeasurer& measurer, TCanvas& canvas,
                   const TOutputDirectory& dir, TResolvedPage& page, const std::string& fileName = {}) noexcept;

// Renames the month's files into place in order, telling each one as it gets its name.
void SaveMade(TMadePage& made, const std::function<void(const std::string&)>& saved, const TLeftOutObserver& leftOut);

// A year's formats: a file a month for most, one file for the year for those that make
// documents. A document's target is checked (and its temporary made) before the first
// month is drawn, so that a folder in its place does not cost a year of drawing. The cover
// and the year on one page, where asked for, are a file each in every format and the
// documents' first pages, the cover first.
// A page goes into the documents as soon as its month is saved, and with it its picture:
// only the months in flight are held, not the year.
class TYearFiles {
public:
    TYearFiles(const TJobContext& context, std::int32_t year, const TOutputDirectory& dir, bool yearPage, bool cover)
        : encoders_(Encoders(context)), pageEncoders_{context, {}, {}}, yearPageEncoders_{context, {}, {}},
          cover_(cover ? 1 : 0), first_(cover_ + (yearPage ? 1 : 0)) {
        for (const auto& e : encoders_) {
            yearPageEncoders_.Files.push_back(e.get());
            if (!e->IsDocument()) {
                pageEncoders_.Files.push_back(e.get());
                continue;
            }
            if (e->NeedsPixels()) throw std::logic_error("a document keeps laid-out pages, not pixels");
            pageEncoders_.Documents.push_back(e.get());
            documents_.push_back(OpenFile(dir, YearFileName(year, e->Extension())));
            writers_.push_back(e->StartDocument(static_cast<std::size_t>(12 + first_)));
        }
        if (!pageEncoders_.Documents.empty()) pages_.resize(static_cast<std::size_t>(12 + first_));
    }
    const TPageEncoders& PageEncoders() const noexcept { return pageEncoders_; }
    const TPageEncoders& YearPageEncoders() const noexcept { return yearPageEncoders_; }
    // Where month m's page (0: the year page, kCover: the cover) is kept for the documents;
    // any page when there are none.
    TResolvedPage& PageOf(std::int32_t month, TResolvedPage& scratch) {
        return pages_.empty() ? scratch : pages_[Index(month)];
    }
    // Month m's page (0: the year page, kCover: the cover), saved in order, drawn into the
    // documents and let go.
    void AddToDocuments(std::int32_t month) {
        if (pages_.empty()) return;
        TResolvedPage& page = pages_[Index(month)];
        for (const auto& writer : writers_) writer->AddPage(page);
        page = TResolvedPage{};
    }
    void SaveDocuments(const TYearObserver& observer) {
        for (std::size_t i = 0; i < documents_.size(); ++i) {
            writers_[i]->Finish(documents_[i]->Sink());
            documents_[i]->Commit();
            if (observer.PageSaved) observer.PageSaved(0, documents_[i]->Name());
        }
    }

    static constexpr std::int32_t kCover = -1;

private:
    std::size_t Index(std::int32_t month) const {
        return static_cast<std::size_t>(month == kCover ? 0 : month == 0 ? cover_ : month - 1 + first_);
    }

    TEncoders encoders_;
    TPageEncoders pageEncoders_;
    TPageEncoders yearPageEncoders_;
    std::int32_t cover_; // 1 where the cover leads the documents
    std::int32_t first_; // the pages before January's: the cover, the year page
    std::vector<std::unique_ptr<TAtomicFile>> documents_;
    std::vector<std::unique_ptr<TDocumentWriter>> writers_; // one a document, in its order
    // The months made, until they are in the documents.
    std::vector<TResolvedPage> pages_;
};

// The one year loop: months in order, each made by `make` (on this thread or a worker's),
// saved, and told; the first failure ends it.
void SaveYear(const TYearObserver& observer, TYearFiles& files,
              const std::function<TMadePage(std::int32_t month)>& make);

// The cover and the year page where asked for, before the months; false when the year was
// cancelled there.
bool SaveLeadPages(const std::optional<TCoverRequest>& cover, const std::optional<TYearPageRequest>& yearPage,
                   TYearFiles& files, TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                   const TYearObserver& observer);

// The one way a page's picture is read, a month's or the cover's: planned for its room as
// fit and focus say and read at the size it is printed; none where nothing of it shows.
std::optional<TResolvedPicture> ReadPhoto(const std::string& file, const TPixelRect& room, TPhotoFit fit,
                                          TPhotoFocus focus, int pixelsPerInch);

} // namespace orvanta::jobs
