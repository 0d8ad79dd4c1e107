// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The month on a panel, laid out, painted and brought to each profile's levels or inks as
// the panel would show it: sizes for reading at a distance, today the one inverse cell,
// no stroke of one pixel on the panels of few levels, every cell closed by its lines, the
// list of appointments whole lines only.
#include "orvanta/canvas.hpp"
#include "orvanta/devices.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/panel_layout.hpp"
#include "orvanta/quantise.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace orvanta;

namespace {

// True only when some ink's nominal colour is exactly 255,0,0; an ink of any other red shade does
// not count, so the fixture's red flag follows this exact match.
bool HasRed(const TDeviceProfile& p) {
    return std::any_of(p.Inks.begin(), p.Inks.end(),
                       [](const TInk& i) { return i.Nominal.R == 255 && i.Nominal.G == 0 && i.Nominal.B == 0; });
}

// StartMinute counts minutes from midnight, as the expected lines show: 510 is 8 * 60 + 30 and
// reads "08:30 Zahnarzt", 1170 reads "19:30 Elternabend". The untimed entries here, such as the
// holidays, keep the default -1.
TMarkedDay Event(TDate d, std::string name, std::int32_t minute = -1, TMarkKind kind = TMarkKind::Event) {
    TMarkedDay m;
    m.Date = d;
    m.Name = std::move(name);
    m.Kind = kind;
    m.StartMinute = minute;
    return m;
}

// May 2027, today the 18th (a Tuesday), a holiday, a few appointments and a shaded week.
TPanelPage Fixture(std::int32_t width, std::int32_t height, int levels, bool red, int appointments = 5) {
    TPanelPage p;
    p.Width = width;
    p.Height = height;
    p.GreyLevels = levels;
    p.HasRed = red;
    // The first five entries are always present; the appointments argument only adds more beyond
    // them, so any value of 5 or below leaves exactly these.
    p.Marked = {Event({2027, 5, 1}, "Tag der Arbeit", -1, TMarkKind::Holiday), Event({2027, 5, 18}, "Zahnarzt", 510),
                Event({2027, 5, 19}, "Elternabend", 1170), Event({2027, 5, 21}, "Müllabfuhr"),
                Event({2027, 5, 24}, "Pfingstmontag", -1, TMarkKind::Holiday)};
    // Each extra entry k lands on day 18 + k % 12 and starts at minute 480 + k. For example, k = 5
    // gives 23 May at 08:05 and k = 12 gives 18 May at 08:12. With 40 appointments the days cycle
    // through 18 to 29, so several days hold many entries.
    for (int k = 5; k < appointments; ++k)
        p.Marked.push_back(Event({2027, 5, 18 + k % 12}, "Termin Nummer " + std::to_string(k), 480 + k));
    p.Shaded = {Event({2027, 5, 10}, "Ferien")};
    // A span of 5 makes the holiday cover five days starting on the 10th rather than one.
    p.Shaded.back().Span = 5;
    // The agenda is derived from Marked at this point, so any later change to Marked needs it
    // rebuilt. The colour test does exactly that before painting.
    p.Agenda = AgendaOf(p.Marked, p.Today, 14);
    return p;
}

// Keeps the layout, for text boxes and roles, next to the quantised pixels, so one test can check
// both against each other.
struct TPainted {
    TResolvedPage Page;
    TPanelImage Image;
};

// The order is fixed: lay out with the test measurer, paint onto a fresh surface, then quantise
// that surface to the profile's levels or ink codes. Image checks therefore see what the panel
// would show.
TPainted Paint(const TPanelPage& p, const TDeviceProfile& profile) {
    TPainted out;
    out.Page = LayOutPanelPage(p, TRenderContext{}, GermanPageLanguage(), orvanta::testing::Measurer());
    TSurface surface;
    TCanvas canvas(surface);
    PaintPage(out.Page, canvas);
    out.Image = Quantise(surface.View(), profile);
    return out;
}

// On grey panels a value below half the levels is dark: with 4 levels, 0 and 1 are dark; with 2
// levels, only 0. On ink panels the code's ink is dark when its nominal channels sum below 384, so
// pure red (255) is dark and yellow (510) is not. A code with no ink counts as light.
bool Dark(const TDeviceProfile& profile, std::uint8_t v) {
    if (profile.Inks.empty()) return v < profile.GreyLevels / 2;
    const TInk* ink = FindInk(profile, v);
    return ink != nullptr && ink->Nominal.R + ink->Nominal.G + ink->Nominal.B < 3 * 128;
}

// Returns the texts of one role in the layout's item order, so index 0 is the first such text
// drawn.
std::vector<const TResolvedText*> Runs(const TResolvedPage& page, TTextRole role) {
    std::vector<const TResolvedText*> runs;
    for (const TResolvedItem& item : page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Role == role) runs.push_back(t);
    return runs;
}

// Touching edges still count as inside: a box ending exactly at the outer right or bottom edge
// passes.
bool Within(const TPixelRect& inner, const TPixelRect& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.W <= outer.X + outer.W &&
           inner.Y + inner.H <= outer.Y + outer.H;
}

// Scales against 800x480 in landscape or 480x800 in portrait, taking the smaller ratio so both
// directions fit. For example, 1872x1404 gives min(2.34, 2.925) = 2.34.
double Scale(std::int32_t w, std::int32_t h) {
    return w >= h ? std::min(w / 800.0, h / 480.0) : std::min(w / 480.0, h / 800.0);
}

// By its index in the table, so that a failure names the profile and not its bytes.
class PanelOnEachProfile : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PanelOnEachProfile, ReadableWholeAndMarkedOnlyToday) {
    const TDeviceProfile& profile = DeviceProfiles()[GetParam()];
    const TPanelPage p = Fixture(profile.Width, profile.Height, profile.GreyLevels, HasRed(profile));
    const TPainted painted = Paint(p, profile);
    const TPixelRect screen{0, 0, p.Width, p.Height};
    const double s = Scale(p.Width, p.Height);

