// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/draw.hpp"

#include <algorithm>

namespace orvanta {

void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe) {
    canvas.Surface().Resize(Breite, Hoehe);
}

namespace {
struct TRasterStep {
    TCanvas& canvas;
    std::int32_t Breite, Hoehe;
    void operator()(const TRectangleOp& r) const {
        canvas.BrushColor = r.Brush;
        canvas.Rectangle(r.X1, r.Y1, r.X2, r.Y2);
    }
    void operator()(const TLineOp& l) const {
        if (l.Width == 1) {
            canvas.MoveTo(l.X1, l.Y1);
            canvas.LineTo(l.X2, l.Y2);
            return;
        }
        const TRgb pen = ResolveColor(TCanvas::PenColor, canvas.Context.Palette);
        for (const TFill& f : PixelFills(l, Breite, Hoehe))
            canvas.Surface().FillRect(f.Rect.X, f.Rect.Y, f.Rect.X + f.Rect.W, f.Rect.Y + f.Rect.H, pen);
    }
    void operator()(const TTextOp& t) const {
        if (t.Omitted) return;
        canvas.ApplyFont(t.Font);
        canvas.BrushColor = t.Brush;
        canvas.TextClip = t.Cell;
        canvas.TextOut(t.X, t.Y, t.Text);
        canvas.TextClip.reset();
    }
};
} // namespace

bool NeedsMeasuring(const TPageDescription& page) {
    return std::any_of(page.Ops.begin(), page.Ops.end(), [](const TPageOp& op) {
        const auto* t = std::get_if<TTextOp>(&op);
        return t != nullptr && (t->Centered || t->Below);
    });
}

void DrawPage(const TPageDescription& page, const TRenderContext& context, TCanvas& canvas) {
    canvas.Context = context;
    PreparePageSurface(canvas, page.Breite, page.Hoehe);
    const TRasterStep step{canvas, page.Breite, page.Hoehe};
    for (const TPageOp& op : page.Ops) std::visit(step, op);
    if (page.Failure) throw *page.Failure;
}

TPageDescription DrawMonthPage(const TPageRequest& request, const TMonthNames& monthNames,
                               const TRenderContext& context, TCanvas& canvas) {
    TPageDescription page = DescribeMonthPage(request, monthNames);
    if (NeedsMeasuring(page)) MeasurePage(page, context);
    DrawPage(page, context, canvas);
    return page;
}

} // namespace orvanta
