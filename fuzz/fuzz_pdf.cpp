// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary names (an event's, the month's, a font's) through the PDF back end: the PDF
// must be sound for qpdf, as "qpdf --check" reads it, with its one page. The first byte
// also sets the creation date, up to far beyond 9999. Slow by nature: Qt's writer takes
// two 10 MB buffers for each page it compresses.
#include "orvanta/pdf.hpp"
#include "output_page.hpp"
#include "pdf_structure.hpp"

using namespace orvanta;
using namespace orvanta::fuzzing;

// fontconfig loses some of what it allocates while it reads its configuration, once per
// process, and libhyphen a few bytes of each pattern it parses: both outside this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libhyphen.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Template();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<TResolvedPage> page = PageWithNames(data, size);
    if (!page) return 0;
    const TRenderedPage rendered{&*page, std::nullopt};
    TCollect pdf;
    TPdfSettings settings;
    settings.CreationTime = size > 0 ? std::int64_t{data[0]} << 32 : 0;
    TPdfEncoder(settings).Encode({&rendered, 1}, pdf);
    const orvanta::testing::TPdfStructure read = orvanta::testing::ReadPdf(pdf.bytes);
    if (!read.Problems.empty() || read.Pages != 1) Fail("PDF is not sound", read.Problems);
    return 0;
}