    // Sizes for two metres, scaled with the panel.
    const auto title = Runs(painted.Page, TTextRole::MonthName);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->Text, "Mai 2027");
    // Flooring keeps the bound an integer. At scale 2.34 the title must be at least floor(74.88) =
    // 74 pixels.
    EXPECT_GE(title[0]->Metrics.PixelSize, std::floor(32 * s));
    const auto days = Runs(painted.Page, TTextRole::DayNumber);
    ASSERT_EQ(days.size(), 31u);
    for (const TResolvedText* d : days) EXPECT_GE(d->Metrics.PixelSize, std::floor(22 * s)) << d->Text;
    const auto lines = Runs(painted.Page, TTextRole::DayName);
    // The list starts with the full date, then today's heading, then today's first appointment.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0]->Text, "Dienstag, 18. Mai 2027");
    EXPECT_EQ(lines[1]->Text, "Heute");
    EXPECT_EQ(lines[2]->Text, "08:30 Zahnarzt");
    for (const TResolvedText* l : lines) EXPECT_GE(l->Metrics.PixelSize, std::floor(14 * s)) << l->Text;

    // Every text whole on the screen: nothing cut at an edge, no list line cut.
    for (const TResolvedItem& item : painted.Page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item)) {
            ASSERT_TRUE(t->Visible) << t->Text;
            EXPECT_TRUE(Within(t->Box, screen)) << t->Text;
            // Visible equal to the box means no part of the text was clipped away.
            EXPECT_EQ(*t->Visible, t->Box) << t->Text;
        }

    // Today's cell is the one inverse cell; every cell is closed by lines on all four sides.
    const TPanelImage& img = painted.Image;
    for (const TResolvedText* d : days) {
        // A day number's clip is its cell, and the following pixel checks work inside and just
        // outside that rectangle.
        ASSERT_TRUE(d->Clip);
        const TPixelRect c = *d->Clip;
        std::int64_t dark = 0;
        for (std::int32_t y = c.Y; y < c.Y + c.H; ++y)
            for (std::int32_t x = c.X; x < c.X + c.W; ++x) dark += Dark(profile, img.At(x, y));
        // A cell counts as inverse when more than half its pixels are dark. The product is formed
        // in 64 bits.
        const bool inverse = dark * 2 > std::int64_t{c.W} * c.H;
        EXPECT_EQ(inverse, d->Day == 18) << "day " << d->Day;
        // Ensures the probes one pixel past the right and bottom edges stay inside the image.
        ASSERT_TRUE(c.X + c.W < img.Width && c.Y + c.H < img.Height) << "day " << d->Day;
        // Each side of the cell must have a dark pixel directly outside it along its whole length,
        // so a single gap fails.
        for (std::int32_t y = c.Y; y < c.Y + c.H; ++y) {
            ASSERT_TRUE(Dark(profile, img.At(c.X - 1, y))) << "left of day " << d->Day;
            ASSERT_TRUE(Dark(profile, img.At(c.X + c.W, y))) << "right of day " << d->Day;
        }
        for (std::int32_t x = c.X; x < c.X + c.W; ++x) {
            ASSERT_TRUE(Dark(profile, img.At(x, c.Y - 1))) << "above day " << d->Day;
            ASSERT_TRUE(Dark(profile, img.At(x, c.Y + c.H))) << "below day " << d->Day;
        }
    }
}

