// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Everything is drawn in pure black, white and (where the panel has it) red, so that the
// panel's threshold keeps each text and line as it was meant; greys would break into noise.
#include "orvanta/panel_layout.hpp"

#include "orvanta/color.hpp"
#include "orvanta/quantise.hpp"
#include "text_run.hpp"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr TRgb kBlack{0, 0, 0}, kWhite{0xFF, 0xFF, 0xFF}, kRed{0xFF, 0, 0};

// Rounds to the nearest integer, halves away from zero.
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::lround(v)); }

std::string TwoDigits(std::int32_t v) {
    // Keeps the last two decimal digits with a leading zero, so 7 gives "07".
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// Minutes after midnight wrap at 24 hours, so 605 gives "10:05" and 1500 gives "01:00".
std::string ClockTime(std::int32_t minute) { return TwoDigits(minute / 60 % 24) + ":" + TwoDigits(minute % 60); }

// The UTF-8 text less its last character.
void DropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Continuation bytes (10xxxxxx) are popped until a lead or ASCII byte has gone, so a
        // two-byte "é" is removed whole.
        if ((c & 0xC0) != 0x80) break;
    }
}

// Builds one panel page. The constructor derives scale, line width and padding from the panel's
// size. Make paints the sheet white and then lays out Grid and Agenda. Every drawing call appends
// to page_.Items, so later items lie over earlier ones. The page, language and measurer are held
// by reference for the object's lifetime.
class TPanel {
public:
    TPanel(const TPanelPage& p, const TRenderContext& context, const TPageLanguage& language, TTextMeasurer& measurer)
        : p_(p), language_(language), measurer_(measurer), ppi_(context.PixelsPerInch) {
        page_.Breite = p.Width;
        page_.Hoehe = p.Height;
        page_.PixelsPerInch = ppi_;
        page_.Jahr = p.Jahr;
        page_.Monat = p.Monat;
        landscape_ = p.Width >= p.Height;
        // 800 x 480 is the measure; a portrait screen is measured turned.
        scale_ = landscape_ ? std::min(p.Width / 800.0, p.Height / 480.0) : std::min(p.Width / 480.0, p.Height / 800.0);
        line_ = std::max(2, Round(2 * scale_));
        pad_ = std::max(line_, Round(8 * scale_));
    }

