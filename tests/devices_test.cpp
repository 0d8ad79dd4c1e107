// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The panels' profiles, their encoders on tiny images (exact bytes where they are few;
// PNGs read back with libpng at their own bit depth), and the quantiser.
#include "orvanta/device_files.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/quantise.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <set>
#include <string>

using namespace orvanta;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixels are listed row by row from the top row, one code per pixel. The expected bytes in the
// encoder tests below are worked out from that order.
TPanelImage Image(std::int32_t w, std::int32_t h, std::initializer_list<std::uint8_t> pixels) {
    TPanelImage image(w, h);
    image.Pixels.assign(pixels);
    return image;
}

// Holds what ReadPng gets back from libpng. Palette is filled only when the file has a PLTE chunk.
// No transforms are set, so the samples of each row stay packed at the file's own bit depth.
struct TReadPng {
    png_uint_32 Width = 0, Height = 0;
    int BitDepth = 0, ColorType = 0;
    std::vector<png_color> Palette;
    std::vector<Bytes> Rows; // as stored: packed samples
    // Sample x of row y at the file's bit depth.
    int Sample(png_uint_32 x, png_uint_32 y) const {
        // The leftmost sample sits in the high bits of its byte. For example, at 2 bits x = 5
        // gives perByte 4, byte 1, shift 8 - 2 * (1 + 1) = 4 and mask 3. At 8 bits perByte is 1
        // and shift is 0, so the whole byte is the sample. The tests read depths 1, 2, 4 and 8.
        const int perByte = 8 / BitDepth;
        const int shift = 8 - BitDepth * (static_cast<int>(x) % perByte + 1);
        return (Rows[y][x / static_cast<png_uint_32>(perByte)] >> shift) & ((1 << BitDepth) - 1);
    }
};

// This is the I/O pointer libpng hands back to ReadBytes. At moves forward by each read, so the
// file is consumed from front to back.
struct TReadCursor {
    const Bytes* Data;
    std::size_t At;
};

// Acts as libpng's read callback. A read past the end calls png_error, which longjmps back to the
// setjmp in ReadPng instead of returning here.
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* c = static_cast<TReadCursor*>(png_get_io_ptr(png));
    if (c->At + n > c->Data->size()) png_error(png, "short file");
    std::memcpy(out, c->Data->data() + c->At, n);
    c->At += n;
}

TReadPng ReadPng(const Bytes& file) {
    TReadPng r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TReadCursor cursor{&file, 0};
    // libpng reports every error by jumping here. The structs are freed, the failure is recorded
    // and an empty TReadPng with all figures zero is returned, so the test's own checks then fail
    // on its size.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng refused the file";
        return {};
    }
    // The read function must be installed before png_read_info, because the header is read through
    // it.
    png_set_read_fn(png, &cursor, ReadBytes);
    png_read_info(png, info);
    r.Width = png_get_image_width(png, info);
    r.Height = png_get_image_height(png, info);
    r.BitDepth = png_get_bit_depth(png, info);
    r.ColorType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) r.Palette.assign(palette, palette + entries);
    // png_get_rowbytes gives the packed byte count per row for this width and depth. Each row is
    // read into its own buffer, top row first.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    r.Rows.assign(r.Height, Bytes(rowBytes));
    for (auto& row : r.Rows) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return r;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    // This reads little-endian. The top byte is cast to uint32 first so that shifting it by 24
    // cannot overflow a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Throws instead of returning null. A profile that has vanished fails the test at that point
// rather than being dereferenced.
const TDeviceProfile& Profile(std::string_view name) {
    const TDeviceProfile* p = FindDevice(name);
    if (p == nullptr) throw std::runtime_error("no profile " + std::string(name));
    return *p;
}

} // namespace

