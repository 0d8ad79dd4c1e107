// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/pdf.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/painter.hpp"
#include "orvanta/qt_font.hpp"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

std::optional<std::int64_t> SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0) return std::nullopt;
    return value;
}

namespace {

// Qt's conversion, as the raster's text engine makes it: a broken UTF-8 sequence becomes
// U+FFFD, so the PDF shows what the raster shows and its strings stay valid UTF-16.
QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QColor ToQColor(TRgb c) { return {c.R, c.G, c.B}; }

} // namespace

void DrawPage(QPainter& p, const TResolvedPage& page) {
    for (const TResolvedItem& item : page.Items) {
        if (const auto* f = std::get_if<TResolvedFill>(&item)) {
            p.fillRect(QRect(f->Rect.X, f->Rect.Y, f->Rect.W, f->Rect.H), ToQColor(f->Color));
            continue;
        }
        if (const auto* picture = std::get_if<TResolvedPicture>(&item)) {
            const TPicture& pic = *picture->Picture;
            const QImage image(pic.Rgb.data(), pic.Width, pic.Height, 3 * static_cast<qsizetype>(pic.Width),
                               QImage::Format_RGB888);
            // Qt's PDF writer stores an image as JPEG unless told to keep it lossless: a
            // photo read from a JPEG stays one, any other picture keeps its exact pixels.
            p.save();
            p.setRenderHint(QPainter::LosslessImageRendering, !pic.Photographic);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const TPixelRect& r = picture->Rect;
            p.drawImage(QRect(r.X, r.Y, r.W, r.H), image);
            p.restore();
            continue;
        }
        const TResolvedText& t = std::get<TResolvedText>(item);
        if (!t.Visible) continue;
        const QRect box(t.Visible->X, t.Visible->Y, t.Visible->W, t.Visible->H);
        p.save();
        p.setClipRect(box); // as on the raster: the glyphs stay inside their box
        p.fillRect(box, ToQColor(t.Brush));
        p.setFont(FaceFont(t.Font, t.Metrics.Family, t.Metrics.PixelSize));
        p.setPen(ToQColor(t.Color));
        p.drawText(QPointF(t.Box.X, t.Box.Y + t.Metrics.Ascent), Text(t.Text));
        p.restore();
    }
}

