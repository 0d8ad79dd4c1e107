// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/atomic_file.hpp"
#include "orvanta/bmp.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/png.hpp"
#include "orvanta/save.hpp"
#include "orvanta/svg.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// A surface saved as the seed saved its month: monat_<monthName>.bmp, the default resolution
// fields; the file name.
std::string SaveMonthImage(const TSurface& surface, std::string_view monthName, const TOutputDirectory& dir,
                           TFileSystem& fs = TFileSystem::Posix()) {
    const std::string name = MonthImageFileName(monthName);
    const TRenderedPage page{nullptr, surface.View()};
    WriteFile(TBitmapEncoder(), {&page, 1}, name, dir, fs)->Commit();
    return name;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TSurface Filled(std::int32_t w, std::int32_t h, TRgb c) {
    TSurface s;
    s.Resize(w, h);
    s.FillRect(0, 0, w, h, c);
    return s;
}

TEST(EncodeBitmapFile, HeaderStrideAndPadding) {
    struct Row {
        std::int32_t w, h;
        std::size_t stride;
        std::uint32_t fileSize;
    };
    for (const Row r : {Row{1, 1, 4, 58}, {2, 1, 8, 62}, {3, 2, 12, 78}, {4, 3, 12, 90}, {500, 500, 1500, 750054}}) {
        const auto file = EncodeBitmapFile(Filled(r.w, r.h, {0xFF, 0xFF, 0xFF}));
        ASSERT_EQ(file.size(), r.fileSize) << r.w;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(U32(file, 2), r.fileSize);
        EXPECT_EQ(U32(file, 6), 0u); // both reserved fields
        EXPECT_EQ(U32(file, 10), 54u);
        EXPECT_EQ(U32(file, 14), 40u);
        EXPECT_EQ(U32(file, 18), static_cast<std::uint32_t>(r.w));
        EXPECT_EQ(U32(file, 22), static_cast<std::uint32_t>(r.h));
        EXPECT_EQ(U16(file, 26), 1);
        EXPECT_EQ(U16(file, 28), 24);
        EXPECT_EQ(U32(file, 30), 0u);
        EXPECT_EQ(U32(file, 34), r.fileSize - 54);
        EXPECT_EQ(U32(file, 38), 100u);
        EXPECT_EQ(U32(file, 42), 100u);
        EXPECT_EQ(U32(file, 46), 0u);
        EXPECT_EQ(U32(file, 50), 0u);
        for (std::int32_t y = 0; y < r.h; ++y) {
            const std::size_t row = 54 + static_cast<std::size_t>(y) * r.stride;
            for (std::size_t i = 0; i < r.stride; ++i)
                EXPECT_EQ(file[row + i], i < 3u * r.w ? 0xFF : 0x00) << r.w << " row " << y << " byte " << i;
        }
    }
}

// An asymmetric "F" at an awkward width: row flips, red/blue swaps and padding all show.
TEST(EncodeBitmapFile, RowsBottomUpInBlueGreenRed) {
    const TRgb red{255, 0, 0}, blue{0, 0, 255};
    TSurface s = Filled(5, 5, blue);
    const char* f[5] = {"####.", "#....", "###..", "#....", "#...."};
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            if (f[y][x] == '#') s.FillSpan(y, x, x + 1, red);
    s.FillSpan(0, 4, 5, {1, 2, 3}); // top-right pixel

    const auto file = EncodeBitmapFile(s);
    const std::size_t stride = 16;
    ASSERT_EQ(file.size(), 54 + 5 * stride);
    for (std::int32_t fileRow = 0; fileRow < 5; ++fileRow) {
        const std::int32_t y = 4 - fileRow;
        for (std::int32_t x = 0; x < 5; ++x) {
            const std::uint8_t* p = &file[54 + static_cast<std::size_t>(fileRow) * stride + 3 * x];
            const TRgb expect = (y == 0 && x == 4) ? TRgb{1, 2, 3} : f[y][x] == '#' ? red : blue;
            EXPECT_EQ((TRgb{p[2], p[1], p[0]}), expect) << x << "," << y;
        }
        EXPECT_EQ(file[54 + fileRow * stride + 15], 0);
    }
    // The first pixel is the bottom-left one; a pure red pixel is stored as 00 00 FF.
    EXPECT_EQ(file[54], 0x00);
    EXPECT_EQ(file[55], 0x00);
    EXPECT_EQ(file[56], 0xFF);
    // The last pixel bytes are the top-right pixel, then only the pad byte.
    EXPECT_EQ(file[file.size() - 4], 3);
    EXPECT_EQ(file[file.size() - 3], 2);
    EXPECT_EQ(file[file.size() - 2], 1);
    EXPECT_EQ(file[file.size() - 1], 0);
}

TEST(BitmapHeader, RefusesFilesBeyondThirtyTwoBits) {
    // 54 + 3 * 37837 * 37837 = 4294913961 is the largest square that fits; one more is 4295140998.
    EXPECT_NO_THROW(BitmapHeader(37837, 37837));
    try {
        BitmapHeader(37838, 37838);
        FAIL();
    } catch (const Error& e) { EXPECT_EQ(e.kind(), ErrorKind::FileTooLarge); }
    EXPECT_THROW(BitmapHeader(99999, 99999), Error);
}

TEST(BitmapHeader, ResolutionFieldsComeFromTheEncoder) {
    // 300 dpi is 11811 pixels per metre; without one the fields keep their old 100.
    struct Row {
        std::int32_t pelsPerMeter;
        std::uint32_t field;
    };
    for (const Row r : {Row{kBitmapDefaultPelsPerMeter, 100}, Row{11811, 11811}}) {
        struct Collect final : TByteSink {
            std::vector<std::uint8_t> bytes;
            void Write(std::span<const std::uint8_t> b) override { bytes.insert(bytes.end(), b.begin(), b.end()); }
        } sink;
        const TSurface s = Filled(3, 2, {1, 2, 3});
        const TRenderedPage page{nullptr, s.View()};
        TBitmapEncoder(r.pelsPerMeter).Encode({&page, 1}, sink);
        EXPECT_EQ(U32(sink.bytes, 38), r.field);
        EXPECT_EQ(U32(sink.bytes, 42), r.field);
        EXPECT_EQ(sink.bytes, EncodeBitmapFile(s, r.pelsPerMeter));
    }
    EXPECT_EQ(TBitmapEncoder().Extension(), ".bmp");
}

TEST(MonthImageFileName, PrefixNameExtension) {
    EXPECT_EQ(MonthImageFileName("Januar"), "monat_Januar.bmp");
    EXPECT_EQ(MonthImageFileName("M\xC3\xA4rz", ".png"), "monat_M\xC3\xA4rz.png");
}

// Each test works in a fresh folder of its own.
class Save : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<orvanta::testing::TTestFolder>(
            "orvanta-save", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = folder_->Path();
        out_ = std::make_unique<TOutputDirectory>(dir_.string());
    }
    void TearDown() override {
        out_.reset();
        folder_.reset();
    }
    std::string Read(const std::string& name) const { return folder_->Read(name); }
    void Write(const std::string& name, const std::string& bytes) const { folder_->Write(name, bytes); }
    std::vector<std::string> Names() const { return folder_->Names(); }
    // A reason as a failed save gives it: in German, with the folder.
    std::string Here(const std::string& why) const { return ": " + why + " (" + dir_.string() + ")"; }
    std::string ErrorOf(const TSurface& s, std::string_view month, TFileSystem& fsys = TFileSystem::Posix()) {
        return orvanta::testing::ErrorText([&] { SaveMonthImage(s, month, *out_, fsys); });
    }
    std::unique_ptr<orvanta::testing::TTestFolder> folder_;
    fs::path dir_;
    std::unique_ptr<TOutputDirectory> out_;
};