// Levels is 0 for panels that use inks, and Inks is 0 for grey panels. The first listed format is
// the default one.
TEST(DeviceProfiles, TableHoldsEveryPanelOnceWithItsFigures) {
    struct TRow {
        std::string_view Name;
        std::int32_t W, H;
        int Levels;
        std::size_t Inks;
        std::string_view DefaultFormat;
        std::uint64_t Limit;
    };
    const TRow rows[] = {
        {"trmnl", 800, 480, 2, 0, "bmp", 90000},
        {"trmnl-4grey", 800, 480, 4, 0, "png", 90000},
        {"trmnl-x", 1872, 1404, 16, 0, "png", 750000},
        {"kindle", 600, 800, 16, 0, "png", 0},
        {"kindle-paperwhite", 1072, 1448, 16, 0, "png", 0},
        {"waveshare-7in5", 800, 480, 2, 0, "raw", 0},
        {"waveshare-7in5-bwr", 800, 480, 0, 3, "raw", 0},
        {"inky-impression-7.3", 800, 480, 0, 6, "raw", 0},
        {"inky-impression-13.3", 1600, 1200, 0, 6, "raw", 0},
        {"inky-impression-5.7", 600, 448, 0, 7, "raw", 0},
        {"reterminal-e1002", 800, 480, 0, 6, "png", 750000},
        {"inkplate-10", 1200, 825, 8, 0, "png", 0},
        {"m5paper", 960, 540, 16, 0, "png", 0},
    };
    // The counts must match before the per-row lookups. Otherwise a profile missing from this
    // table would go unchecked.
    ASSERT_EQ(DeviceProfiles().size(), std::size(rows));
    std::set<std::string_view> names;
    for (const TDeviceProfile& p : DeviceProfiles()) names.insert(p.Name);
    // A name that appears twice collapses in the set, so the set ends up smaller than the table.
    EXPECT_EQ(names.size(), std::size(rows)) << "a name twice";
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.Name));
        const TDeviceProfile& p = Profile(row.Name);
        EXPECT_EQ(p.Width, row.W);
        EXPECT_EQ(p.Height, row.H);
        EXPECT_EQ(p.GreyLevels, row.Levels);
        EXPECT_EQ(p.Inks.size(), row.Inks);
        ASSERT_FALSE(p.Formats.empty());
        EXPECT_EQ(p.Formats.front().Name, row.DefaultFormat);
        EXPECT_EQ(p.MaxFileBytes, row.Limit);
        // Only the profiles whose names start with "kindle" may be rotated. The device_files
        // writer turns its page for exactly these.
        EXPECT_EQ(p.Rotatable, row.Name.starts_with("kindle"));
        // Within one profile, ink codes must be distinct. Two inks sharing a code would collapse
        // in the set.
        std::set<std::uint8_t> codes;
        for (const TInk& ink : p.Inks) codes.insert(ink.Code);
        EXPECT_EQ(codes.size(), p.Inks.size()) << "a code twice";
    }
    EXPECT_EQ(FindDevice("trmnl-og"), nullptr);
    // Formats other than the default are found by name: trmnl also offers a 1-bit PNG. An unknown
    // name gives null.
    EXPECT_EQ(FindDeviceFormat(Profile("trmnl"), "png")->BitDepth, 1);
    EXPECT_EQ(FindDeviceFormat(Profile("trmnl"), "pdf"), nullptr);
}

TEST(DeviceProfiles, InkCodesAreTheDriversOwn) {
    // Pimoroni: Spectra 6 black 0, white 1, yellow 2, red 3, blue 5, green 6; the 7-colour
    // panel black 0, white 1, green 2, blue 3, red 4, yellow 5, orange 6.
    const auto code = [](std::string_view device, std::string_view ink) {
        // The lambda returns -1 for an ink the profile lacks. A missing ink then fails the
        // comparison instead of reading a null entry.
        for (const TInk& i : Profile(device).Inks)
            if (i.Name == ink) return static_cast<int>(i.Code);
        return -1;
    };
    for (std::string_view d : {"inky-impression-7.3", "inky-impression-13.3"}) {
        EXPECT_EQ(code(d, "schwarz"), 0);
        EXPECT_EQ(code(d, "weiß"), 1);
        EXPECT_EQ(code(d, "gelb"), 2);
        EXPECT_EQ(code(d, "rot"), 3);
        EXPECT_EQ(code(d, "blau"), 5);
        EXPECT_EQ(code(d, "grün"), 6);
    }
    const char* acep[] = {"schwarz", "weiß", "grün", "blau", "rot", "gelb", "orange"};
    // On the 5.7-inch panel each ink's code is its index in acep.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(code("inky-impression-5.7", acep[i]), i);
    // Code 3 is red on this panel. Its measured colour is the one the dither test further down
    // fills a page with.
    EXPECT_EQ(FindInk(Profile("inky-impression-7.3"), 3)->Measured, (TInkRgb{156, 72, 75}));
}

