// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Photos: how a picture is fitted to its room, read upright whatever its EXIF orientation,
// refused when damaged, and laid out above the calendar with nothing under or over it.
#include "orvanta/draw.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/picture_file.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace orvanta;

namespace {

template <class F>
void ExpectBadInput(const std::string& text, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::BadInput);
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(PlanPhoto, FitsTheRoomWithoutEverEnlargingThePicture) {
    const TPixelRect room{10, 20, 400, 300};
    struct Row {
        std::int32_t W, H;
        TPhotoFit Fit;
        TPictureCut Cut;
        std::int32_t Width, Height;
        TPixelRect Rect;
        double Dpi;
    };
    const Row rows[] = {
        // Cover: the picture fills the room, cut around the centre on its longer side.
        {1600, 900, TPhotoFit::Cover, {200, 0, 1200, 900}, 400, 300, room, 300},
        {900, 1600, TPhotoFit::Cover, {0, 462, 900, 675}, 400, 300, room, 225},
        // Smaller than the room: the cut keeps its own pixels; the back ends enlarge it.
        {200, 100, TPhotoFit::Cover, {33, 0, 133, 100}, 133, 100, room, 33.33},
        // Contain: the whole picture, centred, the room's background around it.
        {1600, 900, TPhotoFit::Contain, {0, 0, 1600, 900}, 400, 225, {10, 57, 400, 225}, 400},
        {900, 1600, TPhotoFit::Contain, {0, 0, 900, 1600}, 169, 300, {125, 20, 169, 300}, 533.33},
        {200, 100, TPhotoFit::Contain, {0, 0, 200, 100}, 200, 100, {10, 70, 400, 200}, 50},
        {800, 600, TPhotoFit::Contain, {0, 0, 800, 600}, 400, 300, room, 200},
    };
    for (const Row& row : rows) {
        const TPhotoPlan plan = PlanPhoto(row.W, row.H, room, row.Fit, 100);
        SCOPED_TRACE(std::to_string(row.W) + "x" + std::to_string(row.H) +
                     (row.Fit == TPhotoFit::Cover ? " cover" : " contain"));
        EXPECT_EQ(plan.Cut, row.Cut);
        EXPECT_EQ(plan.Width, row.Width);
        EXPECT_EQ(plan.Height, row.Height);
        EXPECT_EQ(plan.Rect, row.Rect);
        EXPECT_NEAR(plan.Dpi, row.Dpi, 0.01);
        EXPECT_LE(plan.Width, plan.Cut.W);
        EXPECT_LE(plan.Height, plan.Cut.H);
    }
    EXPECT_EQ(PlanPhoto(0, 100, room, TPhotoFit::Cover, 100).Width, 0);
}

// A 64 x 48 upright picture of four colours, one a quadrant: the corners tell how it stands.
constexpr QRgb kQuadrants[2][2] = {{qRgb(220, 20, 20), qRgb(20, 200, 20)}, {qRgb(20, 20, 220), qRgb(230, 220, 20)}};
QRgb Upright(int x, int y) { return kQuadrants[y < 24 ? 0 : 1][x < 32 ? 0 : 1]; }

// The stored pixels that an EXIF orientation turns into the upright picture.
QImage Stored(int orientation) {
    constexpr int W = 64, H = 48;
    const bool sideways = orientation >= 5;
    QImage s(sideways ? H : W, sideways ? W : H, QImage::Format_RGB32);
    for (int b = 0; b < s.height(); ++b)
        for (int a = 0; a < s.width(); ++a) {
            int x = a, y = b;
            switch (orientation) {
            case 2:
                x = W - 1 - a;
                break;
            case 3:
                x = W - 1 - a, y = H - 1 - b;
                break;
            case 4:
                y = H - 1 - b;
                break;
            case 5:
                x = b, y = a;
                break;
            case 6:
                x = W - 1 - b, y = a;
                break;
            case 7:
                x = W - 1 - b, y = H - 1 - a;
                break;
            case 8:
                x = b, y = H - 1 - a;
                break;
            default:
                break;
            }
            s.setPixel(a, b, Upright(x, y));
        }
    return s;
}

// A JPEG with an EXIF block that holds only the orientation, right after its start marker.
QByteArray JpegWithOrientation(const QImage& image, int orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 100));
    const char tiff[] = {'M',  'M',  0, 42, 0, 0, 0, 8,                             // header, IFD at 8
                         0,    1,                                                   // one entry
                         0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, char(orientation), 0, 0, // orientation, SHORT
                         0,    0,    0, 0};                                         // no next IFD
    QByteArray app1 = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    const int length = static_cast<int>(app1.size()) + 2;
    app1.prepend(char(length & 0xFF)).prepend(char(length >> 8)).prepend('\xE1').prepend('\xFF');
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

