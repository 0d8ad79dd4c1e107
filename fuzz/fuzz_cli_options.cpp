// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's options from arbitrary arguments: either a request within the
// window's bounds, or the program's own refusal, never anything else.
#include "options.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/limits.hpp"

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
        // The request as the policy makes it: the paper's size is within the limits too.
        const orvanta::TJobPlan prepared = orvanta::PrepareRequest(o.settings);
        const orvanta::TMonthSheet& r = orvanta::SheetOf(prepared.Page);
        namespace L = orvanta::limits;
        const bool ok = r.Hoehe >= L::kPageSizeMin && r.Hoehe <= L::kPageSizeMax && r.Breite >= L::kPageSizeMin &&
                        r.Breite <= L::kPageSizeMax && r.Jahr >= L::kYearMin && r.Jahr <= L::kYearMax &&
                        r.Monat >= L::kMonthMin && r.Monat <= L::kMonthMax;
        const std::vector<orvanta::TFontSpec> fonts = orvanta::RequestFonts(o.settings);
        for (std::size_t i = 0; i < 4; ++i)
            if (fonts[i].Size < L::kFontSizeMin || fonts[i].Size > L::kFontSizeMax || fonts[i].Style > 15) std::abort();
        if (!ok) std::abort();
    } catch (const orvanta::Error& e) {
        if (e.kind() != orvanta::ErrorKind::BadInput) std::abort();
    }
    return 0;
}
