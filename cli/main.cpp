// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// orvanta-cli: the month-page job without a window, for scripts and batches.
#include "options.hpp"

#include "orvanta/device_job.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"
#include "orvanta/job.hpp"
#include "orvanta/plan.hpp"
#include "orvanta/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <locale.h>
#include <new>
#include <unistd.h>

using namespace orvanta;

namespace {

// What went wrong with stdout, in German; a closed one (>&-) is said as such.
std::string StdoutError(int error) {
    return error == EBADF ? "die Standardausgabe ist geschlossen" : GermanSystemError(error);
}

// A closed standard descriptor would be handed to the first file opened, and the list of
// files written into a page: each gets /dev/null in its place, stdout one it cannot write.
void KeepStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) ::close(opened);
        }
}

// The list of files written, on stdout. The files are the product: when the list cannot be
// written the job goes on, the failure is told once, and the exit status says so.
class TListing {
public:
    // Each line goes out as it comes (a file as it is written); a list made at once (a year's
    // marked days, tens of thousands of lines) goes out in stdout's blocks, checked at the end.
    // A list read by someone (--list-*) ends quietly when its reader leaves early (| head), as
    // Unix tools do; the list of files written is the job's record and says it is lost.
    explicit TListing(const char* what = "die Liste der geschriebenen Dateien", bool atOnce = false,
                      bool readerMayLeave = false)
        : what_(what), atOnce_(atOnce), readerMayLeave_(readerMayLeave) {}
    void Line(const std::string& path) {
        if (failed_) return;
        const std::string line = cli::QuoteForTerminal(path) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || (!atOnce_ && std::fflush(stdout) != 0))
            Fail();
    }
    bool Failed() {
        if (!failed_ && atOnce_ && std::fflush(stdout) != 0) Fail();
        return failed_ && !readerLeft_;
    }

private:
    void Fail() {
        failed_ = true;
        if (readerMayLeave_ && errno == EPIPE) {
            readerLeft_ = true;
            return;
        }
        std::cerr << "orvanta-cli: " << what_ << " lässt sich nicht ausgeben: " << StdoutError(errno) << '\n';
    }
    const char* what_;
    bool atOnce_;
    bool readerMayLeave_;
    bool failed_ = false;
    bool readerLeft_ = false;
};

// A text on stdout whose loss is an error: --help into a full device is no success. A reader
// that has read enough and closed the pipe (| head) is no failure.
int Print(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    if (errno == EPIPE) return 0;
    std::cerr << "orvanta-cli: die Ausgabe lässt sich nicht schreiben: " << StdoutError(errno) << '\n';
    return 1;
}

// The folder the user named, with its parents, as mkdir -p would make it.
void CreateOutputFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        throw Error::BadInput("Ausgabeordner \"" + path +
                              "\" lässt sich nicht anlegen: " + GermanSystemError(ec.value()));
}

// A refused request: said with the options' words, and how to ask for help.
int Refused(const Error& e) {
    // A calendar that cannot be read is no wrong option: no hint at the usage.
    std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(cli::ErrorText(e))
              << (IsCalendarError(e) ? "\n" : "\nAufruf: orvanta-cli --help\n");
    return 2;
}

void Warn(const TJobPlan& plan) {
    // A cropped photo is as the user chose it: a note, not a warning.
    for (const TPlanWarning& w : plan.Warnings)
        std::cerr << "orvanta-cli: " << (w.Kind == TPlanWarning::TKind::CroppedPhoto ? "Hinweis: " : "Warnung: ")
                  << cli::EscapeForTerminal(w.Text) << '\n';
}

