// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's frame, headless: every menu action, its dialogs replaced so that no modal
// box blocks, its files against the command line's, its errors in the one report.
#include "application.hpp"
#include "main_window.hpp"
#include "process.hpp"
#include "subscribe_dialog.hpp"

#include "orvanta/holidays.hpp"
#include "orvanta/painter.hpp"
#include "orvanta/platform.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvanta;
using namespace orvanta::app;

Q_DECLARE_METATYPE(TMenuOptions)

namespace {

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const QString kEvents = QStringLiteral(ORVANTA_TEST_DATA "/events/");

// The month's picture colour: distinct per month, far from the page's own colours.
QColor PictureColor(int month) { return QColor::fromHsv((month * 29) % 360, 220, 200); }

// `count` pictures 01.png, 02.jpg, ... of one colour each, alternating PNG and JPEG; the
// file of `broken` (1-based, 0: none) holds no picture.
void MakePictures(const QString& folder, int count, QSize size, int broken = 0) {
    QVERIFY(QDir().mkpath(folder));
    for (int m = 1; m <= count; ++m) {
        const QString name = folder + QStringLiteral("/%1.%2").arg(m, 2, 10, QChar('0')).arg(m % 2 ? "png" : "jpg");
        if (m == broken) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xff\xd8\xff kein Bild");
            continue;
        }
        QImage image(size, QImage::Format_RGB32);
        image.fill(PictureColor(m));
        QVERIFY(image.save(name));
    }
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

int PdfImages(const std::string& pdf) {
    return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression("/Subtype\\s*/Image\\b")));
}

// A feed on 127.0.0.1 behind Basic authentication: GET with the right login gets the body,
// without it 401, any other method 405. Remembers each request's method and whether its
// login was the right one.
class TFeedServer {
public:
    // stall: every request is taken and never answered, as by a server that hangs.
    TFeedServer(std::string body, const std::string& login, bool stall = false)
        : body_(std::move(body)), stall_(stall) {
        expected_ = "Authorization: Basic " + QByteArray::fromStdString(login).toBase64().toStdString();
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TFeedServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    int Port() const { return port_; }
    std::vector<std::pair<std::string, bool>> Requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string method = request.substr(0, request.find(' '));
            const bool authorized = request.find(expected_ + "\r\n") != std::string::npos;
            {
                const std::lock_guard lock(mutex_);
                requests_.emplace_back(method, authorized);
            }
            while (stall_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::string answer;
            if (!authorized)
                answer = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"t\"\r\nContent-Length: 0\r\n";
            else if (method != "GET") answer = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n";
            else
                answer = "HTTP/1.1 200 OK\r\nContent-Type: text/calendar\r\nContent-Length: " +
                         std::to_string(body_.size()) + "\r\n";
            answer += "Connection: close\r\n\r\n";
            if (authorized && method == "GET") answer += body_;
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            close(c);
        }
    }
    std::string body_, expected_;
    bool stall_ = false;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, bool>> requests_;
};

// A feed behind a login that refuses "falsch"; the window's password prompts are answered
// in turn from Answers, cancelled after the last one.
struct TRefusingFeed {
    TFeedServer Server{ReadFile(kEvents + "family.ics"), "oma:richtig"};
    std::string Url = "http://127.0.0.1:" + std::to_string(Server.Port()) + "/family.ics";
    std::vector<std::string> Answers;
    std::vector<bool> Asked; // one entry a prompt: whether it said the last one was refused
};

} // namespace

class MenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QTemporaryDir configHome;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<TMainWindow> window;
    QStringList reported;     // both kinds of report, in order
    QStringList seedReported; // Form1's report only
    QStringList notes;

    void Open() {
        window = std::make_unique<TMainWindow>(store.get());
        window->Form1->ReportError = [this](const QString& text) {
            reported << text;
            seedReported << text;
            return true;
        };
        window->ReportMenuError = [this](const QString& text) { reported << text; };
        window->Form1->Terminate = [] { QFAIL("the program would end"); };
        window->ShowNotes = [this](const QStringList& n) { notes << n; };
        window->Form1->SetContext(ContextFromEnvironment());
        window->show();
    }
    QString File(const QString& name) const { return dir->filePath(name); }
    QString Status() const { return window->statusBar()->currentMessage(); }
    void SaveTo(const QString& path, TOutputFormat format) {
        window->ChooseSaveTarget = [=](const QString&) { return std::optional(TSaveTarget{path, format}); };
        window->SaveAsAction->trigger();
    }
    // Prints through the menu, the dialog's choices made by `choose`.
    void PrintWith(std::function<void(QPrinter&)> choose) {
        window->ChoosePrinter = [choose](QPrinter& printer) {
            choose(printer);
            return true;
        };
        window->PrintAction->trigger();
    }
    static void ToFile(QPrinter& printer, const QString& path, QPrinter::PrintRange range, int from = 0, int to = 0) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setResolution(150);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setFullPage(true);
        printer.setPrintRange(range);
        printer.setFromTo(from, to);
    }
    static int PdfPages(const QString& path) {
        return static_cast<int>(QString::fromLatin1(ReadFile(path)).count(QRegularExpression("/Type\\s*/Page\\b")));
    }
    // The ink's box on the first page of a PDF, rasterised by poppler at `dpi`; empty
    // when poppler is missing.
    static QRect InkOf(const QString& pdf, int dpi, QSize* pageSize = nullptr) {
        const QString stem = pdf + QStringLiteral(".raster");
        const auto run = orvanta::testing::RunProcess("/usr/bin/pdftoppm",
                                                      {"-r", std::to_string(dpi), "-f", "1", "-l", "1", "-singlefile",
                                                       "-png", pdf.toStdString(), stem.toStdString()},
                                                      QFileInfo(pdf).absolutePath().toStdString());
        if (run.status != 0) return {};
        const QImage image(stem + QStringLiteral(".png"));
        if (pageSize) *pageSize = image.size();
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Qt::white) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }
    // A small wall page with the folder's photos.
    TMenuOptions WallWithPhotos(const QString& folder) {
        window->Form1->SpinEdit1->SetValue(600);
        window->Form1->SpinEdit2->SetValue(420);
        TMenuOptions o;
        o.Wall = true;
        o.PhotoFolder = folder;
        return o;
    }
    std::string RunCli(const QString& folder, std::vector<std::string> args) {
        args.insert(args.begin(), "--year=2017");
        const auto run =
            orvanta::testing::RunProcess(ORVANTA_CLI, args, folder.toStdString(),
                                         {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000", "TZ=Europe/Berlin"});
        return run.status == 0 ? std::string() : "orvanta-cli failed: " + run.err;
    }
    void SetOptions(const TMenuOptions& o) {
        window->EditPageOptions = [o](TMenuOptions& target) {
            const QString folder = target.OutputFolder;
            target = o;
            target.OutputFolder = folder;
            return true;
        };
        window->PageAction->trigger();
    }

    // The subscription in the menus, its prompt answered from the feed's answers.
    void Subscribe(TRefusingFeed& feed) {
        QVERIFY(feed.Server.Port() > 0);
        qputenv("XDG_CACHE_HOME", File("cache").toUtf8());
        window->Passwords = std::make_unique<TPasswords>(false);
        window->AskPassword = [&feed](const QString& url, const QString& user,
                                      bool refused) -> std::optional<std::string> {
            if (url.toStdString() != feed.Url || user != "oma") return std::nullopt;
            feed.Asked.push_back(refused);
            if (feed.Asked.size() > feed.Answers.size()) return std::nullopt;
            return feed.Answers[feed.Asked.size() - 1];
        };
        window->EditMarkingOptions = [&feed](TMenuOptions& o) {
            o.EventFiles = {feed.Url};
            o.EventUsers = {{feed.Url, "oma"}};
            o.ShowNames = true;
            return true;
        };
        window->MarkingAction->trigger();
    }

private slots:
    void initTestCase() {
        // Qt's file dialogs keep their state in QtProject.conf of the user's configuration:
        // the run has a configuration folder of its own, removed with the test object.
        QVERIFY(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        UseDeterministicHashes(); // the window's PDF files are compared with orvanta-cli's
        qputenv("LANG", "C.UTF-8");
        qputenv("SOURCE_DATE_EPOCH", "1700000000");
        qputenv("TZ", "Europe/Berlin");
    }
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        store = std::make_unique<QSettings>(dir->filePath(QStringLiteral("orvanta.conf")), QSettings::IniFormat);
        reported.clear();
        seedReported.clear();
        notes.clear();
        Open();
    }
    void cleanup() {
        window.reset();
        store.reset();
        dir.reset();
    }

    void frameAroundTheUnchangedClientArea() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Orvanta"));
        QCOMPARE(window->Form1->geometry(), QRect(0, window->menuBar()->height(), 830, 782));
        QCOMPARE(window->height(), 782 + window->menuBar()->height() + window->statusBar()->height());
        QCOMPARE(window->Form1->Button2->geometry(), QRect(24, 136, 232, 43));
        QStringList menus;
        for (QAction* a : window->menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, (QStringList{"&Datei", "&Seite", "&Feiertage", "&Ansicht"}));
        // Each entry of a menu has its own mnemonic.
        for (QAction* menu : window->menuBar()->actions()) {
            QString keys;
            for (QAction* a : menu->menu()->actions()) {
                if (a->isSeparator()) continue;
                const qsizetype at = a->text().indexOf('&');
                QVERIFY2(at >= 0, qPrintable(a->text()));
                const QChar key = a->text().at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(a->text()));
                keys += key;
            }
        }
        QCOMPARE(window->SaveAsAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(window->QuitAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(window->PrintAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QVERIFY(window->FitPreviewAction->isCheckable() && !window->FitPreviewAction->isChecked());
    }

    // Every caption of Form1's buttons shows whole in its button.
    void captionsFit() {
        const auto buttons = window->Form1->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(buttons.size(), 7);
        for (const QPushButton* b : buttons) {
            const int needed = QFontMetrics(b->font()).horizontalAdvance(b->text());
            QVERIFY2(needed <= CaptionRoom(*b), qPrintable(b->text()));
            QVERIFY(b->font().pointSizeF() >= 6);
        }
    }

    void saveTargets_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        const QStringList f = SaveFilters();
        QTest::addRow("extension wins") << "a/b.PNG" << f[0] << "a/b.PNG" << int(TOutputFormat::Png);
        QTest::addRow("filter adds one") << "a/b" << f[2] << "a/b.pdf" << int(TOutputFormat::Pdf);
        QTest::addRow("other suffix") << "a/b.txt" << f[3] << "a/b.txt.svg" << int(TOutputFormat::Svg);
    }
    void saveTargets() {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        const TSaveTarget t = SaveTargetFor(path, filter);
        QTEST(t.Path, "file");
        QTEST(int(t.Format), "format");
    }

    // The same settings give the same bytes as orvanta-cli, in every format.
    void saveAsMatchesTheCommandLine_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("year");
        QTest::addColumn<TMenuOptions>("options");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<QString>("cliFile");
        TMenuOptions o;
        QTest::addRow("bmp") << int(TOutputFormat::Bmp) << 2017 << o << QStringList{"--format=bmp"} << "monat_January";
        o.Paper = "A6";
        o.Landscape = true;
        o.Dpi = 100;
        QTest::addRow("png paper") << int(TOutputFormat::Png) << 2017 << o
                                   << QStringList{"--format=png", "--paper=A6", "--landscape", "--dpi=100"}
                                   << "monat_January";
        o = {};
        o.Region = "DE-BY";
        o.ShowNames = true;
        o.CenterTexts = true;
        o.LineWidth = 3;
        o.SaturdayColor = TColor{0xFF0000}; // clBlue
        o.SundayColor = clRed;
        QTest::addRow("pdf holidays")
            << int(TOutputFormat::Pdf) << 2017 << o
            << QStringList{"--format=pdf",        "--holidays=DE-BY", "--names",
                           "--align=center",      "--line-width=3",   "--saturday-color=clBlue",
                           "--sunday-color=clRed"}
            << "monat_January";
        o = {};
        o.EventFiles = {(kEvents + "family.ics").toStdString()};
        o.HolidayColor = TColor{0x008000}; // clGreen
        o.ShowNames = true;
        QTest::addRow("svg events") << int(TOutputFormat::Svg) << 2026 << o
                                    << QStringList{"--format=svg", "--events=" + kEvents + "family.ics",
                                                   "--holiday-color=clGreen", "--names"}
                                    << "monat_January";
        o = {};
        o.Wall = true;
        o.Paper = "A5";
        o.MarginMm = 7;
        o.EventFiles = {(kEvents + "family.ics").toStdString()};
        o.EventColor = TColor{0x800080}; // clPurple
        QTest::addRow("wall pdf") << int(TOutputFormat::Pdf) << 2026 << o
                                  << QStringList{"--format=pdf",
                                                 "--layout=wall",
                                                 "--paper=A5",
                                                 "--margin=7",
                                                 "--events=" + kEvents + "family.ics",
                                                 "--event-color=clPurple"}
                                  << "kalender_2026-01";
    }
    void saveAsMatchesTheCommandLine() {
        QFETCH(int, format);
        QFETCH(int, year);
        QFETCH(TMenuOptions, options);
        QFETCH(QStringList, cli);
        QFETCH(QString, cliFile);
        window->Form1->SpinEdit3->SetValue(year);
        SetOptions(options);
        QVERIFY(reported.isEmpty());
        const QString mine = File(QStringLiteral("Mein Blatt"));
        SaveTo(mine, static_cast<TOutputFormat>(format));
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(Status(), QStringLiteral("Gespeichert: ") + mine);

        QTemporaryDir cliDir;
        std::vector<std::string> args{"--year=" + std::to_string(year)};
        for (const QString& a : cli) args.push_back(a.toStdString());
        const auto run =
            orvanta::testing::RunProcess(ORVANTA_CLI, args, cliDir.path().toStdString(),
                                         {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000", "TZ=Europe/Berlin"});
        QCOMPARE(run.status, 0);
        const QString ext = QString::fromLatin1(ExtensionOf(static_cast<TOutputFormat>(format)).substr(1).data(), 3);
        const std::string expected = ReadFile(cliDir.filePath(cliFile + "." + ext));
        QVERIFY(!expected.empty());
        QVERIFY(ReadFile(mine) == expected);
        // The folder is remembered for the next dialog.
        QCOMPARE(window->Options().OutputFolder, dir->path());
    }

    void saveAsErrorsAreReportedInGerman() {
        SaveTo(File(QStringLiteral("fehlt/blatt.png")), TOutputFormat::Png);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].startsWith("„" + File("fehlt/blatt.png") + "“ ließ sich nicht speichern: "),
                 qPrintable(reported[0]));
        QVERIFY(Status().isEmpty());

        TMenuOptions o;
        o.EventFiles = {(kEvents + "fehlt.ics").toStdString()};
        window->EditMarkingOptions = [&o](TMenuOptions& target) {
            target.EventFiles = o.EventFiles;
            return true;
        };
        window->MarkingAction->trigger();
        SaveTo(File(QStringLiteral("blatt.png")), TOutputFormat::Png);
        QCOMPARE(reported.size(), 2);
        QVERIFY2(reported[1].contains("fehlt.ics"), qPrintable(reported[1]));
        QVERIFY(!QFile::exists(File("blatt.png")));
        // A line of a calendar that cannot be read is left out and told, the page is saved.
        o.EventFiles = {(kEvents + "broken.ics").toStdString()};
        window->MarkingAction->trigger();
        SaveTo(File(QStringLiteral("blatt.png")), TOutputFormat::Png);
        QCOMPARE(reported.size(), 2);
        QVERIFY(QFile::exists(File("blatt.png")));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].startsWith("Warnung: ") && notes[0].contains("broken.ics") && notes[0].contains("Zeile 5"),
                 qPrintable(notes[0]));
        // A dialog cancelled does nothing.
        window->ChooseSaveTarget = [](const QString&) { return std::optional<TSaveTarget>(); };
        window->SaveAsAction->trigger();
        QCOMPARE(reported.size(), 2);
    }

    void exportYear() {
        window->Form1->SpinEdit1->SetValue(60);
        window->Form1->SpinEdit2->SetValue(60);
        window->ChooseExportTarget = [this](const QString&) {
            return std::optional(TExportTarget{dir->path(), {TOutputFormat::Png, TOutputFormat::Pdf}});
        };
        QStringList labels;
        window->ProgressShown = [&](QProgressDialog& p, std::int32_t) { labels << p.labelText(); };
        window->ExportYearAction->trigger();
        QVERIFY(reported.isEmpty());
        QCOMPARE(labels.size(), 12);
        QCOMPARE(labels[2], QStringLiteral("March 2017 …"));
        const QStringList files = QDir(dir->path()).entryList({"*.png", "*.pdf"}, QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 13);
        QVERIFY(Status().contains(File("monat_December.png")));
        QVERIFY(Status().contains(File("jahr_2017.pdf")));
    }

    void exportYearCancelled() {
        window->ChooseExportTarget = [this](const QString&) {
            return std::optional(TExportTarget{dir->path(), {TOutputFormat::Bmp, TOutputFormat::Pdf}});
        };
        window->ProgressShown = [](QProgressDialog& p, std::int32_t month) {
            if (month == 3) p.cancel();
        };
        window->ExportYearAction->trigger();
        QVERIFY(reported.isEmpty());
        QCOMPARE(QDir(dir->path()).entryList({"monat_*", "jahr_*", ".*"}, QDir::Files | QDir::Hidden),
                 (QStringList{"monat_February.bmp", "monat_January.bmp"}));
        QCOMPARE(Status(), QStringLiteral("Abgebrochen; gespeichert sind January, February. Gespeichert: ") +
                               File("monat_January.bmp") + ", " + File("monat_February.bmp"));
    }

    // A folder that refuses the file: each menu action says why in its own German box, with the
    // system's reason and the folder; the seed's two buttons keep the seed's report, its two
    // English sentences after the same reason.
    void saveErrorsSayWhy_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addRow("read-only folder") << true;
        QTest::addRow("a folder where the file goes") << false;
    }
    void saveErrorsSayWhy() {
        QFETCH(bool, readOnly);
        const QString folder = File(QStringLiteral("druck"));
        QVERIFY(QDir().mkpath(folder));
        // Every month in the way: the year's workers may meet any of them first.
        QStringList names{"blatt.bmp", "jahr_2017_uebersicht.bmp"};
        for (const char* m : {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                              "October", "November", "December"})
            names << QStringLiteral("monat_%1.bmp").arg(QLatin1String(m));
        // Root writes wherever the mode forbids it; an immutable folder refuses root too.
        struct TImmutable {
            int fd = -1;
            ~TImmutable() {
                int flags = 0;
                if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                    flags &= ~FS_IMMUTABLE_FL;
                    ioctl(fd, FS_IOC_SETFLAGS, &flags);
                }
                if (fd >= 0) close(fd);
            }
        } immutable;
        QString refusal = QStringLiteral("Keine Berechtigung");
        if (readOnly) {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (access(folder.toLocal8Bit().constData(), W_OK) == 0) {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                immutable.fd = open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                int flags = 0;
                if (immutable.fd < 0 || ioctl(immutable.fd, FS_IOC_GETFLAGS, &flags) != 0 ||
                    (flags |= FS_IMMUTABLE_FL, ioctl(immutable.fd, FS_IOC_SETFLAGS, &flags)) != 0)
                    QSKIP("root writes into a read-only folder, and this file system keeps no folder immutable");
                refusal = QStringLiteral("Vorgang nicht zulässig");
            }
        } else {
            for (const QString& name : names) QVERIFY(QDir(folder).mkdir(name));
        }
        const auto why = [&](const QString& name) {
            return readOnly
                       ? QStringLiteral("die Datei „%1“ lässt sich nicht anlegen: %2 (%3)").arg(name, refusal, folder)
                       : QStringLiteral("die Datei „%1“ lässt sich nicht anlegen: an seiner Stelle steht ein "
                                        "Ordner (%2)")
                             .arg(name, folder);
        };
        window->Form1->SpinEdit1->SetValue(420); // room for the year page
        window->Form1->SpinEdit2->SetValue(600);
        window->Form1->SpinEdit3->SetValue(2017);
        window->Form1->SpinEdit4->SetValue(1);
        window->ChooseExportTarget = [&](const QString&) {
            return std::optional(TExportTarget{folder, {TOutputFormat::Bmp}});
        };
        window->ChooseYearPageTarget = window->ChooseExportTarget;
        SaveTo(QDir(folder).filePath("blatt.bmp"), TOutputFormat::Bmp);
        window->ExportYearAction->trigger();
        window->SaveYearPageAction->trigger();
        const QStringList menus{
            QStringLiteral("„%1“ ließ sich nicht speichern: ").arg(QDir(folder).filePath("blatt.bmp")) +
                why("blatt.bmp"),
            QStringLiteral("Das Jahr ließ sich nicht in „%1“ speichern: ").arg(folder) + why("monat_January.bmp"),
            QStringLiteral("Die Jahresübersicht ließ sich nicht in „%1“ speichern: ").arg(folder) +
                why("jahr_2017_uebersicht.bmp")};
        QCOMPARE(reported.size(), 3);
        reported[1].replace(QRegularExpression("monat_[A-Za-z]+\\.bmp"), "monat_January.bmp");
        QCOMPARE(reported, menus);
        QVERIFY(seedReported.isEmpty());

        const QString before = QDir::currentPath();
        QDir::setCurrent(folder);
        window->Form1->Button2->click();
        window->Form1->Button5->click();
        QDir::setCurrent(before);
        const QString seed =
            QStringLiteral("Unable to create file \"monat_January.bmp\": ") +
            (readOnly ? refusal : QStringLiteral("an seiner Stelle steht ein Ordner")) +
            QStringLiteral(" (%1).").arg(folder) +
            QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
        QCOMPARE(seedReported, (QStringList{seed, seed}));
        QCOMPARE(reported.mid(menus.size()), seedReported);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The menus' box as the user sees it: German, a warning, OK alone, and the program goes on.
    void menuErrorBox() {
        TMainWindow plain(store.get());
        plain.Form1->Terminate = [] { QFAIL("the program would end"); };
        plain.Form1->ReportError = [](const QString& text) {
            qWarning("seed report: %s", qPrintable(text));
            return true;
        };
        plain.ChooseExportTarget = [&](const QString&) {
            return std::optional(TExportTarget{File("fehlt"), {TOutputFormat::Bmp}});
        };
        plain.show();
        QString text, name;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            text = box->text();
            name = box->objectName();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            box->buttons().front()->click();
        });
        plain.ExportYearAction->trigger();
        QCOMPARE(name, QStringLiteral("MenuError"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, QStringList{"&OK"});
        QVERIFY2(text.startsWith("Das Jahr ließ sich nicht in „" + File("fehlt") + "“ speichern: "), qPrintable(text));
        QVERIFY2(!text.contains("Press"), qPrintable(text));
    }

    void exportYearIntoAMissingFolder() {
        window->ChooseExportTarget = [this](const QString&) {
            return std::optional(TExportTarget{File("fehlt"), {TOutputFormat::Bmp}});
        };
        window->ExportYearAction->trigger();
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].startsWith("Das Jahr ließ sich nicht in „" + File("fehlt") + "“ speichern: "),
                 qPrintable(reported[0]));
    }

    // The print range picks the months of the shown year; each is a page at the printer's
    // resolution and paper.
    void printMonths_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("months");
        QTest::addRow("no range: the shown month") << int(QPrinter::CurrentPage) << 0 << 0 << "May";
        QTest::addRow("from-to") << int(QPrinter::PageRange) << 3 << 5 << "March, April, May";
        QTest::addRow("past December") << int(QPrinter::PageRange) << 11 << 14 << "November, December";
        QTest::addRow("range without pages") << int(QPrinter::PageRange) << 0 << 0 << "May";
        QTest::addRow("all") << int(QPrinter::AllPages) << 0 << 0
                             << "January, February, March, April, May, June, July, August, September, October, "
                                "November, December";
    }
    void printMonths() {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, months);
        window->Form1->SpinEdit4->SetValue(5);
        QStringList labels;
        window->ProgressShown = [&](QProgressDialog& p, std::int32_t) { labels << p.labelText(); };
        const QString out = File("druck.pdf");
        PrintWith([&](QPrinter& p) { ToFile(p, out, static_cast<QPrinter::PrintRange>(range), from, to); });
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        const int count = static_cast<int>(months.count(',')) + 1;
        QCOMPARE(PdfPages(out), count);
        QCOMPARE(Status(), "An den Drucker „" + out + "“ übergeben: " + months + " 2017");
        QCOMPARE(labels.size(), count > 1 ? count : 0);
        if (count > 1)
            QCOMPARE(labels.back(), QStringLiteral("December 2017 …").replace("December", months.split(", ").back()));
    }

    void printCancelled() {
        const QString out = File("druck.pdf");
        window->ProgressShown = [](QProgressDialog& p, std::int32_t month) {
            if (month == 3) p.cancel();
        };
        PrintWith([&](QPrinter& p) { ToFile(p, out, QPrinter::AllPages); });
        QVERIFY(reported.isEmpty());
        QVERIFY(!QFile::exists(out));
        QCOMPARE(Status(), QStringLiteral("Drucken abgebrochen, nichts an den Drucker übergeben."));
        // The print dialog cancelled: nothing happens at all.
        window->ChoosePrinter = [](QPrinter&) { return false; };
        window->PrintAction->trigger();
        QVERIFY(!QFile::exists(out));
        QVERIFY(reported.isEmpty());
    }

    void printErrorsAreReported() {
        PrintWith([&](QPrinter& p) { ToFile(p, File("fehlt/druck.pdf"), QPrinter::CurrentPage); });
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains("Der Drucker „" + File("fehlt/druck.pdf") + "“ lässt sich nicht öffnen"),
                 qPrintable(reported[0]));
        QVERIFY(Status().isEmpty());
        TMenuOptions o;
        o.EventFiles = {(kEvents + "fehlt.ics").toStdString()};
        window->EditMarkingOptions = [o](TMenuOptions& target) {
            target.EventFiles = o.EventFiles;
            return true;
        };
        window->MarkingAction->trigger();
        PrintWith([&](QPrinter& p) { ToFile(p, File("druck.pdf"), QPrinter::AllPages); });
        QCOMPARE(reported.size(), 2);
        QVERIFY2(reported[1].contains("fehlt.ics"), qPrintable(reported[1]));
        QVERIFY(!QFile::exists(File("druck.pdf")));
    }

    // The preview draws through the same printing: the printer's range, a page a month.
    void printPreview() {
        int pages = -1;
        window->ShowPreview = [&](QPrintPreviewDialog& preview) {
            preview.printer()->setPrintRange(QPrinter::PageRange);
            preview.printer()->setFromTo(2, 4);
            preview.printer()->setResolution(96);
            preview.show();
            auto* widget = preview.findChild<QPrintPreviewWidget*>();
            QVERIFY(widget);
            widget->updatePreview();
            QCoreApplication::processEvents();
            pages = widget->pageCount();
            preview.close();
        };
        window->PreviewAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(pages, 3);
    }

    // Only with a print queue to print to (the CUPS check sets it up): March, then the year,
    // on the named printer on A4, and orvanta-cli's PDF and SVG of the same paper and
    // resolution beside them, for the check to compare with what the queue made.
    void printToTheQueue() {
        const QString printerName = qEnvironmentVariable("ORVANTA_TEST_PRINTER");
        const QString out = qEnvironmentVariable("ORVANTA_TEST_PRINT_DIR");
        if (printerName.isEmpty() || out.isEmpty()) QSKIP("no print queue given");
        // Laid out for the paper chosen in Seite, as --paper lays it out.
        TMenuOptions a4;
        a4.Paper = "A4";
        SetOptions(a4);
        for (const bool year : {false, true}) {
            int dpi = 0;
            PrintWith([&](QPrinter& p) {
                p.setPrinterName(printerName);
                p.setPageSize(QPageSize(QPageSize::A4));
                // As a user would set them in the dialog: no margins, a low resolution that
                // is not the printer's default of 1200 dpi, so that the check stays quick.
                p.setFullPage(true);
                p.setResolution(150);
                p.setPrintRange(year ? QPrinter::AllPages : QPrinter::PageRange);
                p.setFromTo(year ? 0 : 3, year ? 0 : 3);
                dpi = p.resolution();
            });
            QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
            QCOMPARE(window->Printer().printerName(), printerName);
            QVERIFY2(Status().startsWith("An den Drucker „" + printerName +
                                         "“ übergeben: " + (year ? "January, February" : "March 2017")),
                     qPrintable(Status()));
            const QString cliDir = out + (year ? "/cli-year" : "/cli-march");
            QVERIFY(QDir().mkpath(cliDir));
            std::vector<std::string> args{"--format=pdf,svg", "--paper=A4", "--dpi=" + std::to_string(dpi)};
            args.push_back(year ? "--whole-year" : "--month=3");
            const auto run = orvanta::testing::RunProcess(ORVANTA_CLI, args, cliDir.toStdString(),
                                                          {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000"});
            QCOMPARE(run.status, 0);
        }
    }

    // The page dialog's photo and overview options, through the same policy as the command line.
    void photoOptionsReachTheRequest_data() {
        QTest::addColumn<bool>("wall");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("browse"); // chosen through "Durchsuchen…" instead of typed
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fit");
        QTest::addColumn<bool>("photos");
        QTest::addRow("wall, defaults") << true << "bilder" << false << 50 << int(TPhotoFit::Cover) << true;
        QTest::addRow("wall, contain at 30 %%") << true << "bilder" << true << 30 << int(TPhotoFit::Contain) << true;
        QTest::addRow("wall, 80 %%") << true << "  bilder " << false << 80 << int(TPhotoFit::Cover) << true;
        QTest::addRow("wall without folder") << true << "" << false << 40 << int(TPhotoFit::Contain) << false;
        QTest::addRow("grid keeps the folder unused")
            << false << "bilder" << false << 50 << int(TPhotoFit::Cover) << false;
    }
    void photoOptionsReachTheRequest() {
        QFETCH(bool, wall);
        QFETCH(QString, folder);
        QFETCH(bool, browse);
        QFETCH(int, height);
        QFETCH(int, fit);
        QFETCH(bool, photos);
        TMenuOptions o;
        TPageDialog dialog(o);
        auto* layout = dialog.findChild<QComboBox*>("Layout");
        auto* edit = dialog.findChild<QLineEdit*>("PhotoFolder");
        auto* button = dialog.findChild<QPushButton*>("ChoosePhotoFolder");
        auto* heightBox = dialog.findChild<QSpinBox*>("PhotoHeight");
        auto* fitBox = dialog.findChild<QComboBox*>("PhotoFit");
        QVERIFY(edit && button && heightBox && fitBox);
        QCOMPARE(heightBox->value(), 50);
        QCOMPARE(fitBox->currentText(), QStringLiteral("Füllen (beschneiden)"));
        layout->setCurrentIndex(wall ? 1 : 0);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, button, heightBox, fitBox})
            QCOMPARE(w->isEnabled(), wall);
        if (browse) {
            dialog.ChoosePhotoFolder = [&](QWidget*, const QString&) { return folder; };
            button->click();
        } else {
            edit->setText(folder);
        }
        heightBox->setValue(height);
        fitBox->setCurrentIndex(fitBox->findData(fit));
        dialog.Store(o);
        QCOMPARE(o.PhotoFolder, folder.trimmed());

        const TRequestSettings settings = ApplyMenuOptions(window->Form1->ReadSettings(), o);
        const TJobPlan p = PrepareRequest(settings);
        QCOMPARE(settings.PhotoFolder.has_value(), photos);
        const auto* wallPage = std::get_if<TWallPageRequest>(&p.Page);
        QCOMPARE(wallPage != nullptr && wallPage->Wall.Photos.has_value(), photos);
        if (photos) {
            QCOMPARE(*settings.PhotoFolder, folder.trimmed().toStdString());
            QCOMPARE(wallPage->Wall.Photos->HeightPercent, height);
            QCOMPARE(int(wallPage->Wall.Photos->Fit), fit);
        }
        QVERIFY(!p.YearPage); // the overview only where an action asks for it
    }

    // What a cut picture keeps and the cover's line reach the request; the middle, the old
    // crop, is the command line's default and asks for nothing.
    void photoFocusAndCoverTitleReachTheRequest_data() {
        QTest::addColumn<bool>("wall");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("title");
        QTest::addRow("wall, top, a title") << true << int(TPhotoFocus::Top) << "Familie Huber";
        QTest::addRow("wall, foot") << true << int(TPhotoFocus::Bottom) << "";
        QTest::addRow("wall, middle") << true << int(TPhotoFocus::Middle) << "  ";
        QTest::addRow("grid, cover only") << false << int(TPhotoFocus::Bottom) << " Huber ";
    }
    void photoFocusAndCoverTitleReachTheRequest() {
        QFETCH(bool, wall);
        QFETCH(int, focus);
        QFETCH(QString, title);
        TMenuOptions o;
        TPageDialog dialog(o);
        auto* layout = dialog.findChild<QComboBox*>("Layout");
        auto* folder = dialog.findChild<QLineEdit*>("PhotoFolder");
        auto* focusBox = dialog.findChild<QComboBox*>("PhotoFocus");
        auto* cover = dialog.findChild<QLineEdit*>("CoverFile");
        auto* titleEdit = dialog.findChild<QLineEdit*>("CoverTitle");
        QVERIFY(layout && folder && focusBox && cover && titleEdit);
        QCOMPARE(focusBox->currentText(), QStringLiteral("Mitte"));
        QVERIFY(titleEdit->text().isEmpty());
        layout->setCurrentIndex(wall ? 1 : 0);
        QCOMPARE(focusBox->isEnabled(), wall);
        if (wall) folder->setText(QStringLiteral("bilder"));
        cover->setText(QStringLiteral("titel.jpg"));
        focusBox->setCurrentIndex(focusBox->findData(focus));
        titleEdit->setText(title);
        dialog.Store(o);
        QCOMPARE(int(o.PhotoFocus), focus);
        QCOMPARE(o.CoverTitle, title.trimmed());

        const TRequestSettings settings = ApplyMenuOptions(window->Form1->ReadSettings(), o);
        QCOMPARE(settings.PhotoFocus.has_value(), focus != int(TPhotoFocus::Middle));
        QCOMPARE(settings.CoverTitle.value_or(std::string()), title.trimmed().toStdString());
        const TJobPlan p = PrepareRequest(settings);
        QVERIFY(p.Cover);
        QCOMPARE(int(p.Cover->Picture.Focus), focus);
        QCOMPARE(QString::fromStdString(p.Cover->Title), title.trimmed());
        if (wall) QCOMPARE(int(std::get<TWallPageRequest>(p.Page).Wall.Photos->Focus), focus);
    }

    void yearPageOptions() {
        TMenuOptions o;
        TPageDialog dialog(o);
        auto* start = dialog.findChild<QSpinBox*>("StartMonth");
        auto* first = dialog.findChild<QCheckBox*>("YearPageFirst");
        QVERIFY(start && first && start->isEnabled());
        QCOMPARE(start->value(), 1);
        QCOMPARE(start->minimum(), 1);
        QCOMPARE(start->maximum(), 12);
        QVERIFY(!first->isChecked());
        start->setValue(9);
        first->setChecked(true);
        dialog.Store(o);
        QCOMPARE(o.StartMonth, 9);
        QVERIFY(o.YearPageFirst);
        // The grid's overview takes the wall's margins, as on the command line.
        const TJobPlan p = PrepareRequest(WithYearPage(ApplyMenuOptions(window->Form1->ReadSettings(), o), o));
        QVERIFY(p.YearPage);
        QCOMPARE(p.YearPage->YearPage.StartMonth, 9);
        QCOMPARE(p.YearPage->Wall.MarginMm, 10.0);
        QCOMPARE(KindOf(p.Page), TLayoutKind::Grid);
    }

    // A month saved with the folder's photo: the command line's bytes, the photo in its
    // place, and a warning for a picture too small for its room where a print resolution
    // is asked for (a page in screen pixels has no paper to be soft on).
    void saveWithPhotos_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("print");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QString>("said"); // the note's beginning and what it tells of
        QTest::addRow("sharp") << QSize(1200, 900) << true << 0 << QString();
        QTest::addRow("soft") << QSize(80, 60) << true << 1 << "Warnung:unscharf";
        QTest::addRow("soft, for the screen") << QSize(80, 60) << false << 0 << QString();
        // A crop the user chose (filling the room) is told as the command line tells it.
        QTest::addRow("cropped") << QSize(300, 900) << false << 1 << "Hinweis:beschnitten";
    }
    void saveWithPhotos() {
        QFETCH(QSize, size);
        QFETCH(bool, print);
        QFETCH(int, warnings);
        QFETCH(QString, said);
        const QString folder = File("bilder");
        MakePictures(folder, 2, size);
        window->Form1->SpinEdit4->SetValue(2);
        TMenuOptions options = WallWithPhotos(folder);
        if (print) options.Dpi = 96;
        SetOptions(options);
        const QString mine = File("februar.png");
        SaveTo(mine, TOutputFormat::Png);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(Status(), "Gespeichert: " + mine);
        QCOMPARE(notes.size(), warnings);
        if (warnings > 0) {
            const QString word = said.section(':', 0, 0);
            QVERIFY2(notes[0].startsWith(word + ": Bild \"" + folder + "/02.jpg\""), qPrintable(notes[0]));
            QVERIFY(notes[0].contains(said.section(':', 1)));
        }

        const QImage page(mine);
        const auto r = std::get<TWallPageRequest>(PrepareRequest(window->Settings()).Page);
        const TPixelRect room = PhotoRoom(r, 96);
        QVERIFY(room.W > 0 && room.H > 0);
        QVERIFY(Near(page.pixelColor(room.X + room.W / 2, room.Y + room.H / 2), PictureColor(2)));

        QTemporaryDir cliDir;
        std::vector<std::string> args = {
            "--month=2",   "--width=420", "--height=600", "--layout=wall", "--photos=" + folder.toStdString(),
            "--format=png"};
        if (print) args.push_back("--dpi=96");
        args.insert(args.begin(), "--year=2017");
        const auto run = orvanta::testing::RunProcess(ORVANTA_CLI, args, cliDir.path().toStdString(),
                                                      {"LANG=C.UTF-8", "TZ=Europe/Berlin"});
        QVERIFY2(run.status == 0, run.err.c_str());
        QVERIFY(ReadFile(mine) == ReadFile(cliDir.filePath("kalender_2017-02.png")));
        // The same note in the same words as on the command line.
        QString told;
        for (const QString& n : notes) told += "orvanta-cli: " + n + "\n";
        QCOMPARE(QString::fromStdString(run.err), told);
    }

    // A picture no reader takes, or too few of them, is said in the one report before
    // any file is written.
    void photosRefused_data() {
        QTest::addColumn<bool>("year");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("broken");
        QTest::addColumn<QString>("message");
        QTest::addRow("month: its picture broken") << false << 1 << 1 << "01.png";
        QTest::addRow("year: July broken") << true << 12 << 7 << "07.png";
        QTest::addRow("year: five pictures") << true << 5 << 0 << "Im Bilderordner";
    }
    void photosRefused() {
        QFETCH(bool, year);
        QFETCH(int, count);
        QFETCH(int, broken);
        QFETCH(QString, message);
        const QString folder = File("bilder");
        MakePictures(folder, count, QSize(60, 40), broken);
        SetOptions(WallWithPhotos(folder));
        const QString out = File("aus");
        QVERIFY(QDir().mkpath(out));
        if (year) {
            window->ChooseExportTarget = [&](const QString&) {
                return std::optional(TExportTarget{out, {TOutputFormat::Png, TOutputFormat::Pdf}});
            };
            window->ExportYearAction->trigger();
        } else {
            SaveTo(out + "/blatt.png", TOutputFormat::Png);
        }
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(message), qPrintable(reported[0]));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(Status().isEmpty());
    }

    // The printout draws each month's photo too: one picture a page.
    void printWithPhotos() {
        const QString folder = File("bilder");
        MakePictures(folder, 3, QSize(90, 60));
        SetOptions(WallWithPhotos(folder));
        const QString out = File("druck.pdf");
        PrintWith([&](QPrinter& p) { ToFile(p, out, QPrinter::PageRange, 2, 3); });
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(PdfPages(out), 2);
        QCOMPARE(PdfImages(ReadFile(out)), 2);
        QCOMPARE(notes.size(), 2); // 90 x 60 pixels are soft on A5
        SetOptions(WallWithPhotos(QString()));
        PrintWith([&](QPrinter& p) { ToFile(p, out, QPrinter::PageRange, 2, 3); });
        QCOMPARE(PdfImages(ReadFile(out)), 0);
    }

    // "Jahresübersicht speichern…": the command line's --year-page files, in each format chosen.
    void saveYearPage_data() {
        QTest::addColumn<int>("startMonth");
        QTest::addColumn<bool>("wall");
        QTest::addColumn<QStringList>("files");
        QTest::addRow("January") << 1 << false << QStringList{"jahr_2017_uebersicht.png", "jahr_2017_uebersicht.pdf"};
        QTest::addRow("from September, wall")
            << 9 << true << QStringList{"jahr_2017-2018_uebersicht.png", "jahr_2017-2018_uebersicht.pdf"};
    }
    void saveYearPage() {
        QFETCH(int, startMonth);
        QFETCH(bool, wall);
        QFETCH(QStringList, files);
        TMenuOptions o;
        o.Paper = "A6";
        o.Dpi = 100;
        o.Wall = wall;
        o.StartMonth = startMonth;
        o.Region = "DE-BY";
        SetOptions(o);
        window->EditMarkingOptions = [](TMenuOptions& t) {
            t.Region = "DE-BY";
            return true;
        };
        window->MarkingAction->trigger();
        const QString out = File("aus");
        QVERIFY(QDir().mkpath(out));
        window->ChooseYearPageTarget = [&](const QString&) {
            return std::optional(TExportTarget{out, {TOutputFormat::Png, TOutputFormat::Pdf}});
        };
        window->SaveYearPageAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{files[1], files[0]}));
        QCOMPARE(Status(), "Gespeichert: " + out + "/" + files[0] + ", " + out + "/" + files[1]);
        QCOMPARE(window->Options().OutputFolder, out);

        QTemporaryDir cliDir;
        std::vector<std::string> args{"--year-page",      "--start-month=" + std::to_string(startMonth),
                                      "--paper=A6",       "--dpi=100",
                                      "--holidays=DE-BY", "--format=png,pdf"};
        if (wall) args.push_back("--layout=wall");
        const std::string run = RunCli(cliDir.path(), args);
        QVERIFY2(run.empty(), run.c_str());
        for (const QString& f : files) {
            const std::string expected = ReadFile(cliDir.filePath(f));
            QVERIFY(!expected.empty());
            QVERIFY2(ReadFile(out + "/" + f) == expected, qPrintable(f));
        }
    }

    // "Jahresübersicht vor das Jahr": the overview leads the exported year and its document.
    void exportYearWithTheYearPageFirst() {
        window->Form1->SpinEdit1->SetValue(400);
        window->Form1->SpinEdit2->SetValue(300);
        TMenuOptions o;
        o.YearPageFirst = true;
        SetOptions(o);
        window->ChooseExportTarget = [this](const QString&) {
            return std::optional(TExportTarget{dir->path(), {TOutputFormat::Bmp, TOutputFormat::Pdf}});
        };
        window->ExportYearAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        const QStringList files = QDir(dir->path()).entryList({"*.bmp", "*.pdf"}, QDir::Files);
        QCOMPARE(files.size(), 12 + 2 + 1);
        QVERIFY(files.contains("jahr_2017_uebersicht.bmp") && files.contains("jahr_2017_uebersicht.pdf"));
        QCOMPARE(PdfPages(File("jahr_2017.pdf")), 13);
        QVERIFY2(Status().startsWith("Gespeichert: " + File("jahr_2017_uebersicht.bmp")), qPrintable(Status()));
        // Without the option the year is as before.
        QDir(dir->path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir->path()));
        SetOptions(TMenuOptions{});
        window->ExportYearAction->trigger();
        QCOMPARE(QDir(dir->path()).entryList({"jahr_*"}, QDir::Files), QStringList{"jahr_2017.pdf"});
        QCOMPARE(PdfPages(File("jahr_2017.pdf")), 12);
    }

    // "Titelbild": chosen in the dialog, remembered, and page 1 of the exported year; a month
    // saved alone has none.
    void exportYearWithACover() {
        window->Form1->SpinEdit1->SetValue(300);
        window->Form1->SpinEdit2->SetValue(200);
        const QString folder = File("bilder");
        MakePictures(folder, 1, QSize(120, 80));
        const QString picture = folder + "/01.png";
        TMenuOptions o;
        {
            TPageDialog dialog(o);
            auto* button = dialog.findChild<QPushButton*>("ChooseCoverFile");
            QVERIFY(button);
            dialog.ChooseCoverFile = [&](QWidget*, const QString&) { return picture; };
            button->click();
            dialog.Store(o);
        }
        QCOMPARE(o.CoverFile, picture);
        SetOptions(o);
        window.reset();
        store = std::make_unique<QSettings>(dir->filePath(QStringLiteral("orvanta.conf")), QSettings::IniFormat);
        Open();
        QCOMPARE(window->Options().CoverFile, picture);

        window->ChooseExportTarget = [this](const QString&) {
            return std::optional(TExportTarget{dir->path(), {TOutputFormat::Bmp, TOutputFormat::Pdf}});
        };
        window->ExportYearAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QVERIFY(QFileInfo::exists(File("monat_Titelblatt.bmp")));
        QCOMPARE(PdfPages(File("jahr_2017.pdf")), 13);
        QVERIFY2(Status().startsWith("Gespeichert: " + File("monat_Titelblatt.bmp")), qPrintable(Status()));

        SaveTo(File("blatt.png"), TOutputFormat::Png);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(QDir(dir->path()).entryList({"*Titelblatt*"}, QDir::Files), QStringList{"monat_Titelblatt.bmp"});
    }

    // The print dialog opens on the whole year, and the whole year is printed as it is
    // exported: the cover and the year page first where Seite asks for them.
    void printOpensOnTheWholeYear() {
        window->Form1->SpinEdit1->SetValue(300);
        window->Form1->SpinEdit2->SetValue(200);
        window->Form1->SpinEdit4->SetValue(5);
        const QString folder = File("bilder");
        MakePictures(folder, 1, QSize(120, 80));
        TMenuOptions o;
        o.CoverFile = folder + "/01.png";
        o.YearPageFirst = true;
        SetOptions(o);
        const QString out = File("druck.pdf");
        int opened = -1;
        window->ChoosePrinter = [&](QPrinter& p) {
            opened = p.printRange();
            ToFile(p, out, p.printRange());
            return true;
        };
        window->PrintAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(opened, int(QPrinter::AllPages));
        window->ChooseExportTarget = [this](const QString&) {
            return std::optional(TExportTarget{File("export"), {TOutputFormat::Pdf}});
        };
        QVERIFY(QDir().mkpath(File("export")));
        window->ExportYearAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(PdfPages(File("export/jahr_2017.pdf")), 14);
        QCOMPARE(PdfPages(out), 14);
        // A range of months is those months only.
        PrintWith([&](QPrinter& p) { ToFile(p, out, QPrinter::PageRange, 3, 5); });
        QCOMPARE(PdfPages(out), 3);
    }

    void printYearPage() {
        const QString out = File("uebersicht.pdf");
        window->ChoosePrinter = [&](QPrinter& p) {
            ToFile(p, out, QPrinter::AllPages); // a range is the months', not the overview's
            return true;
        };
        window->PrintYearPageAction->trigger();
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(PdfPages(out), 1);
        QCOMPARE(Status(), "An den Drucker „" + out + "“ übergeben: Jahresübersicht 2017");
        QCOMPARE(window->Printer().docName(), QStringLiteral("Jahresübersicht 2017"));
    }

    void pageDialog() {
        TMenuOptions o;
        TPageDialog dialog(o);
        auto* paper = dialog.findChild<QComboBox*>("Paper");
        QVERIFY(!dialog.findChild<QCheckBox*>("Landscape")->isEnabled()); // no paper, nothing to turn
        paper->setCurrentIndex(paper->findText("A5"));
        dialog.findChild<QCheckBox*>("Landscape")->setChecked(true);
        dialog.findChild<QSpinBox*>("Dpi")->setValue(150);
        dialog.findChild<QSpinBox*>("LineWidth")->setValue(4);
        dialog.findChild<QCheckBox*>("CenterTexts")->setChecked(true);
        dialog.Store(o);
        QCOMPARE(o.Paper, std::optional<std::string>("A5"));
        QVERIFY(o.Landscape && o.CenterTexts);
        QCOMPARE(o.Dpi, std::optional(150));
        QCOMPARE(o.LineWidth, 4);
        const TJobPlan p = PrepareRequest(ApplyMenuOptions(window->Form1->ReadSettings(), o));
        QCOMPARE(SheetOf(p.Page).Breite, PaperPixels(210, 150));
        QCOMPARE(SheetOf(p.Page).Hoehe, PaperPixels(148, 150));
        QCOMPARE(KindOf(p.Page), TLayoutKind::Grid);
        QVERIFY(!dialog.findChild<QSpinBox*>("Margin")->isEnabled()); // margins are the wall's

        // The wall calendar with its margins, through the same policy.
        dialog.findChild<QComboBox*>("Layout")->setCurrentIndex(1);
        QVERIFY(dialog.findChild<QSpinBox*>("Margin")->isEnabled());
        dialog.findChild<QSpinBox*>("Margin")->setValue(12);
        dialog.Store(o);
        QVERIFY(o.Wall);
        QCOMPARE(o.MarginMm, std::optional<double>(12));
        const TJobPlan wall = PrepareRequest(ApplyMenuOptions(window->Form1->ReadSettings(), o));
        QCOMPARE(KindOf(wall.Page), TLayoutKind::Wall);
        QCOMPARE(std::get<TWallPageRequest>(wall.Page).Wall.MarginMm, 12.0);
        QCOMPARE(std::get<TWallPageRequest>(wall.Page).Wall.LineWidth, std::optional<std::int32_t>(4));
        // The seed's font buttons and band colour are the grid's; the wall sizes its own.
        const TFontHolder dayFont = window->Form1->FontDialog1->Font;
        window->Form1->FontDialog1->Font.Size = 30;
        window->Form1->ColorBox1->SetSelected(clSilver);
        const TJobPlan seedChanged = PrepareRequest(ApplyMenuOptions(window->Form1->ReadSettings(), o));
        QVERIFY(!std::get<TWallPageRequest>(seedChanged.Page).Wall.DayFont &&
                !std::get<TWallPageRequest>(seedChanged.Page).Wall.BandColor);
        o.Wall = false;
        const TJobPlan gridChanged = PrepareRequest(ApplyMenuOptions(window->Form1->ReadSettings(), o));
        QCOMPARE(std::get<TGridPageRequest>(gridChanged.Page).ZahlenFont.Size, 30);
        QCOMPARE(std::get<TGridPageRequest>(gridChanged.Page).MonatFarbe, TColor(clSilver));
        o.Wall = true;
        window->Form1->FontDialog1->Font = dayFont;
        window->Form1->ColorBox1->SetSelected(clGray);

        // A combination the policy refuses is said at once and not taken.
        TMenuOptions tooBig;
        tooBig.Paper = "A3";
        tooBig.Dpi = 9600;
        SetOptions(tooBig);
        QCOMPARE(reported.size(), 1);
        // In the dialog's words: the paper it lists, no option of the command line.
        QVERIFY2(reported[0].startsWith("Papier A3 ergibt bei 9600 dpi keine Seite von 1 bis 99999 Pixeln"),
                 qPrintable(reported[0]));
        QVERIFY2(!reported[0].contains("--"), qPrintable(reported[0]));
        QCOMPARE(window->Options(), TMenuOptions{});

        // Margins that leave no room, said with the label of their control.
        TMenuOptions narrow;
        narrow.Wall = true;
        narrow.MarginMm = 100;
        SetOptions(narrow);
        QCOMPARE(reported.size(), 2);
        QVERIFY2(reported[1].startsWith("Ränder (mm) lassen bei dieser Seitengröße keinen Platz"),
                 qPrintable(reported[1]));
    }

    // "Seite" offers every device profile; with one chosen its formats and turns are offered,
    // the paper's rows are not, and the choice is stored.
    void pageDialogOffersTheDevices() {
        TMenuOptions o;
        o.Paper = "A4";
        TPageDialog dialog(o);
        auto* device = dialog.findChild<QComboBox*>("Device");
        auto* format = dialog.findChild<QComboBox*>("DeviceFormat");
        auto* rotation = dialog.findChild<QComboBox*>("Rotation");
        auto* paper = dialog.findChild<QComboBox*>("Paper");
        QVERIFY(device && format && rotation && paper);
        QCOMPARE(device->count(), 1 + static_cast<int>(DeviceProfiles().size()));
        for (const TDeviceProfile& p : DeviceProfiles())
            QVERIFY2(device->findData(QString::fromLatin1(p.Name.data(), qsizetype(p.Name.size()))) > 0, p.Name.data());
        QVERIFY(paper->isEnabled() && !format->isEnabled() && !rotation->isEnabled());
        const auto offered = [&] {
            QStringList names;
            for (int i = 0; i < format->count(); ++i) names << format->itemData(i).toString();
            return names;
        };
        const auto enabled = [&](int degrees) {
            const auto* model = qobject_cast<QStandardItemModel*>(rotation->model());
            return model->item(rotation->findData(degrees))->isEnabled();
        };
        device->setCurrentIndex(device->findData(QStringLiteral("trmnl")));
        QCOMPARE(offered(), (QStringList{"bmp", "png"}));
        QVERIFY(!paper->isEnabled() && !dialog.findChild<QSpinBox*>("Dpi")->isEnabled());
        QVERIFY(!enabled(90) && enabled(180)); // its file has a fixed size
        format->setCurrentIndex(1);
        device->setCurrentIndex(device->findData(QStringLiteral("kindle")));
        QCOMPARE(offered(), QStringList{"png"});
        QVERIFY(enabled(90) && enabled(270));
        rotation->setCurrentIndex(rotation->findData(270));
        dialog.findChild<QCheckBox*>("DevicePreview")->setChecked(true);
        dialog.Store(o);
        QCOMPARE(o.Device, std::optional<std::string>("kindle"));
        QCOMPARE(o.DeviceFormat, std::optional<std::string>());
        QCOMPARE(o.DeviceRotation, 270);
        QVERIFY(o.DevicePreviewFile);
        QCOMPARE(o.Paper, std::optional<std::string>("A4")); // kept for when no device is chosen
        // Reopened, the dialog shows the choice; "kein Gerät" gives the paper back.
        TPageDialog again(o);
        QCOMPARE(again.findChild<QComboBox*>("Device")->currentData().toString(), QStringLiteral("kindle"));
        QCOMPARE(again.findChild<QComboBox*>("Rotation")->currentData().toInt(), 270);
        again.findChild<QComboBox*>("Device")->setCurrentIndex(0);
        QVERIFY(again.findChild<QComboBox*>("Paper")->isEnabled());
        again.Store(o);
        QVERIFY(!o.Device && o.DeviceRotation == 0 && !o.DevicePreviewFile);
    }

    void markingDialog() {
        TMenuOptions o;
        o.EventFiles = {"a.ics"};
        TMarkingDialog dialog(o);
        dialog.ChooseEventFiles = [](QWidget*) { return QStringList{"b.ics", "a.ics", "c.ics"}; };
        auto* region = dialog.findChild<QComboBox*>("Region");
        QCOMPARE(region->count(), 1 + static_cast<int>(kHolidayRegions.size()));
        region->setCurrentIndex(region->findData(QStringLiteral("AT")));
        dialog.findChild<QPushButton*>("AddEventFiles")->click();
        auto* files = dialog.findChild<QListWidget*>("EventFiles");
        QCOMPARE(files->count(), 3); // a.ics is listed once
        files->setCurrentRow(0);
        dialog.findChild<QPushButton*>("RemoveEventFile")->click();
        dialog.findChild<QCheckBox*>("ShowNames")->setChecked(true);
        auto* times = dialog.findChild<QCheckBox*>("StartTimes");
        QVERIFY(times->isChecked()); // times are shown unless the user turns them off
        times->setChecked(false);
        auto* leapDay = dialog.findChild<QComboBox*>("LeapDay");
        QCOMPARE(leapDay->currentIndex(), 0); // as the file says unless asked
        leapDay->setCurrentIndex(leapDay->findText(QStringLiteral("am 1. März")));
        auto* sunday = dialog.findChild<QComboBox*>("SundayColor");
        sunday->setCurrentIndex(sunday->findText("clMaroon"));
        dialog.Store(o);
        QCOMPARE(o.Region, std::optional<std::string>("AT"));
        QCOMPARE(o.EventFiles, (std::vector<std::string>{"b.ics", "c.ics"}));
        QVERIFY(o.ShowNames);
        QVERIFY(!o.StartTimes);
        QVERIFY(!ApplyMenuOptions({}, o).StartTimes);
        QVERIFY(o.LeapDay == TLeapDay::March1);
        QVERIFY(ApplyMenuOptions({}, o).LeapDay == TLeapDay::March1);
        QCOMPARE(o.SundayColor, std::optional<TColor>(0x000080) /* clMaroon */);
        QCOMPARE(o.SaturdayColor, std::optional<TColor>());
    }

    // "Zeitraum als Web-Adresse…" takes a feed's URL as a shaded period's source, as
    // --shade does; what is no URL, or one that cannot be fetched, is said and not listed.
    void shadeUrl_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("said");
        QTest::addRow("https") << "https://ferien.example/bayern.ics" << true << "";
        QTest::addRow("webcal, spaces around") << "  webcal://ferien.example/by.ics " << true << "";
        QTest::addRow("a file name") << "ferien.ics" << false << "keine Web-Adresse";
        QTest::addRow("ftp") << "ftp://ferien.example/by.ics" << false << "ftp";
        QTest::addRow("a password inside") << "https://oma:geheim@ferien.example/by.ics" << false << "Passwort";
        QTest::addRow("cancelled") << "" << false << "";
    }
    void shadeUrl() {
        QFETCH(QString, typed);
        QFETCH(bool, listed);
        QFETCH(QString, said);
        TMenuOptions o;
        o.ShadeFiles = {"schule.ics"};
        TMarkingDialog dialog(o);
        dialog.ChooseShadeUrl = [&](QWidget*) { return typed; };
        dialog.findChild<QPushButton*>("AddShadeUrl")->click();
        dialog.findChild<QPushButton*>("AddShadeUrl")->click(); // listed once
        const auto* problem = dialog.findChild<QLabel*>("ShadeUrlProblem");
        QCOMPARE(problem->isHidden(), said.isEmpty());
        QVERIFY2(problem->text().contains(said), qPrintable(problem->text()));
        QVERIFY(!problem->text().contains("geheim"));
        dialog.Store(o);
        std::vector<std::string> expected{"schule.ics"};
        if (listed) expected.push_back(typed.trimmed().toStdString());
        QCOMPARE(o.ShadeFiles, expected);
    }

    // A shaded period from a feed draws the command line's --shade=URL bytes.
    void shadeUrlDrawsAsTheCommandLine() {
        const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//DE\r\nBEGIN:VEVENT\r\n"
                                     "UID:ferien-1\r\nDTSTART;VALUE=DATE:20170213\r\nDTEND;VALUE=DATE:20170218\r\n"
                                     "SUMMARY:Winterferien\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        TFeedServer server(calendar, "oma:geheim-7Zq");
        QVERIFY(server.Port() > 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/ferien.ics";
        qputenv("XDG_CACHE_HOME", File("cache").toUtf8());
        window->Passwords = std::make_unique<TPasswords>(false);
        std::string password = "geheim-7Zq";
        window->Passwords->Keep(url, "oma", TSecret::Taken(password));
        window->Form1->SpinEdit4->SetValue(2);
        window->EditMarkingOptions = [&](TMenuOptions& o) {
            TMarkingDialog dialog(o, window.get());
            dialog.ChooseShadeUrl = [&](QWidget*) { return QString::fromStdString(url); };
            dialog.findChild<QPushButton*>("AddShadeUrl")->click();
            dialog.Store(o);
            o.EventUsers = {{url, "oma"}};
            return true;
        };
        TMenuOptions page;
        page.Wall = true;
        SetOptions(page);
        window->MarkingAction->trigger();
        QCOMPARE(window->Options().ShadeFiles, std::vector<std::string>{url});
        const QString mine = File("ferien.svg");
        SaveTo(mine, TOutputFormat::Svg);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));

        QTemporaryDir cliDir;
        const QString passwordFile = cliDir.filePath("passwort");
        {
            std::ofstream out(passwordFile.toStdString());
            out << "geheim-7Zq\n";
        }
        QCOMPARE(chmod(passwordFile.toLocal8Bit().constData(), 0600), 0);
        const auto run = orvanta::testing::RunProcess(
            ORVANTA_CLI,
            {"--year=2017", "--month=2", "--layout=wall", "--width=500", "--height=500", "--format=svg",
             "--shade=" + url, "--user=oma", "--password-file=" + passwordFile.toStdString()},
            cliDir.path().toStdString(),
            {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000", "TZ=Europe/Berlin",
             "XDG_CACHE_HOME=" + cliDir.filePath("cache").toStdString()});
        QVERIFY2(run.status == 0, run.err.c_str());
        const std::string expected = ReadFile(cliDir.filePath("kalender_2017-02.svg"));
        QVERIFY(!expected.empty());
        QVERIFY(ReadFile(mine) == expected);
        // The period did reach the page: without it the page differs.
        QTemporaryDir plainDir;
        const auto plain = orvanta::testing::RunProcess(
            ORVANTA_CLI, {"--year=2017", "--month=2", "--layout=wall", "--width=500", "--height=500", "--format=svg"},
            plainDir.path().toStdString(), {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000", "TZ=Europe/Berlin"});
        QCOMPARE(plain.status, 0);
        QVERIFY(ReadFile(plainDir.filePath("kalender_2017-02.svg")) != expected);
    }

    // A subscription's login is kept for the calendars on the origin it was typed for; one a
    // server found elsewhere is subscribed without it, and no password is kept for it.
    void subscriptionLoginStaysWithItsOrigin() {
        TMenuOptions o;
        TPasswords passwords(false);
        TMarkingDialog dialog(o);
        dialog.Passwords = &passwords;
        const std::string home = "https://dav.example.org/anna/familie/", other = "https://evil.test/kalender/",
                          port = "https://dav.example.org:8443/x/", plain = "http://dav.example.org/anna/";
        dialog.ChooseSubscription = [&](QWidget*) -> std::optional<TSubscription> {
            TSubscription s;
            s.Address = "webcal://dav.example.org/";
            s.Urls = {home, other, port, plain};
            s.User = "anna";
            s.Password = TSecret("geheim");
            return s;
        };
        dialog.findChild<QPushButton*>("SubscribeCalendar")->click();
        dialog.Store(o);
        QCOMPARE(o.EventFiles, (std::vector<std::string>{home, other, port, plain}));
        QCOMPARE(o.EventUsers, (std::vector<std::pair<std::string, std::string>>{{home, "anna"}}));
        QVERIFY(passwords.Find(home, "anna") && passwords.Find(home, "anna")->View() == "geheim");
        for (const std::string& url : {other, port, plain}) QVERIFY2(!passwords.Find(url, "anna"), url.c_str());
    }

    // Region, iCalendar files, paper and output folder come back in the next run; Form1's
    // controls start as always.
    void settingsRemembered() {
        TMenuOptions o;
        o.Paper = "Letter";
        o.Region = "DE-HH";
        o.EventFiles = {(kEvents + "family.ics").toStdString()};
        SetOptions(o);
        window->EditMarkingOptions = [o](TMenuOptions& t) {
            t.Region = o.Region;
            t.EventFiles = o.EventFiles;
            return true;
        };
        window->MarkingAction->trigger();
        SaveTo(File("x.svg"), TOutputFormat::Svg);
        QVERIFY(reported.isEmpty());
        window.reset();
        store = std::make_unique<QSettings>(dir->filePath(QStringLiteral("orvanta.conf")), QSettings::IniFormat);
        Open();
        QCOMPARE(window->Options().Paper, o.Paper);
        QCOMPARE(window->Options().Region, o.Region);
        QCOMPARE(window->Options().EventFiles, o.EventFiles);
        QCOMPARE(window->Options().OutputFolder, dir->path());
        QCOMPARE(window->Form1->SpinEdit1->Value(), 500);
        QCOMPARE(window->Form1->ColorBox1->Selected(), clGray);
    }

    void photoAndYearPageSettingsRemembered() {
        TMenuOptions o;
        o.Wall = true;
        o.PhotoFolder = File("bilder");
        o.PhotoHeightPercent = 35;
        o.PhotoFit = TPhotoFit::Contain;
        o.StartMonth = 4;
        o.YearPageFirst = true;
        SetOptions(o);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        window.reset();
        store = std::make_unique<QSettings>(dir->filePath(QStringLiteral("orvanta.conf")), QSettings::IniFormat);
        Open();
        const TMenuOptions& back = window->Options();
        QVERIFY(back.Wall);
        QCOMPARE(back.PhotoFolder, o.PhotoFolder);
        QCOMPARE(back.PhotoHeightPercent, 35);
        QCOMPARE(back.PhotoFit, TPhotoFit::Contain);
        QCOMPARE(back.StartMonth, 4);
        QVERIFY(back.YearPageFirst);
        // Values no dialog could give come back as the defaults.
        store->setValue(QStringLiteral("Seite/Bildhoehe"), 500);
        store->setValue(QStringLiteral("Jahresuebersicht/Startmonat"), 0);
        store->setValue(QStringLiteral("Seite/Bildeinpassung"), QStringLiteral("quer"));
        const TMenuOptions odd = LoadMenuOptions(*store);
        QCOMPARE(odd.PhotoHeightPercent, 80);
        QCOMPARE(odd.StartMonth, 1);
        QCOMPARE(odd.PhotoFit, TPhotoFit::Cover);
    }

    // Every field away from its default, saved and loaded: the whole record comes back, and
    // each setting has a key of its own, those of earlier versions among them.
    void everySettingRoundTrips() {
        TMenuOptions o;
        o.Paper = "A3";
        o.Landscape = true;
        o.Dpi = 150;
        o.CenterTexts = true;
        o.LineWidth = 4;
        o.Wall = true;
        o.MarginMm = 12.5;
        o.FileName = "blatt_%Y_%m";
        o.PhotoFolder = File("bilder");
        o.PhotoHeightPercent = 40;
        o.PhotoFit = TPhotoFit::Contain;
        o.PhotoFocus = TPhotoFocus::Bottom;
        o.CoverFile = File("titel.jpg");
        o.CoverTitle = QStringLiteral("Familie Huber");
        o.StartMonth = 9;
        o.YearPageFirst = true;
        o.Region = "DE-SN";
        o.EventFiles = {"a.ics", "b c.ics"};
        o.ShowNames = true;
        o.NameSize = 11;
        o.NameMinSize = 7;
        o.Ages = true;
        o.StartTimes = false;
        o.LeapDay = TLeapDay::February28;
        o.SaturdayColor = TColor{0xFF0000}; // clBlue
        o.SundayColor = clRed;
        o.HolidayColor = TColor{0x008000};           // clGreen
        o.EventColor = RgbToColor(0x12, 0x34, 0x56); // no name: kept as #123456
        o.ShadeFiles = {"ferien.ics"};
        o.ShadeColor = clSilver;
        o.OutputFolder = File("aus");
        o.Device = "kindle";
        o.DeviceFormat = "png";
        o.DeviceRotation = 90;
        o.DevicePreviewFile = true;
        const TMenuOptions defaults;
        QVERIFY(o.Paper != defaults.Paper && o.FileName != defaults.FileName && o.ShadeColor != defaults.ShadeColor);
        SaveMenuOptions(o, *store);
        QSettings again(store->fileName(), QSettings::IniFormat);
        const TMenuOptions back = LoadMenuOptions(again);
        QVERIFY(back == o);
        QCOMPARE(again.value(QStringLiteral("Feiertage/Terminfarbe")).toString(), QStringLiteral("#123456"));
        QCOMPARE(again.value(QStringLiteral("Feiertage/Sonntagsfarbe")).toString(), QStringLiteral("clRed"));
        QCOMPARE(again.value(QStringLiteral("Feiertage/Schalttag")).toString(), QStringLiteral("28.2."));
        QCOMPARE(again.value(QStringLiteral("Seite/Bildausschnitt")).toString(), QStringLiteral("unten"));

        const QStringList keys = MenuSettingsKeys();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        for (const char* old :
             {"Seite/Papier", "Seite/Querformat", "Seite/Dpi", "Feiertage/Region", "Feiertage/Kalenderdateien",
              "Datei/Ausgabeordner", "Seite/Wandkalender", "Seite/Bilderordner", "Seite/Bildhoehe",
              "Seite/Bildeinpassung", "Jahresuebersicht/Startmonat", "Jahresuebersicht/VorDemJahr"})
            QVERIFY2(keys.contains(QString::fromLatin1(old)), old);
        // Nothing is saved beside the table's keys.
        QCOMPARE(again.allKeys().size(), keys.size());
    }

    // A hand-edited value out of range is clamped when read, and the dialog and the job see
    // the same clamped value.
    void outOfRangeSettingsAreClamped_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("spin");
        QTest::addColumn<int>("shown");
        QTest::addRow("dpi") << "Seite/Dpi"
                             << "2147483647"
                             << "Dpi" << 9600;
        QTest::addRow("dpi below") << "Seite/Dpi"
                                   << "-5"
                                   << "Dpi" << 1;
        QTest::addRow("line width") << "Seite/Linienbreite"
                                    << "99999999999"
                                    << "LineWidth" << 1000;
        QTest::addRow("margin") << "Seite/Raender"
                                << "400"
                                << "Margin" << 100;
        QTest::addRow("photo height") << "Seite/Bildhoehe"
                                      << "3"
                                      << "PhotoHeight" << 10;
        QTest::addRow("start month") << "Jahresuebersicht/Startmonat"
                                     << "13"
                                     << "StartMonth" << 12;
    }
    void outOfRangeSettingsAreClamped() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, spin);
        QFETCH(int, shown);
        window.reset();
        store->setValue(QStringLiteral("Seite/Wandkalender"), true); // the margin's spin box is the wall's
        store->setValue(key, value);
        store->sync();
        Open();
        TPageDialog dialog(window->Options());
        const auto* box = dialog.findChild<QSpinBox*>(spin);
        QVERIFY(box);
        QCOMPARE(box->value(), shown);
        TMenuOptions stored = window->Options();
        dialog.Store(stored);
        QVERIFY2(stored == window->Options(), "the dialog shows what the window uses");
        if (spin == QStringLiteral("Dpi")) QCOMPARE(window->Settings().Dpi, std::optional<int>(shown));
    }

    // A settings file that is a FIFO or a folder is neither waited for nor replaced; the
    // window opens and says why nothing is remembered.
    void unusableSettingsFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::addRow("fifo") << "fifo"
                              << "keine gewöhnliche Datei";
        QTest::addRow("folder") << "folder"
                                << "keine gewöhnliche Datei";
        QTest::addRow("unreadable") << "unreadable"
                                    << "nicht lesbar";
    }
    void unusableSettingsFile() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        if (kind == QStringLiteral("unreadable") && geteuid() == 0)
            QSKIP("root reads every file: an unreadable file cannot be made here");
        window.reset();
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("config/Orvanta"))));
        const QString path = UserSettingsPath();
        QCOMPARE(path, dir->filePath(QStringLiteral("config/Orvanta/orvanta.conf")));
        if (kind == QStringLiteral("fifo")) QCOMPARE(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        if (kind == QStringLiteral("folder")) QVERIFY(QDir().mkdir(path));
        if (kind == QStringLiteral("unreadable")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("[Seite]\nDpi=200\n") > 0);
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
        }
        {
            TMainWindow own;
            own.show();
            QVERIFY2(own.statusBar()->currentMessage().contains(said), qPrintable(own.statusBar()->currentMessage()));
            TMenuOptions o;
            o.Dpi = 123;
            own.EditPageOptions = [o](TMenuOptions& t) {
                t = o;
                return true;
            };
            own.PageAction->trigger(); // remembered into the session's scratch file
        }
        const QFileInfo after(path);
        if (kind == QStringLiteral("fifo")) QVERIFY(!after.isFile() && after.exists());
        if (kind == QStringLiteral("folder")) QVERIFY(after.isDir());
        if (kind == QStringLiteral("unreadable")) QCOMPARE(after.size(), qint64(16));
        qputenv("XDG_CONFIG_HOME", oldConfig);
        Open();
    }

    void regionsByName() {
        TMarkingDialog dialog{TMenuOptions{}};
        const auto* region = dialog.findChild<QComboBox*>(QStringLiteral("Region"));
        QStringList titles;
        for (int i = 0; i < region->count(); ++i) titles << region->itemText(i);
        QVERIFY2(titles.contains(QStringLiteral("Bayern (DE-BY)")), qPrintable(titles.join(", ")));
        QVERIFY(titles.contains(QStringLiteral("Österreich (AT)")));
        QCOMPARE(titles.size(), int(kHolidayRegions.size()) + 1);
        for (int i = 1; i < region->count(); ++i)
            QVERIFY2(titles[i].endsWith(QStringLiteral(" (") + region->itemData(i).toString() + ")") &&
                         titles[i].size() > region->itemData(i).toString().size() + 3,
                     qPrintable(titles[i]));
    }

    // Every label of both dialogs has its access key working: a buddy for its "&".
    void dialogLabelsHaveAccessKeys() {
        TPageDialog page{TMenuOptions{}};
        TMarkingDialog marking{TMenuOptions{}};
        bool sawCalendars = false;
        for (QDialog* d : std::initializer_list<QDialog*>{&page, &marking}) {
            QString keys;
            for (const QLabel* label : d->findChildren<QLabel*>()) {
                if (!label->text().contains('&')) continue;
                QVERIFY2(label->buddy(), qPrintable(label->text()));
                sawCalendars |= label->text() == QStringLiteral("&iCalendar-Dateien:") &&
                                label->buddy()->objectName() == QStringLiteral("EventFiles");
                const QChar key = label->text().at(label->text().indexOf('&') + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(label->text()));
                keys += key;
            }
        }
        QVERIFY(sawCalendars);
    }

    void yearExportOffersPdfFirstWithPaper() {
        QCOMPARE(OfferedFormats(false).front(), TOutputFormat::Bmp);
        QCOMPARE(OfferedFormats(true).front(), TOutputFormat::Pdf);
        QCOMPARE(OfferedFormats(true).size(), kFormats.size());
        QCOMPARE(OfferedFormats(false).size(), kFormats.size());
    }

    // Qt's own dialogs speak German: its catalogue loaded, a file dialog's buttons and labels
    // read German.
    void qtDialogsSpeakGerman() {
        QVERIFY(InstallQtTranslations(*qApp));
        QFileDialog dialog(nullptr, QStringLiteral("Öffnen"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList texts;
        for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
        for (const QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
        QVERIFY2(texts.contains(QStringLiteral("Abbrechen")), qPrintable(texts.join(" | ")));
        QVERIFY2(texts.contains(QStringLiteral("&Öffnen")) || texts.contains(QStringLiteral("Ö&ffnen")),
                 qPrintable(texts.join(" | ")));
        QVERIFY2(!texts.contains(QStringLiteral("Cancel")) && !texts.contains(QStringLiteral("&Open")),
                 qPrintable(texts.join(" | ")));
    }

    // The seed's buttons follow the menus: the file is the command line's for the same
    // settings, the status bar names it with its folder; with the menus untouched the page
    // is the one it always was.
    // A message of an earlier action does not stay standing after a new one, even one the
    // user cancels.
    void statusOfAnEarlierActionGoes() {
        window->ChooseSaveTarget = [](const QString&) { return std::optional<TSaveTarget>(); };
        window->ChooseExportTarget = [](const QString&) { return std::optional<TExportTarget>(); };
        window->ChooseYearPageTarget = [](const QString&) { return std::optional<TExportTarget>(); };
        window->ChoosePrinter = [](QPrinter&) { return false; };
        for (QAction* action : {window->SaveAsAction, window->ExportYearAction, window->SaveYearPageAction,
                                window->PrintAction, window->PrintYearPageAction}) {
            window->statusBar()->showMessage(QStringLiteral("Gespeichert: alt.bmp"));
            action->trigger();
            QVERIFY2(Status().isEmpty(), qPrintable(action->text() + ": " + Status()));
        }
        QVERIFY(reported.isEmpty());
    }

    void seedButtonsFollowTheMenus_data() {
        QTest::addColumn<TMenuOptions>("options");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<QString>("file");
        QTest::addRow("defaults") << TMenuOptions{} << QStringList{} << "monat_January.bmp";
        TMenuOptions o;
        o.Wall = true;
        o.Paper = "A4";
        o.Dpi = 100;
        o.Region = "DE-BY";
        QTest::addRow("wall A4 Bayern") << o
                                        << QStringList{"--layout=wall", "--paper=A4", "--dpi=100", "--holidays=DE-BY"}
                                        << "kalender_2017-01.bmp";
        o = {};
        o.EventFiles = {(kEvents + "family.ics").toStdString()};
        o.ShowNames = true;
        o.Ages = true;
        o.FileName = "blatt_%m";
        o.NameSize = 9;
        QTest::addRow("names ages pattern") << o
                                            << QStringList{"--events=" + kEvents + "family.ics", "--names", "--ages",
                                                           "--file-name=blatt_%m", "--name-font=:9"}
                                            << "blatt_01.bmp";
    }
    void seedButtonsFollowTheMenus() {
        QFETCH(TMenuOptions, options);
        QFETCH(QStringList, cli);
        QFETCH(QString, file);
        SetOptions(options);
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        window->statusBar()->showMessage(QStringLiteral("eine ältere Meldung"));
        window->Form1->Button2->click();
        QDir::setCurrent(before);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(Status(), QStringLiteral("Gespeichert: ") + File(file));
        QTemporaryDir cliDir;
        std::vector<std::string> args;
        for (const QString& a : cli) args.push_back(a.toStdString());
        QCOMPARE(RunCli(cliDir.path(), args), std::string());
        const std::string expected = ReadFile(cliDir.filePath(file));
        QVERIFY(!expected.empty());
        QVERIFY(ReadFile(File(file)) == expected);
        const TImage* image = window->Form1->Image1;
        QCOMPARE(image->Surface().Width(), window->Settings().Paper ? 827 : 500);
    }

    // With a device of Seite, "Anzeigen und Speichern" writes the device's file, the command
    // line's bytes for the same settings, and the preview shows the panel's own preview
    // image (the command line's --preview) pixel for pixel.
    void seedButtonWritesTheDevicesFile_data() {
        QTest::addColumn<TMenuOptions>("options");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<QString>("file");
        TMenuOptions o;
        o.Device = "trmnl";
        o.Region = "DE-BY";
        QTest::addRow("trmnl, Bayern") << o << QStringList{"--device=trmnl", "--holidays=DE-BY"}
                                       << "kalender_2027-05.bmp";
        o = {};
        o.Device = "trmnl";
        o.DeviceFormat = "png";
        o.DevicePreviewFile = true;
        o.EventFiles = {(kEvents + "family.ics").toStdString()};
        o.ShowNames = true;
        QTest::addRow("trmnl png, events, preview file") << o
                                                         << QStringList{"--device=trmnl", "--format=png", "--preview",
                                                                        "--events=" + kEvents + "family.ics", "--names"}
                                                         << "kalender_2027-05.png";
        o = {};
        o.Device = "kindle";
        o.DeviceRotation = 90;
        // A paper of Seite does not count beside a device.
        o.Paper = "A4";
        o.Dpi = 150;
        QTest::addRow("kindle turned, paper ignored")
            << o << QStringList{"--device=kindle", "--rotate=90"} << "kalender_2027-05.png";
        o = {};
        o.Device = "inky-impression-7.3";
        o.Region = "DE-BY";
        QTest::addRow("inky 7.3 raw") << o << QStringList{"--device=inky-impression-7.3", "--holidays=DE-BY"}
                                      << "kalender_2027-05.bin";
        o = {};
        o.Device = "waveshare-7in5-bwr";
        o.Wall = true;
        QTest::addRow("waveshare bwr, wall")
            // The window's month fields say which month: on the command line a device shows today's unless told.
            << o << QStringList{"--device=waveshare-7in5-bwr", "--layout=wall", "--year=2017", "--month=1"}
            << "kalender_2017-01.bin";
    }
    void seedButtonWritesTheDevicesFile() {
        QFETCH(TMenuOptions, options);
        QFETCH(QStringList, cli);
        QFETCH(QString, file);
        window->Today = [] { return TDate{2027, 5, 18}; };
        SetOptions(options);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        window->Form1->Button2->click();
        QDir::setCurrent(before);
        QVERIFY2(reported.isEmpty() && seedReported.isEmpty(), qPrintable((reported + seedReported).join('\n')));
        const QString previewName = file.left(file.lastIndexOf('.')) + ".vorschau.png";
        QCOMPARE(Status(), QStringLiteral("Gespeichert: ") + File(file) +
                               (options.DevicePreviewFile ? ", " + File(previewName) : QString()));
        QTemporaryDir cliDir;
        std::vector<std::string> args;
        for (const QString& a : cli) args.push_back(a.toStdString());
        if (!options.Wall) args.push_back("--today=2027-05-18");
        if (!cli.contains("--preview")) args.push_back("--preview");
        QCOMPARE(RunCli(cliDir.path(), args), std::string());
        const std::string expected = ReadFile(cliDir.filePath(file));
        QVERIFY(!expected.empty());
        QVERIFY2(ReadFile(File(file)) == expected, qPrintable(file));
        if (options.DevicePreviewFile) QVERIFY(ReadFile(File(previewName)) == ReadFile(cliDir.filePath(previewName)));
        else QVERIFY(!QFile::exists(File(previewName)));
        // What the window shows is the panel's preview, in the page's orientation.
        const QImage shown(cliDir.filePath(previewName));
        QVERIFY(!shown.isNull());
        const TSurface& surface = window->Form1->Image1->Surface();
        QCOMPARE(QSize(surface.Width(), surface.Height()), shown.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const TRgb p = surface.Pixel(x, y);
                differing += QColor(p.R, p.G, p.B) != shown.pixelColor(x, y);
            }
        QCOMPARE(differing, 0);
    }

    // Where Seite sets the size, Höhe and Breite are read-only and the label beside them
    // names what the buttons write; without it they are the user's again, as they were.
    void seedFieldsShowWhoSetsTheSize() {
        window->Form1->SpinEdit1->SetValue(321);
        QVERIFY(window->PageSizeLabel->isHidden() && window->Form1->SpinEdit1->isEnabled());
        TMenuOptions o;
        o.Paper = "A4";
        o.Dpi = 100;
        SetOptions(o);
        QCOMPARE(window->PageSizeLabel->text(), QStringLiteral("A4 (Seite): 827 × 1169 Pixel"));
        QVERIFY(!window->PageSizeLabel->isHidden());
        QVERIFY(!window->Form1->SpinEdit1->isEnabled() && !window->Form1->SpinEdit2->isEnabled());
        o.Landscape = true;
        SetOptions(o);
        QCOMPARE(window->PageSizeLabel->text(), QStringLiteral("A4 quer (Seite): 1169 × 827 Pixel"));
        o = {};
        o.Device = "kindle";
        o.DeviceRotation = 90;
        SetOptions(o);
        QCOMPARE(window->PageSizeLabel->text(), QStringLiteral("Gerät kindle (Seite): 800 × 600 Pixel"));
        // Every device's label stands clear of the seed's components, its size shown.
        for (const TDeviceProfile& p : DeviceProfiles()) {
            o.Device = std::string(p.Name);
            o.DeviceRotation = 0;
            SetOptions(o);
            const QRect r = window->PageSizeLabel->geometry();
            for (const QWidget* w : window->Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(w == window->PageSizeLabel || !r.intersects(w->geometry()),
                         qPrintable(window->PageSizeLabel->text() + " / " + w->objectName()));
            QVERIFY(r.right() < window->Form1->width());
            QVERIFY2(
                window->PageSizeLabel->text().endsWith(QStringLiteral(": %1 × %2 Pixel").arg(p.Width).arg(p.Height)),
                qPrintable(window->PageSizeLabel->text()));
        }
        SetOptions(TMenuOptions{});
        QVERIFY(window->PageSizeLabel->isHidden() && window->Form1->SpinEdit1->isEnabled());
        QCOMPARE(window->Form1->SpinEdit1->Value(), 321);
    }

    // A device shows one month: the jobs of many pages say so and write nothing.
    void yearJobsRefusedWithADevice() {
        TMenuOptions o;
        o.Device = "trmnl";
        SetOptions(o);
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        window->Form1->Button5->click();
        window->ExportYearAction->trigger();
        window->SaveYearPageAction->trigger();
        QDir::setCurrent(before);
        QCOMPARE(reported.size(), 3);
        for (const QString& r : reported)
            QVERIFY2(r.contains("geht nicht mit einem Gerät") && r.contains("„Anzeigen und Speichern“"), qPrintable(r));
        QVERIFY(reported[0].startsWith("„Komplettes Jahr speichern“"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files).filter(QRegularExpression("^kalender|^jahr")), QStringList());
    }

    // "Komplettes Jahr speichern" writes the year the menus describe; the status bar names
    // every file.
    void seedYearFollowsTheMenus() {
        TMenuOptions o;
        o.Wall = true;
        o.Paper = "A6";
        o.Dpi = 60;
        o.Region = "DE-BY";
        SetOptions(o);
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        window->Form1->Button5->click();
        QDir::setCurrent(before);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QStringList files;
        for (int m = 1; m <= 12; ++m)
            files << File(QStringLiteral("kalender_2017-%1.bmp").arg(m, 2, 10, QLatin1Char('0')));
        QCOMPARE(Status(), QStringLiteral("Gespeichert: ") + files.join(QStringLiteral(", ")));
        QTemporaryDir cliDir;
        QCOMPARE(RunCli(cliDir.path(), {"--layout=wall", "--paper=A6", "--dpi=60", "--holidays=DE-BY", "--whole-year"}),
                 std::string());
        for (int m = 1; m <= 12; ++m) {
            const QString name = QStringLiteral("kalender_2017-%1.bmp").arg(m, 2, 10, QLatin1Char('0'));
            QVERIFY2(ReadFile(File(name)) == ReadFile(cliDir.filePath(name)), qPrintable(name));
        }
        QCOMPARE(window->Form1->SpinEdit4->Value(), 12);
    }

    // The wall page prints with the margins asked, measured from the paper's edge, as the
    // command line's PDF of the same paper has them; whether the printer keeps margins of
    // its own or not, whether the paper is chosen in Seite or the printer's.
    void printedWallKeepsItsMargins_data() {
        QTest::addColumn<bool>("paperChosen");
        QTest::addColumn<double>("printerMargin");
        QTest::addRow("A5 chosen, printer margins") << true << 6.35;
        QTest::addRow("A5 chosen, full page") << true << 0.0;
        QTest::addRow("the printer's A5") << false << 6.35;
    }
    void printedWallKeepsItsMargins() {
        QFETCH(bool, paperChosen);
        QFETCH(double, printerMargin);
        if (!QFile::exists(QStringLiteral("/usr/bin/pdftoppm"))) QSKIP("pdftoppm (poppler-utils) missing");
        TMenuOptions o;
        o.Wall = true;
        if (paperChosen) o.Paper = "A5";
        SetOptions(o);
        const QString out = File("wand.pdf");
        PrintWith([&](QPrinter& p) {
            ToFile(p, out, QPrinter::CurrentPage);
            p.setFullPage(printerMargin == 0);
            if (printerMargin > 0)
                p.setPageMargins(QMarginsF(printerMargin, printerMargin, printerMargin, printerMargin),
                                 QPageLayout::Millimeter);
        });
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(RunCli(dir->path(), {"--layout=wall", "--paper=A5", "--dpi=150", "--format=pdf"}), std::string());
        constexpr int dpi = 150;
        QSize printedPage, cliPage;
        const QRect printed = InkOf(out, dpi, &printedPage);
        const QRect cli = InkOf(File("kalender_2017-01.pdf"), dpi, &cliPage);
        QVERIFY(!printed.isEmpty() && !cli.isEmpty());
        const auto mm = [](int pixels) { return pixels * 25.4 / dpi; };
        const double margins[][2] = {
            {mm(printed.left()), mm(cli.left())},
            {mm(printed.top()), mm(cli.top())},
            {mm(printedPage.width() - 1 - printed.right()), mm(cliPage.width() - 1 - cli.right())},
            {mm(printedPage.height() - 1 - printed.bottom()), mm(cliPage.height() - 1 - cli.bottom())},
        };
        for (const auto& [mine, theirs] : margins)
            QVERIFY2(std::abs(mine - theirs) <= 0.5,
                     qPrintable(QStringLiteral("printed %1 mm, orvanta-cli %2 mm").arg(mine).arg(theirs)));
    }

    // The grid page without a paper prints as the window shows it: its proportions kept, as
    // large as the printable area allows, centred; with a paper chosen it is that paper's page.
    void printedGridKeepsItsShape_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("wide") << 700 << 300;
        QTest::addRow("tall") << 300 << 650;
    }
    void printedGridKeepsItsShape() {
        QFETCH(int, width);
        QFETCH(int, height);
        if (!QFile::exists(QStringLiteral("/usr/bin/pdftoppm"))) QSKIP("pdftoppm (poppler-utils) missing");
        window->Form1->SpinEdit2->SetValue(width);
        window->Form1->SpinEdit1->SetValue(height);
        window->Form1->ColorBox2->SetSelected(RgbToColor(255, 255, 0)); // the whole page inked, to its edges
        const QString out = File("raster.pdf");
        const QMarginsF margins(5, 8, 5, 8);
        PrintWith([&](QPrinter& p) {
            ToFile(p, out, QPrinter::CurrentPage);
            p.setFullPage(false);
            p.setPageMargins(margins, QPageLayout::Millimeter);
        });
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        constexpr int dpi = 100;
        QSize paper;
        const QRect ink = InkOf(out, dpi, &paper);
        QVERIFY(!ink.isEmpty());
        const double aspect = double(ink.width()) / ink.height(), expected = double(width) / height;
        QVERIFY2(std::abs(aspect / expected - 1) <= 0.01,
                 qPrintable(QStringLiteral("printed %1 x %2").arg(ink.width()).arg(ink.height())));
        // As large as the printable area allows: it touches two of its opposite sides, and
        // sits in its middle.
        const QRectF printable(margins.left() / 25.4 * dpi, margins.top() / 25.4 * dpi,
                               paper.width() - (margins.left() + margins.right()) / 25.4 * dpi,
                               paper.height() - (margins.top() + margins.bottom()) / 25.4 * dpi);
        const bool fillsWidth = std::abs(ink.width() - printable.width()) <= 2;
        const bool fillsHeight = std::abs(ink.height() - printable.height()) <= 2;
        QVERIFY2(fillsWidth || fillsHeight, qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                                           .arg(ink.width())
                                                           .arg(ink.height())
                                                           .arg(printable.width())
                                                           .arg(printable.height())));
        QVERIFY(std::abs(QRectF(ink).center().x() - printable.center().x()) <= 2);
        QVERIFY(std::abs(QRectF(ink).center().y() - printable.center().y()) <= 2);
    }

    // Every line of a page printed at a high resolution still shows in the preview, however
    // small its zoom: a thin fill scaled below a pixel would vanish.
    void previewShowsEveryLine() {
        TRequestSettings settings;
        settings.Layout = TLayoutKind::Wall;
        settings.Paper = PaperByName("A4");
        settings.Dpi = 1200;
        const TJobPlan plan = PrepareRequest(settings, ContextFromEnvironment());
        TFontEngineSession fonts;
        TFontEngineMeasurer measurer(fonts);
        const TResolvedPage page = LayOutPlannedMonth(plan, SheetOf(plan.Page).Monat, measurer);
        std::vector<TPixelRect> lines;
        for (const TResolvedItem& item : page.Items)
            if (const auto* f = std::get_if<TResolvedFill>(&item);
                f && std::min(f->Rect.W, f->Rect.H) * 50 <= std::max(f->Rect.W, f->Rect.H))
                lines.push_back(f->Rect);
        QVERIFY(lines.size() >= 10);
        for (const double zoom : {0.02, 0.05, 0.1}) {
            const auto missing = [&](bool preview) {
                QImage image(int(page.Breite * zoom) + 2, int(page.Hoehe * zoom) + 2, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.scale(zoom, zoom);
                if (preview) DrawPreviewPage(painter, page);
                else DrawPage(painter, page);
                painter.end();
                int count = 0;
                for (const TPixelRect& r : lines) {
                    const QPoint mid(static_cast<int>((r.X + r.W / 2.0) * zoom),
                                     static_cast<int>((r.Y + r.H / 2.0) * zoom));
                    bool inked = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            inked |= image.rect().contains(mid + QPoint(dx, dy)) &&
                                     image.pixelColor(mid + QPoint(dx, dy)) != Qt::white;
                    count += inked ? 0 : 1;
                }
                return count;
            };
            QVERIFY2(missing(true) == 0, qPrintable(QString::number(zoom)));
            if (zoom == 0.02) QVERIFY2(missing(false) > 0, "the fault this guards against no longer shows");
        }
    }

    // The whole page scaled into the preview's room, every page pixel counted (as a smooth
    // downscale does), so that no grid line drops out or doubles; the label says so.
    void fitPreview_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addRow("landscape") << 1000 << 2000;
        QTest::addRow("portrait, thin lines") << 3508 << 2480;
    }
    void fitPreview() {
        QFETCH(int, height);
        QFETCH(int, width);
        window->Form1->SpinEdit1->SetValue(height);
        window->Form1->SpinEdit2->SetValue(width);
        window->Form1->Button2->click();
        TImage* image = window->Form1->Image1;
        QCOMPARE(image->size(), QSize(width, height));
        QCOMPARE(window->Form1->Label3->text(), QStringLiteral("Vorschau, Teilausschnitt:"));
        window->FitPreviewAction->trigger();
        // As large as the window leaves room for: every other component lies above it, and
        // its margins to the right and below are its margin to the left.
        const QRect room = image->geometry();
        for (const QWidget* w : window->Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(w == image || w->isHidden() || w->geometry().bottom() < room.top(), qPrintable(w->objectName()));
        QCOMPARE(window->Form1->width() - 1 - room.right(), room.left());
        QCOMPARE(window->Form1->height() - 1 - room.bottom(), room.left());
        QCOMPARE(window->Form1->Label3->text(), QStringLiteral("Vorschau, eingepasst:"));
        const QImage shot = image->grab().toImage();
        const QImage page = QImage(image->Surface().Row(height - 1), width, height,
                                   static_cast<qsizetype>(image->Surface().Stride()), QImage::Format_BGR888)
                                .mirrored(false, true);
        const QImage expected = page.scaled(room.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QVERIFY(expected.width() == room.width() || expected.height() == room.height());
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QColor a = shot.pixelColor(x, y), b = expected.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        window->FitPreviewAction->trigger();
        QCOMPARE(image->size(), QSize(width, height));
        QCOMPARE(window->Form1->Label3->text(), QStringLiteral("Vorschau, Teilausschnitt:"));
    }

    // A server that does not answer: the fetch shows a dialog whose Abbrechen stops it;
    // nothing is written, nothing reported as an error, and the status bar says so. Until the
    // fetch has seen the cancel, the dialog stays and keeps the window from a second job,
    // closed or not.
    void cancelledFetchWritesNothing() {
        TFeedServer server("", "oma:x", true);
        QVERIFY(server.Port() > 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/family.ics";
        qputenv("XDG_CACHE_HOME", File("cache").toUtf8());
        window->EditMarkingOptions = [&](TMenuOptions& o) {
            o.EventFiles = {url};
            return true;
        };
        window->MarkingAction->trigger();
        QString label, button;
        bool modal = false, cancelled = false, blocked = true;
        int looks = 0;
        window->FetchShown = [&](QProgressDialog& progress) {
            label = progress.labelText();
            modal = progress.isVisible() && progress.windowModality() == Qt::WindowModal;
            if (auto* b = progress.findChild<QPushButton*>()) button = b->text();
            // Cancelled once the server holds the request: the transfer itself is stopped.
            auto* poll = new QTimer(&progress);
            connect(poll, &QTimer::timeout, &progress, [&] {
                auto* b = progress.findChild<QPushButton*>();
                const auto look = [&] {
                    ++looks;
                    blocked = blocked && progress.isVisible() && QApplication::activeModalWidget() == &progress &&
                              !b->isVisible() && progress.labelText() == QStringLiteral("Abruf wird abgebrochen…");
                };
                if (cancelled) return look();
                if (server.Requests().empty()) return;
                b->click();
                cancelled = true;
                look();
                progress.close();
                look();
            });
            poll->start(20);
        };
        const QString mine = File("abgebrochen.svg");
        SaveTo(mine, TOutputFormat::Svg);
        QCOMPARE(label, QStringLiteral("Die Kalender werden vom Server abgerufen…"));
        QCOMPARE(button, QStringLiteral("&Abbrechen"));
        QVERIFY(modal); // the window takes no other job meanwhile
        QVERIFY(cancelled);
        QVERIFY2(looks >= 2 && blocked, qPrintable(QString::number(looks)));
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("Abruf der Kalender abgebrochen, nichts gespeichert."));
        QVERIFY(!QFile::exists(mine));
        QVERIFY(QDir(File("cache") + "/orvanta").isEmpty());
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    // A fetch that ends while the dialog's first events are still being handled: its end is
    // not lost (the window would wait for ever), and the page is written.
    void fetchEndedBeforeTheWaitIsNotLost() {
        TFeedServer server(ReadFile(kEvents + "family.ics"), "oma:x");
        QVERIFY(server.Port() > 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/family.ics";
        qputenv("XDG_CACHE_HOME", File("cache").toUtf8());
        window->Passwords = std::make_unique<TPasswords>(false);
        window->Passwords->Keep(url, "oma", "x");
        window->EditMarkingOptions = [&](TMenuOptions& o) {
            o.EventFiles = {url};
            o.EventUsers = {{url, "oma"}};
            return true;
        };
        window->MarkingAction->trigger();
        const QDir cache(File("cache") + "/orvanta");
        QVERIFY(cache.isEmpty()); // filled by the save's own fetch
        bool fetched = false;
        window->FetchShown = [&](QProgressDialog&) {
            // The fetch keeps what it got, then tells its end; both are over before this returns.
            fetched = QTest::qWaitFor([&] { return !cache.isEmpty(); }, 20000);
            QTest::qWait(300);
        };
        QTimer lost;
        lost.setSingleShot(true);
        connect(&lost, &QTimer::timeout, [] { qFatal("the fetch's end was lost: the window waits for ever"); });
        lost.start(60000);
        const QString mine = File("abgerufen.svg");
        SaveTo(mine, TOutputFormat::Svg);
        lost.stop();
        QVERIFY(fetched);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QVERIFY(QFile::exists(mine));
    }

    // The settings file names subscriptions, whose addresses often carry a secret token, and
    // their users: after a save it is the user's alone (0600), and so is a folder the window
    // makes for it (0700); a folder there already keeps its mode, a file of an earlier version
    // its settings.
    void settingsAreTheUsersAlone_data() {
        QTest::addColumn<bool>("earlier");
        QTest::addRow("first save") << false;
        QTest::addRow("a file of an earlier version") << true;
    }
    void settingsAreTheUsersAlone() {
        QFETCH(bool, earlier);
        const QString config = File("config");
        const QString folder = config + "/Orvanta";
        const QString path = folder + "/orvanta.conf";
        if (earlier) {
            QVERIFY(QDir().mkpath(folder));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[Seite]\nWandkalender=true\n");
            old.close();
            for (const auto& [p, m] : {std::pair{config, 0755}, {folder, 0755}, {path, 0644}})
                QCOMPARE(chmod(QFile::encodeName(p).constData(), static_cast<mode_t>(m)), 0);
        }
        const std::string url = "https://kalender.example/privat/basic.ics?token=s3cr3t";
        const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const mode_t mask = umask(022); // the usual one, under which a plain save is 0644
        {
            TMainWindow user;
            user.Form1->Terminate = [] { QFAIL("the program would end"); };
            user.ReportMenuError = [this](const QString& text) { reported << text; };
            QCOMPARE(user.Options().Wall, earlier);
            user.EditMarkingOptions = [&](TMenuOptions& o) {
                o.EventFiles = {url};
                o.EventUsers = {{url, "oma"}};
                return true;
            };
            user.MarkingAction->trigger();
        }
        umask(mask);
        if (hadConfigHome) qputenv("XDG_CONFIG_HOME", oldConfigHome);
        else qunsetenv("XDG_CONFIG_HOME");
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        const auto mode = [](const QString& p) {
            struct stat st {};
            return stat(QFile::encodeName(p).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                    : QStringLiteral("missing");
        };
        QCOMPARE(mode(path), QStringLiteral("600"));
        QCOMPARE(mode(folder), earlier ? QStringLiteral("755") : QStringLiteral("700"));
        QCOMPARE(mode(config), earlier ? QStringLiteral("755") : QStringLiteral("700"));
        QSettings saved(path, QSettings::IniFormat);
        QCOMPARE(saved.value("Seite/Wandkalender").toBool(), earlier);
        QCOMPARE(saved.value("Feiertage/Kalenderdateien").toStringList(), QStringList{QString::fromStdString(url)});
    }

    // A mistyped password is not kept: the server's 401 makes the window forget it and ask
    // again, saying why, until a password is taken or the prompt is cancelled; a cancel is
    // told in the menus' box, and the next job asks once more.
    void refusedPasswordIsAskedAgain() {
        TRefusingFeed feed;
        feed.Answers = {"falsch", "richtig"};
        Subscribe(feed);
        window->Form1->SpinEdit3->SetValue(2026);
        SaveTo(File("erst.svg"), TOutputFormat::Svg);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(feed.Asked, (std::vector<bool>{false, true}));
        QVERIFY(QFile::exists(File("erst.svg")));
        const auto requests = feed.Server.Requests();
        QVERIFY(std::find(requests.begin(), requests.end(), std::pair<std::string, bool>{"GET", true}) !=
                requests.end());
        SaveTo(File("dann.svg"), TOutputFormat::Svg); // the password taken is kept
        QCOMPARE(feed.Asked.size(), std::size_t{2});
        QVERIFY(ReadFile(File("dann.svg")) == ReadFile(File("erst.svg")));

        // The next run: a mistyped password, then the prompt cancelled.
        window.reset();
        Open();
        feed.Answers = {"falsch"};
        feed.Asked.clear();
        Subscribe(feed);
        window->Form1->SpinEdit3->SetValue(2026);
        SaveTo(File("abgelehnt.svg"), TOutputFormat::Svg);
        QCOMPARE(feed.Asked, (std::vector<bool>{false, true}));
        QCOMPARE(reported, QStringList{QString::fromStdString(feed.Url) + ": Anmeldung abgelehnt (HTTP 401)"});
        QVERIFY(seedReported.isEmpty());
        QVERIFY(!QFile::exists(File("abgelehnt.svg")));
        // "falsch" is forgotten: the next job asks afresh, not as after a refusal.
        feed.Answers = {"richtig"};
        feed.Asked.clear();
        SaveTo(File("wieder.svg"), TOutputFormat::Svg);
        QCOMPARE(feed.Asked, (std::vector<bool>{false}));
        QVERIFY(ReadFile(File("wieder.svg")) == ReadFile(File("erst.svg")));
        QCOMPARE(reported.size(), 1);
        qunsetenv("XDG_CACHE_HOME");
    }

    // The seed's two buttons with a subscription whose login is refused: the refusal is a
    // menu's setting and told in the menus' German box, not in the seed's English report;
    // nothing is written.
    void seedButtonsTellARefusedLoginInGerman() {
        TRefusingFeed feed;
        Subscribe(feed); // every prompt cancelled: the fetch goes without a password
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        window->Form1->Button2->click();
        window->Form1->Button5->click();
        QDir::setCurrent(before);
        QVERIFY2(seedReported.isEmpty(), qPrintable(seedReported.join('\n')));
        const QString refusal = QString::fromStdString(feed.Url) + ": Anmeldung abgelehnt (HTTP 401)";
        QCOMPARE(reported, (QStringList{refusal, refusal}));
        QCOMPARE(QDir(dir->path()).entryList({"*.bmp"}, QDir::Files), QStringList());
        qunsetenv("XDG_CACHE_HOME");
    }

    // "Kalender abonnieren…": the dialog's address and login reach the same bytes as the
    // command line's --events=URL with --user and --password-file; the settings file keeps
    // the URL and the user, the password stays in memory, and a later run asks for it once.
    void subscriptionDrawsAsTheCommandLine() {
        const std::string password = "geheim-7Zq";
        const std::string calendar = ReadFile(kEvents + "family.ics");
        TFeedServer server(calendar, "oma:" + password);
        QVERIFY(server.Port() > 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/family.ics";
        qputenv("XDG_CACHE_HOME", File("cache").toUtf8());
        window->Passwords = std::make_unique<TPasswords>(false);
        window->Form1->SpinEdit3->SetValue(2026);
        QString searchMessage;
        window->EditMarkingOptions = [&](TMenuOptions& o) {
            TMarkingDialog dialog(o, window.get());
            dialog.Passwords = window->Passwords.get();
            dialog.ChooseSubscription = [&](QWidget* parent) -> std::optional<TSubscription> {
                TSubscribeDialog subscribe(feeds::TFeedSettings{}, parent);
                subscribe.findChild<QLineEdit*>("Address")->setText(QString::fromStdString(url));
                subscribe.findChild<QLineEdit*>("User")->setText("oma");
                subscribe.findChild<QLineEdit*>("Password")->setText(QString::fromStdString(password));
                // A feed server that refuses WebDAV (405) is reachable: the search offers the
                // address itself, picked, as a plain feed.
                subscribe.Search();
                searchMessage = subscribe.findChild<QLabel*>("Message")->text();
                const auto* found = subscribe.findChild<QListWidget*>("Found");
                if (found->count() != 1 || !found->item(0)->isSelected() ||
                    found->item(0)->data(Qt::UserRole).toString().toStdString() != url)
                    return std::nullopt;
                subscribe.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                if (subscribe.result() != QDialog::Accepted) return std::nullopt;
                return subscribe.Result();
            };
            dialog.findChild<QPushButton*>("SubscribeCalendar")->click();
            dialog.Store(o);
            o.ShowNames = true;
            return true;
        };
        window->MarkingAction->trigger();
        QVERIFY2(searchMessage.contains("Kalender-Feed"), qPrintable(searchMessage));
        QVERIFY2(!searchMessage.contains("nicht erreichbar"), qPrintable(searchMessage));
        QVERIFY(!searchMessage.contains(QString::fromStdString(password)));
        QCOMPARE(window->Options().EventFiles, std::vector<std::string>{url});
        QCOMPARE(window->Options().EventUsers, (std::vector<std::pair<std::string, std::string>>{{url, "oma"}}));

        const QString mine = File("abo.svg");
        SaveTo(mine, TOutputFormat::Svg);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        const auto requests = server.Requests();
        QVERIFY(std::find(requests.begin(), requests.end(), std::pair<std::string, bool>{"GET", true}) !=
                requests.end());
        QVERIFY(std::find(requests.begin(), requests.end(), std::pair<std::string, bool>{"PROPFIND", true}) !=
                requests.end());

        QTemporaryDir cliDir;
        const QString passwordFile = cliDir.filePath("passwort");
        {
            std::ofstream out(passwordFile.toStdString());
            out << password << "\n";
        }
        QCOMPARE(chmod(passwordFile.toLocal8Bit().constData(), 0600), 0);
        const auto run =
            orvanta::testing::RunProcess(ORVANTA_CLI,
                                         {"--year=2026", "--format=svg", "--events=" + url, "--user=oma",
                                          "--password-file=" + passwordFile.toStdString(), "--names"},
                                         cliDir.path().toStdString(),
                                         {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000", "TZ=Europe/Berlin",
                                          "XDG_CACHE_HOME=" + cliDir.filePath("cache").toStdString()});
        QVERIFY2(run.status == 0, run.err.c_str());
        const std::string expected = ReadFile(cliDir.filePath("monat_January.svg"));
        QVERIFY(!expected.empty());
        QVERIFY(ReadFile(mine) == expected);
        // Without its events the page differs: the fetch did reach the page.
        QTemporaryDir plainDir;
        const auto plain = orvanta::testing::RunProcess(
            ORVANTA_CLI, {"--year=2026", "--format=svg", "--names"}, plainDir.path().toStdString(),
            {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000", "TZ=Europe/Berlin"});
        QCOMPARE(plain.status, 0);
        QVERIFY(ReadFile(plainDir.filePath("monat_January.svg")) != expected);

        store->sync();
        const std::string conf = ReadFile(store->fileName());
        QVERIFY(conf.find(url) != std::string::npos);
        QVERIFY(conf.find("oma") != std::string::npos);
        for (QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString f = it.next();
            QVERIFY2(ReadFile(f).find(password) == std::string::npos, qPrintable(f));
        }

        // The next run knows the URL and the user, and asks for the password once.
        window.reset();
        Open();
        window->Passwords = std::make_unique<TPasswords>(false);
        window->Form1->SpinEdit3->SetValue(2026);
        int asked = 0;
        window->AskPassword = [&](const QString& shownUrl, const QString& user, bool) -> std::optional<std::string> {
            ++asked;
            if (user != "oma" || shownUrl != QString::fromStdString(url)) return std::nullopt;
            return password;
        };
        QCOMPARE(window->Options().EventUsers, (std::vector<std::pair<std::string, std::string>>{{url, "oma"}}));
        SaveTo(File("wieder.svg"), TOutputFormat::Svg);
        SaveTo(File("nochmal.svg"), TOutputFormat::Svg);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(asked, 1);
        QVERIFY(ReadFile(File("wieder.svg")) == expected);
        qunsetenv("XDG_CACHE_HOME");
    }

    void quit() {
        QVERIFY(window->isVisible());
        window->QuitAction->trigger();
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(MenuTest)
#include "menu_test.moc"
