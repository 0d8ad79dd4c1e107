// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// orvanta-cli: the month-page job without a window, for scripts and batches.
#include "options.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/events.hpp"
#include "orvanta/feeds.hpp"
#include "orvanta/holidays.hpp"
#include "orvanta/job.hpp"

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
    explicit TListing(const char* what = "die Liste der geschriebenen Dateien") : what_(what) {}
    void Line(const std::string& path) {
        if (failed_) return;
        const std::string line = cli::QuoteForTerminal(path) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
            failed_ = true;
            std::cerr << "orvanta-cli: " << what_ << " lässt sich nicht ausgeben: " << StdoutError(errno) << '\n';
        }
    }
    bool Failed() const noexcept { return failed_; }

private:
    const char* what_;
    bool failed_ = false;
};

// A text on stdout whose loss is an error: --help into a full device is no success.
int Print(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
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

} // namespace

int main(int argc, char** argv) {
    KeepStandardDescriptors();
    // A closed pipe on stdout is a write error to report, not a reason to die half-way.
    std::signal(SIGPIPE, SIG_IGN);
    cli::TOptions options;
    TPreparedRequest prepared;
    try {
        options = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        prepared = PrepareRequest(options.settings);
    } catch (const Error& e) {
        std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << "\nAufruf: orvanta-cli --help\n";
        return 2;
    }
    if (options.help) return Print(cli::HelpText());
    if (options.version) return Print("orvanta-cli " ORVANTA_VERSION "\n");
    if (options.listColors) return Print(cli::ColorListText());
    if (options.listCalendars) {
        try {
            TListing list("die Liste der Kalender");
            for (const feeds::TFoundCalendar& c : feeds::FindCalendars(*options.listCalendars, options.settings.Feeds))
                list.Line(c.Name + "  " + (c.Color.empty() ? "-" : c.Color) + "  " + c.Url);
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

    // The marked days are read before anything is drawn: a bad file is a bad option.
    TPageRequest& r = prepared.Page;
    try {
        const std::string zone = LocalZoneName(std::getenv("TZ"));
        std::vector<std::string> notes;
        r.Marking.Days = ReadMarkedDays(options.settings, r.Jahr, r.Jahr, zone, &notes);
        r.Marking.Shaded = ReadShadedDays(options.settings, r.Jahr, r.Jahr, zone, &notes);
        for (const std::string& note : notes)
            std::cerr << "orvanta-cli: Warnung: " << cli::EscapeForTerminal(note) << '\n';
        if (r.Wall.Photos) r.Wall.Photos->Files = PhotoFiles(options.settings, r.Monat, options.wholeYear);
        // The year page from a later month reaches into the next year and marks its days too.
        if (auto& yearPage = prepared.YearPage) {
            const bool laterStart = yearPage->YearPage.StartMonth != 1;
            std::vector<std::string> later;
            yearPage->Marking.Days =
                laterStart ? ReadMarkedDays(options.settings, r.Jahr, r.Jahr + 1, zone, &later) : r.Marking.Days;
            yearPage->Marking.Shaded =
                laterStart ? ReadShadedDays(options.settings, r.Jahr, r.Jahr + 1, zone, &later) : r.Marking.Shaded;
            // What the first reading said already is not said twice.
            for (const std::string& note : later)
                if (std::find(notes.begin(), notes.end(), note) == notes.end())
                    std::cerr << "orvanta-cli: Warnung: " << cli::EscapeForTerminal(note) << '\n';
        }
    } catch (const Error& e) {
        // Running out of memory is no fault of the file, nor a server's answer: status 1.
        if (e.kind() == ErrorKind::OutOfMemory || e.kind() == ErrorKind::FetchFailed) {
            std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << '\n';
            return 1;
        }
        // A calendar that cannot be read is no wrong option: no hint at the usage.
        const bool calendar = dynamic_cast<const CalendarError*>(&e) != nullptr;
        std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what())
                  << (calendar ? "\n" : "\nAufruf: orvanta-cli --help\n");
        return 2;
    }
    if (options.listPhotos) {
        if (!r.Wall.Photos) {
            std::cerr << "orvanta-cli: --list-photos gilt nur zusammen mit --photos oder --photo\n"
                         "Aufruf: orvanta-cli --help\n";
            return 2;
        }
        TListing list("die Liste der Bilder");
        for (std::size_t m = 0; m < r.Wall.Photos->Files.size(); ++m) {
            const std::string& file = r.Wall.Photos->Files[m];
            if (file.empty() || (!options.wholeYear && m + 1 != static_cast<std::size_t>(r.Monat))) continue;
            char month[8];
            std::snprintf(month, sizeof month, "%02d", static_cast<int>(m + 1));
            list.Line(std::string(month) + "  " + file);
        }
        return list.Failed() ? 1 : 0;
    }
    if (options.listHolidays) {
        TListing list("die Liste der markierten Tage");
        for (const TMarkedDay& d : r.Marking.Days) {
            if (!options.wholeYear && d.Date.Monat != r.Monat) continue;
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.Date.Jahr, d.Date.Monat, d.Date.Tag);
            list.Line(std::string(date) + "  " + d.Name + "  [" + d.Source + "]");
        }
        return list.Failed() ? 1 : 0;
    }

    TListing listing;
    try {
        TJobContext context = ContextFromEnvironment();
        ApplyOutput(prepared, context);
        const TFontEngineSession fonts;
        // Every photo is read through before the first file, and the folder, is made.
        if (r.Wall.Photos) {
            try {
                const std::int32_t first = options.wholeYear ? 1 : r.Monat, last = options.wholeYear ? 12 : r.Monat;
                for (const std::string& note : CheckPhotos(r, first, last, context))
                    std::cerr << "orvanta-cli: Warnung: " << cli::EscapeForTerminal(note) << '\n';
            } catch (const Error& e) {
                if (e.kind() != ErrorKind::BadInput) throw;
                std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << "\nAufruf: orvanta-cli --help\n";
                return 2;
            }
        }
        if (!options.outputDir.empty()) CreateOutputFolder(options.outputDir);
        const TOutputDirectory dir =
            options.outputDir.empty() ? TOutputDirectory() : TOutputDirectory(options.outputDir);
        try {
            if (options.wholeYear) CheckSavedNames(r, context, 1, 12, true, prepared.YearPage, dir);
            else if (prepared.YearPage) CheckSavedNames(r, context, 1, 0, false, prepared.YearPage, dir);
            else CheckSavedNames(r, context, r.Monat, r.Monat, false, std::nullopt, dir);
        } catch (const Error& e) {
            std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << "\nAufruf: orvanta-cli --help\n";
            return 2;
        }
        PrepareJobProcess(dir);
        TFontEngineMeasurer measurer(fonts);
        for (const std::string& note : CheckFonts(RequestFonts(r)))
            std::cerr << "orvanta-cli: Warnung: " << cli::EscapeForTerminal(note) << '\n';
        TSurface surface;
        TCanvas canvas(surface);
        const auto report = [&](std::int32_t, const std::string& name) { listing.Line(dir.PathOf(name)); };
        // What a page could not show in full is said, never dropped silently; the page stands.
        const auto leftOut = [](const TLeftOutEntry& e) {
            char date[16];
            std::snprintf(date, sizeof date, "%02d.%02d.%04d", e.Date.Tag, e.Date.Monat, e.Date.Jahr);
            std::cerr << "orvanta-cli: Warnung: " << date << ": \"" << cli::EscapeForTerminal(e.Name)
                      << "\" passt nicht ganz in sein Feld\n";
        };
        if (options.wholeYear) {
            TYearObserver observer;
            observer.MonthSaved = report;
            observer.LeftOut = leftOut;
            // Fewer workers than the cores is only worth a word when the user asked for more.
            if (options.jobs)
                observer.Note = [](const std::string& text) { std::cerr << "orvanta-cli: Hinweis: " << text << '\n'; };
            RunParallelYearJob(r, context, fonts, options.jobs.value_or(DefaultYearJobs(r)), dir, observer,
                               prepared.YearPage);
        } else if (prepared.YearPage) {
            RunYearPageJob(*prepared.YearPage, context, measurer, canvas, dir,
                           [&](const std::string& name) { report(0, name); });
        } else {
            RunMonthPageJob(
                r, context, measurer, canvas, dir, [&](const std::string& name) { report(r.Monat, name); }, {},
                leftOut);
        }
    } catch (const Error& e) {
        std::cerr << "orvanta-cli: " << cli::EscapeForTerminal(e.what()) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "orvanta-cli: " << Error::OutOfMemory().what() << '\n';
        return 1;
    }
    return listing.Failed() ? 1 : 0;
}
