// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/layout.hpp"

#include <algorithm>

namespace orvanta {

namespace {

TPixelRect Intersect(const TPixelRect& a, const TPixelRect& b) {
    const std::int64_t x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const std::int64_t x1 = std::min(std::int64_t{a.X} + a.W, std::int64_t{b.X} + b.W);
    const std::int64_t y1 = std::min(std::int64_t{a.Y} + a.H, std::int64_t{b.Y} + b.H);
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(std::max<std::int64_t>(0, x1 - x0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(0, y1 - y0))};
}

bool Inside(const TPixelRect& box, const TPixelRect& cell) {
    return box.X >= cell.X && std::int64_t{box.X} + box.W <= std::int64_t{cell.X} + cell.W && box.Y >= cell.Y &&
           std::int64_t{box.Y} + box.H <= std::int64_t{cell.Y} + cell.H;
}

// Centred on whole pixels, the spare pixel to the right and below.
std::int32_t Centre(std::int32_t start, std::int32_t room, std::int32_t size) {
    return static_cast<std::int32_t>(start + (std::int64_t{room} - size) / 2);
}

void AddFills(TResolvedPage& page, const std::vector<TFill>& fills, const TSystemPalette& palette) {
    for (const TFill& f : fills) page.Items.emplace_back(TResolvedFill{f.Rect, ResolveColor(f.Color, palette)});
}

} // namespace

TResolvedPage LayOutPage(const TPageRequest& request, const TRenderContext& context, const TMonthNames& monthNames,
                         TTextMeasurer& measurer) {
    const TPageDescription description = DescribeMonthPage(request, monthNames);
    TResolvedPage page;
    page.Breite = description.Breite;
    page.Hoehe = description.Hoehe;
    page.PixelsPerInch = context.PixelsPerInch;
    page.Jahr = description.Jahr;
    page.Monat = description.Monat;
    page.MonthName = description.MonthName;
    page.Failure = description.Failure;
    const TPixelRect sheet{0, 0, page.Breite, page.Hoehe};
    const TResolvedText* previous = nullptr;
    for (const TPageOp& op : description.Ops) {
        if (const auto* r = std::get_if<TRectangleOp>(&op)) {
            AddFills(page, PixelFills(*r, page.Breite, page.Hoehe), context.Palette);
            continue;
        }
        if (const auto* l = std::get_if<TLineOp>(&op)) {
            AddFills(page, PixelFills(*l, page.Breite, page.Hoehe), context.Palette);
            continue;
        }
        const TTextOp& t = std::get<TTextOp>(op);
        TResolvedText run;
        run.Role = t.Role;
        run.Row = t.Row;
        run.Column = t.Column;
        run.Day = t.Day;
        run.Text = t.Text;
        run.Font = t.Font;
        run.Metrics = measurer.Measure(t.Text, t.Font, context.PixelsPerInch);
        run.Color = ResolveColor(t.Font.Color, context.Palette);
        run.Brush = ResolveColor(t.Brush, context.Palette);
        run.Clip = t.Cell;
        run.Box = {t.X, t.Y, run.Metrics.Width, run.Metrics.Height};
        bool shown = true;
        if (t.Below && previous != nullptr && t.Cell) {
            // Under the day's number, on one line; left out rather than drawn over a neighbour.
            const TPixelRect& c = *t.Cell;
            run.Box.X = t.Centered ? Centre(c.X, c.W, run.Box.W) : previous->Box.X;
            run.Box.Y = static_cast<std::int32_t>(std::int64_t{previous->Box.Y} + previous->Box.H);
            shown = Inside(run.Box, c);
        } else if (t.Centered && t.Cell) {
            run.Box.X = Centre(t.Cell->X, t.Cell->W, run.Box.W);
            run.Box.Y = Centre(t.Cell->Y, t.Cell->H, run.Box.H);
        }
        if (shown) {
            TPixelRect visible = Intersect(run.Box, sheet);
            if (run.Clip) visible = Intersect(visible, *run.Clip);
            if (visible.W > 0 && visible.H > 0) run.Visible = visible;
        }
        page.Items.emplace_back(std::move(run));
        previous = &std::get<TResolvedText>(page.Items.back());
    }
    return page;
}

} // namespace orvanta