    TResolvedPage Make();

private:
    // A font whose em is at least `pixels` high.
    TFontSpec Font(double pixels, TFontStyles style) const {
        // Points are pixels * 72 / ppi, rounded up. The 1e-9 keeps an exact whole number from
        // rising through rounding error, so 24 px at 96 ppi gives 18 pt.
        const auto points = static_cast<std::int32_t>(std::ceil(std::max(1.0, pixels) * 72.0 / ppi_ - 1e-9));
        return {p_.Face, std::max(1, points), style, clBlack};
    }
    void Fill(const TPixelRect& r, TRgb c) {
        const TPixelRect clipped = Intersect(r, {0, 0, p_.Width, p_.Height});
        // Clipped to the panel; what is left empty adds nothing.
        if (clipped.W > 0 && clipped.H > 0) page_.Items.emplace_back(TResolvedFill{clipped, c});
    }
    TResolvedText& Text(TTextRole role, std::string text, const TFontSpec& font, TRgb color, TRgb brush,
                        const TPixelRect& clip, std::int32_t x, std::int32_t y, bool centred) {
        // The returned reference points into page_.Items and holds only until the next item is
        // appended, so callers adjust it at once.
        page_.Items.emplace_back(PlacedText(role, std::move(text), font, color, brush, clip,
                                            {0, 0, p_.Width, p_.Height}, x, y, centred, ppi_, measurer_));
        return std::get<TResolvedText>(page_.Items.back());
    }
    TTextMetrics Measure(const std::string& text, const TFontSpec& font) const {
        return measurer_.Measure(text, font, ppi_);
    }
    // The largest size from the font's own down at which the text fits.
    TFontSpec Shrunk(TFontSpec font, const std::string& text, std::int32_t width, std::int32_t height) const {
        // Steps down one point at a time and stops at size 1 even when the text still does not
        // fit.
        while (font.Size > 1) {
            const TTextMetrics m = Measure(text, font);
            if (m.Width <= width && m.Height <= height) break;
            --font.Size;
        }
        return font;
    }
    // The text shortened with an ellipsis until it fits the width: a line is never cut.
    std::string Fitted(std::string text, const TFontSpec& font, std::int32_t width) const {
        if (Measure(text, font).Width <= width) return text;
        // Characters are dropped one at a time, with trailing spaces removed before the ellipsis
        // is measured. If even "…" alone does not fit, the result is empty.
        while (!text.empty()) {
            DropLastCharacter(text);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (Measure(text + "…", font).Width <= width) return text + "…";
        }
        return {};
    }
    bool Marked(std::int32_t day, TMarkKind kind) const {
        return std::any_of(p_.Marked.begin(), p_.Marked.end(), [&](const TMarkedDay& m) {
            return m.Kind == kind && m.Date == TDate{p_.Jahr, p_.Monat, day};
        });
    }
    std::string FirstEventColor(std::int32_t day) const {
        for (const TMarkedDay& m : p_.Marked)
            if (m.Kind == TMarkKind::Event && m.Date == TDate{p_.Jahr, p_.Monat, day}) return m.Color;
        return {};
    }
    bool Shaded(std::int32_t day) const {
        // Days are compared as day numbers, so a shaded period can run across a month's end. A
        // period starting on the 30th with Span 4 also covers the first two days of the next
        // month.
        const std::int32_t n = DayNumber(p_.Jahr, p_.Monat, day);
        return std::any_of(p_.Shaded.begin(), p_.Shaded.end(), [&](const TMarkedDay& m) {
            const std::int32_t first = DayNumber(m.Date.Jahr, m.Date.Monat, m.Date.Tag);
            return n >= first && n < first + std::max(1, m.Span);
        });
    }
    // An event's text: its colour (a calendar's gives way to the user's before it comes
    // here), else the user's, as the panel's nearest ink that reads on white; black without
    // inks or colour.
    TRgb EntryInk(const std::string& color) const {
        // The device is looked up by name on every call.
        const TDeviceProfile* device = p_.Device.empty() ? nullptr : FindDevice(p_.Device);
        std::optional<TColor> wanted = color.empty() ? std::nullopt : ParseColorText(color);
        if (!wanted) wanted = p_.EventColor;
        if (device == nullptr || device->Inks.empty() || !wanted) return kBlack;
        const TRgb rgb = ResolveColor(*wanted, DefaultSystemPalette());
        const TInkRgb ink = TextInk({rgb.R, rgb.G, rgb.B}, device->Inks);
        return {ink.R, ink.G, ink.B};
    }
    void Grid(const TPixelRect& room);
    void Agenda(const TPixelRect& room);

    const TPanelPage& p_;
    const TPageLanguage& language_;
    TTextMeasurer& measurer_;
    const int ppi_;
    TResolvedPage page_;
    bool landscape_ = true;
    double scale_ = 1;
    std::int32_t line_ = 2, pad_ = 8;
};

