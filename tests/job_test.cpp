// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The month and year jobs: what reaches the observer, where a year stops, and that a job
// reads nothing but its arguments, so two jobs on two threads keep their own results.
#include "orvanta/job.hpp"
#include "orvanta/memory.hpp"
#include "orvanta/save.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <QImage>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

using namespace orvanta;
using orvanta::testing::TTestFolder;
namespace fs = std::filesystem;

// The blocks of at least gLargeFrom bytes that operator new handed out and that are not
// deleted yet: a picture's pixels are one such block. Off (never counted) unless a test
// sets gLargeFrom; a fixed table, since the counting itself must not allocate.
namespace {
std::atomic<std::size_t> gLargeFrom{~std::size_t{0}};
std::atomic<int> gLargeLive{0};
std::mutex gLargeMutex;
std::array<void*, 256> gLargeBlocks{};
} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    if (size >= gLargeFrom.load()) {
        const std::lock_guard lock(gLargeMutex);
        for (void*& slot : gLargeBlocks)
            if (slot == nullptr) {
                slot = p;
                ++gLargeLive;
                break;
            }
    }
    return p;
}

void operator delete(void* p) noexcept {
    if (p != nullptr && gLargeLive.load() > 0) {
        const std::lock_guard lock(gLargeMutex);
        for (void*& slot : gLargeBlocks)
            if (slot == p) {
                slot = nullptr;
                --gLargeLive;
                break;
            }
    }
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(YearJob, ReportsEachMonthAndStopsAtTheFirstError) {
    const TTestFolder folder("orvanta-job", TestName());
    folder.Write("monat_March.bmp", "old march");
    fs::permissions(folder / "monat_March.bmp", fs::perms::owner_read);
    const TOutputDirectory dir(folder.Path().string());
    TSurface surface;
    TCanvas canvas(surface);
    TGridPageRequest r;
    r.Breite = r.Hoehe = 40;
    std::vector<std::string> events;
    TYearObserver observer;
    observer.MonthStarting = [&](std::int32_t m) { events.push_back("start " + std::to_string(m)); };
    observer.PageSaved = [&](std::int32_t m, const std::string& name) {
        events.push_back("saved " + std::to_string(m) + " " + name);
    };
    EXPECT_EQ(orvanta::testing::ErrorText(
                  [&] { RunYearJob(r, TJobContext{}, orvanta::testing::Measurer(), canvas, dir, observer); }),
              "Unable to create file \"monat_March.bmp\": die Datei ist schreibgeschützt (" + folder.Path().string() +
                  ")");
    EXPECT_EQ(events, (std::vector<std::string>{"start 1", "saved 1 monat_January.bmp", "start 2",
                                                "saved 2 monat_February.bmp", "start 3"}));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"monat_February.bmp", "monat_January.bmp", "monat_March.bmp"}));
    EXPECT_EQ(folder.Read("monat_March.bmp"), "old march");
}

TEST(MonthJob, BitmapResolutionComesFromTheContext) {
    const TTestFolder folder("orvanta-job", TestName());
    const TOutputDirectory dir(folder.Path().string());
    TSurface surface;
    TCanvas canvas(surface);
    TJobContext context;
    SetPrintResolution(context, 300);
    TGridPageRequest r;
    r.Breite = r.Hoehe = 30;
    EXPECT_EQ(RunMonthPageJob(r, context, orvanta::testing::Measurer(), canvas, dir),
              std::vector<std::string>{"monat_January.bmp"});
    const std::string file = folder.Read("monat_January.bmp");
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file.substr(38, 8), std::string("\x23\x2E\x00\x00\x23\x2E\x00\x00", 8));
}

