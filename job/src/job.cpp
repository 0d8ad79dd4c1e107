// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/job.hpp"

#include "orvanta/bmp.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/memory.hpp"
#include "orvanta/pdf.hpp"
#include "orvanta/picture_file.hpp"
#include "orvanta/png.hpp"
#include "orvanta/save.hpp"
#include "orvanta/svg.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orvanta {

TJobContext ContextFromEnvironment() {
    TJobContext context;
    context.MonthNames = LoadMonthNames();
    context.Language = LoadPageLanguage();
    context.CreationTime = SourceDateEpoch();
    return context;
}

namespace {
std::int32_t PelsPerMeter(int dpi) { return static_cast<std::int32_t>(std::lround(dpi / 0.0254)); }
} // namespace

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

// A job's pages take memory only as far as the machine can spare it.
const TMachineMemory& MachineMemory() {
    static const TMachineMemory memory;
    return memory;
}

using TEncoders = std::vector<std::unique_ptr<TPageEncoder>>;

TEncoders Encoders(const TJobContext& context) {
    const int dpi = context.Render.PixelsPerInch;
    TEncoders encoders;
    for (const TOutputFormat format : context.Formats) {
        switch (format) {
        case TOutputFormat::Bmp:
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

// A month laid out and encoded, its files written under temporary names and not yet
// renamed, in the order of the formats. A failure part-way keeps the files made before it:
// they are saved, then the failure is raised, as if each had been saved at once.
struct TMadeMonth {
    std::vector<std::unique_ptr<TAtomicFile>> Files;
    std::exception_ptr Failure;
    std::vector<TLeftOutEntry> LeftOut;
};

// What a month is made with: its encoders, each a file of the month; and the encoders
// whose documents gather the pages, which the month only has to be checked for.
struct TMonthPlan {
    const TJobContext& Context;
    std::vector<const TPageEncoder*> Files;
    std::vector<const TPageEncoder*> Documents;
};

} // namespace

std::optional<TResolvedPicture> MonthPhoto(const TPageRequest& request, int ppi) {
    const std::string* file = PhotoFileOf(request);
    if (file == nullptr) return std::nullopt;
    const TPictureInfo info = PictureHeader(*file);
    const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, PhotoRoom(request, ppi), request.Wall.Photos->Fit, ppi);
    if (plan.Width <= 0 || plan.Height <= 0) return std::nullopt;
    return TResolvedPicture{plan.Rect,
                            std::make_shared<const TPicture>(ReadPicture(*file, plan.Cut, plan.Width, plan.Height))};
}

namespace {

// The cover's picture, read at the size it is printed.
std::optional<TResolvedPicture> CoverPhoto(const TPageRequest& request, int ppi) {
    if (!request.Cover) return std::nullopt;
    const std::string& file = request.Cover->File;
    const TPictureInfo info = PictureHeader(file);
    const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, CoverPhotoRoom(request, ppi), request.Cover->Fit, ppi);
    if (plan.Width <= 0 || plan.Height <= 0) return std::nullopt;
    return TResolvedPicture{plan.Rect,
                            std::make_shared<const TPicture>(ReadPicture(file, plan.Cut, plan.Width, plan.Height))};
}

// Which layout a page takes: a month's, the year on one page, or the year's cover.
enum class TPageKind { Month, YearPage, Cover };

TMadeMonth MakeMonth(const TPageRequest& request, const TMonthPlan& plan, TTextMeasurer& measurer, TCanvas& canvas,
                     const TOutputDirectory& dir, TResolvedPage& page, const std::string& fileName = {},
                     TPageKind kind = TPageKind::Month) noexcept {
    TMadeMonth made;
    try {
        // What the request alone decides is refused before any memory is taken or drawn.
        for (const auto* list : {&plan.Files, &plan.Documents})
            for (const TPageEncoder* e : *list)
                e->CheckSize(request.Breite, request.Hoehe, plan.Context.Render.PixelsPerInch);
        const TJobContext& context = plan.Context;
        // One picture decoded at a time, and only at the size it is printed.
        const int ppi = context.Render.PixelsPerInch;
        const std::optional<TResolvedPicture> photo = kind == TPageKind::YearPage ? std::nullopt
                                                      : kind == TPageKind::Cover  ? CoverPhoto(request, ppi)
                                                                                  : MonthPhoto(request, ppi);
        const TResolvedPicture* picture = photo ? &*photo : nullptr;
        if (kind == TPageKind::YearPage) page = LayOutYearPage(request, context.Render, context.Language, measurer);
        else if (kind == TPageKind::Cover) page = LayOutCoverPage(request, context.Render, measurer, picture);
        else page = LayOutPage(request, context.Render, context.MonthNames, context.Language, measurer, picture);
        made.LeftOut = page.LeftOut;
        const bool pixels =
            std::any_of(plan.Files.begin(), plan.Files.end(), [](const TPageEncoder* e) { return e->NeedsPixels(); });
        if (pixels) {
            canvas.Surface().SetBudget(&MachineMemory());
            PaintPage(page, canvas);
        } else if (page.Failure) {
            throw *page.Failure;
        }
        TRenderedPage rendered{&page, std::nullopt};
        if (pixels) rendered.Pixels = canvas.Surface().View();
        const auto nameOf = [&](const TPageEncoder& e) {
            if (!fileName.empty()) return fileName;
            if (kind == TPageKind::YearPage)
                return YearPageFileName(request.Jahr, request.YearPage.StartMonth, e.Extension());
            if (kind == TPageKind::Cover) return CoverFileName(context.FileName, request.Jahr, e.Extension());
            return MonthFileName(context.FileName, page.Jahr, page.Monat, page.MonthName, e.Extension());
        };
        for (const TPageEncoder* e : plan.Files) made.Files.push_back(WriteFile(*e, {&rendered, 1}, nameOf(*e), dir));
    } catch (...) { made.Failure = std::current_exception(); }
    return made;
}

// Renames the month's files into place in order, telling each one as it gets its name.
void SaveMade(TMadeMonth& made, const std::function<void(const std::string&)>& saved, const TLeftOutObserver& leftOut) {
    if (leftOut)
        for (const TLeftOutEntry& e : made.LeftOut) leftOut(e);
    for (auto& file : made.Files) {
        file->Commit();
        if (saved) saved(file->Name());
    }
    if (made.Failure) std::rethrow_exception(made.Failure);
}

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
        : encoders_(Encoders(context)), plan_{context, {}, {}}, yearPagePlan_{context, {}, {}}, cover_(cover ? 1 : 0),
          first_(cover_ + (yearPage ? 1 : 0)) {
        for (const auto& e : encoders_) {
            yearPagePlan_.Files.push_back(e.get());
            if (!e->IsDocument()) {
                plan_.Files.push_back(e.get());
                continue;
            }
            if (e->NeedsPixels()) throw std::logic_error("a document keeps laid-out pages, not pixels");
            plan_.Documents.push_back(e.get());
            documents_.push_back(OpenFile(dir, YearFileName(year, e->Extension())));
            writers_.push_back(e->StartDocument(static_cast<std::size_t>(12 + first_)));
        }
        if (!plan_.Documents.empty()) pages_.resize(static_cast<std::size_t>(12 + first_));
    }
    const TMonthPlan& Plan() const noexcept { return plan_; }
    const TMonthPlan& YearPagePlan() const noexcept { return yearPagePlan_; }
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
            if (observer.MonthSaved) observer.MonthSaved(0, documents_[i]->Name());
        }
    }

    static constexpr std::int32_t kCover = -1;