std::string Write(const QTemporaryDir& dir, const std::string& name, const QByteArray& bytes) {
    const std::string path = dir.path().toStdString() + "/" + name; // the name's bytes as they are
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    return path;
}

bool Near(const TPicture& p, std::int32_t x, std::int32_t y, QRgb c) {
    const std::uint8_t* px = p.Rgb.data() + 3 * (static_cast<std::size_t>(y) * p.Width + x);
    return std::abs(px[0] - qRed(c)) < 40 && std::abs(px[1] - qGreen(c)) < 40 && std::abs(px[2] - qBlue(c)) < 40;
}

// A filling picture keeps its top, middle or foot as asked, always its middle across; a
// picture shown whole is not cut whatever the focus.
TEST(PlanPhoto, TheFocusChoosesWhichPartOfTheHeightIsKept) {
    struct TCase {
        std::int32_t W, H;
        TPixelRect Room;
        TPhotoFit Fit;
        TPhotoFocus Focus;
        TPictureCut Cut;
    };
    const TPixelRect wide{0, 0, 600, 300}, tall{0, 0, 300, 600};
    for (const TCase& c :
         std::vector<TCase>{{1000, 1000, wide, TPhotoFit::Cover, TPhotoFocus::Top, {0, 0, 1000, 500}},
                            {1000, 1000, wide, TPhotoFit::Cover, TPhotoFocus::Middle, {0, 250, 1000, 500}},
                            {1000, 1000, wide, TPhotoFit::Cover, TPhotoFocus::Bottom, {0, 500, 1000, 500}},
                            {1000, 1001, wide, TPhotoFit::Cover, TPhotoFocus::Bottom, {0, 501, 1000, 500}},
                            {1000, 1000, tall, TPhotoFit::Cover, TPhotoFocus::Top, {250, 0, 500, 1000}},
                            {1000, 1000, tall, TPhotoFit::Cover, TPhotoFocus::Bottom, {250, 0, 500, 1000}},
                            {1000, 1000, wide, TPhotoFit::Contain, TPhotoFocus::Top, {0, 0, 1000, 1000}},
                            {1000, 1000, wide, TPhotoFit::Contain, TPhotoFocus::Bottom, {0, 0, 1000, 1000}}}) {
        const TPhotoPlan plan = PlanPhoto(c.W, c.H, c.Room, c.Fit, 96, c.Focus);
        EXPECT_EQ(plan.Cut, c.Cut) << c.W << "x" << c.H << " in " << c.Room.W << "x" << c.Room.H << ", focus "
                                   << static_cast<int>(c.Focus);
        EXPECT_EQ(plan.Rect, PlanPhoto(c.W, c.H, c.Room, c.Fit, 96).Rect) << "the same place on the page";
    }
}

