// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "font_dialog.hpp"

#include "orvanta/limits.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace orvanta::app {

namespace {
// A weight's name for the list and its number as item data.
struct Weight {
    const char* name;
    int value;
};
// Weights from 100 to 900 in steps of 100; the dialog opens on 700 or 400, and on OK anything from
// 600 up counts as bold.
constexpr Weight kWeights[] = {{"Thin", 100},   {"ExtraLight", 200}, {"Light", 300},
                               {"Normal", 400}, {"Medium", 500},     {"SemiBold", 600},
                               {"Bold", 700},   {"ExtraBold", 800},  {"Black", 900}};
} // namespace

// The dialog is built anew on the stack at each call; Font is written only after OK, so Cancel or
// closing the window leaves it as it was.
bool TFontDialog::Execute(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontChooser"));
    dialog.setWindowTitle(QStringLiteral("Schriftart"));
    auto* form = new QFormLayout(&dialog);

    auto* face = new QComboBox(&dialog);
    face->setObjectName(QStringLiteral("face"));
    QStringList families = QFontDatabase::families();
    const QString current = QString::fromStdString(Font.Name);
    if (!families.contains(current)) families.prepend(current); // a face not installed stays choosable
    face->addItems(families);
    // Selects the entry whose text matches, which exists because a missing face was put first
    // above.
    face->setCurrentText(current);
    form->addRow(QStringLiteral("Schriftart:"), face);

    auto* size = new QSpinBox(&dialog);
    size->setObjectName(QStringLiteral("size"));
    // A limit of zero on either side falls back to the range in limits, each side on its own.
    size->setRange(MinFontSize > 0 ? MinFontSize : limits::kFontSizeMin,
                   MaxFontSize > 0 ? MaxFontSize : limits::kFontSizeMax);
    // The spin box clamps Font.Size into that range, so a stored size outside it comes back
    // changed after OK.
    size->setValue(Font.Size);
    form->addRow(QStringLiteral("Größe:"), size);

    auto* weight = new QComboBox(&dialog);
    weight->setObjectName(QStringLiteral("weight"));
    for (const Weight& w : kWeights) weight->addItem(QString::fromLatin1(w.name), w.value);
    // Only the bold flag is held, so a bold font opens on Bold (700) and any other on Normal
    // (400).
    weight->setCurrentIndex(weight->findData((Font.Style & fsBold) ? 700 : 400));
    form->addRow(QStringLiteral("Schriftschnitt:"), weight);

    // Each check box starts from its flag in Font.Style and gets a row of its own without a label.
    auto addCheck = [&](const char* name, const QString& caption, TFontStyle flag) {
        auto* box = new QCheckBox(caption, &dialog);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked((Font.Style & flag) != 0);
        form->addRow(box);
        return box;
    };
    QCheckBox* italic = addCheck("italic", QStringLiteral("Kursiv"), fsItalic);
    QCheckBox* underline = addCheck("underline", QStringLiteral("Unterstrichen"), fsUnderline);
    QCheckBox* strikeOut = addCheck("strikeout", QStringLiteral("Durchgestrichen"), fsStrikeOut);

    auto* color = new QComboBox(&dialog);
    color->setObjectName(QStringLiteral("color"));
    for (std::size_t i = 0; i < 20; ++i) // the fixed colours; system colours are for areas
        color->addItem(
            QString::fromUtf8(NamedColors[i].Name.data(), static_cast<qsizetype>(NamedColors[i].Name.size())),
            NamedColors[i].Value);
    // A colour not among the 20 is added as a hex entry with at least 6 lowercase digits, e.g.
    // 0xABCD shows "#00abcd", so the current colour can stay selected.
    if (color->findData(Font.Color) < 0)
        color->addItem(QStringLiteral("#%1").arg(Font.Color, 6, 16, QChar(u'0')), Font.Color);
    // Found every time, since the colour is now in the list one way or the other.
    color->setCurrentIndex(color->findData(Font.Color));
    form->addRow(QStringLiteral("Farbe:"), color);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    if (dialog.exec() != QDialog::Accepted) return false;
    Font.Name = face->currentText().toStdString();
    Font.Size = size->value();
    TFontStyles style = 0;
    // SemiBold, Bold, ExtraBold and Black become fsBold; Medium and lighter drop it.
    if (weight->currentData().toInt() >= 600) style |= fsBold;
    if (italic->isChecked()) style |= fsItalic;
    if (underline->isChecked()) style |= fsUnderline;
    if (strikeOut->isChecked()) style |= fsStrikeOut;
    Font.Style = style;
    Font.Color = color->currentData().toUInt();
    // These three go back to their defaults on every OK, whatever they were before.
    Font.CharSet = 1;
    Font.Pitch = 0;
    Font.Quality = 0;
    return true;
}

} // namespace orvanta::app
