// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window, headless on the offscreen platform.
#include "error_report.hpp"
#include "form1.hpp"
#include "process.hpp"
#include "test_support.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/limits.hpp"
#include "orvanta/memory.hpp"
#include "orvanta/platform.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace orvanta;
using namespace orvanta::app;

namespace {

// Runs f on the next modal widget once it is open.
void WhenModalOpens(std::function<void(QWidget*)> f) {
    // Call this before the action that opens the modal widget: the widget's own event loop blocks
    // that call, and this timer, parented to the application, keeps firing inside that loop every
    // 5 ms until a modal widget is active.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    // The timer is stopped before f runs, so f runs once even if a modal stays open across several
    // ticks. deleteLater frees the timer once control is back in an event loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

// Binary mode keeps the bytes exact for the byte-for-byte comparisons below. A file that cannot be
// opened yields an empty string, because the iterator range is empty.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// Qt Test runs each private slot as one test, with init before it and cleanup after it. A slot
// ending in _data supplies the rows that its namesake fetches.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // Made the current directory in init, so the files a job writes with bare names such as
    // monat_January.bmp land in a fresh folder for each test.
    std::unique_ptr<QTemporaryDir> dir;
    QString previousDir;
    // Every text the form hands to its ReportError hook, in order. The tests count these instead
    // of showing a real message box.
    QStringList reported;
    // Set by the form's Terminate hook, which replaces ending the process so a test can check that
    // the program would have quit.
    bool terminated = false;

    // Both hooks are replaced before show, so no test can block on a real error box or end the
    // test binary. Returning true from ReportError stands for OK, which lets the window go on
    // (escapedErrorsReachTheReport relies on this).
    void ShowForm() {
        form = std::make_unique<TForm1>();
        form->ReportError = [this](const QString& text) {
            reported << text;
            return true;
        };
        form->Terminate = [this] { terminated = true; };
        form->show();
    }
    QString File(const QString& name) const { return dir->filePath(name); }

private slots:
    // Runs once before all tests. LANG=C.UTF-8 gives English month names, and the expected file
    // names depend on them. LC_ALL and LC_TIME are unset because either would override LANG.
    void initTestCase() {
        UseDeterministicHashes(); // the window's PDF files are compared with orvanta-cli's
        qputenv("LANG", "C.UTF-8");
        qunsetenv("LC_ALL");
        qunsetenv("LC_TIME");
    }
    // The directory is made current before the form exists, so everything the form writes relative
    // to the working directory goes into this test's folder.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir->path());
        reported.clear();
        terminated = false;
        ShowForm();
    }
    // Teardown runs in reverse order. The form is destroyed first, then the old working directory
    // is restored, and only then is the temporary folder removed.
    void cleanup() {
        form.reset();
        QDir::setCurrent(previousDir);
        dir.reset();
    }