TEST(ReadPicture, EveryExifOrientationComesOutUprightAndCutWhereAsked) {
    const QTemporaryDir dir;
    orvanta::testing::Measurer(); // Qt's image readers need the session the measurer starts
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string file =
            Write(dir, std::to_string(orientation) + ".jpg", JpegWithOrientation(Stored(orientation), orientation));
        const TPictureInfo info = InspectPicture(file);
        EXPECT_EQ(info.Width, 64);
        EXPECT_EQ(info.Height, 48);
        EXPECT_TRUE(info.Photographic);
        const TPicture whole = ReadPicture(file, {0, 0, 64, 48}, 32, 24);
        ASSERT_EQ(whole.Width, 32);
        ASSERT_EQ(whole.Height, 24);
        EXPECT_TRUE(Near(whole, 3, 3, kQuadrants[0][0]) && Near(whole, 28, 3, kQuadrants[0][1]) &&
                    Near(whole, 3, 20, kQuadrants[1][0]) && Near(whole, 28, 20, kQuadrants[1][1]));
        // An off-centre cut is taken from the upright picture, not from the stored one.
        const TPicture corner = ReadPicture(file, {36, 28, 24, 16}, 12, 8);
        ASSERT_EQ(corner.Width, 12);
        for (const auto& [x, y] : {std::pair{1, 1}, {10, 1}, {1, 6}, {10, 6}})
            EXPECT_TRUE(Near(corner, x, y, kQuadrants[1][1])) << x << "," << y;
    }
}

TEST(ReadPicture, TransparencyShowsThePaperAndAPngStaysLossless) {
    const QTemporaryDir dir;
    orvanta::testing::Measurer();
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    const std::string file = dir.filePath("halb.png").toStdString();
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    const TPicture p = ReadPicture(file, {0, 0, 20, 10}, 20, 10);
    EXPECT_FALSE(p.Photographic);
    EXPECT_TRUE(Near(p, 2, 5, qRgb(255, 255, 255)));
    EXPECT_TRUE(Near(p, 15, 5, qRgb(0, 0, 255)));
}

// A palette picture (scaled in true colour, not by Qt) is cut like any other: four
// colours, so that a squashed whole would show where the cut shows one.
TEST(ReadPicture, APalettePictureIsCutNotSquashed) {
    const QTemporaryDir dir;
    orvanta::testing::Measurer();
    QImage upright(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) upright.setPixel(x, y, Upright(x, y));
    const QImage palette = upright.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    ASSERT_EQ(palette.colorCount(), 4);
    const std::string file = dir.filePath("palette.png").toStdString();
    ASSERT_TRUE(palette.save(QString::fromStdString(file)));
    const TPicture whole = ReadPicture(file, {0, 0, 64, 48}, 32, 24);
    EXPECT_TRUE(Near(whole, 3, 3, kQuadrants[0][0]) && Near(whole, 28, 3, kQuadrants[0][1]) &&
                Near(whole, 3, 20, kQuadrants[1][0]) && Near(whole, 28, 20, kQuadrants[1][1]));
    for (const auto& [cut, w, h] : {std::tuple{TPictureCut{36, 28, 24, 16}, 12, 8},
                                    {TPictureCut{36, 28, 24, 16}, 24, 16},
                                    {TPictureCut{34, 26, 30, 22}, 45, 33}}) {
        const TPicture corner = ReadPicture(file, cut, w, h);
        ASSERT_EQ(corner.Width, w);
        for (const auto& [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}})
            EXPECT_TRUE(Near(corner, x, y, kQuadrants[1][1])) << w << "x" << h << " at " << x << "," << y;
    }
}