TEST(DeviceEncoders, MonoBmpOfATinyImageExactly) {
    // 10 x 2: rows of 2 bytes padded to 4, bottom-up; top row black, white ... white, black.
    const TPanelImage image = Image(10, 2, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, /**/ 1, 1, 1, 1, 1, 1, 1, 1, 0, 1});
    const Bytes bmp = EncodeMonoBmp(image);
    // Each 10-pixel row needs 2 bytes, padded to 4, which gives 8 bytes of pixels. The headers are
    // 14 + 40 bytes and the two-entry palette is 8 bytes, so pixels start at 62 and the file is 70
    // bytes.
    ASSERT_EQ(bmp.size(), 62u + 8u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), 70u);  // file size
    EXPECT_EQ(Le32(bmp, 10), 62u); // pixels
    EXPECT_EQ(Le32(bmp, 14), 40u); // header
    EXPECT_EQ(Le32(bmp, 18), 10u);
    EXPECT_EQ(Le32(bmp, 22), 2u);
    EXPECT_EQ(bmp[28], 1);        // bits a pixel
    EXPECT_EQ(Le32(bmp, 30), 0u); // no compression
    EXPECT_EQ(Le32(bmp, 34), 8u); // image size
    EXPECT_EQ(Le32(bmp, 46), 2u); // colours used
    const Bytes palette(bmp.begin() + 54, bmp.begin() + 62);
    EXPECT_EQ(palette, (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
    // Bottom row first: 1111 1111 01.. then the top row 0111 1111 10..
    EXPECT_EQ(Bytes(bmp.begin() + 62, bmp.end()), (Bytes{0xFF, 0x40, 0, 0, 0x7F, 0x80, 0, 0}));
}

TEST(DeviceEncoders, TrmnlBmpHasTheFirmwaresOwnFigures) {
    // 800 pixels at 1 bit are 100 bytes, already a multiple of 4, so there is no row padding. 480
    // rows give 48 000 bytes, plus 62 bytes of headers.
    TPanelImage image(800, 480, 1);
    image.At(0, 0) = 0;     // top left black
    image.At(799, 479) = 0; // bottom right black
    const Bytes bmp = EncodeDeviceFile(Profile("trmnl"), Profile("trmnl").Formats[0], image);
    ASSERT_EQ(bmp.size(), 48062u);
    EXPECT_EQ(Le32(bmp, 34), 48000u);
    EXPECT_EQ(Le32(bmp, 10), 62u);
    // The bottom row comes first, 100 bytes a row.
    EXPECT_EQ(bmp[62 + 99], 0xFE);
    // The top row is stored last. Pixel 0 is black and takes the high bit, which gives 0x7F, and
    // the rest of the row is white.
    EXPECT_EQ(bmp[62 + 479 * 100], 0x7F);
    EXPECT_EQ(bmp[62 + 479 * 100 + 1], 0xFF);
}

TEST(DeviceEncoders, RawBuffersExactly) {
    // 10 x 2 in rows of 2 bytes, 1 black, MSB the leftmost.
    const TPanelImage mono = Image(10, 2, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, /**/ 1, 1, 1, 1, 1, 1, 1, 1, 0, 1});
    // Row 0 has black at x 0 and x 9: 0x80, then bit 6 of the second byte, 0x40. Row 1 has black
    // only at x 8: 0x00, then 0x80.
    EXPECT_EQ(EncodeRawMono(mono), (Bytes{0x80, 0x40, 0x00, 0x80}));
    // Black/white plane (1 white), then red (1 red).
    const TPanelImage bwr =
        Image(8, 1, {kBwrBlack, kBwrWhite, kBwrRed, kBwrWhite, kBwrRed, kBwrBlack, kBwrWhite, kBwrWhite});
    // The pixels are B W R W R B W W. In the first plane red counts as not white, giving 01010011.
    // The red plane sets only the two red pixels, giving 00101000.
    EXPECT_EQ(EncodeRawBlackRed(bwr), (Bytes{0b0101'0011, 0b0010'1000}));
    // The first pixel in the high nibble; a row's odd pixel shares its byte with the next row.
    EXPECT_EQ(EncodeNibbles(Image(3, 2, {0, 1, 2, 3, 5, 6})), (Bytes{0x01, 0x23, 0x56}));
}

