// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menus' saving: "Speichern unter…", "Jahr exportieren…" and "Jahresübersicht speichern…".
#include "main_window.hpp"

#include "error_report.hpp"

#include "orvanta/plan.hpp"
#include "orvanta/save.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>
#include <QVBoxLayout>

#include <array>
#include <stdexcept>

namespace orvanta::app {

namespace {

// What the file dialogs call each format; the filter adds the format's extension.
QString Filter(TOutputFormat f) {
    // Each format paired with its German label. The filter text is the label followed by the
    // format's extension in parentheses, as the file dialog expects. A format missing from this
    // table gets an empty string, which would match no dialog filter in SaveTargetFor.
    static constexpr std::array<std::pair<TOutputFormat, const char*>, 4> kKinds = {{
        {TOutputFormat::Bmp, "BMP-Bild"},
        {TOutputFormat::Png, "PNG-Bild"},
        {TOutputFormat::Pdf, "PDF-Dokument"},
        {TOutputFormat::Svg, "SVG-Grafik"},
    }};
    for (const auto& [format, kind] : kKinds)
        if (format == f) return QStringLiteral("%1 (*%2)").arg(QString::fromUtf8(kind), QLatin1String(ExtensionOf(f)));
    return {};
}

// An error of a menu job, said in German with the place it concerns, then why.
[[noreturn]] void Fail(const QString& what, const std::exception& e) {
    // The caught exception is replaced by a plain runtime_error carrying MenuErrorText's German
    // wording, so Attempt receives a finished message that names the place first and then the
    // reason. The original exception's type does not survive this.
    throw std::runtime_error(MenuErrorText(what, e).toStdString());
}

} // namespace

std::optional<TExportTarget> AskExportTarget(QWidget* parent, const QString& folder, const QString& folderTitle,
                                             const QString& title, const std::vector<TOutputFormat>& offered) {
    // The folder dialog returns an empty string when cancelled, and then the formats dialog is
    // never shown.
    const QString chosen = QFileDialog::getExistingDirectory(parent, folderTitle, folder);
    if (chosen.isEmpty()) return std::nullopt;
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Formate für %1:").arg(chosen), &dialog));
    std::vector<std::pair<QCheckBox*, TOutputFormat>> boxes;
    // Only the box whose format equals offered.front() starts ticked, so `offered` must not be
    // empty here.
    for (const TOutputFormat format : offered) {
        auto* box = new QCheckBox(Filter(format), &dialog);
        box->setChecked(format == offered.front());
        layout->addWidget(box);
        boxes.emplace_back(box, format);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling or closing the dialog returns nothing. The boxes are read only after OK.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    TExportTarget target{chosen, {}};
    for (const auto& [box, format] : boxes)
        if (box->isChecked()) target.Formats.push_back(format);
    // OK with every box unticked counts as cancelled, so callers never receive an empty format
    // list.
    if (target.Formats.empty()) return std::nullopt;
    return target;
}

// With a paper, PDF is put first so the dialog ticks it, and the loop skips it so it appears once.
// Without a paper the formats keep kFormats' order, whose first is ticked.
std::vector<TOutputFormat> OfferedFormats(bool paper) {
    std::vector<TOutputFormat> formats;
    if (paper) formats.push_back(TOutputFormat::Pdf);
    for (const TFormatInfo& f : kFormats)
        if (!paper || f.Format != TOutputFormat::Pdf) formats.push_back(f.Format);
    return formats;
}

QStringList SaveFilters() {
    QStringList list;
    // Built from kFormats through Filter, so the filter the user picks in the dialog compares
    // equal to Filter(format) again in SaveTargetFor.
    for (const TFormatInfo& f : kFormats) list << Filter(f.Format);
    return list;
}

TSaveTarget SaveTargetFor(const QString& path, const QString& filter) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The extension decides first, compared in lower case: a path ending in ".PNG" is treated like
    // ".png", whatever filter was chosen.
    if (const auto f = FormatByName(suffix.toStdString())) return {path, *f};
    // An unknown or missing extension falls back to the filter's format, or BMP when no filter
    // matches. That format's extension is then appended, so "Mai.txt" keeps ".txt" and gains the
    // new extension after it.
    TOutputFormat format = TOutputFormat::Bmp;
    for (const TFormatInfo& f : kFormats)
        if (filter == Filter(f.Format)) format = f.Format;
    return {path + QLatin1String(ExtensionOf(format)), format};
}

// Saves the shown month in the single format the user picks. The dialog starts in the remembered
// output folder, or the current one, with the month's default file name.
void TMainWindow::SaveAs() {
    statusBar()->clearMessage();
    QStringList written;
    Attempt([&] {
        const QString folder = options_.OutputFolder.isEmpty() ? QDir::currentPath() : options_.OutputFolder;
        // SpinEdit4 holds the shown month, 1 to 12, and one less indexes the month names.
        const std::string& monthName =
            Form1->Context().MonthNames[static_cast<std::size_t>(Form1->SpinEdit4->Value() - 1)];
        const auto target =
            ChooseSaveTarget(QDir(folder).filePath(QString::fromStdString(MonthImageFileName(monthName, ""))));
        // A cancelled file dialog ends the job quietly, and no folder is remembered.
        if (!target) return;
        const QFileInfo info(target->Path);
        const QString where = info.absoluteFilePath();
        TRequestSettings settings = Settings();
        // Only the chosen format is produced, whatever formats Form1's settings name.
        settings.Formats = {target->Format};
        // An exception from Plan, such as a cancelled fetch, leaves this lambda before any file or
        // the window's image is touched.
        const TJobPlan plan = Plan(settings, TJobScope::Month(settings.Month));
        try {
            const TOutputDirectory dir(info.absolutePath().toStdString());
            // Form1's image is sized to the planned sheet and drawn into, so the window shows the
            // saved page. The update() after Attempt repaints it.
            Form1->Image1->SetPageSize(SheetOf(plan.Page).Breite, SheetOf(plan.Page).Hoehe);
            // The file name is the one the user gave (with any appended extension), not the
            // default month name. Each written path is collected for the status bar.
            RunMonthPageJob(
                plan.Page, plan.Context, Form1->Measurer(), Form1->Image1->Canvas(), dir,
                [&](const std::string& name) { written << QString::fromStdString(dir.PathOf(name)); },
                info.fileName().toStdString());
        } catch (const std::exception& e) { Fail(QStringLiteral("„%1“ ließ sich nicht speichern").arg(where), e); }
        // The folder is remembered only after the save succeeded.
        options_.OutputFolder = info.absolutePath();
        Remember();
    });
    // Repaints even after a failure, since the image may already have been resized.
    Form1->Image1->update();
    if (!written.isEmpty()) ShowSaved(written);
}

// Writes the whole year in every ticked format into a chosen folder, through the same parallel
// year job as the command line. A progress dialog follows the months and can cancel between them.
void TMainWindow::ExportYear() {
    statusBar()->clearMessage();
    QStringList written;
    QStringList monthsWritten;
    bool cancelled = false;
    Attempt([&] {
        const QString folder = options_.OutputFolder.isEmpty() ? QDir::currentPath() : options_.OutputFolder;
        const auto target = ChooseExportTarget(folder);
        if (!target) return;
        TRequestSettings settings = Settings();
        // With YearPageFirst, WithYearPage adds the year overview to the settings, which the plan
        // then hands to the job as plan.YearPage.
        if (options_.YearPageFirst) settings = WithYearPage(settings, options_);
        settings.Formats = target->Formats;
        const TJobPlan plan = Plan(settings, TJobScope::Year());
        const TMonthNames& names = plan.Context.MonthNames;

        // The progress range is 0 to 12: each month's start sets month − 1, and the end sets 12.
        const auto shown = MonthProgress(QStringLiteral("Jahr exportieren"), 12);
        QProgressDialog& progress = *shown;
        TYearObserver observer;
        observer.MonthStarting = [&](std::int32_t month) {
            progress.setLabelText(QStringLiteral("%1 %2 …")
                                      .arg(QString::fromStdString(names[static_cast<std::size_t>(month - 1)]))
                                      .arg(SheetOf(plan.Page).Jahr));
            progress.setValue(month - 1);
            if (ProgressShown) ProgressShown(progress, month);
        };
        // processEvents lets a click on Abbrechen reach the dialog before wasCanceled is read. The
        // answer is kept so the closing message can report the cancel.
        observer.Cancelled = [&] {
            QCoreApplication::processEvents();
            cancelled = progress.wasCanceled();
            return cancelled;
        };
        // Pages with a month of 0 or less still count among the written files but name no month.
        // Consecutive pages of one month, such as its BMP and PNG, add that month's name once.
        observer.PageSaved = [&](std::int32_t month, const std::string& name) {
            written << QDir(target->Folder).absoluteFilePath(QString::fromStdString(name));
            if (month > 0) {
                const QString m = QString::fromStdString(names[static_cast<std::size_t>(month - 1)]);
                if (monthsWritten.isEmpty() || monthsWritten.back() != m) monthsWritten << m;
            }
        };
        try {
            const TOutputDirectory dir(QDir(target->Folder).absolutePath().toStdString());
            // UsableProcessorCount is passed as the job's parallelism. The observer's three
            // callbacks are how this dialog learns of progress, cancels and saved files.
            RunParallelYearJob(plan.Page, plan.Context, Form1->Fonts(), UsableProcessorCount(), dir, observer,
                               plan.YearPage, plan.Cover);
        } catch (const std::exception& e) {
            // Files written before the failure are listed first, prefixed "Fehler. ", and only
            // then is the error thrown for the menu box.
            ShowSaved(written, QStringLiteral("Fehler. "));
            Fail(QStringLiteral("Das Jahr ließ sich nicht in „%1“ speichern").arg(target->Folder), e);
        }
        // Also reached after a cancel, so the dialog always closes at its maximum.
        progress.setValue(12);
        options_.OutputFolder = QDir(target->Folder).absolutePath();
        Remember();
        QString prefix;
        // A cancel prefixes the list with either "no month saved" or the months saved, in the
        // order written, for example "Abgebrochen; gespeichert sind Januar, Februar."
        if (cancelled)
            prefix = monthsWritten.isEmpty() ? QStringLiteral("Abgebrochen, kein Monat gespeichert. ")
                                             : QStringLiteral("Abgebrochen; gespeichert sind %1. ")
                                                   .arg(monthsWritten.join(QStringLiteral(", ")));
        ShowSaved(written, prefix);
    });
}

// Writes only the year overview, in each ticked format, into a chosen folder.
void TMainWindow::SaveYearPage() {
    statusBar()->clearMessage();
    QStringList written;
    Attempt([&] {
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
            // The plan must hold a year page, which WithYearPage requested above.
            RunYearPageJob(*plan.YearPage, plan.Context, Form1->Measurer(), canvas, dir,
                           [&](const std::string& name) { written << QString::fromStdString(dir.PathOf(name)); });
        } catch (const std::exception& e) {
            // Unlike ExportYear, the partial list is shown only when at least one file was written
            // before the failure.
            if (!written.isEmpty()) ShowSaved(written, QStringLiteral("Fehler. "));
            Fail(QStringLiteral("Die Jahresübersicht ließ sich nicht in „%1“ speichern").arg(target->Folder), e);
        }
        options_.OutputFolder = QDir(target->Folder).absolutePath();
        Remember();
        ShowSaved(written);
    });
}

} // namespace orvanta::app
