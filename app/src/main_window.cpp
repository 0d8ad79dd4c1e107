// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.hpp"

#include "error_report.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/painter.hpp"
#include "orvanta/plan.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

namespace orvanta::app {

namespace {

constexpr std::array<const char*, 4> kFilters = {"BMP-Bild (*.bmp)", "PNG-Bild (*.png)", "PDF-Dokument (*.pdf)",
                                                 "SVG-Grafik (*.svg)"};

QString Extension(TOutputFormat f) {
    for (const auto& [name, format] : kFormatNames)
        if (format == f) return QStringLiteral(".") + QString::fromLatin1(name.data(), 3);
    return {};
}

int FilterIndex(TOutputFormat f) {
    for (std::size_t i = 0; i < kFormatNames.size(); ++i)
        if (kFormatNames[i].second == f) return static_cast<int>(i);
    return 0;
}

// An error of a menu job, said in German with the place it concerns; the job's own
// message follows.
[[noreturn]] void Fail(const QString& what, const std::exception& e) {
    throw std::runtime_error((what + QStringLiteral(": ")).toStdString() + ErrorText(e));
}

// "Jahr exportieren…": a folder and the formats, in one small dialog.
std::optional<TExportTarget> AskExportTarget(QWidget* parent, const QString& folder, const QString& folderTitle,
                                             const QString& title, const std::vector<TOutputFormat>& offered) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, folderTitle, folder);
    if (chosen.isEmpty()) return std::nullopt;
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Formate für %1:").arg(chosen), &dialog));
    std::vector<std::pair<QCheckBox*, TOutputFormat>> boxes;
    for (const TOutputFormat format : offered) {
        auto* box =
            new QCheckBox(QString::fromLatin1(kFilters[static_cast<std::size_t>(FilterIndex(format))]), &dialog);
        box->setChecked(format == offered.front());
        layout->addWidget(box);
        boxes.emplace_back(box, format);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    TExportTarget target{chosen, {}};
    for (const auto& [box, format] : boxes)
        if (box->isChecked()) target.Formats.push_back(format);
    if (target.Formats.empty()) return std::nullopt;
    return target;
}

} // namespace

std::vector<TOutputFormat> OfferedFormats(bool paper) {
    std::vector<TOutputFormat> formats;
    if (paper) formats.push_back(TOutputFormat::Pdf);
    for (const auto& [name, format] : kFormatNames)
        if (!paper || format != TOutputFormat::Pdf) formats.push_back(format);
    return formats;
}

QStringList SaveFilters() {
    QStringList list;
    for (const char* f : kFilters) list << QString::fromLatin1(f);
    return list;
}

TSaveTarget SaveTargetFor(const QString& path, const QString& filter) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (const auto f = FormatByName(suffix.toStdString())) return {path, *f};
    TOutputFormat format = TOutputFormat::Bmp;
    for (std::size_t i = 0; i < kFilters.size(); ++i)
        if (filter == QString::fromLatin1(kFilters[i])) format = kFormatNames[i].second;
    return {path + Extension(format), format};
}

int CaptionRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    const QStyle* style = button.style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    return button.width() - margin - 2 * frame;
}

void FitCaptions(TForm1& form) {
    for (QPushButton* b : form.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        QFont font = b->font();
        while (QFontMetrics(font).horizontalAdvance(b->text()) > CaptionRoom(*b) && font.pointSizeF() > 6) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            b->setFont(font);
        }
    }
}

