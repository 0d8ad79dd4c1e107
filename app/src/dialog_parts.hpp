// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "orvanta/color.hpp"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace orvanta::app {

// OK and Abbrechen with their access keys, closing `dialog`.
inline QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A row whose field is a layout: its label's access key goes to `focus`, else the label
// would show the "&" as it stands.
inline void AddRow(QFormLayout* form, const QString& label, QLayout* field, QWidget* focus) {
    form->addRow(label, field);
    if (auto* l = qobject_cast<QLabel*>(form->labelForField(field))) l->setBuddy(focus);
}

// "keine" and the colour boxes' 51 names; the item data is the colour.
inline QComboBox* ColorChoice(QWidget* parent, const char* name, std::optional<TColor> current) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(QStringLiteral("keine"));
    for (const TNamedColor& c : NamedColors)
        box->addItem(QString::fromUtf8(c.Name.data(), static_cast<qsizetype>(c.Name.size())),
                     QVariant::fromValue(c.Value));
    if (current) {
        const int i = box->findData(QVariant::fromValue(*current));
        box->setCurrentIndex(i >= 0 ? i : 0);
    }
    return box;
}

inline std::optional<TColor> ChosenColor(const QComboBox* box) {
    if (box->currentIndex() <= 0) return std::nullopt;
    return box->currentData().value<TColor>();
}

} // namespace orvanta::app
