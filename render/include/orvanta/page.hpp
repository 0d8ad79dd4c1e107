// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One month page as plain data: the request a job reads from its front end, and the
// page it describes, the ordered list of what is drawn. The raster canvas executes the
// list; tests and other back ends read the same list.
#pragma once

#include "orvanta/calendar.hpp"
#include "orvanta/color.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/font.hpp"
#include "orvanta/geometry.hpp"
#include "orvanta/holidays.hpp"
#include "orvanta/picture.hpp"
#include "orvanta/render_context.hpp"
#include "orvanta/text_measurer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

// How texts sit in their cells and how wide the grid lines are; the defaults are the page
// as it has always been drawn.
struct TCellStyle {
    bool CenterTexts = false;   // each text centred in its cell, the name in its band; clipped to the cell
    std::int32_t LineWidth = 1; // grid lines, in pixels
    friend bool operator==(const TCellStyle&, const TCellStyle&) = default;
};

// Opt-in marks for days: holidays and the user's events, and the weekend columns.
struct TDayMarking {
    std::vector<TMarkedDay> Days;       // of any months; a page takes its own
    std::optional<TColor> HolidayColor; // a marked day's number
    std::optional<TColor> SundayColor, SaturdayColor;
    bool ShowNames = false; // the names under the numbers, in NameFont
    TFontSpec NameFont{kDefaultFace, 7, 0, 0};
    // Names: an event without a colour of its own; the least size a name shrinks to (points;
    // none given: 5 on the grid, on the wall page a legible size for the sheet).
    TColor EventColor = RgbToColor(0x1F, 0x4E, 0x79);
    std::optional<std::int32_t> NameMinSize;
    bool Ages = false; // a yearly event's years since it began after its name
    // Wall page: a timed event's start ("08:30") before its name, the day's timed entries
    // after its all-day ones, by their start.
    bool StartTimes = true;
    // Shaded periods (wall layout): their days' cells tinted, in the period's own COLOR made
    // light, else ShadeColor; they mark no day number and give no entry.
    std::vector<TMarkedDay> Shaded;
    TColor ShadeColor = RgbToColor(0xE4, 0xF1, 0xDC);
    friend bool operator==(const TDayMarking&, const TDayMarking&) = default;
};

enum class TLayoutKind : std::uint8_t { Grid, Wall, Panel };

// The month on a screen on the wall (TLayoutKind::Panel): what the screen shows and which day
// is today. Its marked and shaded days are the marking's.
struct TPanelSettings {
    TDate Today{2027, 5, 18};
    std::int32_t AgendaDays = 14; // how far ahead the list of appointments reaches
    int GreyLevels = 256;         // the screen's levels; 0: a panel of inks
    bool HasRed = true;
    // The device's profile, whose inks calendars' colours are drawn in; empty: black.
    std::string Device;
    std::optional<TColor> EventColor; // the user's, in place of calendars' colours
    friend bool operator==(const TPanelSettings&, const TPanelSettings&) = default;
};

// A photo above each month of a wall calendar: its file by month, January first (an
// empty name: that month has none), the share of the height inside the margins it takes.
struct TPhotoSettings {
    std::array<std::string, 12> Files;
    std::int32_t HeightPercent = 50;
    TPhotoFit Fit = TPhotoFit::Cover;
    TPhotoFocus Focus = TPhotoFocus::Middle;
    friend bool operator==(const TPhotoSettings&, const TPhotoSettings&) = default;
};

// The wall calendar's look, which the year on one page and the cover share: what is unset
// is sized or chosen for the sheet.
struct TWallStyle {
    double MarginMm = 10; // nothing is inked outside
    std::optional<TFontSpec> TitleFont, DayFont, WeekdayFont, WeekFont, NameFont;
    std::optional<TColor> BandColor;
    std::optional<std::int32_t> LineWidth;
    friend bool operator==(const TWallStyle&, const TWallStyle&) = default;
};