void TPanel::Grid(const TPixelRect& room) {
    // One row per week the month touches. For example, first column 3 and 31 days give (2 + 31 +
    // 6) / 7 = 5 rows.
    const std::int32_t first = FirstWeekdayColumn(p_.Jahr, p_.Monat), length = MonthLength(p_.Jahr, p_.Monat);
    const std::int32_t rows = (first - 1 + length + 6) / 7;
    const std::string title = page_.Name + " " + std::to_string(p_.Jahr);
    const std::int32_t titleHeight = Round(48 * scale_);
    const TFontSpec titleFont = Shrunk(Font(36 * scale_, fsBold), title, room.W, titleHeight);
    TResolvedText& heading =
        Text(TTextRole::MonthName, title, titleFont, kBlack, kWhite, {room.X, room.Y, room.W, titleHeight}, 0, 0, true);
    heading.Box.X = room.X; // the title stands at the grid's left edge
    heading.Visible = Intersect(heading.Box, {room.X, room.Y, room.W, titleHeight});

    const std::int32_t bandTop = room.Y + titleHeight, bandHeight = Round(26 * scale_);
    const std::int32_t rowsTop = bandTop + bandHeight, bottom = room.Y + room.H;
    // x[0] is the left edge of a week-number column 9% wide. x[1] to x[8] split the rest into
    // seven day columns, and x[8] + line_ equals the room's right edge.
    const std::int32_t weekWidth = Round(room.W * 0.09);
    std::array<std::int32_t, 9> x{};
    x[0] = room.X;
    for (std::size_t k = 0; k <= 7; ++k)
        x[k + 1] = room.X + weekWidth + Round(static_cast<double>(k) * (room.W - weekWidth - line_) / 7.0);
    std::vector<std::int32_t> y(static_cast<std::size_t>(rows) + 1);
    for (std::size_t k = 0; k <= static_cast<std::size_t>(rows); ++k)
        y[k] = rowsTop + Round(static_cast<double>(k) * (bottom - rowsTop - line_) / rows);

    const TFontSpec weekdayFont = Font(16 * scale_, fsBold);
    const TFontSpec weekFont = Font(14 * scale_, 0);
    const TFontSpec dayFont = Font(24 * scale_, 0);
    const TFontSpec weekendFont = Font(24 * scale_, fsBold);
    const TDate today = p_.Today;

    // The cells first, then the lines over them: a line is never covered.
    for (std::int32_t day = 1; day <= length; ++day) {
        // For example, with first column 3, day 1 falls in slot 2: row 0, column 3.
        const std::int32_t slot = first - 1 + day - 1, row = slot / 7, column = slot % 7 + 1;
        const auto c = static_cast<std::size_t>(column), r = static_cast<std::size_t>(row);
        // The cell less the lines around it.
        const TPixelRect cell{x[c] + line_, y[r] + line_, x[c + 1] - x[c] - line_, y[r + 1] - y[r] - line_};
        const bool isToday = today == TDate{p_.Jahr, p_.Monat, day};
        const bool holiday = Marked(day, TMarkKind::Holiday), event = Marked(day, TMarkKind::Event);
        const bool sunday = column == 7, weekend = column >= 6;
        // Today is inverted: black paper, and white for the number and the dot.
        const TRgb paper = isToday ? kBlack : kWhite;
        Fill(cell, paper);
        const TFontSpec numberFont =
            Shrunk((weekend || holiday) ? weekendFont : dayFont, "30", cell.W - 2 * line_, cell.H * 7 / 10);
        const TPixelRect numberRoom = Intersect(cell, {cell.X, cell.Y, cell.W, cell.H * 7 / 10});
        if (!isToday && Shaded(day)) {
            // Stripes as thick as a line, none across the number's band: it reads as on a plain day.
            const std::int32_t numberHeight = Measure(std::to_string(day), numberFont).Height;
            // The clear band is the number's height centred in its room, plus one line above and
            // below.
            const std::int32_t clearTop = numberRoom.Y + (numberRoom.H - numberHeight) / 2 - line_;
            const std::int32_t clearBottom = clearTop + numberHeight + 2 * line_;
            // A stripe period of at least three lines leaves gaps of at least two lines between
            // stripes.
            const std::int32_t period = std::max(3 * line_, Round(7 * scale_));
            for (std::int32_t sy = cell.Y + period - line_; sy + line_ <= cell.Y + cell.H; sy += period)
                if (sy + line_ <= clearTop || sy >= clearBottom) Fill({cell.X, sy, cell.W, line_}, kBlack);
        }
        // Red needs a panel that has it and a holiday or Sunday; otherwise black, or white on
        // today's black paper.
        const TRgb ink = isToday ? kWhite : (p_.HasRed && (holiday || sunday)) ? kRed : kBlack;
        TResolvedText& number =
            Text(TTextRole::DayNumber, std::to_string(day), numberFont, ink, paper, numberRoom, 0, 0, true);
        number.Day = day;
        number.Row = row + 1;
        number.Column = column;
        number.Clip = cell;
        // A holiday is underlined, an event's day gets a dot: both seen without colour.
        const std::int32_t under = number.Box.Y + number.Box.H;
        // The underline sits at the bottom of the number's box but is lifted to stay two lines
        // above the cell's bottom.
        if (holiday) Fill({number.Box.X, std::min(under, cell.Y + cell.H - 2 * line_), number.Box.W, line_}, ink);
        if (event) {
            const std::int32_t dot = std::max(2 * line_, Round(6 * scale_));
            Fill({cell.X + (cell.W - dot) / 2, std::min(under + 2 * line_, cell.Y + cell.H - dot - line_), dot, dot},
                 isToday ? kWhite : EntryInk(FirstEventColor(day)));
        }
    }
    // Only the slots before day 1 and after the last day are painted here.
    for (std::int32_t slot = 0; slot < rows * 7; ++slot)
        if (slot < first - 1 || slot >= first - 1 + length) {
            const auto c = static_cast<std::size_t>(slot % 7 + 1), r = static_cast<std::size_t>(slot / 7);
            Fill({x[c] + line_, y[r] + line_, x[c + 1] - x[c] - line_, y[r + 1] - y[r] - line_}, kWhite);
        }

    // Lines: each `line_` wide from its bound on, the last one ending at the room's edge.
    for (std::size_t k = 0; k <= static_cast<std::size_t>(rows); ++k) Fill({room.X, y[k], room.W, line_}, kBlack);
    Fill({room.X, bandTop, room.W, line_}, kBlack);
    // All nine bounds, from the weekday band down to the bottom.
    for (const std::int32_t bound : x) Fill({bound, bandTop, line_, bottom - bandTop}, kBlack);

    // Weekday k spans from x[k + 1] to x[k + 2]. With red, Sunday's name is red.
    for (std::size_t k = 0; k < 7; ++k) {
        const TPixelRect band{x[k + 1] + line_, bandTop + line_, x[k + 2] - x[k + 1] - line_, bandHeight - line_};
        const std::string& name = language_.ShortWeekdays[k];
        TResolvedText& run = Text(TTextRole::WeekdayName, name, Shrunk(weekdayFont, name, band.W, band.H),
                                  (p_.HasRed && k == 6) ? kRed : kBlack, kWhite, band, 0, 0, true);
        run.Column = static_cast<std::int32_t>(k) + 1;
    }
    const TPixelRect label{x[0] + line_, bandTop + line_, weekWidth - line_, bandHeight - line_};
    Text(TTextRole::WeekNumber, language_.WeekLabel, Shrunk(weekFont, language_.WeekLabel, label.W, label.H), kBlack,
         kWhite, label, 0, 0, true);
    for (std::int32_t row = 0; row < rows; ++row) {
        // Each row is numbered by a day of that row inside the month. For example, with first
        // column 3, row 0 gives -1, which is clamped to day 1, and row 1 gives day 6.
        const std::int32_t day = std::clamp(row * 7 - (first - 1) + 1, 1, length);
        const std::string week = std::to_string(CalendarWeek(p_.Jahr, p_.Monat, day));
        const auto r = static_cast<std::size_t>(row);
        const TPixelRect cell{x[0] + line_, y[r] + line_, weekWidth - line_, y[r + 1] - y[r] - line_};
        TResolvedText& run =
            Text(TTextRole::WeekNumber, week, Shrunk(weekFont, "53", cell.W, cell.H), kBlack, kWhite, cell, 0, 0, true);
        run.Row = row + 1;
        run.Day = day;
    }
}