namespace {

Error FixUpFailed(const std::string& what) {
    return {ErrorKind::StreamWrite, "Die PDF-Datei lässt sich nicht fertigstellen: " + what};
}

// Reads the decimal number at `at`; -1 when there is none.
qsizetype NumberAt(const QByteArray& bytes, qsizetype at, qsizetype* end = nullptr) {
    qsizetype value = 0, i = at;
    for (; i < bytes.size() && i - at < 18 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + (bytes[i] - '0');
    if (end != nullptr) *end = i;
    return i == at ? -1 : value;
}

QByteArray Digits(qsizetype value, int width) {
    QByteArray text = QByteArray::number(value);
    return width > text.size() ? QByteArray(width - text.size(), '0') + text : text;
}

// Qt's writer keeps page sizes in whole points and dates the file now, in local time. Both
// are set right afterwards: exact sizes, so that the page is exactly its pixels at its
// resolution, and the requested date in UTC, so that the same request gives the same bytes
// in any time zone. A value of another width moves what follows it, and the
// cross-reference table with it. A fix-up that finds nothing to fix is an error: a Qt that
// writes otherwise must not give a file that is silently not what was asked.
class TFixUps {
public:
    explicit TFixUps(const QByteArray& bytes) : bytes_(bytes) {}

    // Replaces what stands between the first `prefix` at or after `from` and the next `end`;
    // returns where the search for the next one goes on.
    qsizetype Replace(qsizetype from, const QByteArray& prefix, char end, const QByteArray& value) {
        const qsizetype at = bytes_.indexOf(prefix, from);
        if (at < 0) throw FixUpFailed("\"" + prefix.toStdString() + "\" fehlt");
        const qsizetype start = at + prefix.size();
        const qsizetype stop = bytes_.indexOf(end, start);
        if (stop < 0) throw FixUpFailed("\"" + prefix.toStdString() + "\" endet nicht");
        edits_.push_back({start, stop - start, value});
        return stop;
    }

    // Writes the fixed-up file to the sink, in pieces: a document of photos is large, and a
    // second copy of it would double what the year holds at its end. Everything that can
    // fail is found before the first byte goes out.
    void WriteTo(TByteSink& sink) {
        std::sort(edits_.begin(), edits_.end(), [](const TEdit& a, const TEdit& b) { return a.At < b.At; });
        const auto moved = [&](qsizetype offset) {
            for (const TEdit& e : edits_)
                if (e.At < offset) offset += e.Value.size() - e.Length;
            return offset;
        };
        // The table as Qt writes it: "xref", one section "0 <count>", entries of 20 bytes.
        const qsizetype startxref = bytes_.lastIndexOf("startxref\n");
        const qsizetype xref = startxref < 0 ? -1 : NumberAt(bytes_, startxref + 10);
        qsizetype afterCount = 0;
        const qsizetype count =
            xref < 0 || !bytes_.mid(xref, 7).startsWith("xref\n0 ") ? -1 : NumberAt(bytes_, xref + 7, &afterCount);
        if (count < 0 || afterCount + 1 + 20 * count > startxref || edits_.empty() || edits_.back().At > xref)
            throw FixUpFailed("die Querverweistabelle ist nicht, wie Qt sie schreibt");
        while (afterCount < bytes_.size() && (bytes_[afterCount] == ' ' || bytes_[afterCount] == '\r')) ++afterCount;
        const qsizetype entries = afterCount + 1;

        // The table up to the number after "startxref", with every offset moved.
        QByteArray table = bytes_.mid(xref, startxref + 10 - xref);
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype entry = entries - xref + 20 * i;
            if (table[entry + 17] != 'n') continue; // the free entry
            const qsizetype offset = NumberAt(table, entry);
            if (offset < 0) throw FixUpFailed("ein Eintrag der Querverweistabelle ist keine Zahl");
            table.replace(entry, 10, Digits(moved(offset), 10));
        }
        qsizetype xrefEnd = 0;
        NumberAt(bytes_, startxref + 10, &xrefEnd);
        table += QByteArray::number(moved(xref));

        const auto write = [&](const char* data, qsizetype size) {
            sink.Write({reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)});
        };
        qsizetype copied = 0;
        for (const TEdit& e : edits_) {
            write(bytes_.constData() + copied, e.At - copied);
            write(e.Value.constData(), e.Value.size());
            copied = e.At + e.Length;
        }
        write(bytes_.constData() + copied, xref - copied);
        write(table.constData(), table.size());
        write(bytes_.constData() + xrefEnd, bytes_.size() - xrefEnd);
    }

private:
    struct TEdit {
        qsizetype At, Length;
        QByteArray Value;
    };
    const QByteArray& bytes_;
    std::vector<TEdit> edits_;
};

QByteArray Points(double v) { return QByteArray::number(v, 'f', 6); }

// 9999-12-31 23:59:59 UTC, the last second a PDF date's four-digit year holds.
constexpr std::int64_t kLastPdfSecond = 253402300799;

} // namespace

namespace {

// What the fix-up needs of a page: its exact size. A document keeps these, not its pages.
struct TPageSize {
    std::int32_t Width, Height;
    int PixelsPerInch;
};

void FixUp(const QByteArray& qtBytes, std::span<const TPageSize> pages, const TPdfSettings& settings, TByteSink& sink) {
    TFixUps fixUps(qtBytes);
    fixUps.Replace(0, "/CreationDate (", ')', QByteArray::fromStdString(PdfDate(settings.CreationTime.value_or(0))));
    qsizetype from = 0;
    for (const TPageSize& page : pages) {
        const QByteArray box =
            Points(page.Width * 72.0 / page.PixelsPerInch) + " " + Points(page.Height * 72.0 / page.PixelsPerInch);
        from = fixUps.Replace(from, "/MediaBox [0 0 ", ']', box);
    }
    fixUps.WriteTo(sink);
}

} // namespace

std::string FixUpPdf(std::string_view qtBytes, std::span<const TRenderedPage> pages, const TPdfSettings& settings) {
    std::vector<TPageSize> sizes;
    for (const TRenderedPage& rendered : pages)
        sizes.push_back({rendered.Page->Breite, rendered.Page->Hoehe, rendered.Page->PixelsPerInch});
    struct TCollect final : TByteSink {
        std::string Bytes;
        void Write(std::span<const std::uint8_t> bytes) override { Bytes.append(bytes.begin(), bytes.end()); }
    } out;
    FixUp(QByteArray(qtBytes.data(), static_cast<qsizetype>(qtBytes.size())), sizes, settings, out);
    return std::move(out.Bytes);
}