TEST(ReadPicture, RefusesWhatNoReaderTakesWholeNamingTheFileAndWhy) {
    const QTemporaryDir dir;
    orvanta::testing::Measurer();
    const QByteArray jpeg = JpegWithOrientation(Stored(1), 1);
    QByteArray corrupt = jpeg;
    for (qsizetype i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i) corrupt[i] = '\x55';
    struct Row {
        std::string Name;
        QByteArray Bytes;
        std::string Why;
    };
    const Row rows[] = {
        {"halb.jpg", jpeg.left(jpeg.size() * 2 / 3), "die Bilddaten sind beschädigt oder unvollständig"},
        {"kaputt.jpg", corrupt, "die Bilddaten sind beschädigt oder unvollständig"},
        {"kopf.jpg", jpeg.left(200), "die Bilddaten sind beschädigt oder unvollständig"},
        {"brief.jpg", "Liebe Oma,\n", "kein Bild in einem lesbaren Format (JPEG, PNG, WebP)"},
        {"leer.png", "", "kein Bild in einem lesbaren Format (JPEG, PNG, WebP)"},
    };
    for (const Row& row : rows) {
        const std::string file = Write(dir, row.Name, row.Bytes);
        const std::string expected = "Bild \"" + file + "\" lässt sich nicht verwenden: " + row.Why;
        ExpectBadInput(expected, [&] { InspectPicture(file); });
        ExpectBadInput(expected, [&] { ReadPicture(file, {0, 0, 64, 48}, 64, 48); });
    }
    // Judged by the header before any decoding: a picture that would take the memory of
    // a machine, other formats Qt happens to read, and what is no regular file.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Stored(1).save(&buffer, "PNG"));
    }
    QByteArray bomb = png; // IHDR's width and height at bytes 16 and 20
    for (const int at : {16, 20}) bomb.replace(at, 4, QByteArray("\x00\x00\x4E\x20", 4)); // 20000
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(Stored(1)));
    }
    const qsizetype sof = progressive.indexOf("\xFF\xC2");
    ASSERT_GT(sof, 0);
    progressive.replace(sof + 5, 4, QByteArray("\x3A\x98\x3A\x98", 4)); // 15000 x 15000
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Stored(1).save(&buffer, "BMP"));
    }
    const Row judged[] = {
        {"riesig.png", bomb, "es hat mehr als 250 Megapixel"},
        {"progressiv.jpg", progressive,
         "ein progressives JPEG dieser Größe braucht zum Lesen mehr als 160 MB; als gewöhnliches JPEG gespeichert "
         "geht es"},
        {"bitmap.png", bmp, "kein Bild in einem lesbaren Format (JPEG, PNG, WebP)"},
    };
    for (const Row& row : judged) {
        const std::string file = Write(dir, row.Name, row.Bytes);
        ExpectBadInput("Bild \"" + file + "\" lässt sich nicht verwenden: " + row.Why, [&] { PictureHeader(file); });
    }
    const std::string fifo = dir.filePath("warteschlange.jpg").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ExpectBadInput("Bild \"" + fifo + "\" lässt sich nicht verwenden: das ist keine gewöhnliche Datei",
                   [&] { PictureHeader(fifo); });
    // A name that is no UTF-8 is the file's own name still. QTemporaryDir removes by
    // QString names, which cannot name it: removed here by its bytes.
    const std::string latin1 = Write(dir, "\xE4rger.jpg", JpegWithOrientation(Stored(1), 1));
    const struct TRemoved {
        std::string Path;
        ~TRemoved() { std::remove(Path.c_str()); }
    } removed{latin1};
    EXPECT_EQ(InspectPicture(latin1).Width, 64);

    const std::string missing = dir.filePath("fehlt.jpg").toStdString();
    ExpectBadInput("Bild \"" + missing + "\" lässt sich nicht verwenden: die Datei gibt es nicht",
                   [&] { PictureHeader(missing); });
    const std::string folder = dir.path().toStdString();
    ExpectBadInput("Bild \"" + folder + "\" lässt sich nicht verwenden: das ist ein Ordner",
                   [&] { PictureHeader(folder); });
}

// The session's message handler is the process's one: reading pictures, damaged or not,
// from this thread or another, leaves it in place, and still tells damaged data.
TEST(ReadPicture, LeavesTheProcessMessageHandlerInPlace) {
    const QTemporaryDir dir;
    orvanta::testing::Measurer();
    const auto current = [] {
        const QtMessageHandler handler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(handler);
        return handler;
    };
    const QtMessageHandler before = current();
    const QByteArray jpeg = JpegWithOrientation(Stored(1), 1);
    const std::string whole = Write(dir, "ganz.jpg", jpeg);
    const std::string half = Write(dir, "halb.jpg", jpeg.left(jpeg.size() * 2 / 3));
    const std::string damaged = "Bild \"" + half +
                                "\" lässt sich nicht verwenden: die Bilddaten sind beschädigt "
                                "oder unvollständig";
    EXPECT_EQ(ReadPicture(whole, {0, 0, 64, 48}, 64, 48).Width, 64);
    ExpectBadInput(damaged, [&] { ReadPicture(half, {0, 0, 64, 48}, 64, 48); });
    std::thread other([&] { ExpectBadInput(damaged, [&] { InspectPicture(half); }); });
    other.join();
    EXPECT_EQ(current(), before);
}