TMainWindow::TMainWindow(QSettings* store, QWidget* parent) : QMainWindow(parent), store_(store) {
    QString settingsProblem;
    if (!store_) {
        const QString path = UserSettingsPath();
        if (const QString problem = SettingsFileProblem(path); !problem.isEmpty()) {
            // Left as it is; this session remembers into a scratch file of its own.
            settingsProblem = QStringLiteral("Die Einstellungen „%1“ sind %2 und bleiben unberührt; "
                                             "diese Sitzung merkt sich nichts.")
                                  .arg(path, problem);
            scratch_ = std::make_unique<QTemporaryDir>();
            ownStore_ =
                std::make_unique<QSettings>(scratch_->filePath(QStringLiteral("orvanta.conf")), QSettings::IniFormat);
        } else {
            ownStore_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
        }
        store_ = ownStore_.get();
    }
    options_ = LoadMenuOptions(*store_);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Orvanta"));
    Form1 = new TForm1(this);
    Form1->setFixedSize(830, 782);
    // A window of its own in the window system, so that the client area can be found there.
    Form1->setAttribute(Qt::WA_NativeWindow);
    setCentralWidget(Form1);
    FitCaptions(*Form1);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    SaveAsAction = file->addAction(QStringLiteral("&Speichern unter…"), this, &TMainWindow::SaveAs);
    SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ExportYearAction = file->addAction(QStringLiteral("&Jahr exportieren…"), this, &TMainWindow::ExportYear);
    SaveYearPageAction =
        file->addAction(QStringLiteral("Jahres&übersicht speichern…"), this, &TMainWindow::SaveYearPage);
    file->addSeparator();
    PrintAction = file->addAction(QStringLiteral("&Drucken…"), this, &TMainWindow::Print);
    PrintAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PrintYearPageAction =
        file->addAction(QStringLiteral("Jahresübersicht d&rucken…"), this, &TMainWindow::PrintYearPage);
    PreviewAction = file->addAction(QStringLiteral("Seiten&ansicht…"), this, &TMainWindow::PrintPreview);
    file->addSeparator();
    QuitAction = file->addAction(QStringLiteral("&Beenden"), this, &QWidget::close);
    QuitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* page = menuBar()->addMenu(QStringLiteral("&Seite"));
    PageAction = page->addAction(QStringLiteral("&Einstellungen…"), this, &TMainWindow::EditPage);
    QMenu* marking = menuBar()->addMenu(QStringLiteral("&Feiertage"));
    MarkingAction = marking->addAction(QStringLiteral("&Region und Kalender…"), this, &TMainWindow::EditMarking);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    FitPreviewAction = view->addAction(QStringLiteral("Vorschau &einpassen"));
    FitPreviewAction->setCheckable(true);
    connect(FitPreviewAction, &QAction::toggled, this, &TMainWindow::FitPreview);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    if (!settingsProblem.isEmpty()) statusBar()->showMessage(settingsProblem);
    // The seed's buttons take the menus' options too.
    disconnect(Form1->Button2, &QPushButton::clicked, Form1, &TForm1::Button2Click);
    disconnect(Form1->Button5, &QPushButton::clicked, Form1, &TForm1::Button5Click);
    connect(Form1->Button2, &QPushButton::clicked, this, &TMainWindow::ShowAndSave);
    connect(Form1->Button5, &QPushButton::clicked, this, &TMainWindow::SaveWholeYear);

    ChooseSaveTarget = [this](const QString& suggested) -> std::optional<TSaveTarget> {
        QString filter;
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), suggested,
                                                          SaveFilters().join(QStringLiteral(";;")), &filter);
        if (path.isEmpty()) return std::nullopt;
        return SaveTargetFor(path, filter);
    };
    ChooseExportTarget = [this](const QString& folder) {
        return AskExportTarget(this, folder, QStringLiteral("Ordner für das Jahr"), QStringLiteral("Jahr exportieren"),
                               OfferedFormats(options_.Paper.has_value()));
    };
    ChooseYearPageTarget = [this](const QString& folder) {
        return AskExportTarget(this, folder, QStringLiteral("Ordner für die Jahresübersicht"),
                               QStringLiteral("Jahresübersicht speichern"), OfferedFormats(options_.Paper.has_value()));
    };
    ShowNotes = [this](const QStringList& notes) {
        QMessageBox::warning(this, QStringLiteral("Orvanta"), notes.join(QStringLiteral("\n")));
    };
    ChoosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Drucken"));
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                          QAbstractPrintDialog::PrintShowPageSize);
        dialog.setMinMax(1, 12);
        return dialog.exec() == QDialog::Accepted;
    };
    ShowPreview = [](QPrintPreviewDialog& preview) { preview.exec(); };
    EditPageOptions = [this](TMenuOptions& o) {
        TPageDialog dialog(o, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        dialog.Store(o);
        return true;
    };
    AskPassword = [this](const QString& url, const QString& user) -> std::optional<std::string> {
        bool ok = false;
        const QString password = QInputDialog::getText(this, QStringLiteral("Passwort"),
                                                       QStringLiteral("Passwort von %1 bei %2:").arg(user, url),
                                                       QLineEdit::Password, QString(), &ok);
        if (!ok) return std::nullopt;
        return password.toStdString();
    };
    EditMarkingOptions = [this](TMenuOptions& o) {
        TMarkingDialog dialog(o, this);
        dialog.Passwords = Passwords.get();
        if (dialog.exec() != QDialog::Accepted) return false;
        dialog.Store(o);
        return true;
    };

    // The client area keeps its size; the window is the bars' height taller.
    move(561, 193);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TMainWindow::~TMainWindow() = default;

TRequestSettings TMainWindow::Settings() const {
    TRequestSettings settings = ApplyMenuOptions(Form1->ReadSettings(), options_);
    // Each subscription's login goes to the fetch in memory, as --password-file's would.
    for (const auto& [url, user] : options_.EventUsers) {
        std::optional<std::string> password = Passwords->Find(url, user);
        if (!password && AskPassword) {
            password = AskPassword(QString::fromStdString(feeds::ShownUrl(url)), QString::fromStdString(user));
            if (password) Passwords->Keep(url, user, *password);
        }
        settings.Feeds.Logins.push_back({url, user, password.value_or(std::string())});
    }
    return settings;
}

TJobPlan TMainWindow::Plan(const TRequestSettings& given, const TJobScope& scope) {
    const TJobEnvironment environment{Form1->Context(), ProcessZoneName(), &fonts_};
    const auto fetched = [](const std::vector<std::string>& sources) {
        return std::any_of(sources.begin(), sources.end(), [](const std::string& s) { return feeds::IsUrl(s); });
    };
    std::optional<TJobPlan> planned;
    if (given.Feeds.Offline || (!fetched(given.EventFiles) && !fetched(given.ShadeFiles))) {
        planned = PlanJob(given, scope, environment);
    } else {
        // A server may take its time: the plan is made beside the event loop, so that the
        // window stays drawn and the fetch can be cancelled before anything is written.
        TRequestSettings settings = given;
        std::atomic<bool> cancel{false};
        settings.Feeds.Cancel = &cancel;
        std::exception_ptr failure;
        QEventLoop loop;
        QProgressDialog progress(QStringLiteral("Die Kalender werden vom Server abgerufen…"),
                                 QStringLiteral("&Abbrechen"), 0, 0, this);
        progress.setObjectName(QStringLiteral("FetchProgress"));
        progress.setWindowTitle(QStringLiteral("Kalender abrufen"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        connect(&progress, &QProgressDialog::canceled, &loop, [&cancel] { cancel = true; });
        std::thread worker([&] {
            try {
                planned = PlanJob(settings, scope, environment);
            } catch (...) { failure = std::current_exception(); }
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        // Shown at once: the window-modal dialog also keeps the menus from starting another job.
        progress.show();
        if (FetchShown) FetchShown(progress);
        loop.exec();
        worker.join();
        progress.reset();
        if (cancel) {
            statusBar()->showMessage(QStringLiteral("Abruf der Kalender abgebrochen, nichts gespeichert."));
            throw TJobCancelled{};
        }
        if (failure) std::rethrow_exception(failure);
    }
    TJobPlan plan = std::move(*planned);
    // The window tells what the calendars could not give and of soft photos; a replaced
    // face shows in the preview itself.
    QStringList notes;
    for (const TPlanWarning& w : plan.Warnings)
        if (w.Kind != TPlanWarning::TKind::ReplacedFace)
            notes << QStringLiteral("Warnung: ") + QString::fromStdString(w.Text);
    if (!notes.isEmpty() && ShowNotes) ShowNotes(notes);
    return plan;
}

void TMainWindow::Remember() { SaveMenuOptions(options_, *store_); }

std::unique_ptr<QProgressDialog> TMainWindow::MonthProgress(const QString& title, int months) {
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Das Jahr wird gezeichnet…"),
                                                      QStringLiteral("&Abbrechen"), 0, months, this);
    progress->setObjectName(QStringLiteral("YearProgress"));
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    return progress;
}

void TMainWindow::ShowSaved(const QStringList& paths, const QString& prefix) {
    QString text = prefix;
    if (paths.isEmpty()) text += QStringLiteral("Keine Datei gespeichert.");
    else text += QStringLiteral("Gespeichert: ") + paths.join(QStringLiteral(", "));
    statusBar()->showMessage(text);
}

void TMainWindow::ShowAndSave() {
    statusBar()->clearMessage();
    QStringList written;
    Form1->Guarded([&] {
        const TRequestSettings settings = Settings();
        const TJobPlan plan = Plan(settings, TJobScope::Month(settings.Page.Monat));
        Form1->Image1->SetPageSize(plan.Page.Breite, plan.Page.Hoehe);
        try {
            RunMonthPageJob(plan.Page, plan.Context, measurer_, Form1->Image1->Canvas(), TOutputDirectory(),
                            [&](const std::string& name) {
                                written << QDir::current().absoluteFilePath(QString::fromStdString(name));
                            });
        } catch (...) {
            if (!written.isEmpty()) ShowSaved(written, QStringLiteral("Fehler. "));
            throw;
        }
        ShowSaved(written);
    });
    Form1->Image1->update(); // also after a failure: a partly drawn page stays in view
}

void TMainWindow::SaveWholeYear() {
    statusBar()->clearMessage();
    QStringList written;
    Form1->Guarded([&] {
        TRequestSettings settings = Settings();
        if (options_.YearPageFirst) settings = WithYearPage(settings, options_);
        const TJobPlan plan = Plan(settings, TJobScope::Year());
        Form1->Image1->SetPageSize(plan.Page.Breite, plan.Page.Hoehe);
        TYearObserver observer;
        observer.MonthStarting = [this](std::int32_t month) { Form1->SpinEdit4->SetValue(month); };
        observer.MonthSaved = [&](std::int32_t, const std::string& name) {
            written << QDir::current().absoluteFilePath(QString::fromStdString(name));
        };
        try {
            RunYearJob(plan.Page, plan.Context, measurer_, Form1->Image1->Canvas(), TOutputDirectory(), observer,
                       plan.YearPage);
        } catch (...) {
            if (!written.isEmpty()) ShowSaved(written, QStringLiteral("Fehler. "));
            throw;
        }
        ShowSaved(written);
    });
    Form1->Image1->update();
}

void TMainWindow::SaveAs() {
    statusBar()->clearMessage();
    QStringList written;
    Form1->Guarded([&] {
        const QString folder = options_.OutputFolder.isEmpty() ? QDir::currentPath() : options_.OutputFolder;
        const QString monthName = QString::fromStdString(
            Form1->Context().MonthNames[static_cast<std::size_t>(Form1->SpinEdit4->Value() - 1)]);
        const auto target = ChooseSaveTarget(QDir(folder).filePath(QStringLiteral("monat_") + monthName));
        if (!target) return;
        const QFileInfo info(target->Path);
        const QString where = info.absoluteFilePath();
        TRequestSettings settings = Settings();
        settings.Formats = {target->Format};
        const TJobPlan plan = Plan(settings, TJobScope::Month(settings.Page.Monat));
        try {
            const TOutputDirectory dir(info.absolutePath().toStdString());
            Form1->Image1->SetPageSize(plan.Page.Breite, plan.Page.Hoehe);
            RunMonthPageJob(
                plan.Page, plan.Context, measurer_, Form1->Image1->Canvas(), dir,
                [&](const std::string& name) { written << QString::fromStdString(dir.PathOf(name)); },
                info.fileName().toStdString());
        } catch (const std::exception& e) { Fail(QStringLiteral("„%1“ ließ sich nicht speichern").arg(where), e); }
        options_.OutputFolder = info.absolutePath();
        Remember();
    });
    Form1->Image1->update();
    if (!written.isEmpty()) ShowSaved(written);
}

void TMainWindow::ExportYear() {
    statusBar()->clearMessage();
    QStringList written;
    QStringList monthsWritten;
    bool cancelled = false;
    Form1->Guarded([&] {
        const QString folder = options_.OutputFolder.isEmpty() ? QDir::currentPath() : options_.OutputFolder;
        const auto target = ChooseExportTarget(folder);
        if (!target) return;
        TRequestSettings settings = Settings();
        if (options_.YearPageFirst) settings = WithYearPage(settings, options_);
        settings.Formats = target->Formats;
        const TJobPlan plan = Plan(settings, TJobScope::Year());
        const TMonthNames& names = plan.Context.MonthNames;

        const auto shown = MonthProgress(QStringLiteral("Jahr exportieren"), 12);
        QProgressDialog& progress = *shown;
        TYearObserver observer;
        observer.MonthStarting = [&](std::int32_t month) {
            progress.setLabelText(QStringLiteral("%1 %2 …")
                                      .arg(QString::fromStdString(names[static_cast<std::size_t>(month - 1)]))
                                      .arg(plan.Page.Jahr));
            progress.setValue(month - 1);
            if (ProgressShown) ProgressShown(progress, month);
        };
        observer.Cancelled = [&] {
            QCoreApplication::processEvents();
            cancelled = progress.wasCanceled();
            return cancelled;
        };
        observer.MonthSaved = [&](std::int32_t month, const std::string& name) {
            written << QDir(target->Folder).absoluteFilePath(QString::fromStdString(name));
            if (month > 0) {
                const QString m = QString::fromStdString(names[static_cast<std::size_t>(month - 1)]);
                if (monthsWritten.isEmpty() || monthsWritten.back() != m) monthsWritten << m;
            }
        };
        try {
            const TOutputDirectory dir(QDir(target->Folder).absolutePath().toStdString());
            RunParallelYearJob(plan.Page, plan.Context, fonts_, UsableProcessorCount(), dir, observer, plan.YearPage);
        } catch (const std::exception& e) {
            ShowSaved(written, QStringLiteral("Fehler. "));
            Fail(QStringLiteral("Das Jahr ließ sich nicht in „%1“ speichern").arg(target->Folder), e);
        }
        progress.setValue(12);
        options_.OutputFolder = QDir(target->Folder).absolutePath();
        Remember();
        QString prefix;
        if (cancelled)
            prefix = monthsWritten.isEmpty() ? QStringLiteral("Abgebrochen, kein Monat gespeichert. ")
                                             : QStringLiteral("Abgebrochen; gespeichert sind %1. ")
                                                   .arg(monthsWritten.join(QStringLiteral(", ")));
        ShowSaved(written, prefix);
    });
}

void TMainWindow::SaveYearPage() {
    statusBar()->clearMessage();
    QStringList written;
    Form1->Guarded([&] {
        const QString folder = options_.OutputFolder.isEmpty() ? QDir::currentPath() : options_.OutputFolder;
        const auto target = ChooseYearPageTarget(folder);
        if (!target) return;
        TRequestSettings settings = WithYearPage(Settings(), options_);
        settings.Formats = target->Formats;
        const TJobPlan plan = Plan(settings, TJobScope::NoMonth()); // the overview shows no photo
        try {
            const TOutputDirectory dir(QDir(target->Folder).absolutePath().toStdString());
            // A surface of its own: the window's page stays in view.
            TSurface surface;
            TCanvas canvas(surface);
            RunYearPageJob(*plan.YearPage, plan.Context, measurer_, canvas, dir,
                           [&](const std::string& name) { written << QString::fromStdString(dir.PathOf(name)); });
        } catch (const std::exception& e) {
            if (!written.isEmpty()) ShowSaved(written, QStringLiteral("Fehler. "));
            Fail(QStringLiteral("Die Jahresübersicht ließ sich nicht in „%1“ speichern").arg(target->Folder), e);
        }
        options_.OutputFolder = QDir(target->Folder).absolutePath();
        Remember();
        ShowSaved(written);
    });
}

std::vector<std::int32_t> PrintedMonths(const QPrinter& printer, std::int32_t shownMonth) {
    std::vector<std::int32_t> months;
    switch (printer.printRange()) {
    case QPrinter::AllPages:
        for (std::int32_t m = 1; m <= 12; ++m) months.push_back(m);
        break;
    case QPrinter::PageRange: {
        if (printer.fromPage() < 1) return {shownMonth};
        const std::int32_t from = std::min(printer.fromPage(), 12);
        const std::int32_t to = std::clamp(printer.toPage(), from, 12);
        for (std::int32_t m = from; m <= to; ++m) months.push_back(m);
        break;
    }
    default:
        months.push_back(shownMonth);
    }
    return months;
}

QTransform PageOnPaper(QSize page, const QRect& target, QPoint origin) {
    if (page.isEmpty() || target.isEmpty()) return {};
    // A paper's pixels may round a pixel away from the printer's: that is the same size.
    const bool same = std::abs(page.width() - target.width()) <= 1 && std::abs(page.height() - target.height()) <= 1;
    const double scale =
        same ? 1.0 : std::min(double(target.width()) / page.width(), double(target.height()) / page.height());
    const double x =
        same ? target.x() - origin.x() : target.x() + (target.width() - page.width() * scale) / 2 - origin.x();
    const double y =
        same ? target.y() - origin.y() : target.y() + (target.height() - page.height() * scale) / 2 - origin.y();
    return QTransform(scale, 0, 0, scale, x, y);
}

void DrawPreviewPage(QPainter& painter, const TResolvedPage& page) {
    DrawPage(painter, page);
    // A line (a fill fifty times as long as it is wide) shrinks to nothing at a small zoom;
    // a cosmetic pen along it keeps it one screen pixel wide at any zoom.
    painter.save();
    for (const TResolvedItem& item : page.Items) {
        const auto* f = std::get_if<TResolvedFill>(&item);
        if (!f || std::min(f->Rect.W, f->Rect.H) * 50 > std::max(f->Rect.W, f->Rect.H)) continue;
        QPen pen(QColor(f->Color.R, f->Color.G, f->Color.B), 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        const TPixelRect& r = f->Rect;
        if (r.W <= r.H) painter.drawLine(QPointF(r.X + r.W / 2.0, r.Y), QPointF(r.X + r.W / 2.0, r.Y + r.H));
        else painter.drawLine(QPointF(r.X, r.Y + r.H / 2.0), QPointF(r.X + r.W, r.Y + r.H / 2.0));
    }
    painter.restore();
}

QPrinter& TMainWindow::Printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(QStringLiteral("Orvanta"));
        printer_->setPrintRange(QPrinter::CurrentPage); // no range chosen: the shown month
    }
    // The paper chosen in Seite is the printer's, until the dialog chooses another.
    if (options_.Paper && options_.Paper != printerPaper_) {
        for (const auto& [name, id] : {std::pair{"A3", QPageSize::A3}, std::pair{"A4", QPageSize::A4},
                                       std::pair{"A5", QPageSize::A5}, std::pair{"A6", QPageSize::A6},
                                       std::pair{"Letter", QPageSize::Letter}, std::pair{"Legal", QPageSize::Legal}})
            if (*options_.Paper == name) printer_->setPageSize(QPageSize(id));
        printer_->setPageOrientation(options_.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printerPaper_ = options_.Paper;
    }
    return *printer_;
}

bool TMainWindow::PrintOn(QPrinter& printer, bool yearPage, bool preview) {
    bool printed = false;
    Form1->Guarded([&] {
        const std::vector<std::int32_t> months =
            yearPage ? std::vector<std::int32_t>{} : PrintedMonths(printer, Form1->SpinEdit4->Value());
        const int dpi = printer.resolution();
        // In the printer's pixels from the paper's corner; the painter starts at the printable area's.
        const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
        const QRect printable = printer.pageRect(QPrinter::DevicePixel).toRect();
        TRequestSettings settings = Settings();
        if (yearPage) settings = WithYearPage(settings, options_);
        // A sheet with margins of its own (the wall, the year page) is the whole paper, its
        // margins measured from the paper's edge; a paper chosen is laid out as the command
        // line lays it out; the grid without one is the page the window shows.
        const bool sheet = yearPage || options_.Wall;
        QRect target = printable;
        if (settings.Paper) {
            settings.Dpi = dpi;
            target = paper;
        } else if (sheet) {
            settings.Landscape = false;
            settings.SizeGiven = true;
            settings.Page.Breite = paper.width();
            settings.Page.Hoehe = paper.height();
            settings.Dpi = dpi;
            target = paper;
        }
        settings.Formats = {TOutputFormat::Pdf};
        const TJobPlan plan =
            Plan(settings, months.empty() ? TJobScope::NoMonth() : TJobScope::Months(months.front(), months.back()));
        const TMonthNames& names = plan.Context.MonthNames;

        // Every month is laid out before the printer sees a page: a cancel leaves no job behind.
        std::unique_ptr<QProgressDialog> progress;
        if (months.size() > 1) progress = MonthProgress(QStringLiteral("Drucken"), static_cast<int>(months.size()));
        std::vector<TResolvedPage> pages;
        if (yearPage) pages.push_back(LayOutPlannedYearPage(plan, measurer_));
        for (std::size_t i = 0; i < months.size(); ++i) {
            const std::int32_t month = months[i];
            if (progress) {
                progress->setLabelText(QStringLiteral("%1 %2 …")
                                           .arg(QString::fromStdString(names[static_cast<std::size_t>(month - 1)]))
                                           .arg(plan.Page.Jahr));
                progress->setValue(static_cast<int>(i));
                if (ProgressShown) ProgressShown(*progress, month);
                QCoreApplication::processEvents();
                if (progress->wasCanceled()) {
                    statusBar()->showMessage(QStringLiteral("Drucken abgebrochen, nichts an den Drucker übergeben."));
                    return;
                }
            }
            pages.push_back(LayOutPlannedMonth(plan, month, measurer_));
        }
        const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        const std::int32_t year = plan.Page.Jahr;
        printer.setDocName(yearPage ? QStringLiteral("Jahresübersicht %1").arg(year)
                                    : QString::fromStdString(pages.size() == 1
                                                                 ? pages[0].MonthName + " " + std::to_string(year)
                                                                 : std::to_string(year)));
        QPainter painter;
        if (!painter.begin(&printer))
            throw std::runtime_error(
                QStringLiteral("Der Drucker „%1“ lässt sich nicht öffnen").arg(where).toStdString());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0 && !printer.newPage()) throw std::runtime_error("Der Drucker nimmt keine weitere Seite an");
            painter.save();
            painter.setTransform(PageOnPaper(QSize(pages[i].Breite, pages[i].Hoehe), target, printable.topLeft()));
            if (preview) DrawPreviewPage(painter, pages[i]);
            else DrawPage(painter, pages[i]);
            painter.restore();
        }
        if (!painter.end()) throw std::runtime_error("Der Drucker nimmt den Auftrag nicht an");
        if (progress) progress->setValue(progress->maximum());
        printed = true;
    });
    return printed;
}

void TMainWindow::Print() {
    statusBar()->clearMessage();
    QPrinter& printer = Printer();
    if (!ChoosePrinter(printer)) return;
    const std::vector<std::int32_t> months = PrintedMonths(printer, Form1->SpinEdit4->Value());
    if (!PrintOn(printer)) return;
    QStringList names;
    for (const std::int32_t m : months)
        names << QString::fromStdString(Form1->Context().MonthNames[static_cast<std::size_t>(m - 1)]);
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    statusBar()->showMessage(QStringLiteral("An den Drucker „%1“ übergeben: %2 %3")
                                 .arg(where, names.join(QStringLiteral(", ")))
                                 .arg(Form1->SpinEdit3->Value()));
}

void TMainWindow::PrintYearPage() {
    statusBar()->clearMessage();
    QPrinter& printer = Printer();
    if (!ChoosePrinter(printer)) return;
    if (!PrintOn(printer, true)) return;
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    statusBar()->showMessage(
        QStringLiteral("An den Drucker „%1“ übergeben: Jahresübersicht %2").arg(where).arg(Form1->SpinEdit3->Value()));
}

void TMainWindow::PrintPreview() {
    QPrintPreviewDialog preview(&Printer(), this);
    preview.setWindowTitle(QStringLiteral("Seitenansicht"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintOn(*printer, false, true); });
    ShowPreview(preview);
}

void TMainWindow::EditPage() {
    Form1->Guarded([this] {
        TMenuOptions o = options_;
        if (!EditPageOptions(o)) return;
        PrepareRequest(ApplyMenuOptions(Form1->ReadSettings(), o)); // a combination it refuses is said now
        options_ = o;
        Remember();
    });
}

void TMainWindow::EditMarking() {
    Form1->Guarded([this] {
        TMenuOptions o = options_;
        if (!EditMarkingOptions(o)) return;
        options_ = o;
        Remember();
    });
}

void TMainWindow::FitPreview(bool on) { Form1->Image1->SetFitArea(on ? QSize(680, 464) : QSize()); }

} // namespace orvanta::app