class PanelOfFewLevels : public ::testing::TestWithParam<std::size_t> {};

// The panels of at most 4 levels, and those of inks.
std::vector<std::size_t> FewLevels() {
    // Ink profiles are always included, whatever their GreyLevels; grey profiles only when they
    // have 4 levels or fewer.
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < DeviceProfiles().size(); ++k)
        if (!DeviceProfiles()[k].Inks.empty() || DeviceProfiles()[k].GreyLevels <= 4) out.push_back(k);
    return out;
}

// Outside the texts, no dark pixel stands in a run of one, across or down.
TEST_P(PanelOfFewLevels, NoStrokeOfOnePixel) {
    const TDeviceProfile& profile = DeviceProfiles()[GetParam()];
    const TPanelPage p = Fixture(profile.Width, profile.Height, profile.GreyLevels, HasRed(profile));
    const TPainted painted = Paint(p, profile);
    const TPanelImage& img = painted.Image;
    // A mask of the pixels inside visible text boxes, indexed y * Width + x. Glyph strokes may be
    // one pixel thin, so these are exempt.
    std::vector<bool> text(img.Pixels.size(), false);
    for (const TResolvedItem& item : painted.Page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Visible)
            for (std::int32_t y = t->Visible->Y; y < t->Visible->Y + t->Visible->H; ++y)
                for (std::int32_t x = t->Visible->X; x < t->Visible->X + t->Visible->W; ++x)
                    text[static_cast<std::size_t>(y) * img.Width + x] = true;
    // Pixels outside the image count as light, so a dark pixel on the border needs its inner
    // neighbour dark to avoid being counted.
    const auto dark = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < img.Width && y < img.Height && Dark(profile, img.At(x, y));
    };
    int thin = 0;
    for (std::int32_t y = 0; y < img.Height; ++y)
        for (std::int32_t x = 0; x < img.Width; ++x) {
            if (text[static_cast<std::size_t>(y) * img.Width + x] || !dark(x, y)) continue;
            // A pixel is thin when it has no dark neighbour across or none down. A vertical line
            // one pixel wide fails on the across test, while a 2x2 block passes.
            if ((!dark(x - 1, y) && !dark(x + 1, y)) || (!dark(x, y - 1) && !dark(x, y + 1))) ++thin;
        }
    EXPECT_EQ(thin, 0);
}

