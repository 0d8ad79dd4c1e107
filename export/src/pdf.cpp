// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/pdf.hpp"

#include "orvanta/qt_font.hpp"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHashFunctions>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include <cstdlib>
#include <stdexcept>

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

QColor ToQColor(TRgb c) { return {c.R, c.G, c.B}; }

void DrawPage(QPainter& p, const TResolvedPage& page) {
    for (const TResolvedItem& item : page.Items) {
        if (const auto* f = std::get_if<TResolvedFill>(&item)) {
            p.fillRect(QRect(f->Rect.X, f->Rect.Y, f->Rect.W, f->Rect.H), ToQColor(f->Color));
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
        p.drawText(QPointF(t.Box.X, t.Box.Y + t.Metrics.Ascent), QString::fromStdString(t.Text));
        p.restore();
    }
}

// Qt's writer keeps page sizes in whole points and dates the file now. Both are written
// in fixed-width fields, so they are set right in place: exact sizes, so that the page is
// exactly its pixels at its resolution, and the requested date, so that the same request
// gives the same bytes. The cross-reference offsets stay valid because no length changes.
void ReplaceOnce(QByteArray& bytes, qsizetype& from, const QByteArray& prefix, const QByteArray& value) {
    const qsizetype at = bytes.indexOf(prefix, from);
    if (at < 0) return;
    const qsizetype start = at + prefix.size();
    const qsizetype end = bytes.indexOf(value.back(), start);
    if (end < 0 || end - start + 1 != value.size()) return; // another width: leave Qt's value
    bytes.replace(start, value.size(), value);
    from = start + value.size();
}

QByteArray Points(double v) { return QByteArray::number(v, 'f', 6); }

void FixInPlace(QByteArray& bytes, std::span<const TRenderedPage> pages, const TPdfSettings& settings) {
    qsizetype from = 0;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(settings.CreationTime.value_or(0), QTimeZone::utc());
    ReplaceOnce(bytes, from, "/CreationDate (D:", when.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + "Z)");
    from = 0;
    for (const TRenderedPage& rendered : pages) {
        const TResolvedPage* page = rendered.Page;
        const QByteArray box = Points(page->Breite * 72.0 / page->PixelsPerInch) + " " +
                               Points(page->Hoehe * 72.0 / page->PixelsPerInch) + "]";
        ReplaceOnce(bytes, from, "/MediaBox [0 0 ", box);
    }
}

} // namespace

void TPdfEncoder::Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const {
    if (pages.empty()) throw std::logic_error("a PDF document needs a page");
    for (const TRenderedPage& p : pages)
        if (p.Page == nullptr) throw std::logic_error("the PDF encoder needs laid-out pages");
    const TPdfSettings& settings = settings_;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The writer keeps its fonts in a hash and writes them in its order: with the
    // process's random seed the same page would come out with its objects shuffled.
    QHashSeed::setDeterministicGlobalSeed();
    struct TRandomAgain {
        ~TRandomAgain() { QHashSeed::resetRandomGlobalSeed(); }
    } randomAgain;
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvanta"));
        writer.setTitle(QString::fromStdString(pages.size() == 1 ? pages[0].Page->MonthName + " " +
                                                                       std::to_string(pages[0].Page->Jahr)
                                                                 : std::to_string(pages[0].Page->Jahr)));
        writer.setResolution(pages[0].Page->PixelsPerInch);
        QPainter painter;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const TResolvedPage& page = *pages[i].Page;
            const QPageSize size(
                QSizeF(page.Breite * 72.0 / page.PixelsPerInch, page.Hoehe * 72.0 / page.PixelsPerInch),
                QPageSize::Point, QString(), QPageSize::ExactMatch);
            writer.setPageSize(size);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            if (i == 0) {
                if (!painter.begin(&writer)) throw std::runtime_error("Qt's PDF writer does not start");
            } else {
                writer.newPage();
            }
            DrawPage(painter, page);
        }
        painter.end();
    }
    QByteArray bytes = buffer.data();
    FixInPlace(bytes, pages, settings);
    sink.Write({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
}

} // namespace orvanta
