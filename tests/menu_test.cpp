// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's frame, headless: every menu action, its dialogs replaced so that no modal
// box blocks, its files against the command line's, its errors in the one report.
#include "main_window.hpp"
#include "process.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace orvanta;
using namespace orvanta::app;

Q_DECLARE_METATYPE(TMenuOptions)

namespace {

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const QString kEvents = QStringLiteral(ORVANTA_TEST_DATA "/events/");

} // namespace

class MenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<TMainWindow> window;
    QStringList reported;

    void Open() {
        window = std::make_unique<TMainWindow>(store.get());
        window->Form1->ReportError = [this](const QString& text) {
            reported << text;
            return true;
        };
        window->Form1->Terminate = [] { QFAIL("the program would end"); };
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
    void SetOptions(const TMenuOptions& o) {
        window->EditPageOptions = [o](TMenuOptions& target) {
            const QString folder = target.OutputFolder;
            target = o;
            target.OutputFolder = folder;
            return true;
        };
        window->PageAction->trigger();
    }

private slots:
    void initTestCase() {
        qputenv("LANG", "C.UTF-8");
        qputenv("SOURCE_DATE_EPOCH", "1700000000");
        qputenv("TZ", "Europe/Berlin");
    }
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        store = std::make_unique<QSettings>(dir->filePath(QStringLiteral("orvanta.conf")), QSettings::IniFormat);
        reported.clear();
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
        const QString ext = QString::fromLatin1(kFormatNames[static_cast<std::size_t>(format)].first.data(), 3);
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
        o.EventFiles = {(kEvents + "broken.ics").toStdString()};
        window->EditMarkingOptions = [o](TMenuOptions& target) {
            target.EventFiles = o.EventFiles;
            return true;
        };
        window->MarkingAction->trigger();
        SaveTo(File(QStringLiteral("blatt.png")), TOutputFormat::Png);
        QCOMPARE(reported.size(), 2);
        QVERIFY2(reported[1].contains("broken.ics"), qPrintable(reported[1]));
        QVERIFY(!QFile::exists(File("blatt.png")));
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
        o.EventFiles = {(kEvents + "broken.ics").toStdString()};
        window->EditMarkingOptions = [o](TMenuOptions& target) {
            target.EventFiles = o.EventFiles;
            return true;
        };
        window->MarkingAction->trigger();
        PrintWith([&](QPrinter& p) { ToFile(p, File("druck.pdf"), QPrinter::AllPages); });
        QCOMPARE(reported.size(), 2);
        QVERIFY2(reported[1].contains("broken.ics"), qPrintable(reported[1]));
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
    // on the named printer, and orvanta-cli's PDF and SVG of the same page size and
    // resolution beside them, for the check to compare with what the queue made.
    void printToTheQueue() {
        const QString printerName = qEnvironmentVariable("ORVANTA_TEST_PRINTER");
        const QString out = qEnvironmentVariable("ORVANTA_TEST_PRINT_DIR");
        if (printerName.isEmpty() || out.isEmpty()) QSKIP("no print queue given");
        for (const bool year : {false, true}) {
            QRect page;
            int dpi = 0;
            PrintWith([&](QPrinter& p) {
                p.setPrinterName(printerName);
                // As a user would set them in the dialog: no margins, a low resolution that
                // is not the printer's default of 1200 dpi, so that the check stays quick.
                p.setFullPage(true);
                p.setResolution(150);
                p.setPrintRange(year ? QPrinter::AllPages : QPrinter::PageRange);
                p.setFromTo(year ? 0 : 3, year ? 0 : 3);
                page = p.pageRect(QPrinter::DevicePixel).toRect();
                dpi = p.resolution();
            });
            QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
            QCOMPARE(window->Printer().printerName(), printerName);
            QVERIFY2(Status().startsWith("An den Drucker „" + printerName +
                                         "“ übergeben: " + (year ? "January, February" : "March 2017")),
                     qPrintable(Status()));
            const QString cliDir = out + (year ? "/cli-year" : "/cli-march");
            QVERIFY(QDir().mkpath(cliDir));
            std::vector<std::string> args{"--format=pdf,svg", "--width=" + std::to_string(page.width()),
                                          "--height=" + std::to_string(page.height()), "--dpi=" + std::to_string(dpi)};
            args.push_back(year ? "--whole-year" : "--month=3");
            const auto run = orvanta::testing::RunProcess(ORVANTA_CLI, args, cliDir.toStdString(),
                                                          {"LANG=C.UTF-8", "SOURCE_DATE_EPOCH=1700000000"});
            QCOMPARE(run.status, 0);
        }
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
        const TPreparedRequest p = PrepareRequest(ApplyMenuOptions(window->Form1->ReadSettings(), o));
        QCOMPARE(p.Page.Breite, PaperPixels(210, 150));
        QCOMPARE(p.Page.Hoehe, PaperPixels(148, 150));
        QCOMPARE(p.Page.Kind, TLayoutKind::Grid);
        QVERIFY(!dialog.findChild<QSpinBox*>("Margin")->isEnabled()); // margins are the wall's

        // The wall calendar with its margins, through the same policy.
        dialog.findChild<QComboBox*>("Layout")->setCurrentIndex(1);
        QVERIFY(dialog.findChild<QSpinBox*>("Margin")->isEnabled());
        dialog.findChild<QSpinBox*>("Margin")->setValue(12);
        dialog.Store(o);
        QVERIFY(o.Wall);
        QCOMPARE(o.MarginMm, std::optional<double>(12));
        const TPreparedRequest wall = PrepareRequest(ApplyMenuOptions(window->Form1->ReadSettings(), o));
        QCOMPARE(wall.Page.Kind, TLayoutKind::Wall);
        QCOMPARE(wall.Page.Wall.MarginMm, 12.0);

        // A combination the policy refuses is said at once and not taken.
        TMenuOptions tooBig;
        tooBig.Paper = "A3";
        tooBig.Dpi = 9600;
        SetOptions(tooBig);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains("keine Seite von 1 bis 99999 Pixeln"), qPrintable(reported[0]));
        QCOMPARE(window->Options(), TMenuOptions{});
    }

    void markingDialog() {
        TMenuOptions o;
        o.EventFiles = {"a.ics"};
        TMarkingDialog dialog(o);
        dialog.ChooseEventFiles = [](QWidget*) { return QStringList{"b.ics", "a.ics", "c.ics"}; };
        auto* region = dialog.findChild<QComboBox*>("Region");
        QCOMPARE(region->count(), 1 + static_cast<int>(kHolidayRegions.size()));
        region->setCurrentIndex(region->findText("AT"));
        dialog.findChild<QPushButton*>("AddEventFiles")->click();
        auto* files = dialog.findChild<QListWidget*>("EventFiles");
        QCOMPARE(files->count(), 3); // a.ics is listed once
        files->setCurrentRow(0);
        dialog.findChild<QPushButton*>("RemoveEventFile")->click();
        dialog.findChild<QCheckBox*>("ShowNames")->setChecked(true);
        auto* sunday = dialog.findChild<QComboBox*>("SundayColor");
        sunday->setCurrentIndex(sunday->findText("clMaroon"));
        dialog.Store(o);
        QCOMPARE(o.Region, std::optional<std::string>("AT"));
        QCOMPARE(o.EventFiles, (std::vector<std::string>{"b.ics", "c.ics"}));
        QVERIFY(o.ShowNames);
        QCOMPARE(o.SundayColor, std::optional<TColor>(0x000080) /* clMaroon */);
        QCOMPARE(o.SaturdayColor, std::optional<TColor>());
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

    void fitPreview() {
        window->Form1->SpinEdit1->SetValue(1000);
        window->Form1->SpinEdit2->SetValue(2000);
        window->Form1->Button2->click();
        TImage* image = window->Form1->Image1;
        QCOMPARE(image->size(), QSize(2000, 1000));
        window->FitPreviewAction->trigger();
        QCOMPARE(image->size(), QSize(680, 464));
        // The whole page in 680 x 340, smooth: the page's bottom-right corner shows.
        const QImage shot = image->grab().toImage();
        const QImage expected = QImage(image->Surface().Row(999), 2000, 1000,
                                       static_cast<qsizetype>(image->Surface().Stride()), QImage::Format_BGR888)
                                    .mirrored(false, true)
                                    .scaled(680, 340, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Smooth scalers differ in detail only: on average a few levels per channel.
        double difference = 0;
        for (int y = 0; y < 340; ++y)
            for (int x = 0; x < 680; ++x) {
                const QColor a = shot.pixelColor(x, y), b = expected.pixelColor(x, y);
                difference +=
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            }
        QVERIFY2(difference / (680 * 340 * 3) < 6, qPrintable(QString::number(difference / (680 * 340 * 3))));
        QCOMPARE(shot.pixelColor(679, 339), expected.pixelColor(679, 339)); // the page's last corner shows
        window->FitPreviewAction->trigger();
        QCOMPARE(image->size(), QSize(2000, 1000));
    }

    void quit() {
        QVERIFY(window->isVisible());
        window->QuitAction->trigger();
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(MenuTest)
#include "menu_test.moc"
