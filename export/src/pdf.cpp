// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/pdf.hpp"

#include "orvanta/svg.hpp"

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

QColor ToQColor(TColor color, const TSystemPalette& palette) {
    const TRgb c = ResolveColor(color, palette);
    return {c.R, c.G, c.B};
}

void FillAll(QPainter& p, const std::vector<TFill>& fills, const TSystemPalette& palette) {
    for (const TFill& f : fills) p.fillRect(QRect(f.Rect.X, f.Rect.Y, f.Rect.W, f.Rect.H), ToQColor(f.Color, palette));
}

QFont PdfFont(const TTextOp& t) {
    QFont f(QString::fromStdString(t.Metrics->Family));
    f.setPixelSize(std::max(1, t.Metrics->PixelSize));
    f.setWeight((t.Font.Style & fsBold) ? QFont::Bold : QFont::Normal);
    f.setItalic((t.Font.Style & fsItalic) != 0);
    f.setUnderline((t.Font.Style & fsUnderline) != 0);
    f.setStrikeOut((t.Font.Style & fsStrikeOut) != 0);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

void DrawPage(QPainter& p, const TPageDescription& page, const TSystemPalette& palette) {
    for (const TPageOp& op : page.Ops) {
        if (const auto* r = std::get_if<TRectangleOp>(&op)) {
            FillAll(p, PixelFills(*r, page.Breite, page.Hoehe), palette);
        } else if (const auto* l = std::get_if<TLineOp>(&op)) {
            FillAll(p, PixelFills(*l, page.Breite, page.Hoehe), palette);
        } else if (const auto* t = std::get_if<TTextOp>(&op)) {
            const std::optional<TPixelRect> visible = VisibleTextBox(*t, page.Breite, page.Hoehe);
            if (!visible) continue;
            const QRect box(visible->X, visible->Y, visible->W, visible->H);
            p.save();
            p.setClipRect(box); // as on the raster: the glyphs stay inside their box
            p.fillRect(box, ToQColor(t->Brush, palette));
            p.setFont(PdfFont(*t));
            p.setPen(ToQColor(t->Font.Color, palette));
            p.drawText(QPointF(t->X, t->Y + t->Metrics->Ascent), QString::fromStdString(t->Text));
            p.restore();
        }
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

void FixInPlace(QByteArray& bytes, const std::vector<const TPageDescription*>& pages, const TPdfSettings& settings) {
    qsizetype from = 0;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(settings.CreationTime.value_or(0), QTimeZone::utc());
    ReplaceOnce(bytes, from, "/CreationDate (D:", when.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + "Z)");
    from = 0;
    for (const TPageDescription* page : pages) {
        const QByteArray box =
            Points(page->Breite * 72.0 / settings.Dpi) + " " + Points(page->Hoehe * 72.0 / settings.Dpi) + "]";
        ReplaceOnce(bytes, from, "/MediaBox [0 0 ", box);
    }
}

} // namespace

void EncodePdfDocument(const std::vector<const TPageDescription*>& pages, const TPdfSettings& settings,
                       TByteSink& sink) {
    if (pages.empty()) throw std::logic_error("a PDF document needs a page");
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
        writer.setTitle(QString::fromStdString(pages.size() == 1
                                                   ? pages[0]->MonthName + " " + std::to_string(pages[0]->Jahr)
                                                   : std::to_string(pages[0]->Jahr)));
        writer.setResolution(settings.Dpi);
        QPainter painter;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const TPageDescription& page = *pages[i];
            const QPageSize size(QSizeF(page.Breite * 72.0 / settings.Dpi, page.Hoehe * 72.0 / settings.Dpi),
                                 QPageSize::Point, QString(), QPageSize::ExactMatch);
            writer.setPageSize(size);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            if (i == 0) {
                if (!painter.begin(&writer)) throw std::runtime_error("Qt's PDF writer does not start");
            } else {
                writer.newPage();
            }
            DrawPage(painter, page, settings.Palette);
        }
        painter.end();
    }
    QByteArray bytes = buffer.data();
    FixInPlace(bytes, pages, settings);
    sink.Write({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
}

void TPdfEncoder::Encode(const TRenderedPage& page, TByteSink& sink) const {
    if (page.Description == nullptr) throw std::logic_error("the PDF encoder needs the page description");
    EncodePdfDocument({page.Description}, settings_, sink);
}

} // namespace orvanta
