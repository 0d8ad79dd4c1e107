// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A year drawn by several workers and saved in order by the calling thread.
#include "page_making.hpp"

#include "orvanta/memory.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvanta {

using namespace jobs;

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

    TMadePage Take(std::int32_t month) {
        std::unique_lock lock(mutex_);
        saving_ = month;
        changed_.notify_all();
        changed_.wait(lock, [&] { return made_[Index(month)].has_value(); });
        TMadePage made = std::move(*made_[Index(month)]);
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
            const TPageRequest request = ForMonth(request_, month);
            TMadePage made =
                MakePage(&request, files_.PageEncoders(), measurer, canvas, dir_, files_.PageOf(month, scratch));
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
    std::array<std::optional<TMadePage>, 12> made_;
    std::int32_t next_ = 1;
    std::int32_t saving_ = 1;
    bool stopping_ = false;
    std::vector<std::jthread> workers_; // last: joined before the state they use goes
};

// How many workers' surfaces of the page fit beside what the process holds now. Each
// worker past the first also takes a thread's stack and its own malloc arena, which an
// address-space limit counts in full.
int WorkersThatFit(const TPageRequest& monthPage, const TJobContext& context, int wanted) {
    const TMonthSheet& request = SheetOf(monthPage);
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

void RunParallelYearJob(const TPageRequest& request, const TJobContext& context, const TFontEngineSession& fonts,
                        int jobs, const TOutputDirectory& dir, const TYearObserver& observer,
                        const std::optional<TYearPageRequest>& yearPage, const std::optional<TCoverRequest>& cover) {
    CheckSavedNames(request, context, 1, 12, true, yearPage, cover, dir);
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
        RunYearJob(request, context, measurer, canvas, dir, observer, yearPage, cover);
        return;
    }
    const TFlushAtEnd flush{dir};
    TYearFiles files(context, SheetOf(request).Jahr, dir, yearPage.has_value(), cover.has_value());
    if (yearPage || cover) {
        // Before the workers start, so that their surface is gone before the workers' are taken.
        TFontEngineMeasurer measurer(fonts);
        TSurface surface;
        TCanvas canvas(surface);
        if (!SaveLeadPages(cover, yearPage, files, measurer, canvas, dir, observer)) return;
    }
    TMonthPool pool(request, fonts, dir, files, jobs);
    SaveYear(observer, files, [&](std::int32_t month) { return pool.Take(month); });
}

} // namespace orvanta
