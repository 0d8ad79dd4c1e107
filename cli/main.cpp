// orvanta-cli: the month-page job without a window, for scripts and batches.
#include "options.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/job.hpp"

#include <iostream>
#include <new>

using namespace orvanta;

int main(int argc, char** argv) {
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
        const TJobContext context = ContextFromEnvironment();
        const TOutputDirectory dir =
            options.outputDir.empty() ? TOutputDirectory() : TOutputDirectory(options.outputDir);
        PrepareJobProcess(dir);
        TFontEngineSession fonts;
        TSurface surface;
        TCanvas canvas(surface);
        const auto report = [&](std::int32_t, const std::string& name) { std::cout << dir.PathOf(name) << std::endl; };
        if (options.wholeYear) {
            TYearObserver observer;
            observer.MonthSaved = report;
            RunYearJob(options.request, context, canvas, dir, observer);
        } else {
            report(options.request.Monat, RunMonthPageJob(options.request, context, canvas, dir));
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
