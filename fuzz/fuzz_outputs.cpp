// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary names (an event's, the month's, a font's) through the SVG and PDF back ends:
// the SVG must be well-formed XML for libxml2, the PDF sound for qpdf, as "qpdf --check"
// reads it. The input is the names, split at NUL bytes: the month, the texts, the face
// asked for, the face used.
#include "orvanta/canvas.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/pdf.hpp"
#include "orvanta/svg.hpp"
#include "pdf_structure.hpp"

#include <libxml/parser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orvanta;

namespace {

struct TCollect final : TByteSink {
    std::string bytes;
    void Write(std::span<const std::uint8_t> b) override { bytes.append(b.begin(), b.end()); }
};

// A measured page with names on it, made once: measuring asks the font engine, which
// is what the back ends must not need to be safe.
const TResolvedPage& Template() {
    static const TResolvedPage page = [] {
        TPageRequest r;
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
        // meet every kind of name, and a PDF a run is what bounds the speed.
        int texts = 0;
        std::erase_if(p.Items, [&](const TResolvedItem& item) {
            return std::holds_alternative<TResolvedText>(item) && ++texts > 12;
        });
        return p;
    }();
    return page;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

// fontconfig loses some of what it allocates while it reads its configuration, once per
// process, and libhyphen a few bytes of each pattern it parses: both outside this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libhyphen.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    Template();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<std::string> names(4);
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && k + 1 < names.size()) ++k;
        else names[k] += static_cast<char>(data[i]);
    }
    TResolvedPage page = Template();
    page.MonthName = names[0];
    int n = 0;
    for (TResolvedItem& item : page.Items)
        if (auto* t = std::get_if<TResolvedText>(&item)) {
            // Every other text keeps its own, so that the names meet the usual texts.
            if (n++ % 2 == 0) t->Text = names[1];
            t->Font.Name = names[2];
            if (!names[3].empty()) t->Metrics.Family = names[3];
        }
    const TRenderedPage rendered{&page, std::nullopt};

    TCollect svg;
    TSvgEncoder().Encode({&rendered, 1}, svg);
    xmlDocPtr doc = xmlReadMemory(svg.bytes.data(), static_cast<int>(svg.bytes.size()), "page.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) Fail("SVG is not well-formed", svg.bytes);
    xmlFreeDoc(doc);

    TCollect pdf;
    TPdfSettings settings;
    settings.CreationTime = size > 0 ? std::int64_t{data[0]} << 32 : 0; // up to far beyond 9999
    TPdfEncoder(settings).Encode({&rendered, 1}, pdf);
    const orvanta::testing::TPdfStructure read = orvanta::testing::ReadPdf(pdf.bytes);
    if (!read.Problems.empty() || read.Pages != 1) Fail("PDF is not sound", read.Problems);
    return 0;
}