// The wall calendar's own settings: its look and the months' photos.
struct TWallSettings : TWallStyle {
    std::optional<TPhotoSettings> Photos;
    friend bool operator==(const TWallSettings&, const TWallSettings&) = default;
};

// A whole year's cover picture and how it fills its room.
struct TCoverSettings {
    std::string File;
    TPhotoFit Fit = TPhotoFit::Cover;
    TPhotoFocus Focus = TPhotoFocus::Middle;
    friend bool operator==(const TCoverSettings&, const TCoverSettings&) = default;
};

// The year on one page: twelve small months from StartMonth on, into the next year when
// it is not January.
struct TYearPageSettings {
    std::int32_t StartMonth = 1;
    friend bool operator==(const TYearPageSettings&, const TYearPageSettings&) = default;
};

// What every month page has, whatever its layout: the sheet, its month, its background and
// the marks read from the calendars' files, as one value.
struct TMonthSheet {
    std::int32_t Hoehe = 500;
    std::int32_t Breite = 500;
    std::int32_t Jahr = 2017;
    std::int32_t Monat = 1;
    TColor HintergrundFarbe = clWhite; // background
    TDayMarking Marking;
};

// The seed's month grid: its four faces, its band and its cells.
struct TGridPageRequest : TMonthSheet {
    TFontSpec ZahlenFont{kDefaultFace, 10, 0, clBlack};          // day numbers
    TFontSpec WochentageFont{kDefaultFace, 14, fsBold, clBlack}; // weekday names
    TFontSpec MonatFont{kDefaultFace, 16, fsBold, clBlack};      // month name in the band
    TFontSpec KWFont{kDefaultFace, 10, 0, clBlack};              // calendar-week numbers
    TColor MonatFarbe = clGray;                                  // band
    TCellStyle CellStyle;
};

// The wall calendar's month: its look and its photos.
struct TWallPageRequest : TMonthSheet {
    TWallSettings Wall;
};

// The month on a screen on the wall, drawn in one face.
struct TPanelPageRequest : TMonthSheet {
    TPanelSettings Panel;
    std::string Face = kDefaultFace;
};

// A month's page as the plan made it: one of the layouts' own records, nothing another
// layout reads.
using TPageRequest = std::variant<TGridPageRequest, TWallPageRequest, TPanelPageRequest>;

// The layout a month page is drawn in.
TLayoutKind KindOf(const TPageRequest& page) noexcept;
// The part every month page has.
const TMonthSheet& SheetOf(const TPageRequest& page) noexcept;
// The same page for another month of its year.
TPageRequest ForMonth(const TPageRequest& page, std::int32_t month);

// The year on one page: the sheet, the marks of the months it shows, the wall's look and
// its first month.
struct TYearPageRequest {
    std::int32_t Hoehe = 500;
    std::int32_t Breite = 500;
    std::int32_t Jahr = 2017;
    TColor HintergrundFarbe = clWhite;
    TDayMarking Marking;
    TWallStyle Wall;
    TYearPageSettings YearPage;
};

// A whole year's cover: the sheet, its margins and title face, its picture, and a line of
// the user's own under the year (empty: none).
struct TCoverRequest {
    std::int32_t Hoehe = 500;
    std::int32_t Breite = 500;
    std::int32_t Jahr = 2017;
    TColor HintergrundFarbe = clWhite;
    double MarginMm = 10;
    std::optional<TFontSpec> TitleFont;
    TCoverSettings Picture;
    std::string Title;
};

// "Mo" ... "So": the weekday names of the second row, Monday first.
extern const std::array<std::string_view, 7> WeekdayNames;

enum class TTextRole { DayNumber, WeekNumber, MonthName, WeekdayName, DayName, MiniMonth };

// A rectangle with a one-pixel black pen ring and the brush inside; the right and
// bottom bounds are exclusive.
struct TRectangleOp {
    std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TColor Brush = clWhite;
    friend bool operator==(const TRectangleOp&, const TRectangleOp&) = default;
};