    // One row per child widget: its object name, its exact class name, its geometry and its shown
    // text. A zero width marks a label, whose size follows its text, so only its position is
    // checked.
    void components_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QRect>("geometry"); // labels: only the position binds
        QTest::addColumn<QString>("text");
        QTest::addRow("Button2") << "Button2"
                                 << "QPushButton" << QRect(24, 136, 232, 43) << "Anzeigen und Speichern";
        QTest::addRow("Image1") << "Image1"
                                << "orvanta::app::TImage" << QRect(16, 216, 680, 464) << "";
        QTest::addRow("Label1") << "Label1"
                                << "QLabel" << QRect(57, 32, 0, 0) << "Höhe:";
        QTest::addRow("Label2") << "Label2"
                                << "QLabel" << QRect(56, 64, 0, 0) << "Breite:";
        QTest::addRow("SpinEdit1") << "SpinEdit1"
                                   << "orvanta::app::TSpinEdit" << QRect(101, 24, 114, 23) << "500";
        QTest::addRow("SpinEdit2") << "SpinEdit2"
                                   << "orvanta::app::TSpinEdit" << QRect(101, 56, 114, 23) << "500";
        QTest::addRow("Label3") << "Label3"
                                << "QLabel" << QRect(32, 192, 0, 0) << "Vorschau, Teilausschnitt:";
        QTest::addRow("Label4") << "Label4"
                                << "QLabel" << QRect(24, 97, 0, 0) << "Jahr, Monat:";
        QTest::addRow("SpinEdit3") << "SpinEdit3"
                                   << "orvanta::app::TSpinEdit" << QRect(101, 89, 86, 23) << "2017";
        QTest::addRow("SpinEdit4") << "SpinEdit4"
                                   << "orvanta::app::TSpinEdit" << QRect(200, 88, 50, 23) << "1";
        QTest::addRow("Button1") << "Button1"
                                 << "QPushButton" << QRect(312, 89, 104, 32) << "Zahlen Font";
        QTest::addRow("Button3") << "Button3"
                                 << "QPushButton" << QRect(312, 57, 104, 32) << "Wochentage Font";
        QTest::addRow("Button4") << "Button4"
                                 << "QPushButton" << QRect(312, 24, 104, 32) << "Monat Font";
        QTest::addRow("ColorBox1") << "ColorBox1"
                                   << "orvanta::app::TColorBox" << QRect(471, 44, 162, 24) << "clGray";
        QTest::addRow("ColorBox2") << "ColorBox2"
                                   << "orvanta::app::TColorBox" << QRect(472, 81, 160, 24) << "clWhite";
        QTest::addRow("Button5") << "Button5"
                                 << "QPushButton" << QRect(448, 128, 208, 74) << "Komplettes Jahr speichern";
        QTest::addRow("Button6") << "Button6"
                                 << "QPushButton" << QRect(312, 120, 104, 33) << "KW Font";
        QTest::addRow("Button7") << "Button7"
                                 << "QPushButton" << QRect(344, 182, 72, 25) << "Info";
    }
    void components() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // A missing child would make every later step dereference null, so the name is reported
        // and the row stops here.
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
        QCOMPARE(w->parentWidget(), form.get());
        if (geometry.width() == 0) QCOMPARE(w->pos(), geometry.topLeft());
        else QCOMPARE(w->geometry(), geometry);
        QString shown;
        // At most one of these casts succeeds. The TImage row matches none of them, and its text
        // stays empty, as its row expects.
        if (auto* b = qobject_cast<QPushButton*>(w)) shown = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        if (auto* s = qobject_cast<TSpinEdit*>(w)) shown = s->Text();
        if (auto* c = qobject_cast<TColorBox*>(w)) shown = c->currentText();
        QCOMPARE(shown, text);
    }

    void window() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Orvanta"));
        QCOMPARE(form->size(), QSize(830, 782));
        QCOMPARE(form->pos(), QPoint(561, 193));
        // Counts direct children that carry an object name. The viewport name is skipped because
        // it is one a scroll area gives its own child, not one of the form's components.
        int components = 0;
        for (QObject* child : form->children())
            if (!child->objectName().isEmpty() && child->objectName() != "qt_scrollarea_viewport") ++components;
        QCOMPARE(components, 22);
        for (const char* name : {"FontDialog1", "FontDialog2", "FontDialog3", "FontDialog4"})
            QVERIFY(form->findChild<TFontDialog*>(QString::fromLatin1(name)) != nullptr);
        QVERIFY(!form->Image1->HasPicture());
    }

    void tabOrder() {
        // The list ends with Button2 again, so the last Tab must wrap focus around to the first
        // widget.
        const std::vector<QWidget*> expected = {form->Button2,   form->SpinEdit1, form->SpinEdit2, form->SpinEdit3,
                                                form->SpinEdit4, form->Button1,   form->Button3,   form->Button4,
                                                form->ColorBox1, form->ColorBox2, form->Button5,   form->Button6,
                                                form->Button7,   form->Button2};
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Button2->setFocus();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // A composite widget such as the spin edit can hand its focus to an inner editor
            // through a focus proxy. In that case the proxy is what focusWidget reports.
            QWidget* want = expected[i]->focusProxy() ? expected[i]->focusProxy() : expected[i];
            QVERIFY2(QApplication::focusWidget() == want,
                     qPrintable(QString("step %1: %2")
                                    .arg(i)
                                    .arg(QApplication::focusWidget()
                                             ? QApplication::focusWidget()->parentWidget()->objectName() + "/" +
                                                   QApplication::focusWidget()->objectName()
                                             : "none")));
            // Tab is sent to whichever widget holds focus at this step, so the order is checked
            // exactly as a keyboard user would walk it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    void defaultsAfterShow() {
        // The settings pass through PrepareRequest, the same path a job takes. std::get throws if
        // the prepared page is not a grid page request.
        const auto r = std::get<TGridPageRequest>(PrepareRequest(form->ReadSettings()).Page);
        QCOMPARE(r.Hoehe, 500);
        QCOMPARE(r.Breite, 500);
        QCOMPARE(r.Jahr, 2017);
        QCOMPARE(r.Monat, 1);
        QVERIFY(r.ZahlenFont == (TFontSpec{"Arial", 10, 0, 0}));
        QVERIFY(r.WochentageFont == (TFontSpec{"Arial", 14, fsBold, 0}));
        QVERIFY(r.MonatFont == (TFontSpec{"Arial", 16, fsBold, 0}));
        QVERIFY(r.KWFont == (TFontSpec{"Arial", 10, 0, 0}));
        // These values match the colour boxes' initial entries, clGray and clWhite. Colours are
        // kept with red in the low byte: clRed is 0x0000FF (see colorSelected).
        QCOMPARE(r.MonatFarbe, 0x808080u);
        QCOMPARE(r.HintergrundFarbe, 0xFFFFFFu);
    }

    // ---- spin edit ----

    void spinTyping_data() {
        // The typed text, what the editor then shows, and what Value reads. The shown text may
        // stay out of range while Value clamps it. For example, 13 in the month shows 13 but reads
        // 12, and 0 in the height reads 1.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("value");
        QTest::addRow("0 into the height") << "SpinEdit1"
                                           << "0"
                                           << "0" << 1;
        QTest::addRow("100000 into the width") << "SpinEdit2"
                                               << "100000"
                                               << "100000" << 99999;
        // An emptied field keeps the last valid value, here the default year 2017.
        QTest::addRow("year emptied") << "SpinEdit3"
                                      << ""
                                      << "" << 2017;
        QTest::addRow("13 into the month") << "SpinEdit4"
                                           << "13"
                                           << "13" << 12;
        QTest::addRow("minus 3 into the month") << "SpinEdit4"
                                                << "-3"
                                                << "-3" << 1;
        QTest::addRow("lone minus") << "SpinEdit4"
                                    << "-"
                                    << "-" << 1;
        // Non-digits are dropped as they are typed, so 2a0x1b8 leaves 2018. In the same way, the
        // decimal point in 2.5 is refused, leaving 25.
        QTest::addRow("letters are refused") << "SpinEdit3"
                                             << "2a0x1b8"
                                             << "2018" << 2018;
        QTest::addRow("separator is refused") << "SpinEdit1"
                                              << "2.5"
                                              << "25" << 25;
        QTest::addRow("plus sign") << "SpinEdit1"
                                   << "+7"
                                   << "+7" << 7;
    }
    void spinTyping() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, value);
        auto* s = form->findChild<TSpinEdit*>(field);
        // Select-all plus Backspace clears the default first. keyClicks then goes through the
        // editor's key filtering, which setText would bypass.
        s->Edit()->setFocus();
        s->Edit()->selectAll();
        QTest::keyClick(s->Edit(), Qt::Key_Backspace);
        QTest::keyClicks(s->Edit(), typed);
        QCOMPARE(s->Text(), shown);
        QCOMPARE(s->Value(), value);
    }

    // setText is not filtered like typing, so the value is parsed as a number and rounded half to
    // even: 2.5 gives 2 and 3.5 gives 4. 4e2 is read as 400, and text that is not a number leaves
    // the previous 400.
    void spinPasteAndRounding() {
        auto* s = form->SpinEdit1;
        s->Edit()->setText(QStringLiteral("2.5")); // pasted text is not filtered
        QCOMPARE(s->Value(), 2);                   // a half goes to even
        s->Edit()->setText(QStringLiteral("3.5"));
        QCOMPARE(s->Value(), 4);
        s->Edit()->setText(QStringLiteral("4e2"));
        QCOMPARE(s->Value(), 400);
        s->Edit()->setText(QStringLiteral("12abc"));
        QCOMPARE(s->Value(), 400); // not a number: the value stays
    }

    void spinArrows() {
        auto* s = form->SpinEdit4;
        s->Edit()->setFocus();
        // Up from the month's default 1 gives 2. The two Downs then stop at the minimum of 1, not
        // at 0.
        QTest::keyClick(s->Edit(), Qt::Key_Up);
        QCOMPARE(s->Value(), 2);
        QCOMPARE(s->Text(), QStringLiteral("2"));
        QTest::keyClick(s->Edit(), Qt::Key_Down);
        QTest::keyClick(s->Edit(), Qt::Key_Down);
        QCOMPARE(s->Value(), 1);
        QCOMPARE(s->Text(), QStringLiteral("1"));
        // 99 reads as 12 after clamping. Up from 12 stays at 12 and rewrites the shown text to
        // match.
        s->Edit()->setText(QStringLiteral("99"));
        QTest::keyClick(s->Edit(), Qt::Key_Up); // from 12, limited
        QCOMPARE(s->Text(), QStringLiteral("12"));
        s->SetValue(5);
        QCOMPARE(s->Text(), QStringLiteral("5"));
    }

    // ---- colour boxes ----

    void colorEntries() {
        // The entries are exactly the 51 of NamedColors, in that table's order. The clNone and
        // clDefault names are not offered.
        QCOMPARE(form->ColorBox1->count(), 51);
        for (int i = 0; i < 51; ++i)
            QCOMPARE(form->ColorBox1->itemText(i).toStdString(), std::string(NamedColors[i].Name));
        QCOMPARE(form->ColorBox1->itemText(0), QStringLiteral("clBlack"));
        QCOMPARE(form->ColorBox1->itemText(50), QStringLiteral("clForm"));
        QCOMPARE(form->ColorBox1->findText(QStringLiteral("clNone")), -1);
        QCOMPARE(form->ColorBox1->findText(QStringLiteral("clDefault")), -1);
    }

    void colorSelected() {
        TColorBox* box = form->ColorBox2;
        // A colour that no entry has clears the selection but is still returned by Selected, so an
        // unlisted colour survives a round trip through the box.
        box->SetSelected(0x123456); // no entry has it: nothing selected, the colour kept
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->Selected(), 0x123456u);
        box->SetSelected(0x0000FF);
        QCOMPARE(box->currentText(), QStringLiteral("clRed"));
        box->setCurrentIndex(box->findText(QStringLiteral("clBtnFace")));
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices.
        // Emitting it by hand is what makes Selected take the new entry's value.
        emit box->activated(box->currentIndex()); // as a user's pick
        // clBtnFace keeps its entry's own value rather than an RGB.
        // systemColoursComeFromTheDesktop shows it being turned into the desktop's colour when the
        // page is drawn.
        QCOMPARE(box->Selected(), 0x8000000Fu);
    }

    // ---- error report ----

    void errorReportText_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("first");
        QTest::addRow("full stop added") << QByteArray("Range check error") << "Range check error.";
        QTest::addRow("no second full stop") << QByteArray("Done.") << "Done.";
        QTest::addRow("empty") << QByteArray() << "";
        QTest::addRow("UTF-8 name") << QByteArray("Unable to create file \"monat_M\xC3\xA4rz.bmp\"")
                                    << QString::fromUtf8("Unable to create file \"monat_März.bmp\".");
        // Bytes that are not valid UTF-8 are read as Windows-1252, so E4 becomes ä and 80 becomes
        // €.
        QTest::addRow("ANSI bytes") << QByteArray("M\xE4rz \x80") << QString::fromUtf8("März €.");
    }
    void errorReportText() {
        QFETCH(QByteArray, message);
        QFETCH(QString, first);
        // The report is the message's first paragraph, a blank line, then two fixed lines telling
        // what OK and Cancel do, all joined with CRLF.
        QCOMPARE(ErrorReportText({message.constData(), static_cast<std::size_t>(message.size())}),
                 first + "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
    }

    // The menus' own box words every part in German; what the system or a job already says in
    // German stays as it is.
    void menuErrorText_data() {
        // The error column picks one of the throwing lambdas in menuErrorText by index. Each text
        // begins with the menu's name, and a reason or folder given with the error is kept as
        // given.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addRow("file, no reason") << 0 << "Speichern: die Datei „monat_März.bmp“ lässt sich nicht anlegen";
        QTest::addRow("file, reason") << 1
                                      << "Speichern: die Datei „monat_März.bmp“ lässt sich nicht anlegen: "
                                         "Keine Berechtigung (/druck)";
        QTest::addRow("write, reason") << 2
                                       << "Speichern: das Schreiben der Datei ist gescheitert: Auf dem Gerät ist "
                                          "kein Speicherplatz mehr verfügbar (/druck)";
        QTest::addRow("write, no reason") << 3 << "Speichern: das Schreiben der Datei ist gescheitert";
        QTest::addRow("memory") << 4 << "Speichern: nicht genug Arbeitsspeicher";
        QTest::addRow("memory, own words") << 5 << "Speichern: Bild \"a.png\" lässt sich nicht lesen";
        QTest::addRow("setting") << 6 << "Speichern: Querformat gilt nur zusammen mit einem Papier";
        QTest::addRow("other") << 7 << "Speichern: Der Drucker nimmt den Auftrag nicht an";
    }
    void menuErrorText() {
        QFETCH(int, error);
        QFETCH(QString, text);
        const std::vector<std::function<void()>> raise = {
            [] { throw Error::CreateFile("monat_März.bmp"); },
            [] { throw Error::CreateFile("monat_März.bmp", "Keine Berechtigung (/druck)"); },
            [] { throw Error::StreamWrite("Auf dem Gerät ist kein Speicherplatz mehr verfügbar (/druck)"); },
            [] { throw Error::StreamWrite(); },
            [] { throw Error::OutOfMemory(); },
            [] { throw Error(ErrorKind::OutOfMemory, "Bild \"a.png\" lässt sich nicht lesen"); },
            [] {
                throw Error::Setting({TSetting::Landscape, TSettingReason::NeedsPaper, {}});
            },
            [] { throw std::runtime_error("Der Drucker nimmt den Auftrag nicht an"); },
        };
        // QFAIL catches a lambda that returns without throwing. All eight throws are caught here
        // as std::exception.
        try {
            raise[static_cast<std::size_t>(error)]();
            QFAIL("nothing raised");
        } catch (const std::exception& e) { QCOMPARE(MenuErrorText(QStringLiteral("Speichern"), e), text); }
    }

    // Only OK lets the program go on. Escape and the window's close button count the same as
    // Cancel.
    void errorReportBox_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::addRow("OK") << "ok" << true;
        QTest::addRow("Cancel") << "cancel" << false;
        QTest::addRow("Escape") << "escape" << false;
        QTest::addRow("close button") << "close" << false;
    }
    void errorReportBox() {
        QFETCH(QString, answer);
        QFETCH(bool, goesOn);
        QString seenTitle, seenText;
        QStringList buttons;
        bool critical = false, okIsDefault = false;
        // The checks run inside the box's own modal loop. A failing QVERIFY there leaves only the
        // lambda, but the failure is still recorded for this test.
        WhenModalOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            seenTitle = box->windowTitle();
            seenText = box->text();
            critical = box->icon() == QMessageBox::Critical;
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            // The ampersand is the button's mnemonic marker. Return triggers the default button,
            // so the ok row depends on OK being that default.
            okIsDefault = box->defaultButton() && box->defaultButton()->text() == "&OK";
            if (answer == "ok") QTest::keyClick(box, Qt::Key_Return);
            else if (answer == "escape") QTest::keyClick(box, Qt::Key_Escape);
            else if (answer == "close") box->close();
            else
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "Cancel") b->click();
        });
        QCOMPARE(ShowErrorReport(form.get(), QStringLiteral("x")), goesOn);
        QCOMPARE(seenTitle, QStringLiteral("Orvanta"));
        QCOMPARE(seenText, QStringLiteral("x"));
        QVERIFY(critical);
        QVERIFY(okIsDefault);
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains("&OK") && buttons.contains("Cancel"));
    }

    void escapedErrorsReachTheReport() {
        // Year 10000 makes the job throw. The escaped error reaches the ReportError hook exactly
        // once, and because the hook returns true the program is not ended.
        form->SpinEdit3->SetValue(10000);
        form->Button2->click();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].startsWith("10000-1-1 is not a valid date specification.\r\n\r\n"));
        QVERIFY(!terminated);
        // No file, hidden ones included, may be left behind by the failed job.
        QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // After OK the job runs again from the start.
        form->SpinEdit3->SetValue(2017);
        // With a valid year the same button works again and produces no second report.
        form->Button2->click();
        QCOMPARE(reported.size(), 1);
        QVERIFY(QFile::exists(File("monat_January.bmp")));
    }

    void cancelAndFailingReportEndTheProgram() {
        form->SpinEdit3->SetValue(70000);
        // A hook that answers false (Cancel) ends the program. A hook that itself throws ends it
        // too.
        form->ReportError = [](const QString&) { return false; };
        form->Button2->click();
        QVERIFY(terminated);
        terminated = false;
        form->ReportError = [](const QString&) -> bool { throw std::runtime_error("report failed"); };
        form->Button2->click();
        QVERIFY(terminated);
    }

    void infoBox() {
        QString title, text;
        QStringList buttons;
        // The icon starts as Critical, so the NoIcon check below proves that the lambda actually
        // saw the box.
        QMessageBox::Icon icon = QMessageBox::Critical;
        WhenModalOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        form->Button7->click();
        QCOMPARE(title, QStringLiteral("Orvanta"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        // Exactly one newline, that is, two lines of text.
        QCOMPARE(text.count('\n'), 1);
        QCOMPARE(buttons, QStringList{"&OK"});
        QVERIFY(reported.isEmpty());
    }

    // ---- font buttons ----

    void fontChooser_data() {
        // The weight the dialog is given, whether it is accepted, and the style expected
        // afterwards. Weight 600 and above counts as bold and 500 does not. The style column is
        // unused when the dialog is cancelled.
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("style");
        QTest::addRow("semi-bold counts as bold") << 600 << true << int(fsBold | fsItalic);
        QTest::addRow("medium does not") << 500 << true << int(fsItalic);
        QTest::addRow("cancel changes nothing") << 900 << false << -1;
    }
    void fontChooser() {
        QFETCH(int, weight);
        QFETCH(bool, confirm);
        QFETCH(int, style);
        // Button4 opens the month font, held by FontDialog3, whose defaults (Arial 16 bold) the
        // dialog must show first.
        const TFontHolder before = form->FontDialog3->Font;
        WhenModalOpens([&](QWidget* w) {
            auto* d = qobject_cast<QDialog*>(w);
            QVERIFY(d);
            QCOMPARE(d->findChild<QComboBox*>("face")->currentText(), QStringLiteral("Arial"));
            QCOMPARE(d->findChild<QSpinBox*>("size")->value(), 16);
            // Every size the command line accepts, and no other.
            QCOMPARE(d->findChild<QSpinBox*>("size")->minimum(), limits::kFontSizeMin);
            QCOMPARE(d->findChild<QSpinBox*>("size")->maximum(), limits::kFontSizeMax);
            auto* weights = d->findChild<QComboBox*>("weight");
            QCOMPARE(weights->currentData().toInt(), 700); // opens with the holder's bold
            weights->setCurrentIndex(weights->findData(weight));
            d->findChild<QSpinBox*>("size")->setValue(30);
            d->findChild<QCheckBox*>("italic")->setChecked(true);
            auto* colors = d->findChild<QComboBox*>("color");
            colors->setCurrentIndex(colors->findText("clRed"));
            auto* box = d->findChild<QDialogButtonBox*>();
            box->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        form->Button4->click();
        const TFontHolder& after = form->FontDialog3->Font;
        // Cancelling changes neither the font nor the preview, which still has no picture.
        if (!confirm) {
            QVERIFY(after.Spec() == before.Spec());
            QVERIFY(!form->Image1->HasPicture());
            return;
        }
        // clRed picked in the dialog arrives as 0x0000FF, red in the low byte.
        QVERIFY(after.Spec() == (TFontSpec{"Arial", 30, static_cast<TFontStyles>(style), 0x0000FF}));
        // Copied into the preview's canvas, which had to be made first, at the preview's size.
        QVERIFY(form->Image1->HasPicture());
        // 680 is the preview's width from its geometry in the components table.
        QCOMPARE(form->Image1->Surface().Width(), 680);
        QVERIFY(form->Image1->Canvas().Font() == after.Spec());
        // The other roles keep their fonts.
        QVERIFY(form->FontDialog1->Font.Spec() == (TFontSpec{"Arial", 10, 0, 0}));
    }

    // ---- jobs ----

    void pageMatchesTheCommandLine() {
        // With the defaults the page is 500×500. 750054 bytes is 500·500·3 pixel bytes plus a
        // 54-byte header, and since each 1500-byte row is a multiple of 4 there is no row padding.
        form->Button2->click();
        QVERIFY(reported.isEmpty());
        QCOMPARE(form->Image1->size(), QSize(500, 500));
        const std::string fromWindow = ReadFile(File("monat_January.bmp"));
        QCOMPARE(fromWindow.size(), std::size_t{750054});

        QTemporaryDir cliDir;
        // The command line run with no arguments in its own folder must write the very same bytes.
        const auto run = orvanta::testing::RunProcess(ORVANTA_CLI, {}, cliDir.path().toStdString());
        QCOMPARE(run.status, 0);
        QVERIFY(ReadFile(cliDir.filePath("monat_January.bmp")) == fromWindow);

        // The preview shows the page's pixels, one for one.
        const QImage shot = form->Image1->grab(QRect(0, 0, 500, 216)).toImage();
        const TSurface& s = form->Image1->Surface();
        for (const QPoint p : {QPoint(10, 10), QPoint(499, 30), QPoint(100, 61), QPoint(62, 100), QPoint(300, 200)}) {
            const TRgb c = s.Pixel(p.x(), p.y());
            QCOMPARE(shot.pixelColor(p), QColor(c.R, c.G, c.B));
        }
    }

    // Each font holder feeds its own role: with four different fonts the window's page
    // equals the command line's with the same four fonts in their roles.
    void distinctFontsPerRole() {
        form->SpinEdit1->SetValue(300);
        form->SpinEdit2->SetValue(420);
        form->SpinEdit4->SetValue(3);
        form->FontDialog1->Font.Size = 12; // day numbers
        form->FontDialog1->Font.Style = fsItalic;
        form->FontDialog2->Font.Name = "Liberation Serif"; // weekday names
        form->FontDialog3->Font.Color = 0x0000FF;          // month name
        form->FontDialog4->Font.Size = 7;                  // week numbers
        form->FontDialog4->Font.Style = fsBold;
        form->Button2->click();
        QVERIFY(reported.isEmpty());
        QTemporaryDir cliDir;
        // The month font's colour 0x0000FF in the window corresponds to #FF0000 on the command
        // line.
        const auto run =
            orvanta::testing::RunProcess(ORVANTA_CLI,
                                         {"--height=300", "--width=420", "--month=3", "--day-font=Arial:12:italic",
                                          "--weekday-font=Liberation Serif:14:bold",
                                          "--month-font=Arial:16:bold:#FF0000", "--week-font=Arial:7:bold"},
                                         cliDir.path().toStdString());
        QCOMPARE(run.status, 0);
        QVERIFY(ReadFile(cliDir.filePath("monat_March.bmp")) == ReadFile(File("monat_March.bmp")));
    }

    // 2000 is a leap year because it divides by 400, while 1900 divides by 100 but not by 400 and
    // so is common.
    void wholeYear_data() {
        QTest::addColumn<int>("year");
        QTest::addRow("leap year 2016") << 2016;
        QTest::addRow("century leap year 2000") << 2000;
        QTest::addRow("common year 1900") << 1900;
    }
    void wholeYear() {
        QFETCH(int, year);
        form->SpinEdit1->SetValue(90);
        form->SpinEdit2->SetValue(120);
        form->SpinEdit3->SetValue(year);
        form->Button5->click();
        QVERIFY(reported.isEmpty());
        // The year job leaves the month field at the last month it wrote.
        QCOMPARE(form->SpinEdit4->Text(), QStringLiteral("12"));
        QTemporaryDir cliDir;
        const auto run = orvanta::testing::RunProcess(
            ORVANTA_CLI, {"--whole-year", "--height=90", "--width=120", "--year=" + std::to_string(year)},
            cliDir.path().toStdString());
        QCOMPARE(run.status, 0);
        const QStringList names = QDir(cliDir.path()).entryList(QDir::Files);
        QCOMPARE(names.size(), 12);
        // Each of the command line's twelve files must have a window twin with the same name and
        // the same bytes.
        for (const QString& n : names) QVERIFY2(ReadFile(File(n)) == ReadFile(cliDir.filePath(n)), qPrintable(n));
    }

    void wholeYearStopsAtAReadOnlyMarch() {
        form->SpinEdit1->SetValue(40);
        form->SpinEdit2->SetValue(40);
        {
            std::ofstream(File("monat_March.bmp").toStdString()) << "old march";
            std::ofstream(File("monat_April.bmp").toStdString()) << "old april";
        }
        // Permissions are replaced, not added to, so March becomes read-only for its owner while
        // April stays writable.
        std::filesystem::permissions(File("monat_March.bmp").toStdString(), std::filesystem::perms::owner_read);
        form->Button5->click();
        QCOMPARE(reported.size(), 1);
        // The seed's text, the reason in German and the folder, then the seed's report.
        QVERIFY2(reported[0].startsWith(QString::fromUtf8("Unable to create file \"monat_March.bmp\": die Datei ist "
                                                          "schreibgeschützt (") +
                                        QDir(dir->path()).canonicalPath() + ").\r\n"),
                 qPrintable(reported[0]));
        // The job stopped at March: January and February were written, March and April keep their
        // old text, the month field shows 3, and no fifth file is left behind.
        QCOMPARE(form->SpinEdit4->Value(), 3);
        QVERIFY(QFile::exists(File("monat_January.bmp")));
        QVERIFY(QFile::exists(File("monat_February.bmp")));
        QCOMPARE(ReadFile(File("monat_March.bmp")), std::string("old march"));
        QCOMPARE(ReadFile(File("monat_April.bmp")), std::string("old april"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    void wholeYearOfAYearTooLate() {
        // The month is set to 5 so the check below shows the job resetting it to 1 before failing
        // on January.
        form->SpinEdit4->SetValue(5);
        form->SpinEdit3->SetValue(10000);
        form->Button5->click();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].startsWith("10000-1-1 is not a valid date specification."));
        QCOMPARE(form->SpinEdit4->Value(), 1);
        QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void previewOfAHugePageCopiesOnlyWhatShows() {
        // 30000·30000 pixels at 3 bytes each is 2.7·10⁹ bytes, which the test needs without
        // touching most of it.
        if (AvailableMemoryBytes() < (4ull << 30)) QSKIP("needs 4 GiB of free memory for the untouched page");
        form->Image1->SetPageSize(30000, 30000);
        TSurface& page = form->Image1->Canvas().Surface();
        page.Resize(30000, 30000); // 2.7 GB
        // Only a 30×20 corner is painted red. The preview sits at (16, 216) in the form, so form
        // point (21, 221) falls in the red area and (56, 221) lies beyond it.
        page.FillRect(0, 0, 30, 20, {255, 0, 0});
        const long before = orvanta::testing::ResidentKiB();
        const QImage shot = form->grab().toImage(); // paints the part inside the window
        QCOMPARE(shot.pixelColor(16 + 5, 216 + 5), QColor(255, 0, 0));
        QCOMPARE(shot.pixelColor(16 + 40, 216 + 5), QColor(0, 0, 0));
#if !defined(__SANITIZE_ADDRESS__)
        // Painting the window may raise resident memory by less than 64 MiB, so only the visible
        // part of the page is read. The check is left out under AddressSanitizer.
        QVERIFY2(orvanta::testing::ResidentKiB() - before < 64 * 1024,
                 qPrintable(QString::number(orvanta::testing::ResidentKiB() - before)));
#endif
    }

    void soakThousandJobs() {
        long afterWarmUp = 0;
        for (int job = 0; job < 1000; ++job) {
            // The sizes and month cycle with the job number. For job 13, that gives a height of
            // 40+3·11=73, a width of 50+6·9=104 and month 2.
            form->SpinEdit1->SetValue(40 + job % 5 * 11);
            form->SpinEdit2->SetValue(50 + job % 7 * 9);
            form->SpinEdit4->SetValue(1 + job % 12);
            form->Button2->click();
            QApplication::processEvents(); // the preview repaints, as between two clicks
            // Resident size is sampled after 100 warm-up jobs. The other 900 may add under 2 MiB.
            if (job == 99) afterWarmUp = orvanta::testing::ResidentKiB();
        }
        QVERIFY(reported.isEmpty());
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(orvanta::testing::ResidentKiB() - afterWarmUp < 2048,
                 qPrintable(QString::number(orvanta::testing::ResidentKiB() - afterWarmUp)));
#endif
    }

    void localeChangeReloadsTheMonthNames() {
        if (!orvanta::testing::HasLocale("de_DE.UTF-8")) QSKIP("locale de_DE.UTF-8 is not installed");
        // The names start out English because of the LANG set in initTestCase.
        QCOMPARE(LongMonthName(form->Context().MonthNames, 3), std::string("March"));
        qputenv("LANG", "de_DE.UTF-8");
        QEvent change(QEvent::LocaleChange);
        // The LocaleChange event makes the form reload its month names from LANG at that moment.
        // LANG is restored right after, yet the German names stay, so the form keeps the names it
        // loaded.
        QApplication::sendEvent(form.get(), &change);
        qputenv("LANG", "C.UTF-8");
        QCOMPARE(LongMonthName(form->Context().MonthNames, 3), std::string("M\xC3\xA4rz"));
    }

    void systemColoursComeFromTheDesktop() {
        // The saved palette is put back after the job, so later tests see the usual colours.
        const QPalette saved = QApplication::palette();
        QPalette p = saved;
        p.setColor(QPalette::Button, QColor(12, 34, 56));
        QApplication::setPalette(p);
        QApplication::processEvents();
        form->SpinEdit1->SetValue(40);
        form->SpinEdit2->SetValue(40);
        form->ColorBox2->setCurrentIndex(form->ColorBox2->findText(QStringLiteral("clBtnFace")));
        emit form->ColorBox2->activated(form->ColorBox2->currentIndex());
        form->Button2->click();
        QApplication::setPalette(saved);
        QVERIFY(reported.isEmpty());
        // clBtnFace as background is resolved from the palette's Button colour when the job draws.
        // (39, 39) is the last pixel of the 40×40 page.
        QVERIFY(form->Image1->Surface().Pixel(39, 39) == (TRgb{12, 34, 56}));
    }

    void monthNamesFollowTheLocale() {
        if (!orvanta::testing::HasLocale("de_DE.UTF-8")) QSKIP("locale de_DE.UTF-8 is not installed");
        TJobContext context = form->Context();
        // The context's month names also build the file names, so German names produce
        // monat_März.bmp.
        context.MonthNames = LoadMonthNamesFrom("de_DE.UTF-8");
        form->SetContext(context);
        form->SpinEdit4->SetValue(3);
        form->Button2->click();
        QVERIFY(QFile::exists(File(QString::fromUtf8("monat_März.bmp"))));
    }
};

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WindowTest)
#include "app_test.moc"