// Non-alphanumeric characters become '_' because test names allow only those characters;
// "inky-impression-7.3" becomes "inky_impression_7_3".
std::string ProfileName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name(DeviceProfiles()[info.param].Name);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, PanelOnEachProfile, ::testing::Range<std::size_t>(0, DeviceProfiles().size()),
                         ProfileName);
// The same profile indices, but only those FewLevels selects.
INSTANTIATE_TEST_SUITE_P(Profiles, PanelOfFewLevels, ::testing::ValuesIn(FewLevels()), ProfileName);

// Forty appointments: as many as fit, each line whole, no day heading without an entry.
TEST(PanelAgenda, AsManyAsFitNeverCutNorAHeadingAlone) {
    // Covers landscape at the base size, portrait, and a large panel at scale 2.34.
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{600, 800}, std::pair{1872, 1404}}) {
        const TPanelPage p = Fixture(w, h, 2, false, 40);
        const TResolvedPage page =
            LayOutPanelPage(p, TRenderContext{}, GermanPageLanguage(), orvanta::testing::Measurer());
        const auto lines = Runs(page, TTextRole::DayName);
        ASSERT_GE(lines.size(), 4u);
        // Forty appointments must overflow every size, so fewer lines than this bound must come
        // out.
        EXPECT_LT(lines.size(), p.Agenda.size() + 14) << w << "x" << h << ": not all fit, some are left out";
        for (const TResolvedText* l : lines) {
            ASSERT_TRUE(l->Visible);
            EXPECT_EQ(*l->Visible, l->Box) << l->Text;
            EXPECT_LE(l->Box.Y + l->Box.H, h) << l->Text;
        }
        // Day headings are bold, so a bold last line would be a heading with none of its entries
        // below it.
        EXPECT_FALSE(lines.back()->Font.Style & fsBold) << "a heading last: " << lines.back()->Text;
    }
}

TEST(PanelAgenda, DaysListedFromToday) {
    const TDate today{2027, 5, 18};
    TMarkedDay trip = Event({2027, 5, 16}, "Reise");
    trip.Span = 4;
    const std::vector<TMarkedDay> marked = {Event({2027, 5, 17}, "Gestern"), Event({2027, 5, 19}, "Spät", 1200),
                                            Event({2027, 5, 19}, "Früh", 420), trip, Event({2027, 6, 1}, "Zu weit")};
    // "Gestern" lies before today and is dropped. "Zu weit" on 1 June lies 14 days after today and
    // is also dropped. The trip spans 16 to 19 May, covers today and is listed under today. The
    // two entries on the 19th are sorted by start minute, so 420 comes before 1200 whatever the
    // input order.
    const std::vector<TAgendaEntry> agenda = AgendaOf(marked, today, 14);
    ASSERT_EQ(agenda.size(), 3u);
    EXPECT_EQ(agenda[0].Text, "Reise");
    EXPECT_EQ(agenda[0].Date, today);
    EXPECT_EQ(agenda[1].Text, "Früh");
    EXPECT_EQ(agenda[2].Text, "Spät");
    const TPageLanguage& de = GermanPageLanguage();
    EXPECT_EQ(AgendaDayHeading(today, today, de), "Heute");
    EXPECT_EQ(AgendaDayHeading({2027, 5, 19}, today, de), "Morgen");
    EXPECT_EQ(AgendaDayHeading({2027, 5, 20}, today, de), "Donnerstag, 20. Mai");
    EXPECT_EQ(FullDate(today, de), "Dienstag, 18. Mai 2027");
    EXPECT_EQ(FullDate({2027, 6, 6}, de), "Sonntag, 6. Juni 2027");
}

