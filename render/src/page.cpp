#include "orvanta/page.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/checked.hpp"
#include "orvanta/geometry.hpp"

#include <array>
#include <string>

namespace orvanta {

void PreparePageSurface(TCanvas& canvas, std::int32_t Breite, std::int32_t Hoehe) {
    canvas.Surface().Resize(Breite, Hoehe);
}

void DrawMonthPage(const TPageRequest& r, TCanvas& canvas) {
    const std::int32_t Breite = r.Breite;
    const std::int32_t Hoehe = r.Hoehe;
    PreparePageSurface(canvas, Breite, Hoehe);
    const TPageGrid grid = BuildPageGrid(Breite, Hoehe);

    // Background: the pen ring lies wholly outside the surface.
    canvas.BrushColor = r.HintergrundFarbe;
    canvas.Rectangle(-1, -1, checked::add(Breite, 1), checked::add(Hoehe, 1));

    for (std::size_t I = 0; I <= 9; ++I) {
        canvas.MoveTo(grid.ProzenteX[0], grid.ProzenteY[I]);
        canvas.LineTo(checked::add(grid.ProzenteX[I], Breite), grid.ProzenteY[I]);
        canvas.MoveTo(grid.ProzenteX[I], grid.ProzenteY[0]);
        canvas.LineTo(grid.ProzenteX[I], checked::add(grid.ProzenteY[I], Hoehe));
    }

    // The page's first calendar call: a date the calendar refuses ends the job here.
    const std::int32_t Go = FirstWeekdayColumn(r.Jahr, r.Monat);
    const std::int32_t length = MonthLength(r.Jahr, r.Monat);

    for (const TCellEntry& e : LayoutMonth(Go, length)) {
        const TPoint at = CellAnchor(grid, e.I, e.I2);
        if (e.Kind == TCellKind::DayNumber) {
            canvas.ApplyFont(r.ZahlenFont);
            canvas.TextOut(at.X, at.Y, std::to_string(e.Tag));
        } else {
            canvas.ApplyFont(r.KWFont);
            canvas.TextOut(at.X, at.Y, std::to_string(CalendarWeek(r.Jahr, r.Monat, e.Tag)));
        }
    }

    canvas.ApplyFont(r.MonatFont);
    canvas.BrushColor = r.MonatFarbe;
    canvas.Rectangle(-1, -1, Breite, grid.ProzenteY[1]);
    const TPoint band = MonthNameAnchor(grid, Breite);
    canvas.TextOut(band.X, band.Y, LongMonthName(r.Monat));

    canvas.BrushColor = r.HintergrundFarbe;
    canvas.ApplyFont(r.WochentageFont);
    static constexpr std::array<const char*, 7> kWeekdays = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    for (std::int32_t k = 1; k <= 7; ++k) {
        const TPoint at = CellAnchor(grid, 1, k);
        canvas.TextOut(at.X, at.Y, kWeekdays[static_cast<std::size_t>(k - 1)]);
    }
}

} // namespace orvanta