void TPanel::Agenda(const TPixelRect& room) {
    const TFontSpec dateFont = Font(24 * scale_, fsBold);
    const TFontSpec headingFont = Font(20 * scale_, fsBold);
    const TFontSpec entryFont = Font(20 * scale_, 0);
    const std::int32_t bottom = room.Y + room.H;
    std::int32_t y = room.Y;
    // Each line whole or not at all.
    const auto put = [&](const std::string& text, const TFontSpec& font, TRgb ink, std::int32_t indent) {
        const TFontSpec fitted = Shrunk(font, text, room.W - indent, room.H);
        const std::string shown = Fitted(text, fitted, room.W - indent);
        const TTextMetrics m = Measure(shown, fitted);
        if (shown.empty() || y + m.Height > bottom) return false;
        TResolvedText& run = Text(TTextRole::DayName, shown, fitted, ink, kWhite, {room.X, y, room.W, m.Height},
                                  room.X + indent, y, false);
        run.Row = 0;
        y += m.Height;
        return true;
    };
    const std::string date = FullDate(p_.Today, language_);
    const TFontSpec fullDate = Shrunk(dateFont, date, room.W, room.H);
    // If even the date does not fit, the agenda stays empty.
    if (!put(date, fullDate, kBlack, 0)) return;
    y += line_;
    Fill({room.X, y, room.W, line_}, kBlack);
    y += line_ + pad_ / 2;
    if (p_.Agenda.empty()) {
        put("Keine Termine", entryFont, kBlack, 0);
        return;
    }
    const std::int32_t indent = Round(6 * scale_);
    // "Hg" measures a line with both ascender and descender, so headings and entries are counted
    // at full height.
    const std::int32_t headingHeight = Measure("Hg", headingFont).Height, entryHeight = Measure("Hg", entryFont).Height;
    for (std::size_t k = 0; k < p_.Agenda.size(); ++k) {
        const TAgendaEntry& e = p_.Agenda[k];
        // AgendaOf sorts by date, so a heading is due exactly when the date differs from the
        // previous entry's.
        if (k == 0 || !(p_.Agenda[k - 1].Date == e.Date)) {
            const std::int32_t gap = k == 0 ? 0 : pad_ / 2;
            // A heading is never left without its first entry under it.
            if (y + gap + headingHeight + entryHeight > bottom) return;
            y += gap;
            if (!put(AgendaDayHeading(e.Date, p_.Today, language_), headingFont, kBlack, 0)) return;
        }
        const std::string text = e.StartMinute >= 0 ? ClockTime(e.StartMinute) + " " + e.Text : e.Text;
        // A holiday is red where the panel has red, otherwise black. An event goes through
        // EntryInk.
        const TRgb ink = e.Kind == TMarkKind::Holiday ? (p_.HasRed ? kRed : kBlack) : EntryInk(e.Color);
        if (!put(text, entryFont, ink, indent)) return;
    }
}

