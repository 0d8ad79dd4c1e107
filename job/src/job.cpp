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
#include <array>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>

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

// A month drawn and encoded, its files written under temporary names and not yet renamed,
// in the order of the formats. A failure part-way keeps the files made before it: they
// are saved, then the failure is raised, as if each had been saved at once.
struct TMadeMonth {
    std::vector<std::unique_ptr<TAtomicFile>> Files;
    std::exception_ptr Failure;
};

TMadeMonth MakeMonth(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                     const TOutputDirectory& dir, TPageDescription& page, bool forDocument = false) noexcept {
    TMadeMonth made;
    try {
        const auto encoders = Encoders(context);
        // What the request alone decides is refused before any memory is taken or drawn.
        for (const auto& e : encoders) e->CheckSize(request.Breite, request.Hoehe);
        page = DescribeMonthPage(request, context.MonthNames);
        const bool raster = Has(context, TOutputFormat::Bmp) || Has(context, TOutputFormat::Png);
        const bool vector = Has(context, TOutputFormat::Pdf) || Has(context, TOutputFormat::Svg);
        if (vector || forDocument || NeedsMeasuring(page)) MeasurePage(page, context.Render);
        if (raster) DrawPage(page, context.Render, canvas);
        else if (page.Failure) throw *page.Failure;
        const TRenderedPage rendered{&page, raster ? &canvas.Surface() : nullptr};
        for (const auto& e : encoders) {
            const std::string name = MonthImageFileName(page.MonthName, e->Extension());
            CheckFileName(name);
            auto file = std::make_unique<TAtomicFile>(dir, name);
            e->Encode(rendered, file->Sink());
            made.Files.push_back(std::move(file));
        }
    } catch (...) { made.Failure = std::current_exception(); }
    return made;
}

// Renames the month's files into place in order, telling each one as it gets its name.
void SaveMade(TMadeMonth& made, const std::function<void(const std::string&)>& saved) {
    for (auto& file : made.Files) {
        file->Commit();
        if (saved) saved(file->Name());
    }
    if (made.Failure) std::rethrow_exception(made.Failure);
}

// What a year saves besides its months: with PDF among the formats, the twelve pages as
// one document. Its target is checked (and its temporary made) before the first month is
// drawn, so that a folder in its place does not cost a year of drawing.
class TYearDocument {
public:
    TYearDocument(const TJobContext& context, std::int32_t year, const TOutputDirectory& dir)
        : context_(context), monthly_(context) {
        if (!Has(context, TOutputFormat::Pdf)) return;
        std::erase(monthly_.Formats, TOutputFormat::Pdf);
        file_ = std::make_unique<TAtomicFile>(dir, YearDocumentFileName(year));
        pages_.resize(12);
    }
    // The context each month is saved with: without the formats the document takes.
    const TJobContext& Monthly() const noexcept { return monthly_; }
    bool Active() const noexcept { return file_ != nullptr; }
    // Where month m's description is kept for the document; any page when there is none.
    TPageDescription& PageOf(std::int32_t month, TPageDescription& scratch) {
        return Active() ? pages_[static_cast<std::size_t>(month - 1)] : scratch;
    }
    void Save(const TYearObserver& observer) {
        if (!Active()) return;
        std::vector<const TPageDescription*> all;
        for (const TPageDescription& p : pages_) all.push_back(&p);
        EncodePdfDocument(all, PdfSettings(context_), file_->Sink());
        file_->Commit();
        if (observer.MonthSaved) observer.MonthSaved(0, file_->Name());
    }

private:
    const TJobContext& context_;
    TJobContext monthly_;
    std::unique_ptr<TAtomicFile> file_;
    std::vector<TPageDescription> pages_;
};

// The one year loop: months in order, each made by `make` (on this thread or a worker's),
// saved, and told; the first failure ends it.
void SaveYear(const TYearObserver& observer, TYearDocument& document,
              const std::function<TMadeMonth(std::int32_t month)>& make) {
    for (std::int32_t month = 1; month <= 12; ++month) {
        if (observer.MonthStarting) observer.MonthStarting(month);
        TMadeMonth made = make(month);
        SaveMade(made, [&](const std::string& name) {
            if (observer.MonthSaved) observer.MonthSaved(month, name);
        });
    }
    document.Save(observer);
}

} // namespace

std::string YearDocumentFileName(std::int32_t year) { return "jahr_" + std::to_string(year) + ".pdf"; }

std::vector<std::string> RunMonthPageJob(const TPageRequest& request, const TJobContext& context, TCanvas& canvas,
                                         const TOutputDirectory& dir,
                                         const std::function<void(const std::string&)>& saved) {
    const TFlushAtEnd flush{dir};
    TPageDescription page;
    TMadeMonth made = MakeMonth(request, context, canvas, dir, page);
    std::vector<std::string> names;
    SaveMade(made, [&](const std::string& name) {
        names.push_back(name);
        if (saved) saved(name);
    });
    return names;
}

void RunYearJob(TPageRequest request, const TJobContext& context, TCanvas& canvas, const TOutputDirectory& dir,
                const TYearObserver& observer) {
    const TFlushAtEnd flush{dir};
    TYearDocument document(context, request.Jahr, dir);
    TPageDescription scratch;
    SaveYear(observer, document, [&](std::int32_t month) {
        request.Monat = month;
        return MakeMonth(request, document.Monthly(), canvas, dir, document.PageOf(month, scratch), document.Active());
    });
}

namespace {

// Workers take months in order and hand them back made; the calling thread saves them in
// order. A worker runs at most `ahead` months past the one being saved, so that a slow
// month does not leave the rest of the year waiting as temporaries.
class TMonthPool {
public:
    TMonthPool(const TPageRequest& request, const TJobContext& context, const TOutputDirectory& dir,
               TYearDocument& document, int workers)
        : request_(request), context_(context), dir_(dir), document_(document), ahead_(2 * workers) {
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
        TSurface surface;
        TCanvas canvas(surface);
        TPageDescription scratch;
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
            TMadeMonth made = MakeMonth(request, document_.Monthly(), canvas, dir_, document_.PageOf(month, scratch),
                                        document_.Active());
            {
                const std::lock_guard lock(mutex_);
                made_[Index(month)] = std::move(made);
            }
            changed_.notify_all();
        }
    }

    const TPageRequest& request_;
    const TJobContext& context_;
    const TOutputDirectory& dir_;
    TYearDocument& document_;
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

void RunParallelYearJob(TPageRequest request, const TJobContext& context, int jobs, const TOutputDirectory& dir,
                        const TYearObserver& observer) {
    jobs = std::clamp(jobs, 1, 12);
    const int fit = WorkersThatFit(request, context, jobs);
    if (fit < jobs && observer.Note)
        observer.Note("nur " + std::to_string(fit) + (fit == 1 ? " Seite passt" : " Seiten passen") +
                      " zugleich in den Speicher: das Jahr wird mit " + std::to_string(fit) + " statt " +
                      std::to_string(jobs) + " Aufträgen gezeichnet");
    jobs = fit;
    if (jobs == 1) {
        TSurface surface;
        TCanvas canvas(surface);
        RunYearJob(request, context, canvas, dir, observer);
        return;
    }
    const TFlushAtEnd flush{dir};
    TYearDocument document(context, request.Jahr, dir);
    TMonthPool pool(request, context, dir, document, jobs);
    SaveYear(observer, document, [&](std::int32_t month) { return pool.Take(month); });
}

int UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    count = std::max(count, 1);
    return std::min(count, CgroupProcessorQuota());
}

} // namespace orvanta
