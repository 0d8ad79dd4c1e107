// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/calendar.hpp"
#include "orvanta/canvas.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/page.hpp"
#include "page_expectation.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

using namespace orvanta;
using orvanta::testing::ExpectedNonTextPixel;
using orvanta::testing::TBox;
using orvanta::testing::TextBox;
using orvanta::testing::TextBoxes;
using orvanta::testing::WrongNonTextPixels;

namespace {

TResolvedPage Draw(const TGridPageRequest& r, TCanvas& canvas, const TRenderContext& context = {}) {
    TResolvedPage page = LayOutPage(r, context, EnglishMonthNames(), orvanta::testing::Measurer());
    PaintPage(page, canvas);
    return page;
}

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kWhite{255, 255, 255};
constexpr TRgb kRed{255, 0, 0};

// A small surface painted white, to draw single operations on.
struct Board {
    TSurface surface;
    TCanvas canvas{surface};
    Board(std::int32_t w, std::int32_t h) {
        surface.Resize(w, h);
        surface.FillRect(0, 0, w, h, kWhite);
    }
    // One character a pixel: '#' black, 'r' red, '.' white, '?' anything else.
    std::string Picture() const {
        std::string s;
        for (std::int32_t y = 0; y < surface.Height(); ++y) {
            for (std::int32_t x = 0; x < surface.Width(); ++x) {
                const TRgb p = surface.Pixel(x, y);
                s += p == kBlack ? '#' : p == kRed ? 'r' : p == kWhite ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }
};

TEST(Canvas, RectangleHasAPenRingAndExclusiveFarEdges) {
    Board b(6, 5);
    b.canvas.BrushColor = 0x0000FF; // red
    b.canvas.Rectangle(1, 0, 5, 4);
    EXPECT_EQ(b.Picture(), ".####.\n"
                           ".#rr#.\n"
                           ".#rr#.\n"
                           ".####.\n"
                           "......\n");
}

TEST(Canvas, NarrowRectanglesHaveNoInside) {
    Board b(5, 3);
    b.canvas.BrushColor = 0x0000FF;
    b.canvas.Rectangle(0, 0, 2, 3); // two wide
    b.canvas.Rectangle(3, 1, 4, 2); // one pixel
    EXPECT_EQ(b.Picture(), "##...\n"
                           "##.#.\n"
                           "##...\n");
}

TEST(Canvas, RectangleIsClippedOnEverySide) {
    Board b(4, 3);
    b.canvas.BrushColor = 0x0000FF;
    b.canvas.Rectangle(-1, -1, 5, 4); // ring wholly outside
    EXPECT_EQ(b.Picture(), "rrrr\nrrrr\nrrrr\n");
    b.canvas.Rectangle(-1, -1, 3, 2); // the band's shape: ring on the far column and row
    EXPECT_EQ(b.Picture(), "rr#r\n###r\nrrrr\n");
    b.canvas.Rectangle(-10, -10, -2, -2); // wholly outside: nothing
    EXPECT_EQ(b.Picture(), "rr#r\n###r\nrrrr\n");
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
    Board b(5, 5);
    b.canvas.MoveTo(0, 0);
    b.canvas.LineTo(3, 0); // right
    b.canvas.MoveTo(4, 4);
    b.canvas.LineTo(4, 1); // up
    b.canvas.MoveTo(-3, 2);
    b.canvas.LineTo(2, 2); // starts off the surface
    b.canvas.MoveTo(2, 4);
    b.canvas.LineTo(0, 4); // left
    EXPECT_EQ(b.Picture(), "###..\n"
                           ".....\n"
                           "##..#\n"
                           "....#\n"
                           ".##.#\n");
}

TEST(Canvas, LinesFarOutsideDrawNothing) {
    Board b(3, 3);
    b.canvas.MoveTo(0, 5);
    b.canvas.LineTo(100, 5);
    b.canvas.MoveTo(-1, 0);
    b.canvas.LineTo(-1, 3);
    b.canvas.MoveTo(INT32_MIN, 1);
    b.canvas.LineTo(INT32_MAX, 1);
    EXPECT_EQ(b.Picture(), "...\n###\n...\n");
}

TEST(FontPixelHeight, PointsToPixelsHalvesAwayFromZero) {
    struct Row {
        std::int32_t points;
        int ppi;
        std::int32_t pixels;
    };
    for (const Row r : {Row{10, 96, 13},
                        {14, 96, 19},
                        {16, 96, 21},
                        {10, 120, 17},
                        {14, 120, 23},
                        {16, 120, 27},
                        {3, 96, 4},
                        {9, 96, 12},
                        {-9, 96, -12},
                        {0, 96, 0}})
        EXPECT_EQ(FontPixelHeight(r.points, r.ppi), r.pixels) << r.points << "pt at " << r.ppi;
    // 3 pt at 60 ppi is exactly 2.5 pixels.
    EXPECT_EQ(FontPixelHeight(3, 60), 3);
    EXPECT_EQ(FontPixelHeight(-3, 60), -3);
}

TEST(Text, ArialResolvesToAMetricCompatibleFace) {
    TTextMeasurer& measurer = orvanta::testing::Measurer();
    EXPECT_EQ(measurer.Measure("Mo", {"Arial", 10, 0, 0}, 96).Family, "Liberation Sans");
    EXPECT_EQ(measurer.Measure("Mo", {"Arial", 16, fsBold, 0}, 96).Family, "Liberation Sans");
}

// The box is filled with the brush, the glyphs lie inside it in the font's colour, and
// nothing outside the box changes.
TEST(Text, BoxIsFilledAndInkedInsideOnly) {
    Board b(80, 40);
    b.canvas.BrushColor = 0x00FF00;                      // green box
    b.canvas.ApplyFont({"Arial", 14, fsBold, 0x0000FF}); // red glyphs
    const TSize box = TextBox(b.canvas, "Mo");
    ASSERT_GT(box.Width, 10);
    ASSERT_GT(box.Height, 15);
    b.canvas.TextOut(7, 5, "Mo");
    int ink = 0;
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 80; ++x) {
            const TRgb p = b.surface.Pixel(x, y);
            const bool inside = TBox{7, 5, box.Width, box.Height}.Contains(x, y);
            if (!inside) {
                ASSERT_EQ(p, kWhite) << x << "," << y;
            } else {
                ASSERT_EQ(p.B, 0) << "only brush green and glyph red mix inside";
                if (p.R > 128) ++ink;
            }
        }
    }
    EXPECT_GT(ink, 20);
    // The top row of the box is above every glyph of "Mo": pure brush.
    for (std::int32_t x = 7; x < 7 + box.Width; ++x) EXPECT_EQ(b.surface.Pixel(x, 5), (TRgb{0, 255, 0}));
}

TEST(Text, ClippedAtNegativeCoordinates) {
    Board b(20, 20);
    b.canvas.BrushColor = 0x00FF00;
    b.canvas.ApplyFont({"Arial", 10, 0, 0});
    const TSize box = TextBox(b.canvas, "52");
    b.canvas.TextOut(-5, -10, "52");
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            EXPECT_EQ(b.surface.Pixel(x, y) == kWhite, !(x < box.Width - 5 && y < box.Height - 10)) << x << "," << y;
}

TEST(Text, LettersOutsideAsciiAreDrawn) {
    // "ä" has ink above the x-height where "a" has none; a lost or replaced letter would not.
    auto inkRows = [](const char* text) {
        Board b(40, 40);
        b.canvas.ApplyFont({"Arial", 20, 0, 0});
        b.canvas.TextOut(0, 0, text);
        std::string rows;
        for (std::int32_t y = 0; y < 40; ++y) {
            bool any = false;
            for (std::int32_t x = 0; x < 40; ++x) any |= b.surface.Pixel(x, y) != kWhite;
            rows += any ? '#' : '.';
        }
        return rows;
    };
    EXPECT_NE(inkRows("\xC3\xA4"), inkRows("a"));
    EXPECT_LT(inkRows("\xC3\xA4").find('#'), inkRows("a").find('#'));
    // Below the dots it is the same letter: a replacement glyph would end elsewhere.
    EXPECT_EQ(inkRows("\xC3\xA4").rfind('#'), inkRows("a").rfind('#'));
}

TEST(Text, StylesChangeTheGlyphs) {
    auto render = [](TFontStyles style) {
        Board b(60, 30);
        b.canvas.ApplyFont({"Arial", 14, style, 0});
        b.canvas.TextOut(0, 0, "Do");
        return b.Picture();
    };
    const std::string plain = render(0);
    for (const TFontStyles s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) EXPECT_NE(render(s), plain) << int(s);
}

struct PageCase {
    const char* name;
    std::int32_t w, h, year, month;
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class NonTextPixels : public ::testing::TestWithParam<PageCase> {};

// Every pixel away from the text boxes is exactly background, grid line or band; each box
// is filled with its brush and carries ink.
TEST_P(NonTextPixels, MatchTheRules) {
    const PageCase c = GetParam();
    TGridPageRequest r;
    r.Breite = c.w;
    r.Hoehe = c.h;
    r.Jahr = c.year;
    r.Monat = c.month;
    TSurface surface;
    TCanvas canvas(surface);
    Draw(r, canvas);
    // The boxes measured apart from the layout, through the canvas's own text extent.
    const TPageDescription page = DescribeMonthPage(r, EnglishMonthNames());
    ASSERT_EQ(surface.Width(), c.w);
    ASSERT_EQ(surface.Height(), c.h);

    const std::vector<TBox> boxes = TextBoxes(page, canvas);
    EXPECT_EQ(WrongNonTextPixels(surface, r, boxes), std::vector<std::string>{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pages, NonTextPixels,
                         ::testing::Values(PageCase{"default", 500, 500, 2017, 1}, PageCase{"one_pixel", 1, 1, 2017, 1},
                                           PageCase{"four", 4, 4, 2017, 1}, PageCase{"hundred", 100, 100, 2017, 1},
                                           PageCase{"odd", 1001, 604, 2016, 2}, PageCase{"wide", 37, 300, 2018, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

// The print layout: grid lines three pixels wide, every text centred in its cell (the name
// in its band) and drawn only there, even a font far too large for the cells.
TEST(PrintLayout, CentredTextsStayInTheirCellsAndLinesAreWide) {
    for (const std::int32_t daySize : {10, 40}) {
        TGridPageRequest r;
        r.Breite = 700;
        r.Hoehe = 560;
        r.Monat = 5;
        r.CellStyle = {true, 3};
        r.ZahlenFont.Size = daySize;
        TSurface surface;
        TCanvas canvas(surface);
        const TResolvedPage page = Draw(r, canvas);
        std::vector<TBox> boxes;
        for (const TResolvedItem& item : page.Items) {
            const auto* t = std::get_if<TResolvedText>(&item);
            if (t == nullptr) continue;
            ASSERT_TRUE(t->Clip) << t->Text;
            const TPixelRect& c = *t->Clip;
            const TTextMetrics& m = t->Metrics;
            if (m.Width <= c.W) { // fits: centred, the spare pixel right
                EXPECT_EQ(t->Box.X - c.X, (c.W - m.Width) / 2) << t->Text;
                EXPECT_EQ(t->Box.Y - c.Y, (c.H - m.Height) / 2) << t->Text;
            }
            // What is drawn of it lies in the cell.
            const std::int32_t x0 = std::max(t->Box.X, c.X), y0 = std::max(t->Box.Y, c.Y);
            const std::int32_t x1 = std::min(t->Box.X + m.Width, c.X + c.W),
                               y1 = std::min(t->Box.Y + m.Height, c.Y + c.H);
            boxes.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
        }
        ASSERT_EQ(boxes.size(), 31u + 5u + 1u + 7u);
        EXPECT_EQ(WrongNonTextPixels(surface, r, boxes), std::vector<std::string>{}) << daySize << "pt";
    }
}

// A name cut between words ends in "…" right after the last word, never after a space;
// words that end narrow (the "…" fits where the last word goes) make cuts land at a space.
TEST(DayNames, CutBetweenWordsLeavesNoSpaceBeforeTheEllipsis) {
    TGridPageRequest r;
    r.Breite = 800;
    r.Hoehe = 600;
    r.Marking.ShowNames = true;
    for (std::int32_t day = 2; day <= 28; ++day) {
        std::string name(static_cast<std::size_t>(day % 7), 'i');
        for (int word = 0; word < 80; ++word) name += std::string(1 + day % 3, 'W') + "i ";
        r.Marking.Days.push_back({{2017, 1, day}, name, "t"});
    }
    TSurface surface;
    TCanvas canvas(surface);
    const TResolvedPage page = Draw(r, canvas);
    int cut = 0;
    for (const TResolvedItem& item : page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Role == TTextRole::DayName) {
            if (!t->Text.ends_with("\xE2\x80\xA6")) continue;
            ++cut;
            EXPECT_FALSE(t->Text.ends_with(" \xE2\x80\xA6")) << t->Day << ": " << t->Text;
        }
    EXPECT_GE(cut, 20);
}

// A name under its number from the cell's left edge; one too long is cut with "…" and told, never
// drawn over a neighbour.
TEST(DayNames, DrawnInTheCellOrLeftOut) {
    TGridPageRequest r;
    r.Breite = 800;
    r.Hoehe = 600;
    r.Marking.ShowNames = true;
    r.Marking.Days = {{{2017, 1, 2}, "Kurz", "t"}, {{2017, 1, 3}, std::string(60, 'W'), "t"}};
    TSurface surface;
    TCanvas canvas(surface);
    const TResolvedPage page = Draw(r, canvas);
    std::map<std::int32_t, const TResolvedText*> names;
    const TResolvedText* number2 = nullptr;
    for (const TResolvedItem& item : page.Items)
        if (const auto* t = std::get_if<TResolvedText>(&item)) {
            if (t->Role == TTextRole::DayName) names[t->Day] = t;
            if (t->Role == TTextRole::DayNumber && t->Day == 2) number2 = t;
        }
    ASSERT_EQ(names.size(), 2u);
    ASSERT_NE(number2, nullptr);
    const TResolvedText& shortName = *names[2];
    EXPECT_TRUE(shortName.Visible);
    EXPECT_EQ(shortName.Box.X, shortName.Clip->X); // from the cell's left edge
    EXPECT_EQ(shortName.Box.Y, number2->Box.Y + number2->Box.H);
    // The long one is cut to its cell with "…" and told, never dropped silently.
    const TResolvedText& longName = *names[3];
    EXPECT_TRUE(longName.Text.ends_with("\xE2\x80\xA6")) << longName.Text;
    EXPECT_LE(longName.Box.X + longName.Box.W, longName.Clip->X + longName.Clip->W);
    EXPECT_EQ(page.LeftOut, (std::vector<TLeftOutEntry>{{{2017, 1, 3}, std::string(60, 'W')}}));
    // The short name has ink in its box; nothing is drawn in the cell below the long one.
    auto ink = [&](const TPixelRect& box) {
        int n = 0;
        for (std::int32_t y = box.Y; y < box.Y + box.H; ++y)
            for (std::int32_t x = box.X; x < box.X + box.W; ++x) n += surface.Pixel(x, y) != kWhite;
        return n;
    };
    EXPECT_GT(ink(shortName.Box), 10);
    const TPixelRect& cell3 = *names[3]->Clip;
    const std::int32_t below = longName.Box.Y + longName.Box.H;
    EXPECT_EQ(ink({cell3.X, below, cell3.W, cell3.Y + cell3.H - below}), 0);
}

TEST(DefaultPage, TextsSitWhereTheLayoutSays) {
    TGridPageRequest r;
    TSurface surface;
    TCanvas canvas(surface);
    Draw(r, canvas);
    // A text's box begins at its anchor: the top-left pixel is brush, and the box holds ink.
    auto hasInk = [&](std::int32_t x, std::int32_t y, const TFontSpec& font, const std::string& text, TRgb brush) {
        canvas.ApplyFont(font);
        const TSize s = TextBox(canvas, text);
        EXPECT_EQ(surface.Pixel(x, y), brush) << text;
        int ink = 0;
        for (std::int32_t yy = y; yy < y + s.Height; ++yy)
            for (std::int32_t xx = x; xx < x + s.Width; ++xx) ink += surface.Pixel(xx, yy) != brush;
        return ink > 5;
    };
    const TRgb grey{128, 128, 128};
    EXPECT_TRUE(hasInk(460, 145, r.ZahlenFont, "1", kWhite));
    EXPECT_TRUE(hasInk(88, 455, r.ZahlenFont, "30", kWhite));
    EXPECT_TRUE(hasInk(150, 455, r.ZahlenFont, "31", kWhite));
    EXPECT_TRUE(hasInk(26, 145, r.KWFont, "52", kWhite));
    EXPECT_TRUE(hasInk(26, 455, r.KWFont, "5", kWhite));
    EXPECT_TRUE(hasInk(88, 83, r.WochentageFont, "Mo", kWhite));
    EXPECT_TRUE(hasInk(460, 83, r.WochentageFont, "So", kWhite));
    EXPECT_TRUE(hasInk(250, 26, r.MonatFont, "January", grey));
    EXPECT_EQ(surface.Pixel(499, 0), kBlack);  // the band's closing column
    EXPECT_EQ(surface.Pixel(100, 61), kBlack); // and row
    EXPECT_EQ(surface.Pixel(498, 60), grey);
}

TEST(PaintedPage, SystemColoursAreDrawnAsTheContextsPaletteHasThem) {
    TGridPageRequest r;
    r.Breite = r.Hoehe = 64;
    r.HintergrundFarbe = *ParseColorText("clBtnFace");
    r.MonatFarbe = *ParseColorText("clHighlight");
    TSurface surface;
    TCanvas canvas(surface);
    Draw(r, canvas);
    EXPECT_EQ(surface.Pixel(63, 63), (TRgb{240, 240, 240}));
    EXPECT_EQ(surface.Pixel(3, 3), (TRgb{0, 120, 215}));

    TRenderContext desktop;
    desktop.Palette[15] = RgbToColor(1, 2, 3);
    Draw(r, canvas, desktop);
    EXPECT_EQ(surface.Pixel(63, 63), (TRgb{1, 2, 3}));
    EXPECT_EQ(surface.Pixel(3, 3), (TRgb{0, 120, 215}));
}

// Points become pixels at the context's resolution: the month name (16 pt) is drawn
// about 300/96 times as tall and wide at 300 ppi as at 96.
TEST(PaintedPage, FontSizesFollowTheContextsResolution) {
    TGridPageRequest r;
    r.Breite = r.Hoehe = 2000;
    TSurface surface;
    TCanvas canvas(surface);
    auto bandInk = [&](const TRenderContext& context) {
        Draw(r, canvas, context);
        const TRgb grey{128, 128, 128};
        std::int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
        for (std::int32_t y = 0; y < 249; ++y)
            for (std::int32_t x = 0; x < 1999; ++x)
                if (surface.Pixel(x, y) != grey) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        return std::pair{right - left + 1, bottom - top + 1};
    };
    const auto [w96, h96] = bandInk({});
    TRenderContext print;
    print.PixelsPerInch = 300;
    const auto [w300, h300] = bandInk(print);
    EXPECT_NEAR(static_cast<double>(h300) / h96, 300.0 / 96.0, 0.3);
    EXPECT_NEAR(static_cast<double>(w300) / w96, 300.0 / 96.0, 0.3);
}

TEST(PaintedPage, DateFailureLeavesBackgroundAndGridOnly) {
    for (const auto& [year, text] :
         {std::pair{10000, "10000-1-1 is not a valid date specification"}, std::pair{70000, "Range check error"}}) {
        TGridPageRequest r;
        r.Jahr = year;
        r.Breite = 120;
        r.Hoehe = 90;
        TSurface surface;
        TCanvas canvas(surface);
        EXPECT_EQ(orvanta::testing::ErrorText([&] { Draw(r, canvas); }), text);
        long wrong = 0;
        for (std::int32_t y = 0; y < r.Hoehe; ++y)
            for (std::int32_t x = 0; x < r.Breite; ++x)
                wrong += surface.Pixel(x, y) != ExpectedNonTextPixel(r, x, y, false);
        EXPECT_EQ(wrong, 0) << year;
    }
}

TEST(PaintedPage, NothingOfAnEarlierPageRemains) {
    TSurface surface;
    TCanvas canvas(surface);
    TGridPageRequest big;
    big.Breite = 301; // stride with pad bytes
    big.Hoehe = 200;
    big.HintergrundFarbe = 0x123456;
    Draw(big, canvas);
    TGridPageRequest small;
    small.Breite = 298;
    small.Hoehe = 150;
    canvas.ApplyFont({"Arial", 40, fsItalic, 0x0000FF}); // what a font button may leave behind
    Draw(small, canvas);

    TSurface fresh;
    TCanvas freshCanvas(fresh);
    Draw(small, freshCanvas);
    ASSERT_EQ(surface.Width(), 298);
    ASSERT_EQ(surface.Height(), 150);
    EXPECT_TRUE(std::equal(surface.Bytes().begin(), surface.Bytes().end(), fresh.Bytes().begin(), fresh.Bytes().end()));
}

TEST(Surface, PadBytesAreZero) {
    for (const std::int32_t w : {1, 2, 3, 5}) {
        TSurface s;
        s.Resize(8, 3);
        s.FillRect(0, 0, 8, 3, kWhite);
        s.Resize(w, 3);
        s.FillRect(0, 0, w, 3, kWhite);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::size_t i = 3 * static_cast<std::size_t>(w); i < s.Stride(); ++i) EXPECT_EQ(s.Row(y)[i], 0) << w;
    }
}

} // namespace

namespace {

// Month names arrive precomposed (NFC) from UTF-8 and 8-bit locales alike; Qt's
// normaliser is the independent judge. Locales that are not installed are skipped.
TEST(MonthNames, ArePrecomposed) {
    int checked = 0;
    for (const char* locale : {"de_DE.UTF-8", "de_DE", "fr_FR", "cs_CZ", "el_GR", "vi_VN", "vi_VN.UTF-8",
                               "ru_RU.KOI8-R", "pl_PL.UTF-8", "ja_JP.UTF-8", "tr_TR"}) {
        if (!orvanta::testing::HasLocale(locale)) continue;
        ++checked;
        for (const std::string& utf8 : LoadMonthNamesFrom(locale)) {
            const QString name = QString::fromStdString(utf8);
            EXPECT_EQ(name.toUtf8().toStdString(), utf8) << locale << ": not valid UTF-8";
            EXPECT_EQ(name.normalized(QString::NormalizationForm_C), name) << locale << " " << utf8;
        }
    }
    if (checked == 0) GTEST_SKIP() << "none of the locales is installed";
}

// The fills a vector back end writes are the raster's pixels: a laid-out page's fills
// alone, painted on a surface, equal both the page the raster paints and the page the
// canvas's own pixel rules draw from the description (Rectangle, LineTo), everywhere
// outside the text boxes. A table of sizes, line widths, centring and marks.
TEST(ResolvedPage, FillsAreTheRastersPixelsOutsideTheTexts) {
    struct Row {
        const char* name;
        std::int32_t w, h, line;
        bool centred, marks;
    };
    for (const Row row : {Row{"default", 500, 500, 1, false, false}, Row{"tiny", 3, 2, 1, false, false},
                          Row{"odd", 1001, 604, 1, false, true}, Row{"wide lines centred", 700, 560, 3, true, false},
                          Row{"even lines marked", 640, 480, 4, true, true}, Row{"flat", 900, 90, 2, true, true}}) {
        TGridPageRequest r;
        r.Breite = row.w;
        r.Hoehe = row.h;
        r.Monat = 5;
        r.CellStyle = {row.centred, row.line};
        r.HintergrundFarbe = SystemColor(15); // resolved in the palette, once
        if (row.marks) {
            r.Marking.Days = {{{2017, 5, 1}, "Tag der Arbeit", "DE"}, {{2017, 5, 25}, "Christi Himmelfahrt", "DE"}};
            r.Marking.HolidayColor = clRed;
            r.Marking.SundayColor = 0x00AA00;
            r.Marking.ShowNames = true;
        }
        const TResolvedPage page = LayOutPage(r, TRenderContext{}, EnglishMonthNames(), orvanta::testing::Measurer());

        TSurface painted;
        TCanvas paintedCanvas(painted);
        PaintPage(page, paintedCanvas);

        TSurface fills;
        fills.Resize(row.w, row.h);
        std::vector<TBox> boxes;
        for (const TResolvedItem& item : page.Items) {
            if (const auto* f = std::get_if<TResolvedFill>(&item))
                fills.FillRect(f->Rect.X, f->Rect.Y, f->Rect.X + f->Rect.W, f->Rect.Y + f->Rect.H, f->Color);
            else if (const auto& t = std::get<TResolvedText>(item); t.Visible)
                boxes.push_back({t.Visible->X, t.Visible->Y, t.Visible->W, t.Visible->H});
        }

        TSurface drawn;
        TCanvas canvas(drawn);
        drawn.Resize(row.w, row.h);
        for (const TPageOp& op : DescribeMonthPage(r, EnglishMonthNames()).Ops) {
            if (const auto* rect = std::get_if<TRectangleOp>(&op)) {
                canvas.BrushColor = rect->Brush;
                canvas.Rectangle(rect->X1, rect->Y1, rect->X2, rect->Y2);
            } else if (const auto* l = std::get_if<TLineOp>(&op)) {
                // A wide line is its one-pixel line drawn Width times side by side.
                for (std::int32_t k = 0; k < l->Width; ++k) {
                    const std::int32_t off = k - l->Width / 2;
                    const bool across = l->Y1 == l->Y2;
                    canvas.MoveTo(l->X1 + (across ? 0 : off), l->Y1 + (across ? off : 0));
                    canvas.LineTo(l->X2 + (across ? 0 : off), l->Y2 + (across ? off : 0));
                }
            }
        }

        int differing = 0;
        std::string first;
        for (std::int32_t y = 0; y < row.h; ++y)
            for (std::int32_t x = 0; x < row.w; ++x) {
                bool inText = false;
                for (const TBox& b : boxes) inText |= b.Contains(x, y);
                if (inText) continue;
                const TRgb want = drawn.Pixel(x, y);
                if (fills.Pixel(x, y) != want || painted.Pixel(x, y) != want) {
                    if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
                }
            }
        EXPECT_EQ(differing, 0) << row.name << ", first at " << first;
    }
}

// The month name centred in its band: the band's inside, found from the painted ring, has
// as much room left of the name's box as right of it (the spare pixel right).
TEST(PrintLayout, MonthNameCentredInTheBandsInside) {
    for (const std::int32_t width : {500, 501, 777}) {
        TGridPageRequest r;
        r.Breite = width;
        r.Hoehe = 400;
        r.CellStyle.CenterTexts = true;
        TSurface surface;
        TCanvas canvas(surface);
        const TResolvedPage page = Draw(r, canvas);
        const TResolvedText* name = nullptr;
        for (const TResolvedItem& item : page.Items)
            if (const auto* t = std::get_if<TResolvedText>(&item); t && t->Role == TTextRole::MonthName) name = t;
        ASSERT_NE(name, nullptr);
        // The band's right ring: the first black pixel right of the name on the row above the box.
        const std::int32_t y = name->Box.Y - 1;
        std::int32_t ring = name->Box.X + name->Box.W;
        while (ring < width && surface.Pixel(ring, y) != kBlack) ++ring;
        const std::int32_t left = name->Box.X, right = ring - (name->Box.X + name->Box.W);
        EXPECT_TRUE(right == left || right == left + 1) << width << ": " << left << " left, " << right << " right";
    }
}

// On a flat page the cells are low: a day's name is shown whole inside its cell or not
// at all, never cut at the cell's bottom edge.
TEST(DayNames, ShownWholeOrNotAtAll) {
    for (const std::int32_t height : {90, 120, 160, 400}) {
        TGridPageRequest r;
        r.Breite = 1200;
        r.Hoehe = height;
        r.Monat = 5;
        r.Marking.ShowNames = true;
        r.Marking.NameFont = {"Arial", 7, 0, 0};
        r.Marking.Days = {{{2017, 5, 1}, "Mai", "DE"}, {{2017, 5, 25}, "Himmelfahrt", "DE"}};
        for (const bool centred : {false, true}) {
            r.CellStyle.CenterTexts = centred;
            const TResolvedPage page =
                LayOutPage(r, TRenderContext{}, EnglishMonthNames(), orvanta::testing::Measurer());
            int shown = 0;
            for (const TResolvedItem& item : page.Items) {
                const auto* t = std::get_if<TResolvedText>(&item);
                if (t == nullptr || t->Role != TTextRole::DayName || !t->Visible) continue;
                ++shown;
                ASSERT_TRUE(t->Clip);
                const TPixelRect& c = *t->Clip;
                EXPECT_EQ(*t->Visible, t->Box) << height << " " << t->Text;
                EXPECT_TRUE(t->Box.Y >= c.Y && t->Box.Y + t->Box.H <= c.Y + c.H) << height << " " << t->Text;
            }
            if (height == 400) {
                EXPECT_EQ(shown, 2) << centred; // room enough: both shown
            }
        }
    }
}

} // namespace