// The marked days of the page's month (of its year with --whole-year), one a line, each
// entry as the page writes it (a name once a day, its age, on a page with times its
// start) and in the page's order: on the wall page the bars of several days first, then
// the day's all-day entries, then the timed ones by their start.
int ListMarkedDays(const cli::TOptions& options, const TJobPlan& plan) {
    TListing list("die Liste der markierten Tage", true, true);
    const TMonthSheet& r = SheetOf(plan.Page);
    const std::vector<TMarkedDay>& days = r.Marking.Days;
    const bool wall = KindOf(plan.Page) != TLayoutKind::Grid;
    const bool times = wall && r.Marking.StartTimes;
    for (std::size_t first = 0; first < days.size();) {
        const TDate date = days[first].Date;
        std::size_t end = first;
        while (end < days.size() && days[end].Date == date) ++end;
        if (!options.wholeYear && date.Monat != r.Monat) {
            first = end;
            continue;
        }
        std::vector<TDayEntry> entries = EntriesOf(r.Marking, date);
        // Entries are made from the day's marks in their order, a name once: its first mark
        // names the source.
        std::vector<std::string_view> names, sources;
        for (std::size_t k = first; k < end; ++k)
            if (std::find(names.begin(), names.end(), days[k].Name) == names.end()) {
                names.push_back(days[k].Name);
                sources.push_back(days[k].Source);
            }
        std::vector<std::size_t> order(entries.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        if (wall) {
            const auto rank = [&](std::size_t k) {
                const TDayEntry& e = entries[k];
                if (e.Kind == TMarkKind::Event && e.Span > 1) return -2;
                return times && e.StartMinute >= 0 ? e.StartMinute : -1;
            };
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
        }
        char shownDate[16];
        std::snprintf(shownDate, sizeof shownDate, "%04d-%02d-%02d", date.Jahr, date.Monat, date.Tag);
        for (const std::size_t k : order) {
            const TDayEntry& e = entries[k];
            std::string text = e.Text;
            if (times && e.StartMinute >= 0) {
                char clock[8];
                std::snprintf(clock, sizeof clock, "%02d:%02d", e.StartMinute / 60 % 24, e.StartMinute % 60);
                text = std::string(clock) + " " + text;
            }
            const std::string_view source = k < sources.size() ? sources[k] : std::string_view();
            list.Line(std::string(shownDate) + "  " + text + "  [" + std::string(source) + "]");
        }
        first = end;
    }
    return list.Failed() ? 1 : 0;
}

// The photo of the page's month (of each month with --whole-year), one a line.
int ListPhotos(const cli::TOptions& options, const TJobPlan& plan) {
    const auto* wall = std::get_if<TWallPageRequest>(&plan.Page);
    if (wall == nullptr || !wall->Wall.Photos) {
        std::cerr << "orvanta-cli: --list-photos gilt nur zusammen mit --photos oder --photo\n"
                     "Aufruf: orvanta-cli --help\n";
        return 2;
    }
    TListing list("die Liste der Bilder", false, true);
    for (std::size_t m = 0; m < wall->Wall.Photos->Files.size(); ++m) {
        const std::string& file = wall->Wall.Photos->Files[m];
        if (file.empty() || (!options.wholeYear && m + 1 != static_cast<std::size_t>(wall->Monat))) continue;
        char month[8];
        std::snprintf(month, sizeof month, "%02d", static_cast<int>(m + 1));
        list.Line(std::string(month) + "  " + file);
    }
    return list.Failed() ? 1 : 0;
}

// The plan's pages written into the output folder, each file listed as it is saved; the
// status of a refusal, else 0.
int RunPlan(const cli::TOptions& options, const TJobPlan& plan, const TFontEngineSession& fonts, TListing& listing) {
    if (!options.outputDir.empty()) CreateOutputFolder(options.outputDir);
    const TOutputDirectory dir = options.outputDir.empty() ? TOutputDirectory() : TOutputDirectory(options.outputDir);
    const TPageRequest& r = plan.Page;
    const std::int32_t month = SheetOf(r).Monat;
    try {
        if (options.wholeYear) CheckSavedNames(r, plan.Context, 1, 12, true, plan.YearPage, plan.Cover, dir);
        else if (plan.YearPage) CheckSavedNames(r, plan.Context, 1, 0, false, plan.YearPage, std::nullopt, dir);
        else CheckSavedNames(r, plan.Context, month, month, false, std::nullopt, std::nullopt, dir);
    } catch (const Error& e) { return Refused(e); }
    PrepareJobProcess(dir);
    TFontEngineMeasurer measurer(fonts);
    TSurface surface;
    TCanvas canvas(surface);
    const auto report = [&](std::int32_t, const std::string& name) { listing.Line(dir.PathOf(name)); };
    // What a page could not show in full is said, never dropped silently; the page stands.
    const auto leftOut = [](const TLeftOutEntry& e) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", e.Date.Tag, e.Date.Monat, e.Date.Jahr);
        std::cerr << "orvanta-cli: Warnung: " << date << ": \"" << cli::EscapeForTerminal(e.Name)
                  << (e.TooFewDays
                          ? "\" steht nur in Wochen mit genug Tagen des Zeitraums für den Namen, nicht in dieser\n"
                          : "\" passt nicht ganz in sein Feld\n");
    };
    if (options.wholeYear) {
        TYearObserver observer;
        observer.PageSaved = report;
        observer.LeftOut = leftOut;
        // Fewer workers than the cores is only worth a word when the user asked for more.
        if (options.jobs)
            observer.Note = [](const std::string& text) { std::cerr << "orvanta-cli: Hinweis: " << text << '\n'; };
        RunParallelYearJob(r, plan.Context, fonts, options.jobs.value_or(DefaultYearJobs(r)), dir, observer,
                           plan.YearPage, plan.Cover);
    } else if (plan.YearPage) {
        RunYearPageJob(*plan.YearPage, plan.Context, measurer, canvas, dir,
                       [&](const std::string& name) { report(0, name); });
    } else if (options.device) {
        RunDeviceJob(
            r, plan.Context, *options.device, measurer, canvas, dir,
            [&](const std::string& name) { report(month, name); }, leftOut);
    } else {
        RunMonthPageJob(
            r, plan.Context, measurer, canvas, dir, [&](const std::string& name) { report(month, name); }, {}, leftOut);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    KeepStandardDescriptors();
    // A closed pipe on stdout is a write error to report, not a reason to die half-way.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything is fetched: a calendar's cache is written long before any page.
    PrepareProcess();
    UseDeterministicHashes(); // the same request writes the same PDF bytes
    cli::TOptions options;
    try {
        options = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        PrepareRequest(options.settings); // a combination the policy refuses is a bad option
    } catch (const Error& e) {
        // Checking a URL needs the feeds module; one that cannot be loaded is the installation's fault.
        if (e.kind() == ErrorKind::FetchFailed) {
            std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << '\n';
            return 1;
        }
        return Refused(e);
    }
    if (options.help) return Print(cli::HelpText());
    if (options.version) return Print("orvanta-cli " ORVANTA_VERSION "\n");
    if (options.listColors) return Print(cli::ColorListText());
    if (options.listDevices) return Print(cli::DeviceListText());
    if (options.listCalendars) {
        try {
            TListing list("die Liste der Kalender", false, true);
            for (const feeds::TFoundCalendar& c : feeds::FindCalendars(*options.listCalendars, options.settings.Feeds))
                list.Line(c.Name + "  " + (c.Color.empty() ? "-" : c.Color) + "  " + c.Url +
                          (c.OtherOrigin ? "  (anderer Server, ohne Anmeldung)" : ""));
            return list.Failed() ? 1 : 0;
        } catch (const Error& e) {
            std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << '\n';
            return e.kind() == ErrorKind::BadInput ? 2 : 1;
        }
    }
    for (const std::string& note : cli::UsageNotes(options)) std::cerr << "orvanta-cli: " << note << '\n';
    // The month names come from the time locale; one this system lacks would give English
    // names without a word.
    if (locale_t time = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        freelocale(time);
    } else {
        const char* name = "";
        for (const char* var : {"LC_ALL", "LC_TIME", "LANG"})
            if (const char* value = std::getenv(var); value != nullptr && *value != '\0') {
                name = value;
                break;
            }
        std::cerr << "orvanta-cli: Hinweis: die Sprachumgebung \"" << cli::EscapeForTerminal(name)
                  << "\" ist auf diesem System nicht eingerichtet: die Monatsnamen sind englisch\n";
    }

    const TJobScope scope = options.wholeYear ? TJobScope::Year() : TJobScope::Month(options.settings.Month);
    if (options.listHolidays || options.listPhotos) {
        // A listing draws nothing: no font session, no picture read.
        TJobPlan plan;
        try {
            plan = PlanJob(options.settings, scope, ProcessEnvironment(nullptr));
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::BadInput) {
                std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << '\n';
                return 1;
            }
            return Refused(e);
        }
        Warn(plan);
        if (options.listPhotos) return ListPhotos(options, plan);
        return ListMarkedDays(options, plan);
    }

    TListing listing;
    try {
        const TFontEngineSession fonts;
        TJobPlan plan;
        // The marked days and photos are read, and the faces checked, before anything is
        // drawn or the folder made: a bad file is a bad option.
        try {
            plan = PlanJob(options.settings, scope, ProcessEnvironment(&fonts));
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::BadInput) throw;
            return Refused(e);
        }
        Warn(plan);
        if (const int status = RunPlan(options, plan, fonts, listing); status != 0) return status;
    } catch (const Error& e) {
        std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(cli::ErrorText(e)) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "orvanta-cli: " << Error::OutOfMemory().what() << '\n';
        return 1;
    }
    return listing.Failed() ? 1 : 0;
}
