// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A page laid out once: the description's rectangles and lines as the fills of whole
// pixels they come to, and every text measured and placed, all in RGB. Back ends (the
// raster, PDF, SVG) only execute it; nothing is added to it afterwards.
#pragma once

#include "orvanta/page.hpp"
#include "orvanta/render_context.hpp"
#include "orvanta/text_measurer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvanta {

struct TResolvedFill {
    TPixelRect Rect;
    TRgb Color;
    friend bool operator==(const TResolvedFill&, const TResolvedFill&) = default;
};

// A text run in its final place: Box is its advance width x line height (it may reach
// past the page); the baseline lies Metrics.Ascent below Box.Y. The box is filled with
// Brush and the glyphs drawn in Color, both inside Visible only; a run without Visible
// (left out, or wholly off the page or its cell) inks nothing.
struct TResolvedText {
    TTextRole Role = TTextRole::DayNumber;
    std::int32_t Row = 0, Column = 0, Day = 0;
    std::string Text;
    TPixelRect Box;
    std::optional<TPixelRect> Clip; // the cell it must stay in, where it has one
    std::optional<TPixelRect> Visible;
    TFontSpec Font;       // the face as asked for (name, points, style)
    TTextMetrics Metrics; // the face really used, its pixel size, the box's size and ascent
    TRgb Color, Brush;
    friend bool operator==(const TResolvedText&, const TResolvedText&) = default;
};

// A photo in its place: the picture is drawn into Rect, scaled where its own size differs
// (a picture is never made larger than its file). Nothing lies under it or over it.
struct TResolvedPicture {
    TPixelRect Rect;
    std::shared_ptr<const TPicture> Picture;
    friend bool operator==(const TResolvedPicture&, const TResolvedPicture&) = default;
};

using TResolvedItem = std::variant<TResolvedFill, TResolvedText, TResolvedPicture>;

// An entry of a day that its cell does not show in full: the front end tells the user.
struct TLeftOutEntry {
    TDate Date;
    std::string Name;
    // A period's or a bar's name left out of a week row (from Date's on) whose days are too
    // few for it; it stands where the period has room.
    bool TooFewDays = false;
    friend bool operator==(const TLeftOutEntry&, const TLeftOutEntry&) = default;
};

struct TResolvedPage {
    std::int32_t Breite = 0, Hoehe = 0;
    int PixelsPerInch = 96; // fonts were sized at this; the physical page is pixels / this inches
    std::int32_t Jahr = 0, Monat = 0;
    // What the page is called, with its year in the documents' titles: a month's name, or the
    // year page's and the cover's own word.
    std::string Name;
    std::vector<TResolvedItem> Items;   // in drawing order
    std::vector<TLeftOutEntry> LeftOut; // in date order
    // A date the calendar refused: the page is drawn as far as Items go, then this is raised.
    std::optional<Error> Failure;
};

// Where a month's photo goes on a wall page: the upper HeightPercent of the room inside
// the margins.
TPixelRect PhotoRoom(const TWallPageRequest& request, int pixelsPerInch);

// How a picture of sourceWidth x sourceHeight (upright) fills `room`: the part of it used,
// the size it is scaled to (the room's pixels, never more than that part's own) and where
// it lands; Dpi is its resolution on paper. A filling picture is cut around its middle
// across, and where `focus` says up and down.
struct TPhotoPlan {
    TPictureCut Cut;
    std::int32_t Width = 0, Height = 0;
    TPixelRect Rect;
    double Dpi = 0;
};
TPhotoPlan PlanPhoto(std::int32_t sourceWidth, std::int32_t sourceHeight, const TPixelRect& room, TPhotoFit fit,
                     int pixelsPerInch, TPhotoFocus focus = TPhotoFocus::Middle);

// Describes the page, measures each text once with `measurer`, places the centred texts
// and the day names, and resolves every colour in the context's palette. A wall page
// takes its words from `language`, the grid its month names from monthNames.
// A wall page with a photo (PhotoRoom's place, planned by PlanPhoto) lays the calendar out below it.
TResolvedPage LayOutPage(const TPageRequest& page, const TRenderContext& context, const TMonthNames& monthNames,
                         const TPageLanguage& language, TTextMeasurer& measurer,
                         const TResolvedPicture* photo = nullptr);
// The same with the German words for a wall page.
TResolvedPage LayOutPage(const TPageRequest& page, const TRenderContext& context, const TMonthNames& monthNames,
                         TTextMeasurer& measurer);

// The seed's grid (DescribeMonthPage) laid out.
TResolvedPage LayOutGridPage(const TGridPageRequest& request, const TRenderContext& context,
                             const TMonthNames& monthNames, TTextMeasurer& measurer);

// The wall calendar: title with the year, print margins, cells for writing.
TResolvedPage LayOutWallPage(const TWallPageRequest& request, const TRenderContext& context,
                             const TPageLanguage& language, TTextMeasurer& measurer,
                             const TResolvedPicture* photo = nullptr);

// The cover of a whole year: the picture in CoverPhotoRoom (planned by PlanPhoto), the year
// as a MonthName run below it, centred; the page's Monat is 0, its Name "Titelblatt".
TPixelRect CoverPhotoRoom(const TCoverRequest& request, int pixelsPerInch);
TResolvedPage LayOutCoverPage(const TCoverRequest& request, const TRenderContext& context, TTextMeasurer& measurer,
                              const TResolvedPicture* photo);

// The year on one page: a title with the year (both years where the months reach into the
// next), twelve small months Monday first with their ISO weeks, 3 x 4 on a portrait sheet
// and 4 x 3 on a landscape one, inside the margins of request.Wall. Runs: the title is a
// MonthName; each month's name a MiniMonth with Row its place on the page (1 to 12) and
// Column the month, followed in drawing order by that month's WeekdayName (Column 1 to 7),
// WeekNumber and DayNumber runs (Row the week row 1 to 6, Column the weekday, Day the day).
TResolvedPage LayOutYearPage(const TYearPageRequest& request, const TRenderContext& context,
                             const TPageLanguage& language, TTextMeasurer& measurer);

} // namespace orvanta
