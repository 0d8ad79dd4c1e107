// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page both output targets fill with arbitrary names: the input split at NUL bytes
// into the month, the texts, the face asked for and the face used.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/draw.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::fuzzing {

struct TCollect final : TByteSink {
    std::string bytes;
    void Write(std::span<const std::uint8_t> b) override { bytes.append(b.begin(), b.end()); }
};

// A measured page with names on it, made once: measuring asks the font engine, which
// is what the back ends must not need to be safe.
inline const TResolvedPage& Template() {
    static const TResolvedPage page = [] {
        TGridPageRequest r;
        r.Breite = 240;
        r.Hoehe = 200;
        r.Jahr = 2026;
        r.Monat = 5;
        r.Marking.Days = {{{2026, 5, 1}, "Tag der Arbeit", "fuzz"}};
        r.Marking.ShowNames = true;
        static const TFontEngineSession* fonts = new TFontEngineSession; // for the whole run
        TFontEngineMeasurer measurer(*fonts);
        TResolvedPage p = LayOutPage(r, TRenderContext{}, EnglishMonthNames(), measurer);
        // A dozen texts (the band, the weekdays, the first days with the name) are enough to
        // meet every kind of name.
        int texts = 0;
        std::erase_if(p.Items, [&](const TResolvedItem& item) {
            return std::holds_alternative<TResolvedText>(item) && ++texts > 12;
        });
        return p;
    }();
    return page;
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// The template with the input's names in its texts; none for an input too long to be a name.
inline std::optional<TResolvedPage> PageWithNames(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return std::nullopt;
    std::vector<std::string> names(4);
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && k + 1 < names.size()) ++k;
        else names[k] += static_cast<char>(data[i]);
    }
    TResolvedPage page = Template();
    page.Name = names[0];
    int n = 0;
    for (TResolvedItem& item : page.Items)
        if (auto* t = std::get_if<TResolvedText>(&item)) {
            // Every other text keeps its own, so that the names meet the usual texts.
            if (n++ % 2 == 0) t->Text = names[1];
            t->Font.Name = names[2];
            if (!names[3].empty()) t->Metrics.Family = names[3];
        }
    return page;
}

} // namespace orvanta::fuzzing
