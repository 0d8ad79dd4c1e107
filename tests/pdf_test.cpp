// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/errors.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/painter.hpp"
#include "orvanta/pdf.hpp"
#include "pdf_structure.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>

using namespace orvanta;
using orvanta::testing::ReadPdf;

namespace {

TResolvedPage MeasuredPage(std::int32_t month, std::int32_t width = 500, std::int32_t height = 500, int dpi = 96) {
    TGridPageRequest r;
    r.Jahr = 2026;
    r.Monat = month;
    r.Breite = width;
    r.Hoehe = height;
    TRenderContext context;
    context.PixelsPerInch = dpi;
    return LayOutPage(r, context, EnglishMonthNames(), orvanta::testing::Measurer());
}

std::vector<TRenderedPage> Rendered(const std::vector<const TResolvedPage*>& pages) {
    std::vector<TRenderedPage> out;
    for (const TResolvedPage* p : pages) out.push_back({p, std::nullopt});
    return out;
}

std::string Pdf(const std::vector<const TResolvedPage*>& pages, const TPdfSettings& settings) {
    struct Collect final : TByteSink {
        std::string bytes;
        void Write(std::span<const std::uint8_t> b) override { bytes.append(b.begin(), b.end()); }
    } sink;
    TPdfEncoder(settings).Encode(Rendered(pages), sink);
    return sink.bytes;
}

TPdfSettings At(std::optional<std::int64_t> time) { return TPdfSettings{time}; }

// Sets TZ for one scope; the writer dates the file in local time.
class TTimeZone {
public:
    explicit TTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TTimeZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(PdfDate, UtcSecondsClampedToFourDigitYears) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "D:19700101000000Z"},
        {951782400 + 86399, "D:20000229235959Z"},
        {1700000000, "D:20231114221320Z"},
        {253402300799, "D:99991231235959Z"},
        {253402300800, "D:99991231235959Z"}, // year 10000 has no PDF date: the last one there is
        {std::numeric_limits<std::int64_t>::max(), "D:99991231235959Z"},
        {-1, "D:19700101000000Z"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(PdfDate(t), text) << t;
}

// The same request and SOURCE_DATE_EPOCH give the same bytes in every time zone; the bytes
// under UTC are what they always were (the date's width there is Qt's own).
TEST(PdfEncoder, SameBytesInEveryTimeZone) {
    const TResolvedPage jan = MeasuredPage(1), feb = MeasuredPage(2, 133, 250);
    for (const std::optional<std::int64_t> time :
         {std::optional<std::int64_t>{1700000000}, std::optional<std::int64_t>{},
          std::optional<std::int64_t>{999999999999999}}) {
        std::string utc;
        {
            const TTimeZone zone("UTC");
            utc = Pdf({&jan, &feb}, At(time));
        }
        for (const char* name : {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "Pacific/Chatham"}) {
            const TTimeZone zone(name);
            EXPECT_EQ(Pdf({&jan, &feb}, At(time)), utc) << name;
        }
        const auto read = ReadPdf(utc);
        EXPECT_EQ(read.Problems, "");
        EXPECT_EQ(read.CreationDate, PdfDate(time.value_or(0)));
    }
}

// Qt keeps page sizes in whole points; the file has the exact ones, also where the whole
// number is wider (99.75 points are 100 to Qt), with every offset after it moved along.
TEST(PdfEncoder, ExactPageSizesAndASoundCrossReferenceTable) {
    const TResolvedPage small = MeasuredPage(3, 133, 133), a4 = MeasuredPage(4, 2480, 3508, 300),
                        odd = MeasuredPage(5, 7, 9);
    struct Row {
        const TResolvedPage* page;
        int dpi;
        double w, h;
    };
    for (const Row r : {Row{&small, 96, 99.75, 99.75}, Row{&a4, 300, 595.2, 841.92}, Row{&odd, 96, 5.25, 6.75}}) {
        const auto read = ReadPdf(Pdf({r.page}, At(1700000000)));
        EXPECT_EQ(read.Problems, "") << r.w;
        ASSERT_EQ(read.MediaBoxes.size(), 1u);
        EXPECT_EQ(read.MediaBoxes[0], (std::vector<double>{0, 0, r.w, r.h}));
    }
    const auto year = ReadPdf(Pdf({&small, &a4, &small}, At(1)));
    EXPECT_EQ(year.Problems, "");
    EXPECT_EQ(year.Pages, 3u);
}

// Names come from calendar files, the locale and the options: broken UTF-8 and control
// characters must not break the file; broken sequences read as U+FFFD, as on the raster.
TEST(PdfEncoder, AnyNameGivesASoundFile) {
    const std::string names[] = {"ctrl \x01 esc \x1B]0;x\x07", "broken \xC3( \xFF \xED\xA0\x80 \xF0\x9F\x98",
                                 "non-characters \xEF\xBF\xBE\xEF\xBF\xBF", "(paren \\ back",
                                 std::string("nul \0 inside", 12)};
    for (const std::string& name : names) {
        TResolvedPage page = MeasuredPage(6);
        page.Name = name;
        for (TResolvedItem& item : page.Items)
            if (auto* t = std::get_if<TResolvedText>(&item)) {
                t->Text = name;
                t->Font.Name = name;
                t->Metrics.Family = name;
            }
        const auto read = ReadPdf(Pdf({&page}, At(0)));
        EXPECT_EQ(read.Problems, "") << ::testing::PrintToString(name);
        EXPECT_EQ(read.Pages, 1u);
    }
    TResolvedPage page = MeasuredPage(6);
    page.Name = "M\xC3\xA4rz \xFF\x01(";
    EXPECT_EQ(ReadPdf(Pdf({&page}, At(0))).Title, "M\xC3\xA4rz \xEF\xBF\xBD\x01( 2026");
}

// Readers hold a page side to 14,400 units: a larger page is refused in German, before
// anything is drawn, like a BMP beyond four gigabytes.
TEST(PdfEncoder, RefusesPagesBeyondTheLimitOfPdfPageSizes) {
    EXPECT_NO_THROW(CheckPdfPageSize(14400, 14400, 72));
    EXPECT_NO_THROW(CheckPdfPageSize(60000, 60000, 300));
    struct Row {
        std::int32_t w, h;
        int dpi;
        const char* text;
    };
    for (const Row r : {
             Row{99999, 500, 1, "7199928 × 36000"}, Row{14401, 1, 72, "14401 × 1"},
             Row{500, 20001, 100, "360 × 14401"}, // 14400.72 points, rounded up
         }) {
        const std::string expected = std::string("Die Seite ist zu groß für eine PDF-Datei: ") + r.text +
                                     " Punkt, höchstens 14400 × 14400 sind möglich";
        try {
            TPdfEncoder(At(0)).CheckSize(r.w, r.h, r.dpi);
            ADD_FAILURE() << r.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::FileTooLarge);
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    TResolvedPage huge = MeasuredPage(1, 20000, 10); // 15000 points at 96 dpi
    EXPECT_EQ(orvanta::testing::ErrorText([&] { Pdf({&huge}, At(0)); }),
              "Die Seite ist zu groß für eine PDF-Datei: 15000 × 8 Punkt, höchstens 14400 × 14400 sind möglich");
}

// A fix-up that finds nothing to fix raises: a Qt that writes otherwise must not give a
// file that is silently not what was asked.
TEST(PdfEncoder, AFixUpThatDoesNotApplyIsAnError) {
    const TResolvedPage page = MeasuredPage(1);
    std::string qt;
    {
        struct Collect final : TByteSink {
            std::string& bytes;
            explicit Collect(std::string& b) : bytes(b) {}
            void Write(std::span<const std::uint8_t> b) override { bytes.append(b.begin(), b.end()); }
        } sink(qt);
        TPdfEncoder(At(0)).Encode(Rendered({&page}), sink);
    }
    ASSERT_EQ(FixUpPdf(qt, Rendered({&page}), At(0)), qt); // fixed up already: the same again
    const auto broken = [&](const std::string& from, const std::string& to) {
        std::string bytes = qt;
        const auto at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return bytes.replace(at, from.size(), to);
    };
    const std::pair<std::string, std::string> cases[] = {
        {broken("/CreationDate", "/ModDate"), "\"/CreationDate (\" fehlt"},
        {broken("/MediaBox [0 0 ", "/MediaBox [ 0 0 "), "\"/MediaBox [0 0 \" fehlt"},
        {broken("startxref\n", "startxref "), "die Querverweistabelle ist nicht, wie Qt sie schreibt"},
        {broken("\nxref\n0 ", "\nxref\n1 "), "die Querverweistabelle ist nicht, wie Qt sie schreibt"},
    };
    for (const auto& [bytes, why] : cases)
        EXPECT_EQ(orvanta::testing::ErrorText([&] { FixUpPdf(bytes, Rendered({&page}), At(0)); }),
                  "Die PDF-Datei lässt sich nicht fertigstellen: " + why);
    EXPECT_EQ(orvanta::testing::ErrorText([&] {
                  FixUpPdf(qt, Rendered({&page, &page}), At(0));
              }),
              "Die PDF-Datei lässt sich nicht fertigstellen: \"/MediaBox [0 0 \" fehlt");
}

// The writer's hashes use one seed for the whole process: two threads writing PDFs at the
// same time give each the bytes it gives alone. Small pages, so that many documents overlap.
// The seed is set before main and never switched again, whatever is written.
TEST(PdfEncoder, TwoThreadsAtOnceWriteWhatEachWritesAlone) {
    EXPECT_EQ(QHashSeed::globalSeed(), 0u);
    const TResolvedPage a = MeasuredPage(1, 60, 60), b = MeasuredPage(7, 80, 50);
    const std::string aloneA = Pdf({&a}, At(1700000000)), aloneB = Pdf({&b, &a}, At(1700000000));
    constexpr int kRounds = 40;
    int sameA = 0, sameB = 0;
    std::thread ta([&] {
        for (int i = 0; i < kRounds; ++i) sameA += Pdf({&a}, At(1700000000)) == aloneA;
    });
    std::thread tb([&] {
        for (int i = 0; i < kRounds; ++i) sameB += Pdf({&b, &a}, At(1700000000)) == aloneB;
    });
    ta.join();
    tb.join();
    EXPECT_EQ(sameA, kRounds);
    EXPECT_EQ(sameB, kRounds);
    EXPECT_EQ(QHashSeed::globalSeed(), 0u);
}

} // namespace

namespace {
// The routine the PDF and the printer draw with clips a text to what of its box shows, as
// the raster does: digits larger than their cell must not run over its lines.
TEST(DrawPage, ATextStaysInsideWhatOfItsBoxShows) {
    TResolvedPage page;
    page.Breite = 120;
    page.Hoehe = 100;
    page.Items.push_back(TResolvedFill{{0, 0, 120, 100}, {255, 255, 255}});
    TResolvedText t;
    t.Text = "88";
    t.Font = TFontSpec{"Arial", 60, 0, clBlack};
    t.Metrics = orvanta::testing::Measurer().Measure(t.Text, t.Font, 96);
    t.Box = {10, 5, t.Metrics.Width, t.Metrics.Height};
    t.Visible = TPixelRect{30, 30, 30, 25};
    t.Color = {0, 0, 0};
    t.Brush = {255, 255, 255};
    page.Items.push_back(t);
    QImage image(120, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawPage(painter, page);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
            const bool in = x >= 30 && x < 60 && y >= 30 && y < 55;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 0) << "the digits are drawn where they show";
    EXPECT_EQ(outside, 0) << "ink beyond the visible part of the box";
}
} // namespace
