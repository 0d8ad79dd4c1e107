// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Vector PDF through Qt's PDF writer: fills on whole pixels of the page's resolution,
// texts as real text in embedded subset fonts. The same request gives the same bytes.
#pragma once

#include "orvanta/encoder.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

struct TPdfSettings {
    // Seconds since 1970 (SOURCE_DATE_EPOCH); none: 1970. A time past 9999, which a PDF date
    // cannot hold, is written as its last second, 9999-12-31 23:59:59 UTC.
    std::optional<std::int64_t> CreationTime;
};

// The largest page side PDF readers take, in units of 1/72 inch.
constexpr std::int32_t kMaxPdfPageSide = 14400;
// Raises the German "zu groß" error for a page whose side at dpi exceeds kMaxPdfPageSide.
void CheckPdfPageSize(std::int32_t width, std::int32_t height, int dpi);
// A PDF date of a time in UTC, "D:YYYYMMDDHHmmSSZ", clamped to 1970 ... 9999.
std::string PdfDate(std::int64_t secondsSince1970);

// The settings' creation time from SOURCE_DATE_EPOCH, as packaging tools set it.
std::optional<std::int64_t> SourceDateEpoch();

// Sets the date and the exact page sizes in what Qt's writer wrote (the pages in their
// order); raises an error when any of them is not where Qt writes it.
std::string FixUpPdf(std::string_view qtBytes, std::span<const TRenderedPage> pages, const TPdfSettings& settings);

class TPdfEncoder final : public TPageEncoder {
public:
    explicit TPdfEncoder(TPdfSettings settings = {}) : settings_(settings) {}
    std::string_view Extension() const override { return ExtensionOf(TOutputFormat::Pdf); }
    void CheckSize(std::int32_t width, std::int32_t height, int pixelsPerInch) const override;
    bool NeedsPixels() const override { return false; }
    bool IsDocument() const override { return true; }
    // A page each, of size pixels / the page's pixels per inch. Raises the size error
    // before anything is drawn.
    void Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const override;
    std::unique_ptr<TDocumentWriter> StartDocument(std::size_t pageCount) const override;

private:
    TPdfSettings settings_;
};

} // namespace orvanta
