// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.hpp"

#include "error_report.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/limits.hpp"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace orvanta::app {

namespace {

// Placed at fixed pixel positions with no layout, so the window does not rearrange when resized.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

// Placed by its top-left corner only; the size comes from the text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(at);
    l->adjustSize(); // labels size themselves to their text
    return l;
}

// Range and start value are set when the spin edit is created, before its geometry.
TSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, int min, int max, int value, QRect geometry) {
    auto* s = new TSpinEdit(min, max, value, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(geometry);
    return s;
}

// DefaultColorColor is given per box; the header says this list has no entry that uses it.
TColorBox* MakeColorBox(QWidget* parent, const char* name, TColor defaultColor, QRect geometry) {
    auto* c = new TColorBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->DefaultColorColor = defaultColor;
    c->setGeometry(geometry);
    return c;
}

// A QObject child of the form, so each holder and its font live as long as the window.
TFontDialog* MakeFontDialog(QObject* parent, const char* name) {
    auto* d = new TFontDialog(parent);
    d->setObjectName(QString::fromLatin1(name));
    return d;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvanta"));
    move(561, 193);
    resize(830, 782);

    // Creation order is the children's stacking order; the tab order is set below.
    Button2 = MakeButton(this, "Button2", QStringLiteral("Anzeigen und Speichern"), {24, 136, 232, 43});
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 216, 680, 464);
    Image1->SetMemoryBudget(&memory_); // a page the machine cannot hold is refused up front
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Höhe:"), {57, 32});
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Breite:"), {56, 64});
    // The spin edits start on the seed's size, year and month; colours and fonts come from the
    // same defaults later, in FormShow.
    const TSeedDefaults& defaults = SeedDefaults();
    SpinEdit1 = MakeSpinEdit(this, "SpinEdit1", limits::kPageSizeMin, limits::kPageSizeMax, defaults.Height,
                             {101, 24, 114, 23});
    SpinEdit2 =
        MakeSpinEdit(this, "SpinEdit2", limits::kPageSizeMin, limits::kPageSizeMax, defaults.Width, {101, 56, 114, 23});
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Vorschau, Teilausschnitt:"), {32, 192});
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Jahr, Monat:"), {24, 97});
    SpinEdit3 = MakeSpinEdit(this, "SpinEdit3", limits::kYearMin, limits::kYearMax, defaults.Year, {101, 89, 86, 23});
    SpinEdit4 =
        MakeSpinEdit(this, "SpinEdit4", limits::kMonthMin, limits::kMonthMax, defaults.Month, {200, 88, 50, 23});
    Button1 = MakeButton(this, "Button1", QStringLiteral("Zahlen Font"), {312, 89, 104, 32});
    Button3 = MakeButton(this, "Button3", QStringLiteral("Wochentage Font"), {312, 57, 104, 32});
    Button4 = MakeButton(this, "Button4", QStringLiteral("Monat Font"), {312, 24, 104, 32});
    ColorBox1 = MakeColorBox(this, "ColorBox1", clSilver, {471, 44, 162, 24});
    ColorBox2 = MakeColorBox(this, "ColorBox2", clWhite, {472, 81, 160, 24});
    Button5 = MakeButton(this, "Button5", QStringLiteral("Komplettes Jahr speichern"), {448, 128, 208, 74});
    Button6 = MakeButton(this, "Button6", QStringLiteral("KW Font"), {312, 120, 104, 33});
    Button7 = MakeButton(this, "Button7", QStringLiteral("Info"), {344, 182, 72, 25});
    FontDialog1 = MakeFontDialog(this, "FontDialog1");
    FontDialog2 = MakeFontDialog(this, "FontDialog2");
    FontDialog3 = MakeFontDialog(this, "FontDialog3");
    FontDialog4 = MakeFontDialog(this, "FontDialog4");

    // Labels and the preview are skipped by Tab; only the widgets in the list below take focus.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, Label4, Image1})
        w->setFocusPolicy(Qt::NoFocus);
    const QWidget* tabOrder[] = {Button2, SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, Button1, Button3,
                                 Button4, ColorBox1, ColorBox2, Button5,   Button6,   Button7};
    // Pairs each widget with the next one: 13 widgets give 12 setTabOrder calls, from Button2 to
    // Button7.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(tabOrder[i]), const_cast<QWidget*>(tabOrder[i + 1]));

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);

    // Guard reports and ends the program only through these two members, not by calling the box or
    // exiting itself.
    ReportError = [this](const QString& text) { return ShowErrorReport(this, text); };
    // Flushes all C streams, then ends with status 0 at once, with no destructors or atexit
    // handlers run and no further events handled.
    Terminate = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
}

// Spontaneous shows come from the window system, e.g. restoring a minimised window; only a show
// the program asks for runs FormShow, so the defaults are not put back then.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guard([this] { FormShow(); });
}