TResolvedPage TPanel::Make() {
    // If the calendar refuses the month, the page is this white sheet and Failure.
    Fill({0, 0, p_.Width, p_.Height}, kWhite);
    try {
        page_.Name = LongMonthName(language_.Months, p_.Monat);
        // Called only so that a refused date fails here, before any drawing.
        FirstWeekdayColumn(p_.Jahr, p_.Monat);
    } catch (const Error& e) {
        page_.Failure = e;
        return std::move(page_);
    }
    const TPixelRect inside{pad_, pad_, p_.Width - 2 * pad_, p_.Height - 2 * pad_};
    if (landscape_) {
        // In landscape the grid takes 60% of the width and the agenda the rest right of it, after
        // a 2 * pad_ gap. In portrait the grid takes 58% of the height and the agenda sits below
        // it.
        const std::int32_t gridWidth = Round(inside.W * 0.6);
        Grid({inside.X, inside.Y, gridWidth, inside.H});
        Agenda({inside.X + gridWidth + 2 * pad_, inside.Y, inside.W - gridWidth - 2 * pad_, inside.H});
    } else {
        const std::int32_t gridHeight = Round(inside.H * 0.58);
        Grid({inside.X, inside.Y, inside.W, gridHeight});
        Agenda({inside.X, inside.Y + gridHeight + 2 * pad_, inside.W, inside.H - gridHeight - 2 * pad_});
    }
    return std::move(page_);
}

} // namespace

