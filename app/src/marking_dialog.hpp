// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "menu_options.hpp"
#include "subscribe_dialog.hpp"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QSpinBox;

namespace orvanta::app {

class TPasswords;

// A region as the dialog lists it: "Bayern (DE-BY)".
QString RegionTitle(const std::string& region);

// "Feiertage": region, iCalendar files, names, the marking colours, shaded periods.
class TMarkingDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMarkingDialog(const TMenuOptions& options, QWidget* parent = nullptr);
    void Store(TMenuOptions& options) const;
    // How "Hinzufügen…" asks for files; tests replace it.
    std::function<QStringList(QWidget* parent)> ChooseEventFiles;
    // How "Zeitraum hinzufügen…" asks for the periods' files; tests replace it.
    std::function<QStringList(QWidget* parent)> ChooseShadeFiles;
    // How "Zeitraum als Web-Adresse…" asks for a feed's URL (empty: cancelled); tests replace it.
    std::function<QString(QWidget* parent)> ChooseShadeUrl;
    // How "Kalender abonnieren…" asks for a subscription; tests replace it.
    std::function<std::optional<TSubscription>(QWidget* parent)> ChooseSubscription;
    // Where a subscription's password goes; none: it is asked for when the pages are drawn.
    TPasswords* Passwords = nullptr;
    // How the feeds are reached for the search (a private CA, a time limit).
    feeds::TFeedSettings Feeds;

private:
    QComboBox* region_;
    QListWidget* files_;
    std::vector<std::pair<std::string, std::string>> users_;
    QCheckBox* names_;
    QSpinBox* nameSize_;
    QSpinBox* nameMinSize_;
    QCheckBox* ages_;
    QCheckBox* times_;
    QComboBox* leapDay_;
    QComboBox* saturday_;
    QComboBox* sunday_;
    QComboBox* holiday_;
    QComboBox* event_;
    QListWidget* shades_;
    QComboBox* shade_;
};

} // namespace orvanta::app