// Two contexts that differ in everything a context holds: the resolution, the palette
// (the background is a system colour) and the month names.
TEST(YearJob, TwoContextsOnTwoThreadsKeepTheirOwnBytes) {
    TJobContext english;
    TJobContext other;
    other.Render.PixelsPerInch = 120;
    other.Render.Palette[15] = RgbToColor(200, 220, 10);
    for (std::size_t m = 0; m < 12; ++m) other.MonthNames[m] = "Monat" + std::to_string(m + 1);
    TGridPageRequest r;
    r.Breite = 210;
    r.Hoehe = 160;
    r.HintergrundFarbe = SystemColor(15);

    const TTestFolder folder("orvanta-job", TestName());
    auto year = [&](const TJobContext& context, const std::string& sub) {
        fs::create_directories(folder / sub);
        const TOutputDirectory dir((folder / sub).string());
        TFontEngineMeasurer measurer(orvanta::testing::Fonts());
        TSurface surface;
        TCanvas canvas(surface);
        for (int round = 0; round < 3; ++round) RunYearJob(r, context, measurer, canvas, dir);
    };
    auto files = [&](const std::string& sub) {
        std::vector<std::string> contents;
        for (const std::string& name : TTestFolder::NamesIn(folder / sub))
            contents.push_back(name + ":" + folder.Read(sub + "/" + name));
        return contents;
    };
    year(english, "alone-a");
    year(other, "alone-b");
    {
        std::jthread a([&] { year(english, "together-a"); });
        std::jthread b([&] { year(other, "together-b"); });
    }
    ASSERT_EQ(files("alone-a").size(), 12u);
    EXPECT_EQ(files("together-a"), files("alone-a"));
    EXPECT_EQ(files("together-b"), files("alone-b"));
    EXPECT_NE(files("alone-a"), files("alone-b"));
    EXPECT_EQ(TTestFolder::NamesIn(folder / "alone-b").front(), "monat_Monat1.bmp");
}

// The machine's budget refuses a page it cannot hold before a byte of it is taken.
TEST(MachineMemory, TooLargeForThisMachineIsRefusedUpFront) {
    const TMachineMemory machine;
    TSurface s;
    s.SetBudget(&machine);
    try {
        s.Resize(99999, 99999); // about 30 GB
        if (AvailableMemoryBytes() < 30'000'000'000ull) ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::OutOfMemory);
        EXPECT_STREQ(e.what(), "Out of memory");
        EXPECT_EQ(s.Width(), 0); // nothing kept of a page that was refused
    }
}

} // namespace

// Cancelling a year keeps the months saved before it and nothing after: no month made
// ahead by a worker, no temporary, no year document. Both the one-thread and the worker
// loop, with a file a month and with the year's PDF.
TEST(YearJob, CancelledBeforeAMonthKeepsOnlyTheMonthsBefore) {
    struct TCase {
        int jobs;
        TOutputFormat format;
        std::vector<std::string> kept;
    };
    const std::vector<TCase> cases = {
        {1, TOutputFormat::Png, {"monat_February.png", "monat_January.png"}},
        {3, TOutputFormat::Png, {"monat_February.png", "monat_January.png"}},
        {3, TOutputFormat::Pdf, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.jobs);
        const TTestFolder folder("orvanta-job", TestName() + std::to_string(c.jobs) + (c.kept.empty() ? "pdf" : ""));
        const TOutputDirectory dir(folder.Path().string());
        TGridPageRequest r;
        r.Breite = r.Hoehe = 40;
        TJobContext context;
        context.Formats = {c.format};
        std::int32_t starting = 0, asked = 0;
        std::vector<std::int32_t> saved;
        TYearObserver observer;
        observer.MonthStarting = [&](std::int32_t m) { starting = m; };
        observer.PageSaved = [&](std::int32_t m, const std::string&) { saved.push_back(m); };
        observer.Cancelled = [&] {
            ++asked;
            return starting == 3;
        };
        RunParallelYearJob(r, context, orvanta::testing::Fonts(), c.jobs, dir, observer);
        EXPECT_EQ(asked, 3);
        const std::vector<std::int32_t> before =
            c.kept.empty() ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{1, 2};
        EXPECT_EQ(saved, before);
        EXPECT_EQ(folder.Names(), c.kept); // Names() lists hidden temporaries too
    }
}