TPixelRect Intersect(const TPixelRect& a, const TPixelRect& b) {
    const std::int32_t x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const std::int32_t x1 = std::min(a.X + a.W, b.X + b.W), y1 = std::min(a.Y + a.H, b.Y + b.H);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Monday 1 ... Sunday 7.
std::int32_t IsoWeekday(std::int32_t y, std::int32_t m, std::int32_t d) {
    return (WeekdayOf(DayNumber(y, m, d)) + 5) % 7 + 1;
}

bool Overlap(const TPixelRect& a, const TPixelRect& b) {
    return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

// A grey picture of `width` x `height` pixels placed in `rect`.
TResolvedPicture GreyPicture(const TPixelRect& rect, std::int32_t width, std::int32_t height) {
    auto picture = std::make_shared<TPicture>();
    picture->Width = width;
    picture->Height = height;
    picture->Rgb.assign(3 * static_cast<std::size_t>(width) * height, 0x80);
    return {rect, picture};
}

TEST(PhotoPage, ThePhotoLiesAboveTheCalendarWithNothingUnderOrOverIt) {
    for (const TPhotoFit fit : {TPhotoFit::Cover, TPhotoFit::Contain}) {
        for (const std::int32_t percent : {10, 50, 80}) {
            SCOPED_TRACE(std::to_string(percent) + (fit == TPhotoFit::Cover ? "% cover" : "% contain"));
            TWallPageRequest r;
            r.Breite = 1240;
            r.Hoehe = 1754;
            r.Jahr = 2027;
            r.Monat = 2;
            r.Wall.Photos = TPhotoSettings{};
            r.Wall.Photos->HeightPercent = percent;
            r.Wall.Photos->Fit = fit;
            const TPixelRect room = PhotoRoom(r, 150);
            EXPECT_EQ(room.X, 59); // 10 mm at 150 dpi
            EXPECT_EQ(room.Y, 59);
            EXPECT_EQ(room.W, 1240 - 2 * 59);
            EXPECT_NEAR(room.H, (1754 - 2 * 59) * percent / 100.0, 1);
            const TPhotoPlan plan = PlanPhoto(3000, 2000, room, fit, 150);
            const TResolvedPicture photo = GreyPicture(plan.Rect, plan.Width, plan.Height);
            TRenderContext context;
            context.PixelsPerInch = 150;
            const TResolvedPage page =
                LayOutPage(r, context, EnglishMonthNames(), GermanPageLanguage(), orvanta::testing::Measurer(), &photo);
            int pictures = 0;
            std::int64_t roomCovered = 0;
            for (const TResolvedItem& item : page.Items) {
                if (const auto* p = std::get_if<TResolvedPicture>(&item)) {
                    ++pictures;
                    EXPECT_EQ(*p, photo);
                    roomCovered += std::int64_t{p->Rect.W} * p->Rect.H;
                } else if (const auto* f = std::get_if<TResolvedFill>(&item)) {
                    EXPECT_FALSE(Overlap(f->Rect, photo.Rect)) << f->Rect.X << "," << f->Rect.Y;
                    const TPixelRect in = Intersect(f->Rect, room);
                    if (in.W > 0 && in.H > 0) roomCovered += std::int64_t{in.W} * in.H;
                } else if (const auto& t = std::get<TResolvedText>(item); t.Visible) {
                    EXPECT_GE(t.Visible->Y, room.Y + room.H) << t.Text; // the calendar below the room
                }
            }
            EXPECT_EQ(pictures, 1);
            EXPECT_EQ(roomCovered, std::int64_t{room.W} * room.H); // background exactly around the photo
            // The raster draws the picture's own pixels into its place.
            TSurface surface;
            TCanvas canvas(surface);
            PaintPage(page, canvas);
            const TRgb inside = surface.Pixel(plan.Rect.X + plan.Rect.W / 2, plan.Rect.Y + plan.Rect.H / 2);
            EXPECT_EQ(inside, (TRgb{0x80, 0x80, 0x80}));
        }
    }
}

// Below a photo a month takes the week rows it needs, the last ending at the bottom
// margin; without a photo six rows.
TEST(PhotoPage, AMonthTakesTheWeekRowsItNeeds) {
    struct TCase {
        std::int32_t Month, Rows;
    };
    // 2027: February begins on a Monday (four rows), May on a Saturday (six), March on a Monday (five).
    for (const TCase c : {TCase{2, 4}, TCase{3, 5}, TCase{5, 6}, TCase{8, 6}, TCase{11, 5}}) {
        for (const bool photoed : {true, false}) {
            SCOPED_TRACE(std::to_string(c.Month) + (photoed ? " with a photo" : " without"));
            TWallPageRequest r;
            r.Breite = 1240;
            r.Hoehe = 1754;
            r.Jahr = 2027;
            r.Monat = c.Month;
            if (photoed) r.Wall.Photos = TPhotoSettings{};
            TRenderContext context;
            context.PixelsPerInch = 150;
            const TPixelRect room = PhotoRoom(r, 150);
            const TResolvedPicture photo = GreyPicture(room, room.W, room.H);
            const TResolvedPage page = LayOutPage(r, context, EnglishMonthNames(), GermanPageLanguage(),
                                                  orvanta::testing::Measurer(), photoed ? &photo : nullptr);
            std::set<std::int32_t> lines;
            const std::int32_t margin = 59;
            for (const TResolvedItem& item : page.Items)
                if (const auto* f = std::get_if<TResolvedFill>(&item);
                    f && f->Color == TRgb{0x70, 0x70, 0x70} && f->Rect.W == 1240 - 2 * margin && f->Rect.H <= 3)
                    lines.insert(f->Rect.Y);
            // The band's two lines, one between each two rows, and the bottom edge's inside the margin.
            const std::int32_t rows = photoed ? c.Rows : 6;
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows + 2));
            const std::vector<std::int32_t> y(lines.begin(), lines.end());
            EXPECT_EQ(y.back(), 1754 - margin - 1);
            const std::int32_t pitch = y[y.size() - 2] - y[y.size() - 3];
            EXPECT_NEAR(1754 - margin - y[y.size() - 2], pitch, 2); // the last row ends at the bottom margin
            std::set<std::int32_t> numbered;
            for (const TResolvedItem& item : page.Items)
                if (const auto* t = std::get_if<TResolvedText>(&item); t && t->Role == TTextRole::DayNumber)
                    numbered.insert(t->Row);
            EXPECT_EQ(numbered.size(), static_cast<std::size_t>(c.Rows)); // every row holds days
        }
    }
}