private:
    std::size_t Index(std::int32_t month) const {
        return static_cast<std::size_t>(month == kCover ? 0 : month == 0 ? cover_ : month - 1 + first_);
    }

    TEncoders encoders_;
    TMonthPlan plan_;
    TMonthPlan yearPagePlan_;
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
              const std::function<TMadeMonth(std::int32_t month)>& make) {
    for (std::int32_t month = 1; month <= 12; ++month) {
        if (observer.MonthStarting) observer.MonthStarting(month);
        TMadeMonth made = make(month);
        if (observer.Cancelled && observer.Cancelled()) return; // `made` goes unsaved
        SaveMade(
            made,
            [&](const std::string& name) {
                if (observer.MonthSaved) observer.MonthSaved(month, name);
            },
            observer.LeftOut);
        files.AddToDocuments(month);
    }
    files.SaveDocuments(observer);
}

// A page before the months (the cover, the year on one page), made and saved first, told
// as month 0; false when the year was cancelled there.
bool SaveLeadPage(const TPageRequest& request, TPageKind kind, TYearFiles& files, TTextMeasurer& measurer,
                  TCanvas& canvas, const TOutputDirectory& dir, const TYearObserver& observer) {
    const std::int32_t slot = kind == TPageKind::Cover ? TYearFiles::kCover : 0;
    TResolvedPage scratch;
    // The cover is made as a month is: a file where the months have theirs, a page of the documents.
    const TMonthPlan& plan = kind == TPageKind::Cover ? files.Plan() : files.YearPagePlan();
    TMadeMonth made = MakeMonth(request, plan, measurer, canvas, dir, files.PageOf(slot, scratch), {}, kind);
    if (observer.Cancelled && observer.Cancelled()) return false;
    SaveMade(
        made,
        [&](const std::string& name) {
            if (observer.MonthSaved) observer.MonthSaved(0, name);
        },
        observer.LeftOut);
    files.AddToDocuments(slot);
    return true;
}

