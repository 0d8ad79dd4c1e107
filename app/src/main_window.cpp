// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.hpp"

#include "error_report.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/plan.hpp"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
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

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace orvanta::app {

namespace {

// The dialog's own close would hide it and free the window while the fetch still runs:
// closing it asks for the cancel instead, and the dialog stays until the fetch has ended.
class TCloseCancels : public QObject {
public:
    using QObject::QObject;

protected:
    // Only Close events are intercepted: the close is ignored so the dialog stays, and canceled is
    // emitted in its place so the same cancel path as the button runs. Returning true stops the
    // event there. The cast relies on this filter being installed only on a QProgressDialog.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        event->ignore();
        emit static_cast<QProgressDialog*>(watched)->canceled();
        return true;
    }
};

} // namespace

// The width left for a caption is the button's width less the style's button margin and a frame on
// each side; for example, width 75, margin 6 and frame 2 leave 65 pixels.
int CaptionRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    const QStyle* style = button.style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    return button.width() - margin - 2 * frame;
}

// Each direct child button's font shrinks in half-point steps until its caption fits CaptionRoom
// or the size is no longer above 6; a 6.5-point font still gets one step to 6.0. The button keeps
// the last size tried. This runs once, so a caption changed later is not refitted.
void FitCaptions(TForm1& form) {
    for (QPushButton* b : form.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        QFont font = b->font();
        while (QFontMetrics(font).horizontalAdvance(b->text()) > CaptionRoom(*b) && font.pointSizeF() > 6) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            b->setFont(font);
        }
    }
}

// Without a given store, the window opens its own settings file. If that file has a problem, a
// file in a temporary directory is used instead, so the user's file stays untouched. Either way
// store_ ends up pointing at the store that every later load and save goes through.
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
    // Options are loaded before any menu or callback can read them.
    options_ = LoadMenuOptions(*store_);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Orvanta"));
    Form1 = new TForm1(this);
    Form1->setFixedSize(830, 782);
    // A window of its own in the window system, so that the client area can be found there.
    Form1->setAttribute(Qt::WA_NativeWindow);
    setCentralWidget(Form1);
    // This runs after the form is built, so the buttons' captions and widths are known.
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

    // An empty path means the dialog was cancelled and gives no target. Otherwise the chosen
    // filter goes with the path, so SaveTargetFor can use it as well as the name.
    ChooseSaveTarget = [this](const QString& suggested) -> std::optional<TSaveTarget> {
        QString filter;
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), suggested,
                                                          SaveFilters().join(QStringLiteral(";;")), &filter);
        if (path.isEmpty()) return std::nullopt;
        return SaveTargetFor(path, filter);
    };
    // Both export choosers offer a set of formats that depends on whether the menu options hold a
    // paper setting.
    ChooseExportTarget = [this](const QString& folder) {
        return AskExportTarget(this, folder, QStringLiteral("Ordner für das Jahr"), QStringLiteral("Jahr exportieren"),
                               OfferedFormats(options_.Paper.has_value()));
    };
    ChooseYearPageTarget = [this](const QString& folder) {
        return AskExportTarget(this, folder, QStringLiteral("Ordner für die Jahresübersicht"),
                               QStringLiteral("Jahresübersicht speichern"), OfferedFormats(options_.Paper.has_value()));
    };
    ReportMenuError = [this](const QString& text) { ShowMenuError(this, text); };
    ShowNotes = [this](const QStringList& notes) {
        QMessageBox::warning(this, QStringLiteral("Orvanta"), notes.join(QStringLiteral("\n")));
    };
    // The page range the user can pick is bounded to 1 through 12. The printer is used only if the
    // dialog is accepted.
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
    // When refused is set, the prompt starts with the server's refusal. A cancelled dialog gives
    // nullopt. Once the text has been copied into the returned string, the dialog's QString is
    // overwritten with zero characters.
    AskPassword = [this](const QString& url, const QString& user, bool refused) -> std::optional<std::string> {
        bool ok = false;
        const QString prompt = (refused ? QStringLiteral("Der Server hat die Anmeldung abgelehnt. ") : QString()) +
                               QStringLiteral("Passwort von %1 bei %2:").arg(user, url);
        QString password =
            QInputDialog::getText(this, QStringLiteral("Passwort"), prompt, QLineEdit::Password, QString(), &ok);
        if (!ok) return std::nullopt;
        std::string typed = password.toStdString();
        password.fill(QChar(u'\0')); // the dialog's copy, where no other shares it
        return typed;
    };
    // Unlike the page dialog, this dialog is handed the password store.
    EditMarkingOptions = [this](TMenuOptions& o) {
        TMarkingDialog dialog(o, this);
        dialog.Passwords = Passwords.get();
        if (dialog.exec() != QDialog::Accepted) return false;
        dialog.Store(o);
        return true;
    };

    // The client area keeps its size; the window is the bars' height taller.
    move(561, 193);
    // With a fixed size constraint, the window's size follows the fixed-size central widget plus
    // the menu and status bars.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TMainWindow::~TMainWindow() = default;