// The year page of a whole year: saved first, in every format, then the months in order,
// then the year's document; cancelled or failing at it, no month is drawn into the folder.
TEST(YearJob, TheYearPageFirstThenTheMonthsInOrder) {
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        TGridPageRequest r;
        r.Breite = r.Hoehe = 200;
        TJobContext context;
        context.Formats = {TOutputFormat::Png, TOutputFormat::Pdf};
        TYearPageRequest yearPage;
        yearPage.Breite = yearPage.Hoehe = 200;
        yearPage.YearPage.StartMonth = 8;
        std::vector<std::string> saved;
        TYearObserver observer;
        observer.PageSaved = [&](std::int32_t m, const std::string& name) {
            saved.push_back(std::to_string(m) + " " + name);
        };
        {
            const TTestFolder folder("orvanta-job", TestName() + std::to_string(jobs));
            RunParallelYearJob(r, context, orvanta::testing::Fonts(), jobs, TOutputDirectory(folder.Path().string()),
                               observer, yearPage);
            std::vector<std::string> want = {"0 jahr_2017-2018_uebersicht.png", "0 jahr_2017-2018_uebersicht.pdf"};
            for (std::int32_t m = 1; m <= 12; ++m)
                want.push_back(std::to_string(m) + " " + MonthImageFileName(EnglishMonthNames()[m - 1], ".png"));
            want.push_back("0 jahr_2017.pdf");
            EXPECT_EQ(saved, want);
            EXPECT_EQ(folder.Names().size(), 15u);
        }
        saved.clear();
        {
            const TTestFolder folder("orvanta-job", TestName() + std::to_string(jobs) + "cancelled");
            observer.Cancelled = [] { return true; };
            RunParallelYearJob(r, context, orvanta::testing::Fonts(), jobs, TOutputDirectory(folder.Path().string()),
                               observer, yearPage);
            observer.Cancelled = nullptr;
            EXPECT_TRUE(saved.empty());
            EXPECT_TRUE(folder.Names().empty()); // no temporary left either
        }
        {
            const TTestFolder folder("orvanta-job", TestName() + std::to_string(jobs) + "failing");
            folder.Write("jahr_2017-2018_uebersicht.pdf", "old");
            fs::permissions(folder / "jahr_2017-2018_uebersicht.pdf", fs::perms::owner_read);
            EXPECT_EQ(orvanta::testing::ErrorText([&] {
                          RunParallelYearJob(r, context, orvanta::testing::Fonts(), jobs,
                                             TOutputDirectory(folder.Path().string()), observer, yearPage);
                      }),
                      "Unable to create file \"jahr_2017-2018_uebersicht.pdf\": die Datei ist schreibgeschützt (" +
                          folder.Path().string() + ")");
            EXPECT_EQ(saved, (std::vector<std::string>{"0 jahr_2017-2018_uebersicht.png"}));
            EXPECT_EQ(folder.Names(),
                      (std::vector<std::string>{"jahr_2017-2018_uebersicht.pdf", "jahr_2017-2018_uebersicht.png"}));
        }
    }
}