std::vector<TAgendaEntry> AgendaOf(const std::vector<TMarkedDay>& marked, const TDate& today, std::int32_t days) {
    std::vector<TAgendaEntry> out;
    // The window is [today, today + days) in day numbers, and a marked day covers [start, start +
    // Span). For example, with today at 100 and days 7, an event starting at 98 with Span 3 ends
    // at 101 and is listed.
    const std::int32_t from = DayNumber(today.Jahr, today.Monat, today.Tag), to = from + std::max(0, days);
    for (const TMarkedDay& m : marked) {
        const std::int32_t start = DayNumber(m.Date.Jahr, m.Date.Monat, m.Date.Tag);
        const std::int32_t end = start + std::max(1, m.Span);
        if (end <= from || start >= to) continue;
        const bool running = start < from; // begun earlier: listed today, without its old start
        out.push_back({running ? today : m.Date, running ? -1 : m.StartMinute, m.Name, m.Kind, m.Color});
    }
    // A stable sort keeps the input order among entries with the same date and start. A start of
    // -1 puts all-day entries before timed ones.
    std::stable_sort(out.begin(), out.end(), [](const TAgendaEntry& a, const TAgendaEntry& b) {
        if (!(a.Date == b.Date)) return a.Date < b.Date;
        return a.StartMinute < b.StartMinute; // all day first
    });
    return out;
}

std::string AgendaDayHeading(const TDate& day, const TDate& today, const TPageLanguage& language) {
    const std::int32_t n = DayNumber(day.Jahr, day.Monat, day.Tag), t = DayNumber(today.Jahr, today.Monat, today.Tag);
    if (n == t) return "Heute";
    if (n == t + 1) return "Morgen";
    // WeekdayOf: 1 Sunday; the language's weekdays are Monday first.
    const auto weekday = static_cast<std::size_t>((WeekdayOf(n) + 5) % 7);
    return language.Weekdays[weekday] + ", " + std::to_string(day.Tag) + ". " +
           LongMonthName(language.Months, day.Monat);
}

std::string FullDate(const TDate& day, const TPageLanguage& language) {
    // The same weekday index as in AgendaDayHeading, followed by the year.
    const auto weekday = static_cast<std::size_t>((WeekdayOf(DayNumber(day.Jahr, day.Monat, day.Tag)) + 5) % 7);
    return language.Weekdays[weekday] + ", " + std::to_string(day.Tag) + ". " +
           LongMonthName(language.Months, day.Monat) + " " + std::to_string(day.Jahr);
}

TPanelPage PanelPageOf(const TPanelPageRequest& request) {
    TPanelPage p;
    p.Width = request.Breite;
    p.Height = request.Hoehe;
    p.GreyLevels = request.Panel.GreyLevels;
    p.HasRed = request.Panel.HasRed;
    p.Device = request.Panel.Device;
    p.EventColor = request.Panel.EventColor;
    p.Jahr = request.Jahr;
    p.Monat = request.Monat;
    p.Today = request.Panel.Today;
    p.Marked = request.Marking.Days;
    p.Shaded = request.Marking.Shaded;
    p.Face = request.Face;
    // The agenda is built from the marked days only, not from the shaded ones.
    p.Agenda = AgendaOf(p.Marked, p.Today, request.Panel.AgendaDays);
    return p;
}

TResolvedPage LayOutPanelPage(const TPanelPage& panel, const TRenderContext& context, const TPageLanguage& language,
                              TTextMeasurer& measurer) {
    // A temporary TPanel does the work; Make moves its page out.
    return TPanel(panel, context, language, measurer).Make();
}

} // namespace orvanta
