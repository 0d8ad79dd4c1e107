// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "color_box.hpp"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace orvanta::app {

namespace {

// Role under which each entry keeps its TColor; the delegate, Selected, SetSelected and paintEvent
// all read through this one constant.
constexpr int kValueRole = Qt::UserRole + 1;

// Draws each row of the open list with PaintColorEntry, reading the box's SystemPalette at paint
// time, so a palette change shows on the next repaint.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(TColorBox* box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        PaintColorEntry(*painter, option.rect, index.data(Qt::DisplayRole).toString(), index.data(kValueRole).toUInt(),
                        option.state & QStyle::State_Selected, option.palette, box_->SystemPalette);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width grows by 18 for the swatch column PaintColorEntry keeps before the caption;
        // rows are 16 high, which leaves a swatch 16 - 6 = 10 pixels tall.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 18, 16};
    }

private:
    // Not owned: the box is the delegate's QObject parent and outlives it.
    const TColorBox* box_;
};

} // namespace

void PaintColorEntry(QPainter& painter, const QRect& rect, const QString& caption, TColor value, bool selected,
                     const QPalette& palette, const TSystemPalette& systemPalette) {
    // save and restore leave the caller's pen and brush as they were, since the closed box paints
    // with its own QStylePainter.
    painter.save();
    painter.fillRect(rect, selected ? palette.highlight() : palette.base());
    // System colours go through systemPalette, so their swatches show the desktop's value and not
    // a fixed one.
    const TRgb c = ResolveColor(value, systemPalette);
    // For a 24-pixel-high rect at (0,0) the swatch is 14 by 18 pixels at (3,3).
    const QRect swatch(rect.left() + 3, rect.top() + 3, 14, rect.height() - 6);
    painter.fillRect(swatch, QColor(c.R, c.G, c.B));
    painter.setPen(Qt::black);
    // Shrunk by one so that the frame's right and bottom edges fall inside the filled swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter.drawText(rect.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.restore();
}

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setItemDelegate(new EntryDelegate(this));
    for (const TNamedColor& c : NamedColors) {
        addItem(QString::fromUtf8(c.Name.data(), static_cast<qsizetype>(c.Name.size())));
        // count() - 1 is the row just added, so each entry's value sits beside its name.
        setItemData(count() - 1, c.Value, kValueRole);
    }
    setCurrentIndex(0); // the first entry with the current colour, clBlack
    // activated fires only on the user's choice, not on setCurrentIndex, so current_ follows the
    // user's picks while SetSelected sets it itself.
    connect(this, &QComboBox::activated, this, [this](int index) { current_ = itemData(index, kValueRole).toUInt(); });
}

TColor TColorBox::Selected() const {
    const int i = currentIndex();
    // With an entry shown its value wins; at index -1 (a colour no entry has) the colour last set
    // is returned, so an unlisted colour survives a read.
    return i >= 0 ? itemData(i, kValueRole).toUInt() : current_;
}

void TColorBox::SetSelected(TColor color) {
    // current_ starts as clBlack, so SetSelected(clBlack) on a new box returns here and relies on
    // the constructor having shown entry 0.
    if (color == current_) return;
    current_ = color;
    setCurrentIndex(findData(color, kValueRole)); // -1, nothing shown, when no entry has it
}

void TColorBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Cleared so the style draws only the frame and the arrow, not the caption a second time.
    option.currentText.clear(); // the entry is drawn below, with its swatch
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    const int i = currentIndex();
    // Index -1 leaves the field empty: a colour with no entry shows neither swatch nor name.
    if (i < 0) return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Always painted as not selected, since the closed box has no highlighted row.
    PaintColorEntry(p, field, itemText(i), itemData(i, kValueRole).toUInt(), false, palette(), SystemPalette);
}

} // namespace orvanta::app
