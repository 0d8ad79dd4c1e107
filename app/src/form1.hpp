// The main window. A click takes this path:
//   Button2 -> Button2Click -> Guard -> MonthPageJob: ReadRequest (spin edits, font
//   holders, colour boxes) -> RunMonthPageJob (render: DrawMonthPage on Image1's canvas;
//   export: SaveMonthImage) -> Image1 repaints from its surface when the handler returns.
// Button5Click runs the same job once per month. An error leaves the job where it arose
// and reaches the error report through the handler's one Guard.
#pragma once

#include "color_box.hpp"
#include "font_dialog.hpp"
#include "image.hpp"
#include "spin_edit.hpp"

#include "orvanta/page.hpp"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orvanta::app {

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

    // The request of a month-page job, read from the controls.
    TPageRequest ReadRequest() const;

    // How an escaped error is reported: true goes on, false ends the program.
    // Tests replace it so that no modal box blocks them.
    std::function<bool(const QString& text)> ReportError;
    // How the program ends after Cancel or a failing report.
    std::function<void()> Terminate;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void MonthPageJob();
    void ChooseFont(TFontDialog* dialog);
    template <class F>
    void Guard(F&& handler);
};

// Copies the desktop's palette into the render layer's system colours.
void SyncSystemPalette();

} // namespace orvanta::app
