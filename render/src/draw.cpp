// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/draw.hpp"

#include <QImage>

#include <algorithm>

namespace orvanta {

namespace {

// The picture into its rectangle, clipped to the surface; a picture smaller than its place
// (a file of less resolution than the print) is enlarged here.
void DrawPicture(const TResolvedPicture& item, TSurface& surface) {
    const TPicture& picture = *item.Picture;
    const TPixelRect& r = item.Rect;
    // An empty rectangle or picture draws nothing, which also keeps zero sizes away from the
    // QImage built below.
    if (r.W <= 0 || r.H <= 0 || picture.Width <= 0 || picture.Height <= 0) return;
    const std::uint8_t* rows = picture.Rgb.data();
    // The picture's rows are packed at 3 bytes per pixel; after scaling, the stride becomes Qt's
    // bytesPerLine instead, which may include padding.
    std::size_t stride = 3 * static_cast<std::size_t>(picture.Width);
    QImage scaled;
    // Scaling happens only when the sizes differ, and it ignores the aspect ratio, so an 800x600
    // picture placed in 1200x1200 is stretched to fill it exactly.
    if (picture.Width != r.W || picture.Height != r.H) {
        const QImage source(rows, picture.Width, picture.Height, static_cast<qsizetype>(stride), QImage::Format_RGB888);
        scaled = source.scaled(r.W, r.H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB888);
        // A null image from scaling is reported as running out of memory.
        if (scaled.isNull()) throw Error::OutOfMemory();
        rows = scaled.constBits();
        stride = static_cast<std::size_t>(scaled.bytesPerLine());
    }
    // Clipping worked through: with r.X = -10, r.W = 100 on a 50-wide surface, x0 = 0 and x1 = 50,
    // and the source read starts 10 pixels into its row.
    const std::int32_t x0 = std::max(r.X, 0), x1 = std::min(r.X + r.W, surface.Width());
    const std::int32_t y0 = std::max(r.Y, 0), y1 = std::min(r.Y + r.H, surface.Height());
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* from = rows + static_cast<std::size_t>(y - r.Y) * stride + 3 * std::size_t(x0 - r.X);
        std::uint8_t* to = surface.Row(y) + 3 * static_cast<std::size_t>(x0);
        for (std::int32_t x = x0; x < x1; ++x, from += 3, to += 3) {
            // The first and third bytes of each pixel swap places on the way to the surface.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
}

} // namespace

void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe) {
    canvas.Surface().Resize(Breite, Hoehe);
}

// Items are painted in list order, so later ones cover earlier ones; a recorded Failure is thrown
// only after the whole page is painted.
void PaintPage(const TResolvedPage& page, TCanvas& canvas) {
    PreparePageSurface(canvas, page.Breite, page.Hoehe);
    TSurface& surface = canvas.Surface();
    for (const TResolvedItem& item : page.Items) {
        if (const auto* f = std::get_if<TResolvedFill>(&item))
            surface.FillRect(f->Rect.X, f->Rect.Y, f->Rect.X + f->Rect.W, f->Rect.Y + f->Rect.H, f->Color);
        else if (const auto* t = std::get_if<TResolvedText>(&item)) canvas.TextRun(*t, page.PixelsPerInch);
        else DrawPicture(std::get<TResolvedPicture>(item), surface);
    }
    if (page.Failure) throw *page.Failure;
}

} // namespace orvanta