// A colour stands as the nearest ink that still reads on the panel's white; else black.
TEST(TextInk, NearestReadableInkOrBlack) {
    struct TCase {
        std::string_view Device;
        TInkRgb Colour;
        std::string_view Ink; // the ink's name in the profile
    };
    // Each case names the ink expected by its name in the profile, so a renamed ink fails at the
    // lookup, not at the comparison.
    const TCase cases[] = {
        {"inky-impression-7.3", {0x3A, 0x7B, 0xD5}, "blau"},
        {"inky-impression-7.3", {0xC0, 0x10, 0x10}, "rot"},
        {"inky-impression-7.3", {0x2E, 0x8B, 0x57}, "grün"},
        {"inky-impression-7.3", {0xFF, 0xFF, 0x00}, "schwarz"}, // yellow shows lighter than the panel's white
        {"inky-impression-7.3", {0xFF, 0xD7, 0x00}, "schwarz"},
        {"inky-impression-7.3", {0xFF, 0xFF, 0xFF}, "schwarz"}, // never the paper itself
        {"inky-impression-13.3", {0x00, 0x00, 0xAA}, "blau"},
        {"reterminal-e1002", {0x3A, 0x7B, 0xD5}, "blau"},
        {"reterminal-e1002", {0xF0, 0xE0, 0x40}, "schwarz"},
        {"inky-impression-5.7", {0xFF, 0x8C, 0x00}, "orange"},
        {"inky-impression-5.7", {0xFF, 0xFF, 0x00}, "schwarz"},
        {"inky-impression-5.7", {0x10, 0xC0, 0x10}, "grün"},
        {"waveshare-7in5-bwr", {0xE0, 0x00, 0x00}, "rot"},
        {"waveshare-7in5-bwr", {0x3A, 0x7B, 0xD5}, "schwarz"},
    };
    for (const TCase& c : cases) {
        const TDeviceProfile* profile = FindDevice(c.Device);
        ASSERT_NE(profile, nullptr) << c.Device;
        const auto want =
            std::find_if(profile->Inks.begin(), profile->Inks.end(), [&](const TInk& i) { return i.Name == c.Ink; });
        ASSERT_NE(want, profile->Inks.end()) << c.Device << " " << c.Ink;
        // The comparison is on the ink's nominal colour, not on its code.
        const TInkRgb got = TextInk(c.Colour, profile->Inks);
        EXPECT_EQ(got, want->Nominal) << c.Device << " #" << int(c.Colour.R) << "," << int(c.Colour.G) << ","
                                      << int(c.Colour.B) << " should be " << c.Ink;
    }
    // Grey panels have no inks of their own here, and a blue must come back black on each of them.
    for (const std::string_view grey : {"trmnl", "trmnl-4grey", "kindle", "m5paper"}) {
        const TDeviceProfile* profile = FindDevice(grey);
        ASSERT_NE(profile, nullptr) << grey;
        EXPECT_EQ(TextInk({0x3A, 0x7B, 0xD5}, profile->Inks), (TInkRgb{0, 0, 0})) << grey;
    }
    // The ratio does not depend on argument order; black on white gives 21 and equal colours give
    // 1.
    EXPECT_DOUBLE_EQ(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio({255, 255, 255}, {0, 0, 0}), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio({161, 164, 165}, {161, 164, 165}), 1.0);
}

// Whatever a calendar's colour, on every panel of inks the text it gives reads on white.
TEST(TextInk, NoColourMakesTextUnreadable) {
    for (const TDeviceProfile& profile : DeviceProfiles()) {
        if (profile.Inks.empty()) continue;
        const auto paper = std::find_if(profile.Inks.begin(), profile.Inks.end(), [](const TInk& i) {
            return i.Nominal == TInkRgb{255, 255, 255};
        });
        ASSERT_NE(paper, profile.Inks.end()) << profile.Name;
        // Steps of 51 give six values per channel (0, 51, ... 255), so each ink panel is checked
        // against 216 colours.
        for (int r = 0; r <= 255; r += 51)
            for (int g = 0; g <= 255; g += 51)
                for (int b = 0; b <= 255; b += 51) {
                    const TInkRgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                    static_cast<std::uint8_t>(b)};
                    const TInkRgb got = TextInk(c, profile.Inks);
                    const auto ink = std::find_if(profile.Inks.begin(), profile.Inks.end(),
                                                  [&](const TInk& i) { return i.Nominal == got; });
                    ASSERT_NE(ink, profile.Inks.end()) << profile.Name << ": not one of its inks";
                    EXPECT_NE(ink, paper) << profile.Name;
                    // Measured colours, not nominal ones, decide readability, and every chosen ink
                    // must reach at least 2:1 against the paper.
                    EXPECT_GE(ContrastRatio(ink->Measured, paper->Measured), 2.0)
                        << profile.Name << ": " << ink->Name << " for " << r << "," << g << "," << b;
                }
    }
}

