// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/draw.hpp"

namespace orvanta {

void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe) {
    canvas.Surface().Resize(Breite, Hoehe);
}

void PaintPage(const TResolvedPage& page, TCanvas& canvas) {
    PreparePageSurface(canvas, page.Breite, page.Hoehe);
    TSurface& surface = canvas.Surface();
    for (const TResolvedItem& item : page.Items) {
        if (const auto* f = std::get_if<TResolvedFill>(&item))
            surface.FillRect(f->Rect.X, f->Rect.Y, f->Rect.X + f->Rect.W, f->Rect.Y + f->Rect.H, f->Color);
        else canvas.TextRun(std::get<TResolvedText>(item), page.PixelsPerInch);
    }
    if (page.Failure) throw *page.Failure;
}

TResolvedPage DrawMonthPage(const TPageRequest& request, const TMonthNames& monthNames, const TRenderContext& context,
                            TTextMeasurer& measurer, TCanvas& canvas) {
    TResolvedPage page = LayOutPage(request, context, monthNames, measurer);
    PaintPage(page, canvas);
    return page;
}

} // namespace orvanta
