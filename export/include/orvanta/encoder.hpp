// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An encoder turns laid-out pages into the bytes of one file format. It never sees a
// file: the bytes go to a sink, which the atomic file provides.
#pragma once

#include "orvanta/byte_sink.hpp"
#include "orvanta/formats.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/surface.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace orvanta {

// A page as the encoders receive it: laid out, and its pixels when it was painted.
struct TRenderedPage {
    const TResolvedPage* Page = nullptr;
    std::optional<TPixelView> Pixels;
};

// A document written page by page, so that a page (and its picture) can go as soon as it
// is in the document instead of waiting for the last one.
class TDocumentWriter {
public:
    virtual ~TDocumentWriter() = default;
    // The next page, drawn now; raises the format's error for a page it cannot hold.
    virtual void AddPage(const TResolvedPage& page) = 0;
    // The whole document to the sink, once every announced page is added.
    virtual void Finish(TByteSink& sink) = 0;
};

class TPageEncoder {
public:
    virtual ~TPageEncoder() = default;
    // The file name's extension, with its dot.
    virtual std::string_view Extension() const = 0;
    // Raises the format's error for a page size it cannot hold (at its resolution), before
    // any file exists.
    virtual void CheckSize(std::int32_t width, std::int32_t height, int pixelsPerInch) const = 0;
    // Whether it writes the painted pixels; otherwise it writes the laid-out page itself.
    virtual bool NeedsPixels() const = 0;
    // Whether all pages of a job go into one file of it (a document), or each into its own.
    virtual bool IsDocument() const { return false; }
    // One page, or a document's pages in order.
    virtual void Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const = 0;
    // A document of pageCount pages (a document's title depends on whether it holds one
    // page or more); only for documents.
    virtual std::unique_ptr<TDocumentWriter> StartDocument(std::size_t /*pageCount*/) const {
        throw std::logic_error("a format of a file a page writes no document");
    }
};

} // namespace orvanta
