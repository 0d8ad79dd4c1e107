// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary names (an event's, the month's, a font's) through the SVG back end: the SVG
// must be well-formed XML for libxml2. The PDF back end has a target of its own
// (fuzz_pdf): Qt's PDF writer takes two 10 MB buffers a page to compress it, which under
// AddressSanitizer held both targets to some 20 runs a second.
#include "orvanta/svg.hpp"
#include "output_page.hpp"

#include <libxml/parser.h>

using namespace orvanta;
using namespace orvanta::fuzzing;

// fontconfig loses some of what it allocates while it reads its configuration, once per
// process, and libhyphen a few bytes of each pattern it parses: both outside this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libhyphen.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    Template();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<TResolvedPage> page = PageWithNames(data, size);
    if (!page) return 0;
    const TRenderedPage rendered{&*page, std::nullopt};
    TCollect svg;
    TSvgEncoder().Encode({&rendered, 1}, svg);
    xmlDocPtr doc = xmlReadMemory(svg.bytes.data(), static_cast<int>(svg.bytes.size()), "page.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) Fail("SVG is not well-formed", svg.bytes);
    xmlFreeDoc(doc);
    return 0;
}