// The cover and the year page where asked for; false when the year was cancelled there.
bool SaveLeadPages(const TPageRequest& request, const std::optional<TPageRequest>& yearPage, TYearFiles& files,
                   TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                   const TYearObserver& observer) {
    if (request.Cover && !SaveLeadPage(request, TPageKind::Cover, files, measurer, canvas, dir, observer)) return false;
    return !yearPage || SaveLeadPage(*yearPage, TPageKind::YearPage, files, measurer, canvas, dir, observer);
}

} // namespace

std::vector<std::string> RunYearPageJob(const TPageRequest& request, const TJobContext& context,
                                        TTextMeasurer& measurer, TCanvas& canvas, const TOutputDirectory& dir,
                                        const std::function<void(const std::string&)>& saved) {
    const TFlushAtEnd flush{dir};
    const TEncoders encoders = Encoders(context);
    TMonthPlan plan{context, {}, {}};
    for (const auto& e : encoders) plan.Files.push_back(e.get());
    TResolvedPage page;
    TMadeMonth made = MakeMonth(request, plan, measurer, canvas, dir, page, {}, TPageKind::YearPage);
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
    if (!fileName.empty() && context.Formats.size() != 1)
        throw std::logic_error("a month saved under a name of its own has one format");
    const TFlushAtEnd flush{dir};
    // A month alone is a file in every format, a document of one page included.
    const TEncoders encoders = Encoders(context);
    TMonthPlan plan{context, {}, {}};
    for (const auto& e : encoders) plan.Files.push_back(e.get());
    TResolvedPage page;
    TMadeMonth made = MakeMonth(request, plan, measurer, canvas, dir, page, fileName);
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

void RunYearJob(TPageRequest request, const TJobContext& context, TTextMeasurer& measurer, TCanvas& canvas,
                const TOutputDirectory& dir, const TYearObserver& observer,
                const std::optional<TPageRequest>& yearPage) {
    CheckSavedNames(request, context, 1, 12, true, yearPage, dir);
    const TFlushAtEnd flush{dir};
    TYearFiles files(context, request.Jahr, dir, yearPage.has_value(), request.Cover.has_value());
    if (!SaveLeadPages(request, yearPage, files, measurer, canvas, dir, observer)) return;
    TResolvedPage scratch;
    SaveYear(observer, files, [&](std::int32_t month) {
        request.Monat = month;
        return MakeMonth(request, files.Plan(), measurer, canvas, dir, files.PageOf(month, scratch));
    });
}

namespace {

// Workers take months in order and hand them back made; the calling thread saves them in
// order. Each worker has its own surface, canvas and text measurer: Qt documents QFont,
// QFontMetrics and QImage as reentrant and QPainter on a QImage as usable outside the GUI
// thread (text there needs fontconfig, which Debian's Qt uses), and its font cache is per
// thread; nothing Qt-side is shared but the font database, which Qt guards itself. The
// PDF writer's hash seed is fixed once, at the start of each program (UseDeterministicHashes). A worker
// runs at most `ahead` months past the one being saved, so that a slow month does not
// leave the rest of the year waiting as temporaries.
class TMonthPool {
public:
    TMonthPool(const TPageRequest& request, const TFontEngineSession& fonts, const TOutputDirectory& dir,
               TYearFiles& files, int workers)
        : request_(request), fonts_(fonts), dir_(dir), files_(files), ahead_(2 * workers) {
        try {
            for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No room for another thread's stack: the year goes on with those there are.
            if (workers_.empty()) throw Error::OutOfMemory();
        }
    }
    ~TMonthPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        workers_.clear(); // joins; the months made but not taken are discarded with made_
    }
    TMonthPool(const TMonthPool&) = delete;
    TMonthPool& operator=(const TMonthPool&) = delete;

    TMadeMonth Take(std::int32_t month) {
        std::unique_lock lock(mutex_);
        saving_ = month;
        changed_.notify_all();
        changed_.wait(lock, [&] { return made_[Index(month)].has_value(); });
        TMadeMonth made = std::move(*made_[Index(month)]);
        made_[Index(month)].reset();
        return made;
    }

private:
    static std::size_t Index(std::int32_t month) { return static_cast<std::size_t>(month - 1); }

    void Work() {
        TFontEngineMeasurer measurer(fonts_);
        TSurface surface;
        TCanvas canvas(surface);
        TResolvedPage scratch;
        for (;;) {
            std::int32_t month = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || next_ > 12 || next_ < saving_ + ahead_; });
                if (stopping_ || next_ > 12) return;
                month = next_++;
            }
            TPageRequest request = request_;
            request.Monat = month;
            TMadeMonth made = MakeMonth(request, files_.Plan(), measurer, canvas, dir_, files_.PageOf(month, scratch));
            {
                const std::lock_guard lock(mutex_);
                made_[Index(month)] = std::move(made);
            }
            changed_.notify_all();
        }
    }

    const TPageRequest& request_;
    const TFontEngineSession& fonts_;
    const TOutputDirectory& dir_;
    TYearFiles& files_;
    const int ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<std::optional<TMadeMonth>, 12> made_;
    std::int32_t next_ = 1;
    std::int32_t saving_ = 1;
    bool stopping_ = false;
    std::vector<std::jthread> workers_; // last: joined before the state they use goes
};