TEST(DeviceEncoders, SplitNibblesAreTheTurnedHalvesAsTheDriverSendsThem) {
    // The driver turns the buffer a quarter clockwise (numpy's rot90 by -1) and sends the
    // left columns of that, then the right ones. On a 4 x 2 image:
    //   a b c d        turned:  e a      left half: e, f, g, h    right half: a, b, c, d
    //   e f g h                 f b
    //                           g c
    //                           h d
    const TPanelImage image = Image(4, 2, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x1, 0x2});
    EXPECT_EQ(EncodeNibblesSplit(image), (Bytes{0xEF, 0x12, 0xAB, 0xCD}));
    const TDeviceProfile& big = Profile("inky-impression-13.3");
    // 1600 x 1200 pixels at 4 bits are 960 000 bytes, which is the two halves of 480 000 bytes
    // each.
    const Bytes file = EncodeDeviceFile(big, big.Formats[0], TPanelImage(1600, 1200, 1));
    EXPECT_EQ(file.size(), 2u * 480000u);
}

TEST(DeviceEncoders, RotationTurnsClockwise) {
    // The image is 1 2 3 over 4 5 6. Turning it 90 degrees clockwise gives rows 4 1, 5 2 and 6 3,
    // two wide. A turn of -90 must equal a turn of 270.
    const TPanelImage image = Image(3, 2, {1, 2, 3, 4, 5, 6});
    struct TCase {
        int Degrees;
        std::int32_t W;
        Bytes Pixels;
    };
    const TCase cases[] = {{0, 3, {1, 2, 3, 4, 5, 6}},
                           {90, 2, {4, 1, 5, 2, 6, 3}},
                           {180, 3, {6, 5, 4, 3, 2, 1}},
                           {270, 2, {3, 6, 2, 5, 1, 4}},
                           {-90, 2, {3, 6, 2, 5, 1, 4}}};
    for (const TCase& c : cases) {
        const TPanelImage r = Rotated(image, c.Degrees);
        EXPECT_EQ(r.Width, c.W) << c.Degrees;
        EXPECT_EQ(r.Pixels, c.Pixels) << c.Degrees;
    }
    // Only quarter turns are accepted, so 45 degrees is refused with logic_error.
    EXPECT_THROW(Rotated(image, 45), std::logic_error);
}

TEST(DeviceEncoders, GreyPngsHoldTheirBitDepthAndLevels) {
    struct TCase {
        int Levels, Depth;
        std::vector<int> Samples; // of levels 0, 1, ... Levels - 1
    };
    const TCase cases[] = {{2, 1, {0, 1}},
                           {4, 2, {0, 1, 2, 3}},
                           {16, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                           {8, 8, {0, 36, 73, 109, 146, 182, 219, 255}},
                           {16, 8, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Levels) + " levels in " + std::to_string(c.Depth) + " bits");
        TPanelImage image(c.Levels, 2);
        for (int i = 0; i < c.Levels; ++i) {
            image.At(i, 0) = static_cast<std::uint8_t>(i);
            // The second row runs in the opposite order. A row written mirrored or swapped then
            // fails.
            image.At(i, 1) = static_cast<std::uint8_t>(c.Levels - 1 - i);
        }
        const TReadPng png = ReadPng(EncodeGreyPng(image, c.Levels, c.Depth));
        EXPECT_EQ(png.ColorType, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png.BitDepth, c.Depth);
        ASSERT_EQ(png.Width, static_cast<png_uint_32>(c.Levels));
        ASSERT_EQ(png.Height, 2u);
        for (int i = 0; i < c.Levels; ++i) {
            EXPECT_EQ(png.Sample(static_cast<png_uint_32>(i), 0), c.Samples[static_cast<std::size_t>(i)]);
            EXPECT_EQ(png.Sample(static_cast<png_uint_32>(i), 1),
                      c.Samples[static_cast<std::size_t>(c.Levels - 1 - i)]);
        }
    }
    // A pixel of level 4 does not exist among 4 levels (0..3), so it is refused.
    EXPECT_THROW(EncodeGreyPng(Image(1, 1, {4}), 4, 2), std::logic_error);
}

