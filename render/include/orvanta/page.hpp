// One month page: the request a job reads from its front end, and its drawing.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/color.hpp"

#include <cstdint>
#include <string>

namespace orvanta {

struct TPageRequest {
    std::int32_t Hoehe = 500;
    std::int32_t Breite = 500;
    std::int32_t Jahr = 2017;
    std::int32_t Monat = 1;
    TFontSpec ZahlenFont{"Arial", 10, 0, 0};             // day numbers
    TFontSpec WochentageFont{"Arial", 14, fsBold, 0};    // weekday names
    TFontSpec MonatFont{"Arial", 16, fsBold, 0};         // month name in the band
    TFontSpec KWFont{"Arial", 10, 0, 0};                 // calendar-week numbers
    TColor MonatFarbe = 0x808080;                        // band, clGray
    TColor HintergrundFarbe = 0xFFFFFF;                  // background, clWhite
};

// Makes the canvas's surface exactly Breite x Hoehe; "Out of memory" when it cannot be had.
void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe);

// Draws the whole page: background, grid, day and week numbers, band with the month's
// name, weekday names. A date the calendar refuses ends it after the grid is drawn.
void DrawMonthPage(const TPageRequest& request, TCanvas& canvas);

} // namespace orvanta
