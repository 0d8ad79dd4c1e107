// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An integer spin edit that keeps a double value beside the text it shows: typing never
// corrects the text, a text that is not a number leaves the value, and the value is
// limited to the bounds. Qt's QSpinBox validates and fixes the text instead.
#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

namespace orvanta::app {

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    TSpinEdit(int minValue, int maxValue, int value, QWidget* parent = nullptr);

    std::int32_t Value() const;  // rounded, a half to even
    void SetValue(double value); // stores the limited value and shows it
    QString Text() const;
    QLineEdit* Edit() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TextChanged(const QString& text);
    void Step(int delta);
    void ShowValue(double value);
    double Limit(double v) const;

    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    int min_, max_;
    double value_;
};

} // namespace orvanta::app