// Below a photo the week rows are low: the neighbouring months stand in the empty cells all
// the same, at no less than the entries' floor, each day under its weekday's initial, inside
// the cells it takes and apart from the page's own days.
TEST(PhotoPage, TheNeighbouringMonthsInTheEmptyCellsAtTheFloorSizeOrMore) {
    struct TCase {
        std::int32_t Month;
        std::vector<std::int32_t> Shown; // the small months
    };
    // 2027: May begins on a Saturday and ends on a Monday, August on a Sunday and ends on a
    // Tuesday; November begins on a Monday (no cell before it) and ends on a Tuesday.
    for (const TCase& c : {TCase{5, {4, 6}}, TCase{8, {7, 9}}, TCase{11, {12}}}) {
        SCOPED_TRACE(c.Month);
        TWallPageRequest r;
        r.Breite = 1240;
        r.Hoehe = 1754;
        r.Jahr = 2027;
        r.Monat = c.Month;
        r.Wall.Photos = TPhotoSettings{};
        TRenderContext context;
        context.PixelsPerInch = 150;
        const TPixelRect room = PhotoRoom(r, 150);
        const TResolvedPicture photo = GreyPicture(room, room.W, room.H);
        const TResolvedPage page =
            LayOutPage(r, context, EnglishMonthNames(), GermanPageLanguage(), orvanta::testing::Measurer(), &photo);
        // The floor on A4 below a photo: 6 pt.
        std::vector<std::int32_t> shown;
        std::map<std::int32_t, std::map<std::int32_t, const TResolvedText*>> days; // by small month, by day
        std::map<std::int32_t, std::vector<const TResolvedText*>> initials;
        std::vector<TPixelRect> pageDays;
        std::int32_t current = 0;
        for (const TResolvedItem& item : page.Items) {
            const auto* t = std::get_if<TResolvedText>(&item);
            if (t == nullptr) continue;
            if (t->Role == TTextRole::DayNumber) pageDays.push_back(t->Box);
            if (t->Role != TTextRole::MiniMonth) continue;
            EXPECT_GE(t->Font.Size, 6) << t->Text;
            ASSERT_TRUE(t->Visible) << t->Text;
            EXPECT_EQ(*t->Visible, t->Box) << t->Text << ": shown whole";
            if (t->Day == 0 && t->Column == 0) { // a small month's name
                const auto& names = GermanPageLanguage().Months;
                const auto name = std::find_if(names.begin(), names.end(),
                                               [&](const std::string& n) { return t->Text == n + " 2027"; });
                ASSERT_NE(name, names.end()) << t->Text;
                current = static_cast<std::int32_t>(name - names.begin()) + 1;
                shown.push_back(current);
            } else if (t->Day == 0) {
                initials[current].push_back(t);
            } else {
                days[current][t->Day] = t;
            }
        }
        ASSERT_EQ(shown, c.Shown);
        for (const std::int32_t month : c.Shown) {
            ASSERT_EQ(days[month].size(), static_cast<std::size_t>(MonthLength(2027, month))) << month;
            ASSERT_FALSE(initials[month].empty());
            for (const auto& [day, run] : days[month]) {
                const std::int32_t weekday = IsoWeekday(2027, month, day);
                EXPECT_EQ(run->Column, weekday) << month << "-" << day;
                // Under an initial of its weekday, on a line of its own.
                const bool under = std::any_of(initials[month].begin(), initials[month].end(), [&](auto* i) {
                    return i->Column == weekday &&
                           std::abs(2 * i->Box.X + i->Box.W - 2 * run->Box.X - run->Box.W) <= 2 &&
                           i->Box.Y < run->Box.Y;
                });
                EXPECT_TRUE(under) << month << "-" << day;
                for (const TPixelRect& own : pageDays) EXPECT_FALSE(Overlap(own, run->Box)) << month << "-" << day;
                EXPECT_GE(run->Box.Y, room.Y + room.H) << "below the photo";
            }
            // A day's neighbours in its week stand to its right.
            for (std::int32_t day = 1; day < MonthLength(2027, month); ++day) {
                if (IsoWeekday(2027, month, day) == 7) continue;
                EXPECT_GT(days[month][day + 1]->Box.X, days[month][day]->Box.X) << month << "-" << day;
            }
        }
    }
}

