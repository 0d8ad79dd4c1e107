// orvanta-cli: the month-page job without a window, for scripts and batches.
#include "options.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/job.hpp"

#include <csignal>
#include <iostream>
#include <new>

using namespace orvanta;

int main(int argc, char** argv) {
    // A file-size limit then fails the write (and the save cleans up) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);

    cli::TOptions options;
    try {
        options = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Error& e) {
        std::cerr << "orvanta-cli: " << e.what() << "\nAufruf: orvanta-cli --help\n";
        return 2;
    }
    if (options.help) {
        std::cout << cli::kHelpText;
        return 0;
    }
    if (options.version) {
        std::cout << "orvanta-cli " ORVANTA_VERSION "\n";
        return 0;
    }

    try {
        LoadMonthNames();
        const TOutputDirectory dir = options.outputDir.empty() ? TOutputDirectory() : TOutputDirectory(options.outputDir);
        RemoveStaleTemporaries(dir);
        TFontEngineSession fonts;
        TSurface surface;
        TCanvas canvas(surface);
        TPageRequest request = options.request;
        const std::int32_t first = options.wholeYear ? 1 : request.Monat;
        const std::int32_t last = options.wholeYear ? 12 : request.Monat;
        for (std::int32_t month = first; month <= last; ++month) {
            request.Monat = month;
            const std::string name = RunMonthPageJob(request, canvas, dir);
            std::cout << dir.PathOf(name) << std::endl;
        }
    } catch (const Error& e) {
        std::cerr << "orvanta-cli: " << e.what() << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "orvanta-cli: " << Error::OutOfMemory().what() << '\n';
        return 1;
    }
    return 0;
}
