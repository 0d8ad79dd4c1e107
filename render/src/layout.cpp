// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/layout.hpp"

#include "orvanta/panel_layout.hpp"

#include "entries.hpp"

#include <algorithm>

namespace orvanta {

namespace {

// The fills are appended in the order given, each with its colour resolved, so later ones paint
// over earlier ones.
void AddFills(TResolvedPage& page, const std::vector<TFill>& fills, const TSystemPalette& palette) {
    for (const TFill& f : fills) page.Items.emplace_back(TResolvedFill{f.Rect, ResolveColor(f.Color, palette)});
}

} // namespace

TResolvedPage LayOutPage(const TPageRequest& request, const TRenderContext& context, const TMonthNames& monthNames,
                         TTextMeasurer& measurer) {
    // Uses the German page language and passes no photo.
    return LayOutPage(request, context, monthNames, GermanPageLanguage(), measurer);
}

TResolvedPage LayOutPage(const TPageRequest& page, const TRenderContext& context, const TMonthNames& monthNames,
                         const TPageLanguage& language, TTextMeasurer& measurer, const TResolvedPicture* photo) {
    // Dispatches on the request's alternative. A panel request is turned into a TPanelPage first,
    // and whatever is neither wall nor panel is a grid request.
    if (const auto* wall = std::get_if<TWallPageRequest>(&page))
        return LayOutWallPage(*wall, context, language, measurer, photo);
    if (const auto* panel = std::get_if<TPanelPageRequest>(&page))
        return LayOutPanelPage(PanelPageOf(*panel), context, language, measurer);
    return LayOutGridPage(std::get<TGridPageRequest>(page), context, monthNames, measurer);
}

TResolvedPage LayOutGridPage(const TGridPageRequest& request, const TRenderContext& context,
                             const TMonthNames& monthNames, TTextMeasurer& measurer) {
    // The description's ops are turned into resolved items in their own order. Rectangles and
    // lines become pixel fills. Texts are measured and placed. `previous` holds the text placed
    // last, the day number, so that its entries can start below it.
    const TPageDescription description = DescribeMonthPage(request, monthNames);
    TResolvedPage page;
    page.Breite = description.Breite;
    page.Hoehe = description.Hoehe;
    page.PixelsPerInch = context.PixelsPerInch;
    page.Jahr = description.Jahr;
    page.Monat = description.Monat;
    page.Name = description.MonthName;
    page.Failure = description.Failure;
    const TPixelRect sheet{0, 0, page.Breite, page.Hoehe};
    const TResolvedText* previous = nullptr;
    for (std::size_t k = 0; k < description.Ops.size(); ++k) {
        const TPageOp& op = description.Ops[k];
        if (const auto* r = std::get_if<TRectangleOp>(&op)) {
            AddFills(page, PixelFills(*r, page.Breite, page.Hoehe), context.Palette);
            continue;
        }
        if (const auto* l = std::get_if<TLineOp>(&op)) {
            AddFills(page, PixelFills(*l, page.Breite, page.Hoehe), context.Palette);
            continue;
        }
        const TTextOp& t = std::get<TTextOp>(op);
        // The first entry of a day only groups when it follows a placed text and has a cell. It
        // then collects every DayName op of the same day that follows without a break.
        if (t.Role == TTextRole::DayName && t.Below && previous != nullptr && t.Cell) {
            // The day's entries, one under the other from the cell's left edge, below its number.
            std::vector<TEntryText> entries;
            for (; k < description.Ops.size(); ++k) {
                const auto* e = std::get_if<TTextOp>(&description.Ops[k]);
                if (e == nullptr || e->Role != TTextRole::DayName || e->Day != t.Day) break;
                entries.push_back({e->Text, ResolveColor(e->Font.Color, context.Palette), e->Shortened});
            }
            // The inner loop stops one op past the group, and the outer loop's step would
            // otherwise skip that op.
            --k;
            const TPixelRect& c = *t.Cell;
            // The room runs from the bottom of the day number's box to the cell's bottom and is
            // worked out in 64 bits. For example, a box at Y 100 with H 30 in a cell at Y 90 with
            // H 120 gives a room at Y 130 with H 80. The height never goes below 0.
            const std::int64_t top = std::int64_t{previous->Box.Y} + previous->Box.H;
            const TPixelRect room{c.X, static_cast<std::int32_t>(top), c.W,
                                  static_cast<std::int32_t>(std::max<std::int64_t>(0, c.Y + std::int64_t{c.H} - top))};
            const TRgb brush = ResolveColor(t.Brush, context.Palette);
            // Without its own minimum name size, the marking's entries are shrunk to no less than
            // 5.
            TFittedEntries fitted = FitEntries(entries, room, c, sheet, t.Font, request.Marking.NameMinSize.value_or(5),
                                               brush, context.PixelsPerInch, measurer);
            for (TResolvedText& run : fitted.Runs) {
                run.Row = t.Row;
                run.Column = t.Column;
                run.Day = t.Day;
                page.Items.emplace_back(std::move(run));
            }
            // Told holds indices into `entries` for entries that did not fit. Each is recorded
            // with its date in LeftOut.
            for (const std::size_t i : fitted.Told)
                page.LeftOut.push_back({{page.Jahr, page.Monat, t.Day}, entries[i].Text});
            // A later entry op needs a fresh day number before it is grouped again.
            previous = nullptr;
            continue;
        }
        TResolvedText run = PlacedText(t.Role, t.Text, t.Font, ResolveColor(t.Font.Color, context.Palette),
                                       ResolveColor(t.Brush, context.Palette), t.Cell, sheet, t.X, t.Y, t.Centered,
                                       context.PixelsPerInch, measurer);
        run.Row = t.Row;
        run.Column = t.Column;
        run.Day = t.Day;
        page.Items.emplace_back(std::move(run));
        previous = &std::get<TResolvedText>(page.Items.back());
    }
    return page;
}

} // namespace orvanta