TEST(CoverPage, ThePictureAboveTheYearWithNothingUnderOrOverIt) {
    for (const TPhotoFit fit : {TPhotoFit::Cover, TPhotoFit::Contain}) {
        SCOPED_TRACE(fit == TPhotoFit::Cover ? "cover" : "contain");
        TCoverRequest r;
        r.Breite = 1240;
        r.Hoehe = 1754;
        r.Jahr = 2027;
        const TPixelRect room = CoverPhotoRoom(r, 150);
        EXPECT_EQ(room.X, 59);
        EXPECT_EQ(room.Y, 59);
        EXPECT_EQ(room.W, 1240 - 2 * 59);
        const TPhotoPlan plan = PlanPhoto(2000, 3000, room, fit, 150);
        const TResolvedPicture photo = GreyPicture(plan.Rect, plan.Width, plan.Height);
        TRenderContext context;
        context.PixelsPerInch = 150;
        const TResolvedPage page = LayOutCoverPage(r, context, orvanta::testing::Measurer(), &photo);
        EXPECT_EQ(page.Monat, 0);
        int pictures = 0;
        std::int64_t paperCovered = 0;
        std::vector<std::string> texts;
        for (const TResolvedItem& item : page.Items) {
            if (const auto* p = std::get_if<TResolvedPicture>(&item)) {
                ++pictures;
                EXPECT_EQ(*p, photo);
            } else if (const auto* f = std::get_if<TResolvedFill>(&item)) {
                EXPECT_FALSE(Overlap(f->Rect, photo.Rect)) << f->Rect.X << "," << f->Rect.Y;
                if (f->Color == TRgb{0xFF, 0xFF, 0xFF}) paperCovered += std::int64_t{f->Rect.W} * f->Rect.H;
            } else if (const auto& t = std::get<TResolvedText>(item); t.Visible) {
                texts.push_back(t.Text);
                EXPECT_GE(t.Visible->Y, room.Y + room.H); // below the picture
                EXPECT_NEAR(t.Box.X + t.Box.W / 2.0, 1240 / 2.0, 1.0);
                EXPECT_GT(t.Font.Size, 40);
            }
        }
        EXPECT_EQ(pictures, 1);
        EXPECT_EQ(texts, std::vector<std::string>{"2027"});
        // White paper and background (white here) everywhere but under the picture, once.
        EXPECT_EQ(paperCovered + std::int64_t{plan.Rect.W} * plan.Rect.H, std::int64_t{1240} * 1754);
    }
}

