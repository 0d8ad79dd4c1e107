// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The frame around Form1: the menu bar above its client area, the status bar below, so
// that Form1 and its 22 components stay as they are and the window grows by the bars.
// The menus' jobs take Form1's settings, lay the menus' options over them and go through
// the same request policy and jobs as the command line; their errors are told in a German
// box of the menus' own, while the seed's two buttons keep Form1's error report.
#pragma once

#include "form1.hpp"
#include "marking_dialog.hpp"
#include "menu_options.hpp"
#include "page_dialog.hpp"
#include "passwords.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/formats.hpp"
#include "orvanta/plan.hpp"

#include <QMainWindow>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewDialog;
class QProgressDialog;
class QSettings;
class QTemporaryDir;

namespace orvanta::app {

// A file the user named, and the format it is saved in.
struct TSaveTarget {
    QString Path;
    TOutputFormat Format = TOutputFormat::Bmp;
};
// The format of a chosen path: its extension when it is one of the four, else the
// filter's, whose extension is then appended.
TSaveTarget SaveTargetFor(const QString& path, const QString& filter);
// The file dialog's filters, in the order of the formats.
QStringList SaveFilters();
// The formats the year's dialogs offer, the first one ticked: PDF when a paper is chosen.
std::vector<TOutputFormat> OfferedFormats(bool paper);

struct TExportTarget {
    QString Folder;
    std::vector<TOutputFormat> Formats;
};

// "Jahr exportieren…" and "Jahresübersicht speichern…": a folder, then the formats in one small
// dialog, the first of `offered` ticked; none when cancelled or nothing is ticked.
std::optional<TExportTarget> AskExportTarget(QWidget* parent, const QString& folder, const QString& folderTitle,
                                             const QString& title, const std::vector<TOutputFormat>& offered);

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Options are read from and remembered in `store` (the user's settings when null).
    explicit TMainWindow(QSettings* store = nullptr, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TForm1* Form1;
    QAction* SaveAsAction;
    QAction* ExportYearAction;
    QAction* SaveYearPageAction;
    QAction* PrintAction;
    QAction* PrintYearPageAction;
    QAction* PreviewAction;
    QAction* QuitAction;
    QAction* PageAction;
    QAction* MarkingAction;
    QAction* FitPreviewAction;
    // Above Höhe and Breite where Seite sets the size: which one the buttons write.
    QLabel* PageSizeLabel;

    // The seed's "Anzeigen und Speichern" and "Komplettes Jahr speichern" with the menus'
    // options, into the current folder as before; their errors reach Form1's report.
    void ShowAndSave();
    void SaveWholeYear();
    void SaveAs();
    void ExportYear();
    // The year on one page, in the formats chosen, into a folder.
    void SaveYearPage();
    void Print();
    void PrintYearPage();
    void PrintPreview();
    // The months the printer's range selects (or the year on one page), laid out at its
    // resolution and paper and painted as its pages; false when cancelled or failed (the
    // error is reported).
    // A preview draws thin lines so that they show at any zoom.
    bool PrintOn(QPrinter& printer, bool yearPage = false, bool preview = false);
    // The printer the dialog and the preview start with, kept with their choices.
    QPrinter& Printer();
    void EditPage();
    void EditMarking();
    void FitPreview(bool on);

    const TMenuOptions& Options() const noexcept { return options_; }
    // The settings a menu job runs with: Form1's, with the menus' options.
    TRequestSettings Settings() const;

    // The dialogs, replaceable so that tests are not blocked by a modal box.
    std::function<std::optional<TSaveTarget>(const QString& suggested)> ChooseSaveTarget;
    std::function<std::optional<TExportTarget>(const QString& folder)> ChooseExportTarget;
    std::function<std::optional<TExportTarget>(const QString& folder)> ChooseYearPageTarget;
    std::function<bool(TMenuOptions& options)> EditPageOptions;
    // The print dialog: chooses the printer and the range of months; false: cancelled.
    std::function<bool(QPrinter& printer)> ChoosePrinter;
    std::function<void(QPrintPreviewDialog& preview)> ShowPreview;
    std::function<bool(TMenuOptions& options)> EditMarkingOptions;
    // Told each month a progress dialog shows (tests cancel through it).
    std::function<void(QProgressDialog& progress, std::int32_t month)> ProgressShown;
    // How an error of a menu's own action is told: in German, and the program goes on.
    // The seed's two buttons keep Form1's error report. Tests replace it.
    std::function<void(const QString& text)> ReportMenuError;
    // Told when the calendars' fetch starts, its dialog (tests cancel through it).
    std::function<void(QProgressDialog& progress)> FetchShown;
    // Warnings that stop nothing (a photo printed soft), before the job runs.
    std::function<void(const QStringList& notes)> ShowNotes;
    // A subscription's password neither the keyring nor this run knows, or another after the
    // server refused the last one (`refused`); none: cancelled.
    std::function<std::optional<std::string>(const QString& url, const QString& user, bool refused)> AskPassword;
    // Which day is today on a device's panel page; tests fix it.
    std::function<TDate()> Today = [] { return LocalToday(); };
    // The subscriptions' passwords: the keyring where one answers, this run's memory.
    std::unique_ptr<TPasswords> Passwords = std::make_unique<TPasswords>();

private:
    // Runs a menu's action; an error escaping it goes to ReportMenuError.
    void Attempt(const std::function<void()>& handler);
    void ReportInMenuBox(const std::exception& e);
    // The plan of a seed button's job: a calendar that could not be had is a menu's setting,
    // told in the menus' box (none returned); the seed's own errors go on to its report.
    std::optional<TJobPlan> SeedPlan(const TRequestSettings& settings, const TJobScope& scope);
    void Remember();
    // Höhe and Breite read-only, the label above them naming the size, while a paper or a
    // device of Seite sets it.
    void ShowPageSize();
    // A job of many pages refused while a device is chosen, said in the menus' box; true then.
    bool RefusedForDevice(const QString& action);
    // The year's progress dialog, its label naming the month.
    std::unique_ptr<QProgressDialog> MonthProgress(const QString& title, int months);
    void ShowSaved(const QStringList& paths, const QString& prefix = {});
    // The job's plan as the command line makes it, in Form1's context; the scope's photos
    // read through before any file is written, their warnings told to ShowNotes. Calendars
    // on servers are fetched under a progress dialog; its Abbrechen raises TJobCancelled.
    // A login the server refuses is asked for again until it is taken or the user cancels.
    TJobPlan Plan(const TRequestSettings& settings, const TJobScope& scope);
    TJobPlan PlanOnce(const TRequestSettings& settings, const TJobScope& scope);
    // After a refused login: its password forgotten and another asked for; false when there is
    // none to ask for or the user cancels.
    bool AskAgain(const Error& refused, TRequestSettings& settings);
    TMenuOptions options_;
    std::unique_ptr<QPrinter> printer_;       // the dialog's choices stay for the next print
    std::optional<std::string> printerPaper_; // the paper of Seite last given to printer_
    QSettings* store_;
    std::unique_ptr<QSettings> ownStore_;
    std::unique_ptr<QTemporaryDir> scratch_; // holds ownStore_ when the user's file is unusable
};

// Where a page of `page` pixels goes on the paper: unscaled when it is the target's size, else
// as large as the target allows and centred, its proportions kept; for a painter whose
// origin is `origin` of the paper (the printable area's corner).
QTransform PageOnPaper(QSize page, const QRect& target, QPoint origin);
// The printed page as a preview shows it: every line at least a screen pixel wide.
void DrawPreviewPage(QPainter& painter, const TResolvedPage& page);

// The months a printer's range selects: all twelve, from-to of the shown year, else the
// shown month.
std::vector<std::int32_t> PrintedMonths(const QPrinter& printer, std::int32_t shownMonth);

// The page on `surface` replaced by what the panel shows of it, in its measured colours.
void ShowPanelPreview(const TDeviceProfile& profile, TSurface& surface);

// Shrinks the font of each of Form1's buttons whose caption would not show whole in it.
void FitCaptions(TForm1& form);
// The width a push button leaves its caption.
int CaptionRoom(const QPushButton& button);

} // namespace orvanta::app