TEST(DeviceEncoders, InkPngIndexIsTheCodeAndPaletteThePureColours) {
    const TDeviceProfile& p = Profile("inky-impression-7.3");
    // Code 4 is not used by this panel, which leaves a gap in the codes 0..6.
    const TReadPng png = ReadPng(EncodeInkPng(Image(6, 1, {0, 1, 2, 3, 5, 6}), p.Inks));
    EXPECT_EQ(png.ColorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.BitDepth, 4);
    ASSERT_EQ(png.Palette.size(), 7u);
    const int expected[7][3] = {{0, 0, 0},       {255, 255, 255}, {255, 255, 0}, {255, 0, 0},
                                {255, 255, 255}, {0, 0, 255},     {0, 255, 0}}; // 4 is no ink: white
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(png.Palette[static_cast<std::size_t>(i)].red, expected[i][0]) << i;
        EXPECT_EQ(png.Palette[static_cast<std::size_t>(i)].green, expected[i][1]) << i;
        EXPECT_EQ(png.Palette[static_cast<std::size_t>(i)].blue, expected[i][2]) << i;
    }
    const int codes[] = {0, 1, 2, 3, 5, 6};
    for (png_uint_32 x = 0; x < 6; ++x) EXPECT_EQ(png.Sample(x, 0), codes[x]);
    // A pixel carrying code 4 names no ink of this profile and is refused.
    EXPECT_THROW(EncodeInkPng(Image(1, 1, {4}), p.Inks), std::logic_error);
}

TEST(DeviceEncoders, PreviewShowsTheMeasuredInks) {
    const TDeviceProfile& p = Profile("inky-impression-5.7");
    const TReadPng png = ReadPng(EncodeDevicePreview(p, Image(2, 1, {0, 6})));
    EXPECT_EQ(png.ColorType, PNG_COLOR_TYPE_RGB);
    // Two pixels at 3 bytes of RGB each make 6 bytes. Codes 0 and 6 appear as their measured
    // colours, not as pure black and orange.
    ASSERT_EQ(png.Rows[0].size(), 6u);
    EXPECT_EQ(png.Rows[0], (Bytes{57, 48, 57, 177, 106, 73}));
}

TEST(DeviceEncoders, FilesBeyondTheFirmwaresLimitAreRefusedInGerman) {
    // Noise does not compress: 800 x 480 at 2 bits is 96 000 bytes before deflate.
    const TDeviceProfile& p = Profile("trmnl-4grey");
    TPanelImage noise(800, 480);
    // This is a fixed linear congruential sequence, so every run gets the same noise. Bits 16 and
    // 17 give levels 0..3.
    std::uint32_t seed = 12345;
    for (auto& v : noise.Pixels) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>((seed >> 16) & 3);
    }
    try {
        EncodeDeviceFile(p, p.Formats[0], noise);
        FAIL() << "a file beyond 90 000 bytes was written";
    } catch (const Error& e) {
        // The refusal has its own error kind, and its German message names the firmware limit in
        // bytes.
        EXPECT_EQ(e.kind(), ErrorKind::FileTooLarge);
        EXPECT_NE(std::string(e.what()).find("höchstens 90000 Bytes"), std::string::npos) << e.what();
    }
    // A calendar page of flat areas stays far below.
    EXPECT_LT(EncodeDeviceFile(p, p.Formats[0], TPanelImage(800, 480, 3)).size(), 2000u);
}

namespace {

TSurface Filled(std::int32_t w, std::int32_t h, TRgb c) {
    TSurface s;
    s.Resize(w, h);
    s.FillRect(0, 0, w, h, c);
    return s;
}

} // namespace