// Menu options are applied over the form's settings, then each event subscription gets a login. A
// stored password is used when there is one; otherwise the user is asked once. A declined prompt
// still adds the login, with an empty secret, which AskAgain later treats as refused and does not
// ask for again.
TRequestSettings TMainWindow::Settings() const {
    TRequestSettings settings = ApplyMenuOptions(Form1->ReadSettings(), options_);
    // Each subscription's login goes to the fetch in memory, as --password-file's would.
    for (const auto& [url, user] : options_.EventUsers) {
        TSharedSecret password = Passwords->Find(url, user);
        if (!password && AskPassword) {
            if (std::optional<std::string> typed =
                    AskPassword(QString::fromStdString(feeds::ShownUrl(url)), QString::fromStdString(user), false))
                password = Passwords->Keep(url, user, TSecret::Taken(*typed));
        }
        settings.Feeds.Logins.push_back({url, user, password ? password : SharedSecret(TSecret())});
    }
    return settings;
}

// Planning is retried as long as AskAgain replaces a refused password. It works on a copy, so the
// new passwords reach the next PlanOnce. The loop ends when AskAgain returns false, and the Error
// is then rethrown. Exceptions other than Error pass straight through.
TJobPlan TMainWindow::Plan(const TRequestSettings& given, const TJobScope& scope) {
    TRequestSettings settings = given;
    for (;;) {
        try {
            return PlanOnce(settings, scope);
        } catch (const Error& e) {
            if (!AskAgain(e, settings)) throw;
        }
    }
}

// Only a 401 refusal leads to asking again. Each login whose shown URL matches the refused one has
// its stored password forgotten and is asked for anew. A URL that fails the check shows as an
// empty string. The result is true only if at least one login was asked, so a refusal that matches
// no login ends the retry loop in Plan.
bool TMainWindow::AskAgain(const Error& refused, TRequestSettings& settings) {
    // A 403 says the login was taken but has no right to the calendar: another password won't help.
    if (!refused.refusal() || refused.refusal()->Status != 401 || !AskPassword) return false;
    const auto shown = [](const std::string& url) {
        try {
            return feeds::ShownUrl(feeds::CheckedUrl(url));
        } catch (const Error&) { return std::string(); }
    };
    bool asked = false;
    for (feeds::TFeedSettings::TLogin& login : settings.Feeds.Logins) {
        // An empty password is one the user declined to give: not asked for again.
        if (!login.Password || login.Password->Empty() || shown(login.Url) != refused.refusal()->Url) continue;
        Passwords->Forget(login.Url, login.User);
        std::optional<std::string> password =
            AskPassword(QString::fromStdString(feeds::ShownUrl(login.Url)), QString::fromStdString(login.User), true);
        // A cancelled prompt stops the retry. Logins already asked in this pass keep their new
        // passwords in the store.
        if (!password) return false;
        login.Password = Passwords->Keep(login.Url, login.User, TSecret::Taken(*password));
        asked = true;
    }
    return asked;
}

