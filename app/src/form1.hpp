// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window. A click takes this path:
//   Button2 -> Button2Click -> Guard -> ReadSettings (spin edits, font holders, colour
//   boxes) -> PlanJob -> RunMonthPageJob with the window's Context (screen resolution, desktop
//   palette, the locale's month names) on Image1's canvas -> Image1 repaints from its
//   surface when the handler returns.
// Button5Click runs the year job, which sets SpinEdit4 before each month. An error leaves
// the job where it arose and reaches the error report through the handler's one Guard.
#pragma once

#include "color_box.hpp"
#include "font_dialog.hpp"
#include "image.hpp"
#include "spin_edit.hpp"

#include "orvanta/job.hpp"
#include "orvanta/memory.hpp"
#include "orvanta/page.hpp"
#include "orvanta/plan.hpp"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orvanta::app {

// Thrown by a job the user stopped, once it has said so and written nothing.
struct TJobCancelled {};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    TColorBox* ColorBox1;
    TColorBox* ColorBox2;
    TFontDialog* FontDialog1;
    TFontDialog* FontDialog2;
    TFontDialog* FontDialog3;
    TFontDialog* FontDialog4;
    TImage* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    TSpinEdit* SpinEdit1;
    TSpinEdit* SpinEdit2;
    TSpinEdit* SpinEdit3;
    TSpinEdit* SpinEdit4;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void FormShow();

    // What the controls hold, as given.
    TRequestSettings ReadSettings() const;
    // What the window's jobs draw with: the screen's resolution, the desktop's palette
    // and the locale's month names. Kept in step with the desktop's change notices.
    const TJobContext& Context() const noexcept { return context_; }
    void SetContext(const TJobContext& context);

    // How an escaped error is reported: true goes on, false ends the program.
    // Tests replace it so that no modal box blocks them.
    std::function<bool(const QString& text)> ReportError;
    // How the program ends after Cancel or a failing report.
    std::function<void()> Terminate;
    // Runs a handler of the window's frame with the same report of an escaped error.
    // A TJobCancelled is no error: the job has told the user already.
    void Guarded(const std::function<void()>& handler);
    // The process's one font session (it stands for the window's QApplication) and the
    // measurer made from it, for the frame's jobs as for the buttons'.
    TFontEngineSession& Fonts() noexcept { return fonts_; }
    TFontEngineMeasurer& Measurer() noexcept { return measurer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetSystemPalette(const TSystemPalette& palette);
    // The controls' job, planned as every other: the settings, the shared plan, its run.
    TJobPlan PlanFor(const TJobScope& scope);
    TJobContext context_;
    TMachineMemory memory_;
    TFontEngineSession fonts_;
    TFontEngineMeasurer measurer_{fonts_};
    void ChooseFont(TFontDialog* dialog);
    template <class F>
    void Guard(F&& handler);
};

// The system colours as the desktop's palette gives them.
TSystemPalette DesktopSystemPalette();

} // namespace orvanta::app