// A locale change reloads the month names into the context and a palette change reads the
// desktop's colours again; both happen before Qt's own handling.
void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) context_.MonthNames = LoadMonthNames();
    if (event->type() == QEvent::PaletteChange) SetSystemPalette(DesktopSystemPalette());
    QWidget::changeEvent(event);
}

void TForm1::SetContext(const TJobContext& context) {
    context_ = context;
    // Goes through SetSystemPalette so that the colour boxes take the new palette along with the
    // context.
    SetSystemPalette(context.Render.Palette);
}

void TForm1::SetSystemPalette(const TSystemPalette& palette) {
    context_.Render.Palette = palette;
    // The context and both colour boxes always hold the same palette; update() repaints the
    // swatches of system colours.
    for (TColorBox* box : {ColorBox1, ColorBox2}) {
        box->SystemPalette = palette;
        box->update();
    }
}

template <class F>
void TForm1::Guard(F&& handler) {
    // No exception may leave a slot; the seed's handlers report their errors here.
    try {
        // A TJobCancelled ends the handler quietly; any other std::exception is shown in the error
        // report.
        handler();
    } catch (const TJobCancelled&) {
    } catch (const std::exception& e) {
        bool goOn = false;
        try {
            // The message goes through ErrorText, then ErrorReportText, then the box; OK returns
            // true and the window goes on.
            goOn = ReportError(ErrorReportText(ErrorText(e)));
        } catch (...) {
            goOn = false; // an error while reporting ends the program, with no box
        }
        // Cancel, Escape or the close button ends the program through Terminate.
        if (!goOn) Terminate();
    }
}

// A non-template entry, so code outside this source can run a std::function under the same
// handling.
void TForm1::Guarded(const std::function<void()>& handler) { Guard(handler); }

void TForm1::FormShow() {
    const TSeedDefaults& defaults = SeedDefaults();
    // SetSelected picks the first entry with the seed's colour, or none when no entry has it.
    ColorBox1->SetSelected(defaults.BandColor);
    ColorBox2->SetSelected(defaults.BackgroundColor);
    // The day and week fonts keep the style their holders have.
    auto set = [](TFontDialog* d, const TFontSpec& font, bool setStyle) {
        d->Font.Name = font.Name;
        d->Font.Color = font.Color;
        d->Font.Size = font.Size;
        // With setStyle false, Style keeps what the holder already had and is never taken from the
        // seed.
        if (setStyle) d->Font.Style = font.Style;
    };
    set(FontDialog1, defaults.DayFont, false);
    set(FontDialog2, defaults.WeekdayFont, true);
    set(FontDialog3, defaults.MonthFont, true);
    set(FontDialog4, defaults.WeekFont, false);
}

TRequestSettings TForm1::ReadSettings() const {
    TRequestSettings settings;
    settings.Height = SpinEdit1->Value();
    settings.Width = SpinEdit2->Value();
    settings.Year = SpinEdit3->Value();
    settings.Month = SpinEdit4->Value();
    // The holders always hold a font and the box a colour: the seed's own is none chosen, so
    // that a layout with a look of its own keeps it.
    const TSeedDefaults& seed = SeedDefaults();
    // A value equal to the seed's becomes nullopt; e.g. a band colour left on the seed's BandColor
    // sends no band colour at all, while any other choice is sent.
    const auto chosen = [](const auto& value, const auto& seedValue) {
        return value == seedValue ? std::nullopt : std::optional(value);
    };
    settings.DayFont = chosen(FontDialog1->Font.Spec(), seed.DayFont);
    settings.WeekdayFont = chosen(FontDialog2->Font.Spec(), seed.WeekdayFont);
    settings.MonthFont = chosen(FontDialog3->Font.Spec(), seed.MonthFont);
    settings.WeekFont = chosen(FontDialog4->Font.Spec(), seed.WeekFont);
    settings.BandColor = chosen(ColorBox1->Selected(), seed.BandColor);
    // The background is always sent, even when it equals the seed's.
    settings.BackgroundColor = ColorBox2->Selected();
    return settings;
}

TJobPlan TForm1::PlanFor(const TJobScope& scope) {
    // The plan uses the form's context, the process's zone name and its own font store; every job
    // goes through here.
    return PlanJob(ReadSettings(), scope, TJobEnvironment{context_, ProcessZoneName(), &fonts_});
}

void TForm1::Button2Click() {
    Guard([this] {
        // Month scope of the month shown in SpinEdit4, with the rest of the settings read from the
        // window.
        const TJobPlan plan = PlanFor(TJobScope::Month(SpinEdit4->Value()));
        // The preview takes the plan's sheet size before the job draws on its canvas.
        Image1->SetPageSize(SheetOf(plan.Page).Breite, SheetOf(plan.Page).Hoehe);
        RunMonthPageJob(plan.Page, plan.Context, measurer_, Image1->Canvas(), TOutputDirectory());
    });
    Image1->update(); // also after a failure: a partly drawn page stays in view
}