// A black line from (X1, Y1) towards (X2, Y2), the end point left out; Width pixels
// across (one: exactly the pixels the canvas's LineTo sets).
struct TLineOp {
    std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    std::int32_t Width = 1;
    friend bool operator==(const TLineOp&, const TLineOp&) = default;
};

// A text whose box (advance width x line height) begins at (X, Y), filled with Brush.
struct TTextOp {
    TTextRole Role = TTextRole::DayNumber;
    std::int32_t X = 0, Y = 0;
    TFontSpec Font;
    TColor Brush = clWhite;
    std::string Text;
    std::int32_t Row = 0;    // cell row 0..7 of the grid
    std::int32_t Column = 0; // cell column 0..7
    std::int32_t Day = 0;    // the day of the month a day or week number belongs to; 0 otherwise
    // Print layout: centred in Cell once measured, drawn only inside it.
    bool Centered = false;
    std::optional<TPixelRect> Cell;
    // A day's name: placed under the text before it, left out when it does not fit its cell.
    bool Below = false;
    bool Shortened = false; // a day's name cut before it came to the page
    friend bool operator==(const TTextOp&, const TTextOp&) = default;
};

using TPageOp = std::variant<TRectangleOp, TLineOp, TTextOp>;

// One entry of a day: a holiday's or an event's name as the page writes it (with the age
// where asked for), in its colour: a holiday's the holiday colour (the name font's without
// one), an event's its own COLOR, else the event colour.
struct TDayEntry {
    std::string Text;
    TColor Color = clBlack;
    TMarkKind Kind = TMarkKind::Holiday;
    std::int32_t Span = 1;
    std::int32_t StartMinute = -1; // as the marked day's
    bool Shortened = false;        // as the marked day's: shown, but not in full
    friend bool operator==(const TDayEntry&, const TDayEntry&) = default;
};
// The entries of a day in the marking's order, each name once.
std::vector<TDayEntry> EntriesOf(const TDayMarking& marking, const TDate& date);

// Which marked days take the holiday colour on their number: the grid colours every marked
// day (holidays and events), the wall and year pages only holidays.
enum class TColoredDays : std::uint8_t { AnyMarked, Holidays };
// A day's number colour: a marked day (as `which` counts them) in the holiday colour, else a
// Sunday's or a Saturday's (column 7, 6), else `plain`; each only where the marking has one.
TColor DayNumberColor(const TDayMarking& marking, TColoredDays which, const std::vector<TDayEntry>& entries,
                      std::int32_t column, TColor plain);

// A filled area as the raster draws it, clipped to the page.
struct TFill {
    TPixelRect Rect;
    TColor Color = clBlack;
    friend bool operator==(const TFill&, const TFill&) = default;
};
// The fills a rectangle or a line comes to, in drawing order (a rectangle: inside, then its
// pen ring). Vector back ends draw these, so that their pixels fall where the raster's do.
// Lines must be horizontal or vertical, as every line of a page is.
std::vector<TFill> PixelFills(const TRectangleOp& op, std::int32_t Breite, std::int32_t Hoehe);
std::vector<TFill> PixelFills(const TLineOp& op, std::int32_t Breite, std::int32_t Hoehe);

struct TPageDescription {
    std::int32_t Breite = 0;
    std::int32_t Hoehe = 0;
    std::int32_t Jahr = 0;
    std::int32_t Monat = 0;
    std::string MonthName;
    TPageGrid Grid;
    std::vector<TPageOp> Ops; // in drawing order
    // A date the calendar refused: the page is drawn as far as Ops go, then this is raised.
    std::optional<Error> Failure;
};

// The whole page: background, grid, day and week numbers row by row, the band with the
// month's name, the weekday names. Raises what the geometry raises; a date the calendar
// refuses ends the list after the grid and is kept as the page's Failure.
TPageDescription DescribeMonthPage(const TGridPageRequest& request, const TMonthNames& monthNames);

} // namespace orvanta