// Offline requests, and requests with no URL among the event or shade sources, are planned on this
// thread. Otherwise PlanJob runs on a worker while a local event loop keeps the window responsive.
// Warnings are collected afterwards in both cases.
TJobPlan TMainWindow::PlanOnce(const TRequestSettings& given, const TJobScope& scope) {
    const TJobEnvironment environment{Form1->Context(), ProcessZoneName(), &Form1->Fonts()};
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
        // The cancel flag, the failure and the planned result are locals shared with the worker by
        // reference. They stay valid only because the worker is joined before this scope ends.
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
        // Cancelling is only asked for: the fetch sees it at its next progress report, and
        // until then the window-modal dialog stays, so that no second job starts beside it.
        QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
        TCloseCancels closeCancels;
        progress.installEventFilter(&closeCancels);
        // The first cancel sets the flag, changes the label and hides the button, so the cancel
        // cannot be pressed again while the fetch winds down.
        connect(&progress, &QProgressDialog::canceled, &loop, [&cancel, &progress] {
            cancel = true;
            progress.setLabelText(QStringLiteral("Abruf wird abgebrochen…"));
            if (auto* button = progress.findChild<QPushButton*>()) {
                button->setEnabled(false);
                button->hide();
            }
        });
        bool finished = false;
        // Every exception is caught inside the thread and carried out in failure, because an
        // exception escaping a std::thread ends the process. The end is then queued to the loop,
        // so that finished and quit() run on this thread.
        std::thread worker([&] {
            try {
                planned = PlanJob(settings, scope, environment);
            } catch (...) { failure = std::current_exception(); }
            QMetaObject::invokeMethod(
                &loop,
                [&finished, &loop] {
                    finished = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        });
        // Shown at once: the window-modal dialog also keeps the menus from starting another job.
        progress.show();
        if (FetchShown) FetchShown(progress);
        // The end may have been told already, while FetchShown let events through.
        if (!finished) loop.exec();
        // The join comes before anything that could leave the scope, which keeps the worker's
        // references valid.
        worker.join();
        progress.removeEventFilter(&closeCancels);
        progress.reset();
        // Cancellation is checked before failure, so a fetch the user stopped ends as
        // TJobCancelled even if the worker also threw. Guarded and Attempt stay silent on
        // TJobCancelled.
        if (cancel) {
            statusBar()->showMessage(QStringLiteral("Abruf der Kalender abgebrochen, nichts gespeichert."));
            throw TJobCancelled{};
        }
        if (failure) std::rethrow_exception(failure);
    }
    // planned is set here in both branches: a failure on the worker has been rethrown above, and
    // the direct call either returns a plan or throws.
    TJobPlan plan = std::move(*planned);
    // The window tells what the calendars could not give and of soft photos; a replaced
    // face shows in the preview itself.
    QStringList notes;
    // Warnings about a replaced face are left out. All the others are shown together in one box.
    for (const TPlanWarning& w : plan.Warnings)
        if (w.Kind != TPlanWarning::TKind::ReplacedFace)
            notes << QStringLiteral("Warnung: ") + QString::fromStdString(w.Text);
    if (!notes.isEmpty() && ShowNotes) ShowNotes(notes);
    return plan;
}

// This is the menus' counterpart to the form's Guarded. A cancelled job stays silent, and any
// std::exception goes to the menu's error box. Exceptions of any other type are not caught here.
void TMainWindow::Attempt(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const TJobCancelled&) {
        // told already
    } catch (const std::exception& e) { ReportInMenuBox(e); }
}

// If building or showing the report throws in turn, the program is ended through the form's
// Terminate.
void TMainWindow::ReportInMenuBox(const std::exception& e) {
    try {
        ReportMenuError(MenuErrorText(e));
    } catch (...) {
        Form1->Terminate(); // an error while reporting ends the program, as the seed's report does
    }
}

// Only a failed fetch is reported here, and it gives no plan, so the caller returns quietly. Every
// other error reaches the form's Guarded.
std::optional<TJobPlan> TMainWindow::SeedPlan(const TRequestSettings& settings, const TJobScope& scope) {
    try {
        return Plan(settings, scope);
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::FetchFailed) throw;
        ReportInMenuBox(e);
        return std::nullopt;
    }
}

// Options are written to store_, which may be the scratch file when the user's settings file had a
// problem.
void TMainWindow::Remember() { SaveMenuOptions(options_, *store_); }

// The range runs from 0 to months. As with the fetch dialog, auto close and auto reset are off, so
// the caller decides when the dialog ends. The caller owns the dialog.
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