// The room below the picture (after a gap of 3 % of the height inside the margins) holds the
// year, large and centred in it; a title of the user's takes the lower 40 % of it, under the
// year, in the year's face.
TEST(CoverPage, TheYearLargeAndCentredInItsRoomATitleUnderIt) {
    struct TCase {
        std::string Title;
        double YearTop, YearBottom; // the year's share of the room
    };
    for (const TCase& c : std::vector<TCase>{{"", 0.0, 1.0}, {"Familie Huber", 0.0, 0.6}}) {
        SCOPED_TRACE(c.Title);
        TCoverRequest r;
        r.Breite = 1240;
        r.Hoehe = 1754;
        r.Jahr = 2027;
        r.Title = c.Title;
        const TPixelRect picture = CoverPhotoRoom(r, 150);
        const std::int32_t insideHeight = 1754 - 2 * 59;
        const double top = picture.Y + picture.H + std::round(insideHeight * 0.03), bottom = 1754 - 59;
        TRenderContext context;
        context.PixelsPerInch = 150;
        const TResolvedPage page = LayOutCoverPage(r, context, orvanta::testing::Measurer(), nullptr);
        std::vector<const TResolvedText*> texts;
        for (const TResolvedItem& item : page.Items)
            if (const auto* t = std::get_if<TResolvedText>(&item); t != nullptr && t->Visible) texts.push_back(t);
        ASSERT_EQ(texts.size(), c.Title.empty() ? 1u : 2u);
        const TResolvedText& year = *texts[0];
        EXPECT_EQ(year.Text, "2027");
        const double yearTop = top + (bottom - top) * c.YearTop, yearBottom = top + (bottom - top) * c.YearBottom;
        EXPECT_NEAR(year.Box.Y + year.Box.H / 2.0, (yearTop + yearBottom) / 2, 1.0) << "centred in its part";
        EXPECT_GE(year.Box.H, (yearBottom - yearTop) * 0.6) << "large";
        EXPECT_LE(year.Box.H, yearBottom - yearTop);
        EXPECT_EQ(*year.Visible, year.Box) << "whole";
        if (c.Title.empty()) continue;
        const TResolvedText& title = *texts[1];
        EXPECT_EQ(title.Text, c.Title);
        EXPECT_EQ(*title.Visible, title.Box) << "whole";
        EXPECT_GE(title.Box.Y, year.Box.Y + year.Box.H) << "under the year";
        EXPECT_NEAR(title.Box.Y + title.Box.H / 2.0, (yearBottom + bottom) / 2, 1.0) << "centred in its part";
        EXPECT_LE(title.Box.Y + title.Box.H, bottom);
        EXPECT_NEAR(title.Box.X + title.Box.W / 2.0, 1240 / 2.0, 1.0);
        EXPECT_EQ(title.Font.Name, year.Font.Name);
        EXPECT_EQ(title.Font.Style, year.Font.Style);
        EXPECT_LE(title.Font.Size, year.Font.Size);
        EXPECT_GE(title.Box.H, (bottom - yearBottom) * 0.6) << "as large as its part allows";
    }
}

} // namespace