// The processors a cgroup's CPU quota (v2 cpu.max, or v1 cfs quota) grants, over every
// level of this process's cgroup; a large number when none is set.
int CgroupProcessorQuota() {
    long long least = 1 << 20;
    const auto grant = [&](long long quota, long long period) {
        if (quota > 0 && period > 0) least = std::min(least, std::max(1LL, (quota + period - 1) / period));
    };
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const bool v2 = controllers.empty();
        if (!v2 && controllers.find("cpu") == std::string::npos) continue;
        for (std::string path = line.substr(b + 1);; path.erase(path.rfind('/'))) {
            const std::string dir = (v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu") + (path == "/" ? "" : path);
            if (v2) {
                std::ifstream max(dir + "/cpu.max");
                std::string quota;
                long long period = 0;
                if (max >> quota >> period && quota != "max") grant(std::atoll(quota.c_str()), period);
            } else {
                long long quota = 0, period = 0;
                std::ifstream(dir + "/cpu.cfs_quota_us") >> quota;
                std::ifstream(dir + "/cpu.cfs_period_us") >> period;
                grant(quota, period);
            }
            if (path.empty() || path == "/" || path.rfind('/') == std::string::npos) break;
        }
    }
    return static_cast<int>(least);
}

// How many workers' surfaces of the page fit beside what the process holds now. Each
// worker past the first also takes a thread's stack and its own malloc arena, which an
// address-space limit counts in full.
int WorkersThatFit(const TPageRequest& request, const TJobContext& context, int wanted) {
    if (!Has(context, TOutputFormat::Bmp) && !Has(context, TOutputFormat::Png)) return wanted;
    if (request.Breite <= 0 || request.Hoehe <= 0) return wanted; // refused by the geometry
    constexpr std::uint64_t kThreadCost = (8u + 64u) << 20;
    constexpr std::uint64_t kLaterLoads = 64u << 20; // faces and libraries the first page loads
    const std::uint64_t page = TSurface::StrideFor(request.Breite) * static_cast<std::uint64_t>(request.Hoehe);
    const std::uint64_t available = AvailableMemoryBytes();
    // One page is refused (or not) by the surface itself.
    if (available <= page + kLaterLoads) return 1;
    const std::uint64_t more = (available - page - kLaterLoads) / (page + kThreadCost);
    return static_cast<int>(std::min<std::uint64_t>(1 + more, static_cast<std::uint64_t>(wanted)));
}

} // namespace

