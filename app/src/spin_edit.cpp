// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spin_edit.hpp"

#include "spin_value.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace orvanta::app {

// min_ and max_ are declared before value_, so Limit in this initializer list already sees both
// bounds. minValue must not exceed maxValue, as std::clamp requires.
TSpinEdit::TSpinEdit(int minValue, int maxValue, int value, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(new QToolButton(this)), down_(new QToolButton(this)),
      min_(minValue), max_(maxValue), value_(Limit(value)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // The arrow buttons never take focus, so typing stays in the edit, and holding one repeats the
    // step.
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    // The filter lets eventFilter see each key before the line edit handles it.
    edit_->installEventFilter(this);
    edit_->setText(QString::number(static_cast<qlonglong>(value_)));

    connect(edit_, &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

std::int32_t TSpinEdit::Value() const { return SpinValueToInt(value_); }

QString TSpinEdit::Text() const { return edit_->text(); }

double TSpinEdit::Limit(double v) const { return std::clamp(v, static_cast<double>(min_), static_cast<double>(max_)); }

void TSpinEdit::SetValue(double value) {
    // The limited value is compared, not the raw one. Example: with max 10 and value_ 10,
    // SetValue(12) limits to 10 and returns, so the text is not rewritten even if it reads "10.0".
    if (Limit(value) == value_) return; // the value it already holds: nothing happens
    ShowValue(Limit(value));
}

void TSpinEdit::ShowValue(double value) {
    value_ = value;
    const QSignalBlocker quiet(edit_); // the text follows the value, not the other way round
    // The value is shown rounded with ties to even, so 2.5 shows "2" while value_ stays 2.5.
    edit_->setText(QString::number(std::nearbyint(value_), 'f', 0));
}

void TSpinEdit::TextChanged(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const QByteArray sep = QLocale().decimalPoint().toUtf8();
    // The locale's decimal point is passed as the separator. With a comma, "2,5" gives 2.5. A text
    // that does not parse, such as "-" while typing, leaves value_ as it was.
    if (const auto v = ParseSpinText({utf8.constData(), static_cast<std::size_t>(utf8.size())},
                                     {sep.constData(), static_cast<std::size_t>(sep.size())}))
        value_ = Limit(*v);
}

// Steps start from the unrounded value_. Example: 2.5 up gives 3.5, which is shown as "4".
void TSpinEdit::Step(int delta) { ShowValue(Limit(value_ + delta)); }

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
        // Typed characters are filtered; keys without a printable character
        // (navigation, Backspace, shortcuts such as paste) are not.
        const QString typed = key->text();
        // Only printable characters typed without Ctrl or Alt are filtered, so shortcuts pass. A
        // separator or an exponent can therefore arrive only by pasting.
        if (!typed.isEmpty() && typed.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar c = typed.at(0);
            const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
            if (!allowed) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent*) {
    // The buttons are at most 17 pixels wide, or a third of a narrow widget. With height 25, the
    // up button gets 12 pixels and the down button 13.
    const int buttonWidth = std::min(17, width() / 3);
    const int half = height() / 2;
    edit_->setGeometry(0, 0, width() - buttonWidth, height());
    up_->setGeometry(width() - buttonWidth, 0, buttonWidth, half);
    down_->setGeometry(width() - buttonWidth, half, buttonWidth, height() - half);
}

} // namespace orvanta::app