// A prefix of "Fehler. " with two paths gives "Fehler. Gespeichert: a, b"; with no paths the text
// ends in "Keine Datei gespeichert."
void TMainWindow::ShowSaved(const QStringList& paths, const QString& prefix) {
    QString text = prefix;
    if (paths.isEmpty()) text += QStringLiteral("Keine Datei gespeichert.");
    else text += QStringLiteral("Gespeichert: ") + paths.join(QStringLiteral(", "));
    statusBar()->showMessage(text);
}

// SetPageSize comes before Canvas, and it marks the image as having a picture. Canvas then does
// not resize the surface to the widget's size. Each file the job writes is collected as an
// absolute path. After a failure, the files already written are shown before the error is passed
// on to Guarded.
void TMainWindow::ShowAndSave() {
    statusBar()->clearMessage();
    QStringList written;
    Form1->Guarded([&] {
        const TRequestSettings settings = Settings();
        const std::optional<TJobPlan> planned = SeedPlan(settings, TJobScope::Month(settings.Month));
        if (!planned) return;
        const TJobPlan& plan = *planned;
        Form1->Image1->SetPageSize(SheetOf(plan.Page).Breite, SheetOf(plan.Page).Hoehe);
        try {
            RunMonthPageJob(plan.Page, plan.Context, Form1->Measurer(), Form1->Image1->Canvas(), TOutputDirectory(),
                            [&](const std::string& name) {
                                written << QDir::current().absoluteFilePath(QString::fromStdString(name));
                            });
        } catch (...) {
            if (!written.isEmpty()) ShowSaved(written, QStringLiteral("Fehler. "));
            throw;
        }
        ShowSaved(written);
    });
    // This runs outside Guarded, so the preview repaints after both success and failure.
    Form1->Image1->update(); // also after a failure: a partly drawn page stays in view
}

// When YearPageFirst is set, the year page is added to the request. The observer moves SpinEdit4
// to each month as it starts and collects every saved page's path, for the same partial report on
// failure as ShowAndSave.
void TMainWindow::SaveWholeYear() {
    statusBar()->clearMessage();
    QStringList written;
    Form1->Guarded([&] {
        TRequestSettings settings = Settings();
        if (options_.YearPageFirst) settings = WithYearPage(settings, options_);
        const std::optional<TJobPlan> planned = SeedPlan(settings, TJobScope::Year());
        if (!planned) return;
        const TJobPlan& plan = *planned;
        Form1->Image1->SetPageSize(SheetOf(plan.Page).Breite, SheetOf(plan.Page).Hoehe);
        TYearObserver observer;
        observer.MonthStarting = [this](std::int32_t month) { Form1->SpinEdit4->SetValue(month); };
        observer.PageSaved = [&](std::int32_t, const std::string& name) {
            written << QDir::current().absoluteFilePath(QString::fromStdString(name));
        };
        try {
            RunYearJob(plan.Page, plan.Context, Form1->Measurer(), Form1->Image1->Canvas(), TOutputDirectory(),
                       observer, plan.YearPage, plan.Cover);
        } catch (...) {
            if (!written.isEmpty()) ShowSaved(written, QStringLiteral("Fehler. "));
            throw;
        }
        ShowSaved(written);
    });
    Form1->Image1->update();
}

// A copy of the options is edited. PrepareRequest checks them against the form's current settings
// and throws before options_ or the store change, so a refused combination leaves both as they
// were.
void TMainWindow::EditPage() {
    Attempt([this] {
        TMenuOptions o = options_;
        if (!EditPageOptions(o)) return;
        PrepareRequest(ApplyMenuOptions(Form1->ReadSettings(), o)); // a combination it refuses is said now
        options_ = o;
        Remember();
    });
}

// Marking options are taken as the dialog stores them, with no request check.
void TMainWindow::EditMarking() {
    Attempt([this] {
        TMenuOptions o = options_;
        if (!EditMarkingOptions(o)) return;
        options_ = o;
        Remember();
    });
}

// Fitting shows the whole page scaled into 680 by 464. An empty size returns the preview to one
// page pixel per screen pixel.
void TMainWindow::FitPreview(bool on) { Form1->Image1->SetFitArea(on ? QSize(680, 464) : QSize()); }

} // namespace orvanta::app