void RunParallelYearJob(TPageRequest request, const TJobContext& context, const TFontEngineSession& fonts, int jobs,
                        const TOutputDirectory& dir, const TYearObserver& observer,
                        const std::optional<TPageRequest>& yearPage) {
    CheckSavedNames(request, context, 1, 12, true, yearPage, dir);
    jobs = std::clamp(jobs, 1, 12);
    const int fit = WorkersThatFit(request, context, jobs);
    if (fit < jobs && observer.Note)
        observer.Note("nur " + std::to_string(fit) + (fit == 1 ? " Seite passt" : " Seiten passen") +
                      " zugleich in den Speicher: das Jahr wird mit " + std::to_string(fit) + " statt " +
                      std::to_string(jobs) + " Aufträgen gezeichnet");
    jobs = fit;
    if (jobs == 1) {
        TFontEngineMeasurer measurer(fonts);
        TSurface surface;
        TCanvas canvas(surface);
        RunYearJob(request, context, measurer, canvas, dir, observer, yearPage);
        return;
    }
    const TFlushAtEnd flush{dir};
    TYearFiles files(context, request.Jahr, dir, yearPage.has_value(), request.Cover.has_value());
    if (yearPage || request.Cover) {
        // Before the workers start, so that their surface is gone before the workers' are taken.
        TFontEngineMeasurer measurer(fonts);
        TSurface surface;
        TCanvas canvas(surface);
        if (!SaveLeadPages(request, yearPage, files, measurer, canvas, dir, observer)) return;
    }
    TMonthPool pool(request, fonts, dir, files, jobs);
    SaveYear(observer, files, [&](std::int32_t month) { return pool.Take(month); });
}