std::string PdfDate(std::int64_t secondsSince1970) {
    using namespace std::chrono;
    const std::int64_t t = std::clamp<std::int64_t>(secondsSince1970, 0, kLastPdfSecond);
    const year_month_day date{sys_days{days{t / 86400}}};
    const std::int64_t s = t % 86400;
    return ("D:" + Digits(static_cast<int>(date.year()), 4) + Digits(static_cast<unsigned>(date.month()), 2) +
            Digits(static_cast<unsigned>(date.day()), 2) + Digits(s / 3600, 2) + Digits(s / 60 % 60, 2) +
            Digits(s % 60, 2) + "Z")
        .toStdString();
}

void CheckPdfPageSize(std::int32_t width, std::int32_t height, int dpi) {
    const auto points = [&](std::int32_t pixels) { return std::int64_t{pixels} * 72; }; // times dpi
    const std::int64_t limit = std::int64_t{kMaxPdfPageSide} * dpi;
    if (points(width) <= limit && points(height) <= limit) return;
    const auto rounded = [&](std::int32_t pixels) { return std::to_string((points(pixels) + dpi - 1) / dpi); };
    throw Error(ErrorKind::FileTooLarge, "Die Seite ist zu groß für eine PDF-Datei: " + rounded(width) + " × " +
                                             rounded(height) + " Punkt, höchstens " + std::to_string(kMaxPdfPageSide) +
                                             " × " + std::to_string(kMaxPdfPageSide) + " sind möglich");
}

void TPdfEncoder::CheckSize(std::int32_t width, std::int32_t height, int pixelsPerInch) const {
    CheckPdfPageSize(width, height, pixelsPerInch);
}

namespace {

// Qt's writer and its painter stay open between pages: Qt writes each page's objects, its
// images included, to the buffer as it goes, so the buffer holds the compressed document
// and nothing holds the pages.
class TPdfDocumentWriter final : public TDocumentWriter {
public:
    TPdfDocumentWriter(std::size_t pageCount, const TPdfSettings& settings)
        : pageCount_(pageCount), settings_(settings) {
        if (pageCount == 0) throw std::logic_error("a PDF document needs a page");
    }

    void AddPage(const TResolvedPage& page) override {
        if (sizes_.size() == pageCount_) throw std::logic_error("more pages than the PDF document was started for");
        CheckPdfPageSize(page.Breite, page.Hoehe, page.PixelsPerInch);
        const bool first = sizes_.empty();
        if (first) {
            buffer_.open(QIODevice::WriteOnly);
            writer_ = std::make_unique<QPdfWriter>(&buffer_);
            writer_->setCreator(QStringLiteral("Orvanta"));
            writer_->setTitle(
                Text(pageCount_ == 1 ? page.Name + " " + std::to_string(page.Jahr) : std::to_string(page.Jahr)));
            writer_->setResolution(page.PixelsPerInch);
        }
        const QPageSize size(QSizeF(page.Breite * 72.0 / page.PixelsPerInch, page.Hoehe * 72.0 / page.PixelsPerInch),
                             QPageSize::Point, QString(), QPageSize::ExactMatch);
        writer_->setPageSize(size);
        writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
        if (first) {
            if (!painter_.begin(writer_.get())) throw std::runtime_error("Qt's PDF writer does not start");
        } else if (!writer_->newPage()) {
            throw std::runtime_error("Qt's PDF writer does not start a new page");
        }
        sizes_.push_back({page.Breite, page.Hoehe, page.PixelsPerInch});
        DrawPage(painter_, page);
    }

    void Finish(TByteSink& sink) override {
        if (sizes_.size() != pageCount_) throw std::logic_error("the PDF document misses pages");
        painter_.end();
        writer_.reset(); // Qt's writer writes the document's end when it goes
        FixUp(buffer_.data(), sizes_, settings_, sink);
    }

private:
    const std::size_t pageCount_;
    const TPdfSettings settings_;
    std::vector<TPageSize> sizes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_; // last: ends before the writer and the buffer go
};

} // namespace

std::unique_ptr<TDocumentWriter> TPdfEncoder::StartDocument(std::size_t pageCount) const {
    return std::make_unique<TPdfDocumentWriter>(pageCount, settings_);
}

void TPdfEncoder::Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const {
    if (pages.empty()) throw std::logic_error("a PDF document needs a page");
    for (const TRenderedPage& p : pages) {
        if (p.Page == nullptr) throw std::logic_error("the PDF encoder needs laid-out pages");
        CheckPdfPageSize(p.Page->Breite, p.Page->Hoehe, p.Page->PixelsPerInch);
    }
    const std::unique_ptr<TDocumentWriter> document = StartDocument(pages.size());
    for (const TRenderedPage& p : pages) document->AddPage(*p.Page);
    document->Finish(sink);
}

} // namespace orvanta
