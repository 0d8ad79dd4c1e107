// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down of the 51 named colours. Each entry shows a swatch and its name; system
// colours show the desktop's current value. Setting Selected picks the first entry with
// that value, or none; reading it gives the entry's value, or the colour set.
#pragma once

#include "orvanta/color.hpp"

#include <QComboBox>

namespace orvanta::app {

class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    TColor Selected() const;
    void SetSelected(TColor color);
    TColor DefaultColorColor = clBlack; // the swatch of a "clDefault" entry; this list has none
    // What the system colours' swatches show; the window keeps it in step with the desktop.
    TSystemPalette SystemPalette = DefaultSystemPalette();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor current_ = clBlack; // until set
};

// Paints one entry: background, a 14-pixel swatch inset by 3 with a black frame, the
// caption from 18 pixels on. Shared by the list and the closed box.
void PaintColorEntry(QPainter& painter, const QRect& rect, const QString& caption, TColor value, bool selected,
                     const QPalette& palette, const TSystemPalette& systemPalette);

} // namespace orvanta::app