void CheckSavedNames(const TPageRequest& request, const TJobContext& context, std::int32_t firstMonth,
                     std::int32_t lastMonth, bool year, const std::optional<TPageRequest>& yearPage,
                     const TOutputDirectory& dir) {
    const TEncoders encoders = Encoders(context);
    std::vector<std::string> names;
    for (const auto& e : encoders) {
        if (yearPage) names.push_back(YearPageFileName(yearPage->Jahr, yearPage->YearPage.StartMonth, e->Extension()));
        if (year && e->IsDocument()) {
            names.push_back(YearFileName(request.Jahr, e->Extension()));
            continue;
        }
        if (year && request.Cover) names.push_back(CoverFileName(context.FileName, request.Jahr, e->Extension()));
        for (std::int32_t m = firstMonth; m <= lastMonth; ++m)
            names.push_back(
                MonthFileName(context.FileName, request.Jahr, m, LongMonthName(context.MonthNames, m), e->Extension()));
    }
    const long most = dir.Fd() == AT_FDCWD ? ::pathconf(".", _PC_NAME_MAX) : ::fpathconf(dir.Fd(), _PC_NAME_MAX);
    const std::size_t longest = most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
    const bool perMonth =
        context.FileName.find("%m") != std::string::npos || context.FileName.find("%B") != std::string::npos;
    for (std::size_t i = 0; i < names.size(); ++i) {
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

const std::string* PhotoFileOf(const TPageRequest& request) {
    if (request.Kind != TLayoutKind::Wall || !request.Wall.Photos || request.Monat < 1 || request.Monat > 12)
        return nullptr;
    const std::string& file = request.Wall.Photos->Files[static_cast<std::size_t>(request.Monat - 1)];
    return file.empty() ? nullptr : &file;
}

namespace {

// What is said of a picture in its room: too soft a print, and (filling the room) too much cut away.
void NotePhoto(const std::string& file, const TPixelRect& room, TPhotoFit fit, const TJobContext& context,
               std::vector<TPlanWarning>& notes) {
    const int pixelsPerInch = context.Render.PixelsPerInch;
    const TPictureInfo info = InspectPicture(file);
    const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, room, fit, pixelsPerInch);
    if (context.PrintResolution && plan.Dpi < kLeastPhotoDpi)
        notes.push_back({TPlanWarning::TKind::SoftPhoto,
                         "Bild \"" + file + "\" hat auf dem Papier nur " + std::to_string(static_cast<int>(plan.Dpi)) +
                             " dpi (weniger als " + std::to_string(kLeastPhotoDpi) + "): es wird unscharf gedruckt"});
    if (fit != TPhotoFit::Cover || info.Width <= 0 || info.Height <= 0) return;
    // A third lost is where a portrait photo in a landscape room loses the heads or the feet.
    const double lostHeight = 1.0 - static_cast<double>(plan.Cut.H) / info.Height;
    const double lostWidth = 1.0 - static_cast<double>(plan.Cut.W) / info.Width;
    const bool height = lostHeight >= lostWidth;
    const double lost = height ? lostHeight : lostWidth;
    if (lost <= 1.0 / 3.0) return;
    const int percent = static_cast<int>(std::lround(lost * 100));
    notes.push_back({TPlanWarning::TKind::CroppedPhoto,
                     "Bild \"" + file + "\" wird beschnitten, damit es seinen Platz füllt: " + std::to_string(percent) +
                         " % seiner " + (height ? "Höhe (oben und unten)" : "Breite (links und rechts)") +
                         " fallen weg; eingepasst statt füllend bliebe es ganz"});
}

} // namespace

std::vector<TPlanWarning> CheckPhotos(const TPageRequest& request, std::int32_t firstMonth, std::int32_t lastMonth,
                                      const TJobContext& context) {
    std::vector<TPlanWarning> notes;
    TPageRequest month = request;
    for (month.Monat = firstMonth; month.Monat <= lastMonth; ++month.Monat) {
        const std::string* file = PhotoFileOf(month);
        if (file == nullptr) continue;
        NotePhoto(*file, PhotoRoom(month, context.Render.PixelsPerInch), month.Wall.Photos->Fit, context, notes);
    }
    return notes;
}

std::vector<TPlanWarning> CheckCover(const TPageRequest& request, const TJobContext& context) {
    std::vector<TPlanWarning> notes;
    if (request.Cover)
        NotePhoto(request.Cover->File, CoverPhotoRoom(request, context.Render.PixelsPerInch), request.Cover->Fit,
                  context, notes);
    return notes;
}

int DefaultYearJobs(const TPageRequest& request) {
    // Measured: below about a megapixel a second worker (its own font cache, its thread)
    // costs what it saves, and a 500 x 500 year is no faster.
    constexpr std::int64_t kWorthAWorker = 1'000'000;
    return std::int64_t{request.Breite} * request.Hoehe < kWorthAWorker ? 1 : UsableProcessorCount();
}

int UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    count = std::max(count, 1);
    return std::min(count, CgroupProcessorQuota());
}

} // namespace orvanta
