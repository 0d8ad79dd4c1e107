// The command line's options from arbitrary arguments: either a request within the
// window's bounds, or the program's own refusal, never anything else.
#include "options.hpp"

#include "orvanta/errors.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    try {
        const orvanta::cli::TOptions o = orvanta::cli::ParseCommandLine(args);
        const auto& r = o.request;
        const bool ok = r.Hoehe >= 1 && r.Hoehe <= 99999 && r.Breite >= 1 && r.Breite <= 99999 && r.Jahr >= 1 &&
                        r.Jahr <= 999999 && r.Monat >= 1 && r.Monat <= 12;
        for (const auto* f : {&r.ZahlenFont, &r.WochentageFont, &r.MonatFont, &r.KWFont})
            if (f->Size < 1 || f->Size > 1000 || f->Style > 15) std::abort();
        if (!ok) std::abort();
    } catch (const orvanta::Error& e) {
        if (e.kind() != orvanta::ErrorKind::BadInput) std::abort();
    }
    return 0;
}
