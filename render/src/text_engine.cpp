// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_engine.hpp"

#include "orvanta/draw.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/qt_font.hpp"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvanta {

// Builds a Qt font of the given family at an exact pixel size, carrying bold, italic, underline
// and strike-out over from the spec's style bits.
QFont FaceFont(const TFontSpec& spec, std::string_view family, int pixelSize) {
    QFont f(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
    f.setPixelSize(pixelSize);
    f.setWeight((spec.Style & fsBold) ? QFont::Bold : QFont::Normal);
    f.setItalic((spec.Style & fsItalic) != 0);
    f.setUnderline((spec.Style & fsUnderline) != 0);
    f.setStrikeOut((spec.Style & fsStrikeOut) != 0);
    // Vertical hinting keeps stems crisp for print but leaves advance widths as designed,
    // so text widths do not depend on a hinting style; grey anti-aliasing rather than
    // sub-pixel colour fringes, which belong to one screen, not to a file.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return f;
}

// The spec's size is converted to pixels at ppi and clamped to 1..16384.
QFont TTextEngine::MakeFont(const TFontSpec& spec, int ppi) {
    // Below one pixel a font has no meaning, and far above a page's size it only costs.
    return FaceFont(spec, spec.Name, std::clamp(FontPixelHeight(spec.Size, ppi), 1, 16384));
}

// Linear search over at most 16 cached fonts, keyed by spec and ppi. A hit does not reorder the
// cache, so when it is full the entry that was added first is evicted, whether or not it is still
// in use.
TTextEngine::Entry& TTextEngine::Lookup(const TFontSpec& spec, int ppi) {
    for (Entry& e : cache_)
        if (e.ppi == ppi && e.spec == spec) return e;
    if (cache_.size() >= 16) cache_.erase(cache_.begin());
    QFont font = MakeFont(spec, ppi);
    // family is left empty here and filled on the first Measure for this entry.
    cache_.push_back(Entry{spec, ppi, font, QFontMetrics(font), {}});
    return cache_.back();
}

namespace {
QString FromUtf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The box TextOut fills: advance width x (ascent + descent).
TSize BoxOf(const QFontMetrics& m, const QString& text) {
    return {m.horizontalAdvance(text), m.ascent() + m.descent()};
}
} // namespace

TTextMetrics TTextEngine::Measure(std::string_view utf8, const TFontSpec& spec, int ppi) {
    Entry& e = Lookup(spec, ppi);
    // Asking QFontInfo for the face actually resolved is done once per entry and then reused.
    if (e.family.empty()) e.family = QFontInfo(e.font).family().toStdString();
    const TSize box = BoxOf(e.metrics, FromUtf8(utf8));
    return {box.Width, box.Height, e.metrics.ascent(), e.font.pixelSize(), e.family};
}

// The text is drawn with its box's top-left at (X, Y), clipped to the surface and, if given, to
// clip. The full unclipped box is returned even when nothing is drawn. The bounds are computed in
// 64 bits so that X + Width cannot overflow.
TSize TTextEngine::Draw(TSurface& surface, std::int32_t X, std::int32_t Y, std::string_view utf8, const TFontSpec& spec,
                        TRgb fg, TRgb bg, int ppi, const std::optional<TPixelRect>& clip) {
    const Entry& e = Lookup(spec, ppi);
    const QString text = FromUtf8(utf8);
    const TSize box = BoxOf(e.metrics, text);

    // Only the part of the box that lies on the surface is rendered.
    std::int64_t x0 = std::max<std::int64_t>(X, 0);
    std::int64_t y0 = std::max<std::int64_t>(Y, 0);
    std::int64_t x1 = std::min<std::int64_t>(std::int64_t{X} + box.Width, surface.Width());
    std::int64_t y1 = std::min<std::int64_t>(std::int64_t{Y} + box.Height, surface.Height());
    if (clip) {
        x0 = std::max<std::int64_t>(x0, clip->X);
        y0 = std::max<std::int64_t>(y0, clip->Y);
        x1 = std::min<std::int64_t>(x1, std::int64_t{clip->X} + clip->W);
        y1 = std::min<std::int64_t>(y1, std::int64_t{clip->Y} + clip->H);
    }
    if (x0 >= x1 || y0 >= y1) return box;
    Render(surface,
           {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
            static_cast<std::int32_t>(y1 - y0)},
           X, Y + e.metrics.ascent(), e.font, text, fg, bg);
    return box;
}

// Uses the visible area and box already worked out for the run, so no clipping is done here. A run
// with no visible area draws nothing.
void TTextEngine::Paint(TSurface& surface, const TResolvedText& run, int ppi) {
    if (!run.Visible) return;
    Render(surface, *run.Visible, run.Box.X, run.Box.Y + run.Metrics.Ascent, Lookup(run.Font, ppi).font,
           FromUtf8(run.Text), run.Color, run.Brush);
}

// Draws into a scratch image the size of the area, shifted so that the area's top-left is the
// image origin. It fills the area with bg first, so every pixel of the area on the surface is
// overwritten, not blended. The scratch image only ever grows, to the largest area drawn so far.
void TTextEngine::Render(TSurface& surface, const TPixelRect& area, std::int32_t x, std::int32_t baseline,
                         const QFont& font, const QString& text, TRgb fg, TRgb bg) {
    const int w = area.W;
    const int h = area.H;
    if (scratch_.width() < w || scratch_.height() < h)
        scratch_ = QImage(std::max(w, scratch_.width()), std::max(h, scratch_.height()), QImage::Format_RGB32);
    if (scratch_.isNull()) throw Error::OutOfMemory(); // Qt reports a failed allocation as a null image
    {
        QPainter p(&scratch_);
        // The scratch image may be larger than the area and hold older pixels; clipping to w × h
        // keeps the drawing, and the copy below, inside the area.
        p.setClipRect(0, 0, w, h);
        p.fillRect(0, 0, w, h, QColor(bg.R, bg.G, bg.B));
        p.setFont(font);
        p.setPen(QColor(fg.R, fg.G, fg.B));
        p.drawText(QPointF(static_cast<double>(x - area.X), static_cast<double>(baseline - area.Y)), text);
    }
    // Scratch pixels are 32-bit RGB values. The surface takes them as blue, green, red bytes.
    for (int row = 0; row < h; ++row) {
        const auto* src = reinterpret_cast<const QRgb*>(scratch_.constScanLine(row));
        std::uint8_t* dst = surface.Row(area.Y + row) + 3 * static_cast<std::size_t>(area.X);
        for (int col = 0; col < w; ++col, dst += 3) {
            dst[0] = static_cast<std::uint8_t>(qBlue(src[col]));
            dst[1] = static_cast<std::uint8_t>(qGreen(src[col]));
            dst[2] = static_cast<std::uint8_t>(qRed(src[col]));
        }
    }
}

namespace {
// Faces fontconfig stands in for with a metric-compatible one: the page keeps its widths.
bool IsMetricTwin(const QString& requested, const QString& resolved) {
    // Pairs of requested and resolved family names, compared without regard to case.
    static const std::pair<const char*, const char*> twins[] = {
        {"arial", "liberation sans"},  {"helvetica", "liberation sans"},   {"times new roman", "liberation serif"},
        {"times", "liberation serif"}, {"courier new", "liberation mono"}, {"courier", "liberation mono"},
    };
    for (const auto& [a, b] : twins)
        if (requested.compare(QLatin1String(a), Qt::CaseInsensitive) == 0 &&
            resolved.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Resolves each font at 96 ppi. It throws NoFont if the system has no families, the font resolves
// to no family, or the resolved face has no digit zero. A substituted face, other than one of the
// same name or a metric twin, adds a note, and repeated notes are kept once. When MemoryIsShort
// reports true, out of memory is thrown instead.
std::vector<std::string> CheckFonts(const std::vector<TFontSpec>& fonts) {
    std::vector<std::string> notes;
    const bool anyFace = !QFontDatabase::families().isEmpty();
    for (const TFontSpec& spec : fonts) {
        const QFont font = TTextEngine::MakeFont(spec, 96);
        const QString resolved = QFontInfo(font).family();
        // Without a real face every glyph would be drawn as a missing-glyph box.
        if (!anyFace || resolved.isEmpty() || !QFontMetrics(font).inFontUcs4(U'0')) {
            if (MemoryIsShort()) throw Error::OutOfMemory();
            throw Error(ErrorKind::NoFont, "Keine Schrift verfügbar: fontconfig findet keine Schriftart mit Ziffern, "
                                           "jeder Text würde als leeres Kästchen gezeichnet");
        }
        const QString requested = QString::fromStdString(spec.Name);
        if (resolved.compare(requested, Qt::CaseInsensitive) == 0 || IsMetricTwin(requested, resolved)) continue;
        if (MemoryIsShort()) throw Error::OutOfMemory();
        std::string note = "Schrift \"" + spec.Name + "\" ist nicht installiert, stattdessen wird \"" +
                           resolved.toStdString() + "\" verwendet";
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
    }
    return notes;
}

// Each measurer owns its own text engine, and with it its own font cache and scratch image.
TFontEngineMeasurer::TFontEngineMeasurer(const TFontEngineSession&) : engine_(std::make_unique<TTextEngine>()) {}
TFontEngineMeasurer::~TFontEngineMeasurer() = default;

TTextMetrics TFontEngineMeasurer::Measure(std::string_view utf8, const TFontSpec& spec, int pixelsPerInch) {
    return engine_->Measure(utf8, spec, pixelsPerInch);
}

} // namespace orvanta