// A year's PDF of photo pages holds a month's page, and its picture, only until the page is
// in the document: when month m is saved, the pictures of the months before are gone, and
// no more are held than the months in flight (a worker runs at most 2 * jobs months ahead).
// Held until December, month 12 would find eleven pictures held besides its own.
TEST(YearJob, APhotoPageIsLetGoOnceItIsInTheDocument) {
    const TTestFolder pictures("orvanta-job", TestName() + "pictures");
    QImage image(900, 700, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 200));
    const std::string photo = (pictures.Path() / "photo.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(photo), "PNG"));
    TWallPageRequest r;
    r.Jahr = 2027;
    r.Breite = 800;
    r.Hoehe = 1100;
    r.Wall.Photos = TPhotoSettings{};
    r.Wall.Photos->Files.fill(photo);
    TJobContext context;
    context.Formats = {TOutputFormat::Pdf};
    r.Monat = 1;
    const std::size_t pictureBytes = ReadMonthPhoto(r, context.Render.PixelsPerInch)->Picture->Rgb.size();
    ASSERT_GT(pictureBytes, 1'000'000u);

    struct TCase {
        int jobs;
        int mostWaiting, mostSaving; // pictures held at most, waiting for a month and saving one
    };
    for (const TCase& c : {TCase{1, 0, 1}, TCase{2, 4, 4}}) {
        SCOPED_TRACE(c.jobs);
        const TTestFolder folder("orvanta-job", TestName() + std::to_string(c.jobs));
        std::vector<int> waiting, saving;
        TYearObserver observer;
        observer.MonthStarting = [&](std::int32_t) { waiting.push_back(gLargeLive.load()); };
        observer.Cancelled = [&] {
            saving.push_back(gLargeLive.load());
            return false;
        };
        gLargeFrom = pictureBytes / 2;
        RunParallelYearJob(r, context, orvanta::testing::Fonts(), c.jobs, TOutputDirectory(folder.Path().string()),
                           observer);
        gLargeFrom = ~std::size_t{0};
        ASSERT_EQ(waiting.size(), 12u);
        ASSERT_EQ(saving.size(), 12u);
        for (std::size_t m = 0; m < 12; ++m) {
            SCOPED_TRACE(m + 1);
            EXPECT_LE(waiting[m], c.mostWaiting);
            EXPECT_GE(saving[m], 1); // the month being saved: the count sees its picture
            EXPECT_LE(saving[m], c.mostSaving);
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"jahr_2027.pdf"});
        EXPECT_GT(fs::file_size(folder / "jahr_2027.pdf"), 0u);
    }
}

TEST(MonthJob, SavedUnderTheUsersNameInItsOneFormat) {
    const TTestFolder folder("orvanta-job", TestName());
    const TOutputDirectory dir(folder.Path().string());
    TSurface surface;
    TCanvas canvas(surface);
    TJobContext context;
    context.Formats = {TOutputFormat::Svg};
    TGridPageRequest r;
    r.Breite = r.Hoehe = 30;
    EXPECT_EQ(RunMonthPageJob(r, context, orvanta::testing::Measurer(), canvas, dir, {}, "Mein Blatt.svg"),
              std::vector<std::string>{"Mein Blatt.svg"});
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Mein Blatt.svg"});
    EXPECT_EQ(folder.Read("Mein Blatt.svg").substr(0, 5), "<?xml");
    // Two formats cannot share one name.
    context.Formats = {TOutputFormat::Svg, TOutputFormat::Png};
    EXPECT_THROW(RunMonthPageJob(r, context, orvanta::testing::Measurer(), canvas, dir, {}, "x.svg"), std::logic_error);
    // The name gets the checks of every name.
    context.Formats = {TOutputFormat::Png};
    EXPECT_EQ(orvanta::testing::ErrorText(
                  [&] { RunMonthPageJob(r, context, orvanta::testing::Measurer(), canvas, dir, {}, "a/b.png"); }),
              "Unable to create file \"a/b.png\": ein Dateiname darf kein \"/\" enthalten");
}

// A year the calendar refuses fails the page in every format; a format without pixels
// (the page is never painted) must not save what little was laid out.
TEST(MonthJob, AYearTheCalendarRefusesSavesNothingInAnyFormat) {
    const TTestFolder folder("orvanta-job", TestName());
    const TOutputDirectory dir(folder.Path().string());
    TSurface surface;
    TCanvas canvas(surface);
    struct Row {
        std::int32_t year;
        const char* error;
    };
    for (const Row y : {Row{10000, "10000-1-1 is not a valid date specification"}, Row{70000, "Range check error"}}) {
        for (const std::vector<TOutputFormat>& formats :
             {std::vector{TOutputFormat::Svg}, std::vector{TOutputFormat::Pdf}, std::vector{TOutputFormat::Bmp},
              std::vector{TOutputFormat::Svg, TOutputFormat::Pdf}}) {
            TJobContext context;
            context.Formats = formats;
            TGridPageRequest r;
            r.Breite = r.Hoehe = 40;
            r.Jahr = y.year;
            EXPECT_EQ(orvanta::testing::ErrorText(
                          [&] { RunMonthPageJob(r, context, orvanta::testing::Measurer(), canvas, dir); }),
                      y.error);
            EXPECT_EQ(
                orvanta::testing::ErrorText([&] { RunYearJob(r, context, orvanta::testing::Measurer(), canvas, dir); }),
                y.error);
            EXPECT_EQ(folder.Names(), std::vector<std::string>{}) << y.year << " in " << formats.size() << " formats";
        }
    }
}

