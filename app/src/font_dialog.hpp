// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Holds one text role's font between uses and lets the user change it. Qt's own
// QFontDialog has no colour, so the chooser is built here from Qt's widgets.
#pragma once

#include "orvanta/canvas.hpp"

#include <QObject>

class QWidget;

namespace orvanta::app {

struct TFontHolder {
    std::string Name = "default";
    std::int32_t Size = 10;
    TFontStyles Style = 0;
    TColor Color = 0;
    // Shown and set by the chooser; not used by the page.
    int CharSet = 1; // default character set
    int Pitch = 0;   // default pitch
    int Quality = 0; // default quality

    TFontSpec Spec() const { return {Name, Size, Style, Color}; }
};

class TFontDialog : public QObject {
    Q_OBJECT
public:
    explicit TFontDialog(QObject* parent = nullptr) : QObject(parent) {}

    TFontHolder Font;
    int MinFontSize = 0; // 0: every size
    int MaxFontSize = 0;

    // Modal; true when the user confirmed with OK, and Font then holds the choice.
    bool Execute(QWidget* parent);
};

} // namespace orvanta::app