std::string AsString(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

TEST_F(Save, ReplacesALongerFileExactly) {
    Write("monat_Januar.bmp", std::string(2'000'000, 'x'));
    const TSurface s = Filled(3, 2, {9, 8, 7});
    EXPECT_EQ(SaveMonthImage(s, "Januar", *out_), "monat_Januar.bmp");
    EXPECT_EQ(Read("monat_Januar.bmp"), AsString(EncodeBitmapFile(s)));
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_Januar.bmp"});
    SaveMonthImage(s, "Januar", *out_);
    EXPECT_EQ(Read("monat_Januar.bmp"), AsString(EncodeBitmapFile(s))); // the same page twice, the same bytes
}

TEST_F(Save, KeepsThePermissionsOfTheFileItReplaces) {
    Write("monat_Mai.bmp", "old");
    fs::permissions(dir_ / "monat_Mai.bmp", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SaveMonthImage(Filled(1, 1, {}), "Mai", *out_);
    EXPECT_EQ(fs::status(dir_ / "monat_Mai.bmp").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Save, ReadOnlyFileIsLeftAsItWas) {
    Write("monat_M\xC3\xA4rz.bmp", "keep me");
    fs::permissions(dir_ / "monat_M\xC3\xA4rz.bmp",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ErrorOf(Filled(2, 2, {}), "M\xC3\xA4rz"),
              "Unable to create file \"monat_M\xC3\xA4rz.bmp\"" + Here("die Datei ist schreibgeschützt"));
    EXPECT_EQ(Read("monat_M\xC3\xA4rz.bmp"), "keep me");
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(Save, DirectoryInTheWay) {
    fs::create_directory(dir_ / "monat_Juni.bmp");
    EXPECT_EQ(ErrorOf(Filled(2, 2, {}), "Juni"),
              "Unable to create file \"monat_Juni.bmp\"" + Here("an seiner Stelle steht ein Ordner"));
    EXPECT_TRUE(fs::is_directory(dir_ / "monat_Juni.bmp"));
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(Save, LinkInTheWayIsNeitherFollowedNorReplaced) {
    Write("elsewhere.bmp", "target");
    fs::create_symlink("elsewhere.bmp", dir_ / "monat_Juli.bmp");
    EXPECT_EQ(ErrorOf(Filled(2, 2, {}), "Juli"),
              "Unable to create file \"monat_Juli.bmp\"" + Here("an seiner Stelle steht eine symbolische Verknüpfung"));
    EXPECT_EQ(Read("elsewhere.bmp"), "target");
    EXPECT_TRUE(fs::is_symlink(dir_ / "monat_Juli.bmp"));
}

TEST_F(Save, PathSeparatorInAMonthNameIsNeverFollowed) {
    fs::create_directory(dir_ / "monat_a");
    EXPECT_EQ(ErrorOf(Filled(2, 2, {}), "a/b"),
              "Unable to create file \"monat_a/b.bmp\": ein Dateiname darf kein \"/\" enthalten");
    EXPECT_TRUE(fs::is_empty(dir_ / "monat_a"));
    EXPECT_EQ(ErrorOf(Filled(2, 2, {}), "../x"),
              "Unable to create file \"monat_../x.bmp\": ein Dateiname darf kein \"/\" enthalten");
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_a"});
}

TEST_F(Save, NameTheFileSystemRefuses) {
    const std::string longName(300, 'n');
    EXPECT_EQ(ErrorOf(Filled(2, 2, {}), longName),
              "Unable to create file \"monat_" + longName + ".bmp\"" + Here("Dateiname zu lang"));
    EXPECT_TRUE(Names().empty());
}

// Makes one system call fail on demand.
class FailingFileSystem : public TFileSystem {
public:
    std::size_t writeBudget = SIZE_MAX; // bytes that may be written before writes fail
    bool failOpen = false, failClose = false, failRename = false;
    int OpenAt(int dirfd, const char* name, int flags, mode_t mode) override {
        if (failOpen) {
            errno = EACCES;
            return -1;
        }
        return TFileSystem::OpenAt(dirfd, name, flags, mode);
    }
    ssize_t Write(int fd, const void* data, std::size_t n) override {
        if (writeBudget == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min(n, writeBudget);
        const ssize_t done = TFileSystem::Write(fd, data, part);
        if (done > 0) writeBudget -= static_cast<std::size_t>(done);
        return done;
    }
    int Close(int fd) override {
        const int rc = TFileSystem::Close(fd);
        if (failClose) {
            errno = EIO;
            return -1;
        }
        return rc;
    }
    int RenameAt(int dirfd, const char* from, const char* to) override {
        calls += "rename ";
        if (failRename) {
            errno = EXDEV;
            return -1;
        }
        return TFileSystem::RenameAt(dirfd, from, to);
    }
    int Fdatasync(int fd) override {
        calls += "fdatasync ";
        if (failSync) {
            errno = EIO;
            return -1;
        }
        return TFileSystem::Fdatasync(fd);
    }
    int Fsync(int fd) override {
        calls += "fsync ";
        return TFileSystem::Fsync(fd);
    }
    bool failSync = false;
    std::string calls;
};

TEST_F(Save, FailuresLeaveTheOldFileAndNoTemporary) {
    struct Row {
        const char* name;
        void (*arm)(FailingFileSystem&);
        const char* error;
        const char* why; // the system's reason
    };
    const std::string full = "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    const Row rows[] = {
        {"write fails in the header", [](FailingFileSystem& f) { f.writeBudget = 20; }, "Stream write error",
         full.c_str()},
        {"write fails in the pixels", [](FailingFileSystem& f) { f.writeBudget = 5000; }, "Stream write error",
         full.c_str()},
        {"disk full at once", [](FailingFileSystem& f) { f.writeBudget = 0; }, "Stream write error", full.c_str()},
        {"close fails", [](FailingFileSystem& f) { f.failClose = true; }, "Stream write error",
         "Ein- oder Ausgabefehler"},
        {"folder may not be written", [](FailingFileSystem& f) { f.failOpen = true; },
         "Unable to create file \"monat_Juli.bmp\"", "Keine Berechtigung"},
        {"rename fails", [](FailingFileSystem& f) { f.failRename = true; }, "Unable to create file \"monat_Juli.bmp\"",
         "Ungültiger Link über Gerätegrenzen hinweg"},
        {"flush to disk fails", [](FailingFileSystem& f) { f.failSync = true; }, "Stream write error",
         "Ein- oder Ausgabefehler"},
    };
    const TSurface page = Filled(100, 100, {1, 2, 3});
    for (const Row& r : rows) {
        Write("monat_Juli.bmp", "previous page");
        FailingFileSystem f;
        r.arm(f);
        EXPECT_EQ(ErrorOf(page, "Juli", f), r.error + Here(r.why)) << r.name;
        EXPECT_EQ(Read("monat_Juli.bmp"), "previous page") << r.name;
        EXPECT_EQ(Names(), std::vector<std::string>{"monat_Juli.bmp"}) << r.name;
    }
}

// A PNG whose bytes cannot all be written fails with the German reason alone: libpng's
// own error line never reaches stderr, wherever in the file the write stops.
TEST_F(Save, FailingPngWriteSaysOnlyTheReason) {
    const TSurface page = Filled(300, 200, {1, 2, 3});
    const TRenderedPage rendered{nullptr, page.View()};
    const std::string full = Here("Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
    for (const std::size_t budget : {std::size_t{0}, std::size_t{8}, std::size_t{40}, std::size_t{200}}) {
        FailingFileSystem f;
        f.writeBudget = budget;
        ::testing::internal::CaptureStderr();
        const std::string error = orvanta::testing::ErrorText([&] {
            WriteFile(TPngEncoder(), {&rendered, 1}, "monat_Juli.png", *out_, f)->Commit();
        });
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(error, "Stream write error" + full) << budget;
        EXPECT_EQ(printed, "") << budget;
        EXPECT_EQ(Names(), std::vector<std::string>{}) << budget;
    }
}

// The atomic file on its own: nothing shows under the name before Commit, an uncommitted
// file leaves the old one and no temporary, whatever happened to it.
TEST_F(Save, AtomicFileAppearsOnlyOnCommit) {
    Write("monat_Mai.png", "old");
    {
        TAtomicFile file(*out_, "monat_Mai.png");
        const std::string text = "new bytes";
        file.Sink().Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        EXPECT_EQ(Read("monat_Mai.png"), "old");
        EXPECT_EQ(Names().size(), 2u); // the target and one temporary
        file.Commit();
    }
    EXPECT_EQ(Read("monat_Mai.png"), "new bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_Mai.png"});

    for (const bool discardFirst : {false, true}) {
        TAtomicFile file(*out_, "monat_Mai.png");
        file.Sink().Write(std::vector<std::uint8_t>(100, 7));
        if (discardFirst) file.Discard();
    }
    EXPECT_EQ(Read("monat_Mai.png"), "new bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"monat_Mai.png"});
}

// An old file is given up only for bytes on the disk: replacing flushes the data before
// the rename; a new file has nothing to lose and does not wait.
TEST_F(Save, ReplacingFlushesTheDataBeforeTheRename) {
    const TSurface page = Filled(10, 10, {1, 2, 3});
    FailingFileSystem f;
    SaveMonthImage(page, "Neu", *out_, f);
    EXPECT_EQ(f.calls, "rename ");
    f.calls.clear();
    SaveMonthImage(page, "Neu", *out_, f);
    EXPECT_EQ(f.calls, "fdatasync rename ");
}

// The renames that replaced a file are made durable by the folder's fsync when the job
// ends; a job that only made new files has nothing to lose and does not wait for it.
TEST_F(Save, FolderIsFlushedAfterAReplaceOnly) {
    const TSurface page = Filled(10, 10, {1, 2, 3});
    FailingFileSystem f;
    const TOutputDirectory dir(dir_.string(), f);
    SaveMonthImage(page, "Neu", dir, f);
    dir.Flush();
    EXPECT_EQ(f.calls, "rename ");
    f.calls.clear();
    SaveMonthImage(page, "Neu", dir, f);
    SaveMonthImage(page, "Neu", dir, f);
    EXPECT_EQ(f.calls, "fdatasync rename fdatasync rename ");
    dir.Flush();
    dir.Flush(); // once per batch of renames
    EXPECT_EQ(f.calls, "fdatasync rename fdatasync rename fsync ");
}

// A replaced file keeps its owner and group (when root replaces another user's file) and
// its permission bits, but never setuid or setgid.
TEST_F(Save, ReplacedFileKeepsOwnerAndModeButNoSetId) {
    Write("monat_Juni.bmp", "old");
    fs::permissions(dir_ / "monat_Juni.bmp", static_cast<fs::perms>(06754));
    const bool root = ::geteuid() == 0;
    if (root) { ASSERT_EQ(::chown((dir_ / "monat_Juni.bmp").c_str(), 65534, 65534), 0); }
    SaveMonthImage(Filled(2, 2, {}), "Juni", *out_);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "monat_Juni.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0754u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // What is asked of the system, too: for a user without CAP_FSETID the kernel drops the
    // bits at the first write anyway, which would hide a mode that keeps them.
    struct ModeSeen : TFileSystem {
        std::vector<mode_t> modes;
        int Fchmod(int fd, mode_t mode) override {
            modes.push_back(mode);
            return TFileSystem::Fchmod(fd, mode);
        }
    } seen;
    fs::permissions(dir_ / "monat_Juni.bmp", static_cast<fs::perms>(07755));
    const TOutputDirectory dir(dir_.string(), seen);
    SaveMonthImage(Filled(2, 2, {}), "Juni", dir, seen);
    EXPECT_EQ(seen.modes, std::vector<mode_t>{0755});
}

TEST(OutputDirectory, MissingFolderIsNamedInGerman) {
    EXPECT_EQ(orvanta::testing::ErrorText([] { TOutputDirectory d("/nonexistent-orvanta-folder"); }),
              "Ausgabeordner \"/nonexistent-orvanta-folder\" lässt sich nicht öffnen: "
              "Datei oder Verzeichnis nicht gefunden");
}

TEST(OutputDirectory, MissingFolderIsNamed) {
    try {
        TOutputDirectory d("/nonexistent-orvanta-folder");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::BadInput);
        EXPECT_NE(std::string(e.what()).find("/nonexistent-orvanta-folder"), std::string::npos);
    }
}

} // namespace

namespace {

// A temporary is removed only when its writer provably no longer runs: its lock is free
// and its process is gone from this pid namespace, or it has not been touched for an hour.
TEST_F(Save, StaleTemporariesOfDeadWritersAreRemoved) {
    // Our identity is what our own temporaries carry: read it off one that is in flight.
    std::string identity;
    {
        TAtomicFile probe(*out_, "probe");
        for (const std::string& n : Names())
            if (n.rfind(".orvanta-", 0) == 0)
                identity = n.substr(9, n.rfind('-' + std::to_string(::getpid()) + '-') - 9);
    }
    ASSERT_FALSE(identity.empty());
    const std::string deadHere = ".orvanta-" + identity + "-99999999-0.tmp"; // beyond the kernel's pid limit
    const std::string lockedHere = ".orvanta-" + identity + "-99999998-0.tmp";
    const std::string alive = ".orvanta-" + identity + "-1-0.tmp";      // init runs
    const std::string elsewhere = ".orvanta-ffffffff-1-99999999-0.tmp"; // another host or namespace
    const std::string elsewhereOld = ".orvanta-ffffffff-1-99999999-1.tmp";
    const std::string oldStyle = ".orvanta-99999999-0.tmp"; // a former version's name
    for (const std::string& n : {deadHere, lockedHere, alive, elsewhere, elsewhereOld, oldStyle})
        Write(n, "half a page");
    Write("monat_Januar.bmp", "kept");
    const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(dir_ / elsewhereOld, twoHoursAgo);
    // A writer in another pid namespace that still writes holds its lock.
    const int held = ::open((dir_ / lockedHere).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(RemoveStaleTemporaries(*out_), 2);
    std::vector<std::string> expected = {alive, elsewhere, lockedHere, oldStyle, "monat_Januar.bmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    ::close(held);
    EXPECT_EQ(RemoveStaleTemporaries(*out_), 1); // its lock is free now
}

} // namespace

namespace {

// A page with one text of each kind of name: the month in the title, a text in its box,
// the face asked for and the face used.
TResolvedPage TextPage(const std::string& month, const std::string& text, const std::string& font,
                       const std::string& family) {
    TResolvedPage page;
    page.Breite = 200;
    page.Hoehe = 100;
    page.Jahr = 2026;
    page.Monat = 3;
    page.Name = month;
    page.Items.push_back(TResolvedFill{{0, 0, 200, 100}, {255, 255, 255}});
    TResolvedText t;
    t.Box = {10, 10, 120, 20};
    t.Visible = t.Box;
    t.Text = text;
    t.Font = TFontSpec{font, 10, 0, clBlack};
    t.Metrics = TTextMetrics{120, 20, 15, 13, family};
    t.Brush = {255, 255, 255};
    page.Items.push_back(t);
    return page;
}

std::string Svg(TResolvedPage page, int dpi = 96) {
    struct Collect final : TByteSink {
        std::string bytes;
        void Write(std::span<const std::uint8_t> b) override { bytes.append(b.begin(), b.end()); }
    } sink;
    page.PixelsPerInch = dpi;
    const TRenderedPage rendered{&page, std::nullopt};
    TSvgEncoder().Encode({&rendered, 1}, sink);
    return sink.bytes;
}

// What a strict XML reader makes of an SVG: the title, the text and its font-family, or
// the reader's first error.
struct TParsedSvg {
    std::string Error, Title, Text, FontFamily, Weight, Slant, Decoration;
};
TParsedSvg Parse(const std::string& svg) {
    TParsedSvg out;
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "page.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        const xmlError* e = xmlGetLastError();
        out.Error = e != nullptr && e->message != nullptr ? e->message : "not XML";
        return out;
    }
    const auto walk = [&](auto& self, xmlNodePtr node) -> void {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(node->name);
            if (name == "title" || name == "text") {
                xmlChar* content = xmlNodeGetContent(node);
                (name == "title" ? out.Title : out.Text) = reinterpret_cast<const char*>(content);
                xmlFree(content);
            }
            if (name == "text") {
                for (auto [attribute, field] :
                     {std::pair{"font-family", &out.FontFamily}, std::pair{"font-weight", &out.Weight},
                      std::pair{"font-style", &out.Slant}, std::pair{"text-decoration", &out.Decoration}}) {
                    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute));
                    if (value != nullptr) *field = reinterpret_cast<const char*>(value);
                    xmlFree(value);
                }
            }
            self(self, node->children);
        }
    };
    walk(walk, xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return out;
}

const std::string kFffd = "\xEF\xBF\xBD";

// Broken UTF-8 is replaced by maximal subparts (each stretch that began right becomes one
// U+FFFD, the byte that broke it starts anew); what is not an XML character becomes U+FFFD.
TEST(ValidXmlText, ReplacesWhatXmlCannotHold) {
    const std::pair<std::string, std::string> cases[] = {
        {"M\xC3\xA4rz \xE2\x82\xAC \xF0\x9F\x98\x80", "M\xC3\xA4rz \xE2\x82\xAC \xF0\x9F\x98\x80"}, // valid stays
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {"a\x01"
         "b\x1B[31m",
         "a" + kFffd + "b" + kFffd + "[31m"},
        {std::string("a\0b", 3), "a" + kFffd + "b"},
        {"\x7F\xC2\x85", "\x7F\xC2\x85"},                                              // DEL and C1 are XML characters
        {"\xEF\xBF\xBE|\xEF\xBF\xBF|\xEF\xBF\xBD", kFffd + "|" + kFffd + "|" + kFffd}, // U+FFFE, U+FFFF
        {"\xC3(", kFffd + "("},                                                        // cut short by ASCII
        {"\xC3", kFffd},                                                               // cut short by the end
        {"\xE2\x82", kFffd},                                                           // one stretch, one U+FFFD
        {"\xF0\x9F\x98(", kFffd + "("},
        {"\xFF\xFE\x80", kFffd + kFffd + kFffd},                         // bytes no text has
        {"\xC0\xAF\xE0\x80\xAF", kFffd + kFffd + kFffd + kFffd + kFffd}, // overlong forms
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},                         // a surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},             // beyond U+10FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                        // U+10FFFF itself
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ValidXmlText(in), out) << ::testing::PrintToString(in);
}

// Names come from calendar files, the locale's month names and the font options: whatever
// they hold, the SVG is well-formed and says the same as the page, with U+FFFD for what
// XML cannot say.
TEST(SvgEncoder, AnyNameGivesWellFormedXml) {
    const std::string names[] = {
        "ctrl \x01 esc \x1B]0;title\x07",          "broken \xC3( \xFF \xED\xA0\x80 \xF0\x9F\x98",
        "non-characters \xEF\xBF\xBE\xEF\xBF\xBF", "markup & <b> \"q\" 'a' &amp;",
        std::string("nul \0 inside", 12),          "M\xC3\xA4rz",
    };
    for (const std::string& name : names) {
        const std::string svg = Svg(TextPage(name, name, name, name));
        const TParsedSvg parsed = Parse(svg);
        ASSERT_EQ(parsed.Error, "") << ::testing::PrintToString(name) << "\n" << svg;
        const std::string clean = ValidXmlText(name);
        EXPECT_EQ(parsed.Title, clean + " 2026");
        EXPECT_EQ(parsed.Text, clean);
        EXPECT_EQ(parsed.FontFamily, "'" + clean + "', '" + clean + "', sans-serif");
    }
}

// Markup characters in a text are escaped, not dropped or doubled.
// Each style bit gives its own attribute, and only its own.
TEST(SvgEncoder, EachFontStyleItsOwnAttribute) {
    struct Row {
        int style;
        const char *weight, *slant, *decoration;
    };
    for (const Row r : {Row{0, "", "", ""}, Row{fsBold, "bold", "", ""}, Row{fsItalic, "", "italic", ""},
                        Row{fsUnderline, "", "", "underline"}, Row{fsStrikeOut, "", "", "line-through"},
                        Row{fsUnderline | fsStrikeOut, "", "", "underline line-through"},
                        Row{fsBold | fsItalic | fsStrikeOut, "bold", "italic", "line-through"}}) {
        TResolvedPage page = TextPage("Mai", "7", "Arial", "Liberation Sans");
        std::get<TResolvedText>(page.Items.back()).Font.Style = static_cast<TFontStyles>(r.style);
        const TParsedSvg parsed = Parse(Svg(page));
        ASSERT_EQ(parsed.Error, "");
        EXPECT_EQ(parsed.Weight, r.weight) << r.style;
        EXPECT_EQ(parsed.Slant, r.slant) << r.style;
        EXPECT_EQ(parsed.Decoration, r.decoration) << r.style;
    }
}

TEST(SvgEncoder, EscapesTheMarkupCharacters) {
    const std::string svg = Svg(TextPage("A & B", "Tom & Jerry <3 \"x\" 'y'", "Arial", "Liberation Sans"));
    EXPECT_NE(svg.find("<title>A &amp; B 2026</title>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">Tom &amp; Jerry &lt;3 &quot;x&quot; &apos;y&apos;</text>"), std::string::npos) << svg;
    EXPECT_EQ(Parse(svg).Text, "Tom & Jerry <3 \"x\" 'y'");
}

// Numbers in a file never follow the locale: a German or French decimal comma in the page
// size would make readers take another size.
TEST(SvgEncoder, SizesInTheCLocaleWhateverTheProcessLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    int tried = 0;
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;
        ++tried;
        TResolvedPage a4 = TextPage("Januar", "1", "Arial", "Liberation Sans");
        a4.Breite = 2480;
        a4.Hoehe = 3508;
        EXPECT_NE(Svg(a4, 300).find(" width=\"8.26667in\" height=\"11.6933in\" viewBox=\"0 0 2480 3508\""),
                  std::string::npos)
            << locale;
        EXPECT_NE(
            Svg(TextPage("Januar", "1", "Arial", "Liberation Sans")).find(" width=\"2.08333in\" height=\"1.04167in\""),
            std::string::npos)
            << locale;
    }
    std::setlocale(LC_ALL, before.c_str());
    if (tried < 2) GTEST_SKIP() << "neither de_DE.UTF-8 nor fr_FR.UTF-8 is installed";
}

} // namespace