// The same checks a front end makes before it starts: every name a run would save.
TEST(YearJob, TwoPagesUnderOneNameAreRefusedBeforeTheFirst) {
    const TTestFolder folder("orvanta-job", TestName());
    const TOutputDirectory dir(folder.Path().string());
    TSurface surface;
    TCanvas canvas(surface);
    TJobContext context;
    context.FileName = "kalender";
    TGridPageRequest r;
    r.Breite = r.Hoehe = 40;
    EXPECT_EQ(orvanta::testing::ErrorText([&] { RunYearJob(r, context, orvanta::testing::Measurer(), canvas, dir); }),
              "zwei Seiten bekämen denselben Dateinamen \"kalender.bmp\", die spätere ersetzte die frühere: das "
              "Namensmuster \"kalender\" braucht %m oder %B");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
    context.FileName = "%m";
    EXPECT_NO_THROW(CheckSavedNames(r, context, 1, 12, true, std::nullopt, std::nullopt, dir));
    // The year page's name taken by a month.
    TYearPageRequest yearPage;
    context.FileName = "jahr_%Y_uebersicht";
    EXPECT_THROW(CheckSavedNames(r, context, 1, 1, false, yearPage, std::nullopt, dir), Error);
}

namespace {

// A calendar's colour gives way to the user's --event-color; an event's own colour to none.
TEST(MarkedDays, TheUsersEventColourBeforeACalendarsNotBeforeAnEventsOwn) {
    const TTestFolder folder("orvanta-job", TestName());
    struct TCase {
        const char* CalendarColor; // the file's own COLOR; "" none
        const char* EventColor;    // the event's
        std::optional<TColor> User;
        TColor Want; // the entry's colour on the page
    };
    const TColor fallback = TDayMarking{}.EventColor;
    const TCase cases[] = {
        {"#3A7BD5", "", std::nullopt, RgbToColor(0x3A, 0x7B, 0xD5)},
        {"#3A7BD5", "", clBlack, clBlack},
        {"#3A7BD5", "red", clBlack, RgbToColor(0xFF, 0, 0)},
        {"", "red", clBlack, RgbToColor(0xFF, 0, 0)},
        {"", "", clBlack, clBlack},
        {"", "", std::nullopt, fallback},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string name = "k" + std::to_string(++n) + ".ics";
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//DE\r\n";
        if (*c.CalendarColor != '\0') text += std::string("COLOR:") + c.CalendarColor + "\r\n";
        text += "BEGIN:VEVENT\r\nUID:a@t\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270519\r\n";
        if (*c.EventColor != '\0') text += std::string("COLOR:") + c.EventColor + "\r\n";
        text += "SUMMARY:Ausflug\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        folder.Write(name, text);
        TRequestSettings settings;
        settings.Year = 2027;
        settings.Month = 5;
        settings.EventFiles = {(folder / name).string()};
        settings.EventColor = c.User;
        TDayMarking marking = SheetOf(PrepareRequest(settings).Page).Marking;
        marking.Days = ReadMarkedDays(settings, 2027, 2027, "UTC");
        const std::vector<TDayEntry> entries = EntriesOf(marking, {2027, 5, 19});
        ASSERT_EQ(entries.size(), 1u) << n;
        EXPECT_EQ(entries[0].Color, c.Want) << "case " << n << ": calendar " << c.CalendarColor << ", event "
                                            << c.EventColor << ", user " << (c.User ? "black" : "none");
    }
}

} // namespace