TEST(Quantise, FlatAreasAreThresholdedToTheNearestLevelOrInk) {
    struct TCase {
        std::string_view Device;
        TRgb Colour;
        std::uint8_t Expected;
    };
    const TCase cases[] = {
        {"trmnl", {127, 127, 127}, 0},
        {"trmnl", {128, 128, 128}, 1}, // antialiasing grey: no dots
        {"trmnl", {192, 0, 0}, 0},
        {"trmnl-4grey", {85, 85, 85}, 1},
        {"trmnl-4grey", {170, 170, 170}, 2},
        {"inkplate-10", {255, 255, 255}, 7},
        {"inky-impression-7.3", {200, 0, 0}, 3},
        {"inky-impression-7.3", {255, 255, 255}, 1},
        {"inky-impression-7.3", {0, 0, 200}, 5},
        {"inky-impression-5.7", {255, 140, 0}, 6},
        {"waveshare-7in5-bwr", {220, 20, 60}, kBwrRed},
        {"waveshare-7in5-bwr", {40, 40, 40}, kBwrBlack},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Device));
        const TSurface s = Filled(5, 3, c.Colour);
        // No photo rectangle is passed, so each pixel is thresholded alone and a flat fill must
        // give a single value.
        const TPanelImage q = Quantise(s.View(), Profile(c.Device));
        for (std::uint8_t v : q.Pixels) EXPECT_EQ(v, c.Expected);
    }
}

TEST(Quantise, PhotosAreDitheredOnlyWhereTheyAreAndAlwaysAlike) {
    // A mid grey: thresholded outside the photo, half black and half white inside it.
    const TSurface s = Filled(40, 40, {128, 128, 128});
    const TPixelRect photo{10, 10, 30, 30};
    const TPanelImage a = Quantise(s.View(), Profile("trmnl"), {&photo, 1});
    const TPanelImage b = Quantise(s.View(), Profile("trmnl"), {&photo, 1});
    // Two runs over the same input must give the same bytes. The dithering must not depend on
    // anything outside its input.
    EXPECT_EQ(a.Pixels, b.Pixels);
    int black = 0;
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            if (!inside) EXPECT_EQ(a.At(x, y), 1) << x << "," << y;
            else black += a.At(x, y) == 0;
        }
    // The photo is 20 x 20 = 400 pixels of mid grey, so about half of them, 200, should be black.
    // The tolerance is 12.
    EXPECT_NEAR(black, 200, 12);
    // An ink as the panel shows it dithers to itself alone.
    const TDeviceProfile& inky = Profile("inky-impression-7.3");
    const TSurface red = Filled(20, 20, {156, 72, 75});
    // The rectangle reaches past all four edges and is clipped to the page. A fill of the ink's
    // measured colour leaves no error to spread, so every pixel gets code 3.
    const TPixelRect all{-5, -5, 100, 100}; // clipped to the page
    for (std::uint8_t v : Quantise(red.View(), inky, {&all, 1}).Pixels) EXPECT_EQ(v, 3);
}

TEST(Quantise, DitheringKeepsTheMeanOfAGreyRamp) {
    // 16 levels of the 4-grey panel's photo: each column's mean within half a level.
    TSurface s;
    s.Resize(64, 64);
    for (std::int32_t x = 0; x < 64; ++x) {
        // Column x has grey x * 4, which runs 0, 4, ..., 252 across the 64 columns.
        const auto g = static_cast<std::uint8_t>(x * 4);
        s.FillRect(x, 0, x + 1, 64, {g, g, g});
    }
    const TPixelRect photo{0, 0, 64, 64};
    const TPanelImage q = Quantise(s.View(), Profile("trmnl-4grey"), {&photo, 1});
    for (std::int32_t x0 = 0; x0 < 64; x0 += 8) {
        double sum = 0, want = 0;
        for (std::int32_t x = x0; x < x0 + 8; ++x) {
            // want adds each column's grey once for each of its 64 rows. For the first group of 8
            // columns the mean is 4 * 28 / 8 = 14.
            want += x * 4 * 64;
            // Levels 0..3 are mapped back to 0, 85, 170 and 255, so that sum is on the same scale
            // as want.
            for (std::int32_t y = 0; y < 64; ++y) sum += q.At(x, y) * 85;
        }
        EXPECT_NEAR(sum / (8 * 64), want / (8 * 64), 12) << "columns from " << x0;
    }
}