void TForm1::Button5Click() {
    Guard([this] {
        const TJobPlan plan = PlanFor(TJobScope::Year());
        Image1->SetPageSize(SheetOf(plan.Page).Breite, SheetOf(plan.Page).Hoehe);
        TYearObserver observer;
        // The month field moves to each month as it starts, so the window shows which one is being
        // drawn.
        observer.MonthStarting = [this](std::int32_t month) { SpinEdit4->SetValue(month); };
        RunYearJob(plan.Page, plan.Context, measurer_, Image1->Canvas(), TOutputDirectory(), observer, plan.YearPage,
                   plan.Cover);
    });
    // Repaints after the year job too, including after a failure or a cancel.
    Image1->update();
}

void TForm1::ChooseFont(TFontDialog* dialog) {
    // The canvas takes the font only after OK; a cancelled chooser changes neither the holder nor
    // the canvas.
    Guard([&] {
        if (!dialog->Execute(this)) return;
        Image1->Canvas().ApplyFont(dialog->Font.Spec());
    });
}

void TForm1::Button1Click() { ChooseFont(FontDialog1); }
void TForm1::Button3Click() { ChooseFont(FontDialog2); }
void TForm1::Button4Click() { ChooseFont(FontDialog3); }
void TForm1::Button6Click() { ChooseFont(FontDialog4); }

void TForm1::Button7Click() {
    Guard([this] {
        QMessageBox box(
            QMessageBox::NoIcon, QStringLiteral("Orvanta"),
            QStringLiteral("Orvanta zeichnet ein Monatsblatt mit Kalenderwochen und speichert es als BMP-Datei.\n"
                           "„Komplettes Jahr speichern“ schreibt alle zwölf Monate des gewählten Jahres."),
            QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("InfoBox"));
        QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        // The info box has a single OK button, which Escape and the close button also answer.
        box.exec();
    });
}

// Starts from the default palette and overwrites the slots that have a Qt colour role; slot 25 is
// not set and keeps its default value.
TSystemPalette DesktopSystemPalette() {
    const QPalette p = QApplication::palette();
    auto c = [&](QPalette::ColorGroup g, QPalette::ColorRole r) {
        const QColor q = p.color(g, r);
        // Each QColor component lies between 0 and 255, so the casts to uint8_t lose nothing.
        return RgbToColor(static_cast<std::uint8_t>(q.red()), static_cast<std::uint8_t>(q.green()),
                          static_cast<std::uint8_t>(q.blue()));
    };
    constexpr auto A = QPalette::Active, I = QPalette::Inactive, D = QPalette::Disabled;
    TSystemPalette s = DefaultSystemPalette();
    s[0] = c(A, QPalette::Mid);              // scroll bar
    s[1] = c(A, QPalette::Dark);             // desktop background
    s[2] = c(A, QPalette::Highlight);        // active caption
    s[3] = c(I, QPalette::Window);           // inactive caption
    s[4] = c(A, QPalette::Window);           // menu
    s[5] = c(A, QPalette::Base);             // window
    s[6] = c(A, QPalette::Shadow);           // window frame
    s[7] = c(A, QPalette::WindowText);       // menu text
    s[8] = c(A, QPalette::Text);             // window text
    s[9] = c(A, QPalette::HighlightedText);  // caption text
    s[10] = c(A, QPalette::Window);          // active border
    s[11] = c(I, QPalette::Window);          // inactive border
    s[12] = c(A, QPalette::Mid);             // application workspace
    s[13] = c(A, QPalette::Highlight);       // highlight
    s[14] = c(A, QPalette::HighlightedText); // highlight text
    s[15] = c(A, QPalette::Button);          // button face
    s[16] = c(A, QPalette::Dark);            // button shadow
    s[17] = c(D, QPalette::Text);            // grey text
    s[18] = c(A, QPalette::ButtonText);      // button text
    s[19] = c(I, QPalette::WindowText);      // inactive caption text
    s[20] = c(A, QPalette::Light);           // button highlight
    s[21] = c(A, QPalette::Shadow);          // 3D dark shadow
    s[22] = c(A, QPalette::Midlight);        // 3D light
    s[23] = c(A, QPalette::ToolTipText);     // tooltip text
    s[24] = c(A, QPalette::ToolTipBase);     // tooltip background
    s[26] = c(A, QPalette::Link);            // hot-tracked item
    s[27] = c(A, QPalette::Highlight);       // active caption gradient
    s[28] = c(I, QPalette::Window);          // inactive caption gradient
    s[29] = c(A, QPalette::Highlight);       // menu highlight
    s[30] = c(A, QPalette::Window);          // menu bar
    s[31] = c(A, QPalette::Window);          // form
    return s;
}

} // namespace orvanta::app