// On a colour panel an appointment's line and its day's dot take its calendar's ink, and
// the file holds that ink's code; on a grey panel and without a device they stay black.
TEST(PanelAgenda, CalendarColourAsTheNearestInk) {
    const TDeviceProfile* inky = FindDevice("inky-impression-7.3");
    const TDeviceProfile* trmnl = FindDevice("trmnl");
    ASSERT_NE(inky, nullptr);
    ASSERT_NE(trmnl, nullptr);
    struct TCase {
        std::string Device, Color;
        std::optional<TColor> UserColor;
        TRgb Want;
        // Zahnarzt has no colour of its own, so this field is what the user's event colour alone
        // produces.
        TRgb Plain = {0, 0, 0}; // an appointment without a colour of its own
    };
    // In the third case the user colour also reaches the uncoloured Zahnarzt, so Plain is green
    // too. In the fifth case the calendar's own blue wins over the user's black.
    const TCase cases[] = {
        {"inky-impression-7.3", "#3A7BD5", std::nullopt, {0, 0, 255}},
        {"inky-impression-7.3", "yellow", std::nullopt, {0, 0, 0}},
        {"inky-impression-7.3", "", RgbToColor(0x2E, 0x8B, 0x57), {0, 255, 0}, {0, 255, 0}},
        {"inky-impression-7.3", "", std::nullopt, {0, 0, 0}},
        {"inky-impression-7.3", "#3A7BD5", clBlack, {0, 0, 255}}, // its own colour before the user's
        {"trmnl", "#3A7BD5", std::nullopt, {0, 0, 0}},
        {"", "#3A7BD5", std::nullopt, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        // Only trmnl is laid out as a two-level panel without red; every other case, including an
        // empty device, uses 0 levels with red.
        TPanelPage p = Fixture(800, 480, c.Device == "trmnl" ? 2 : 0, c.Device != "trmnl");
        for (TMarkedDay& m : p.Marked)
            if (m.Name == "Elternabend") m.Color = c.Color;
        p.Device = c.Device;
        p.EventColor = c.UserColor;
        // Rebuilt because Marked's colours changed after the fixture derived the agenda.
        p.Agenda = AgendaOf(p.Marked, p.Today, 14);
        // Any device other than trmnl, the empty one included, is quantised with the inky profile.
        const TPainted painted = Paint(p, c.Device == "trmnl" ? *trmnl : *inky);
        const auto lines = Runs(painted.Page, TTextRole::DayName);
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [](const TResolvedText* t) { return t->Text == "19:30 Elternabend"; });
        ASSERT_NE(line, lines.end()) << c.Device << " " << c.Color;
        EXPECT_EQ((*line)->Color, c.Want) << c.Device << " " << c.Color;
        for (const TResolvedText* other : lines) {
            if (other->Text == "08:30 Zahnarzt") { EXPECT_EQ(other->Color, c.Plain) << c.Device << " " << c.Color; }
        }
        if (c.Device == "inky-impression-7.3" && c.Want == TRgb{0, 0, 255}) {
            // Counts pixels holding code 5, taken here as the blue ink's code, to show the colour
            // reached the quantised image and not only the layout.
            const auto blue = std::count(painted.Image.Pixels.begin(), painted.Image.Pixels.end(), 5);
            EXPECT_GT(blue, 0) << "no pixel in the blue ink's code";
        }
    }
}

} // namespace
