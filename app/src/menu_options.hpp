// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the menus "Seite" and "Feiertage" collect beyond Form1's controls, the two dialogs
// that edit it, and where it is remembered. It only adds to the settings Form1 reads:
// the job is still planned by the shared step (PlanJob).
#pragma once

#include "orvanta/color.hpp"
#include "orvanta/request.hpp"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSettings;
class QSpinBox;

namespace orvanta::app {

struct TMenuOptions {
    // Seite. No paper: the size is the window's Höhe and Breite.
    std::optional<std::string> Paper;
    bool Landscape = false;
    std::optional<int> Dpi;
    bool CenterTexts = false;
    int LineWidth = 1;              // under the wall layout 1 means "sized for the sheet"
    bool Wall = false;              // the wall calendar instead of the grid
    std::optional<double> MarginMm; // wall only; none: its default
    // A folder's pictures above the months, from January (wall only; empty: none).
    QString PhotoFolder;
    int PhotoHeightPercent = 50;
    TPhotoFit PhotoFit = TPhotoFit::Cover;
    // The year on one page: its first month, and whether the year's export leads with it.
    int StartMonth = 1;
    bool YearPageFirst = false;
    // Feiertage
    std::optional<std::string> Region; // a name of kHolidayRegions
    std::vector<std::string> EventFiles;
    bool ShowNames = false;
    std::optional<TColor> SaturdayColor, SundayColor, HolidayColor, EventColor;
    // Datei
    QString OutputFolder; // the last folder saved into
    friend bool operator==(const TMenuOptions&, const TMenuOptions&) = default;
};

// Form1's settings with the menus' options laid over them.
TRequestSettings ApplyMenuOptions(TRequestSettings settings, const TMenuOptions& options);
// The same settings asking for the year on one page as well, from the options' first month.
TRequestSettings WithYearPage(TRequestSettings settings, const TMenuOptions& options);

// Remembered between runs: region, iCalendar files, paper, output folder (and the rest of
// the page settings, which belong with the paper).
TMenuOptions LoadMenuOptions(QSettings& store);
void SaveMenuOptions(const TMenuOptions& options, QSettings& store);

// "Seite": one form, a row per setting.
class TPageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageDialog(const TMenuOptions& options, QWidget* parent = nullptr);
    // The dialog's settings written into `options` (the others stay).
    void Store(TMenuOptions& options) const;
    // How "Durchsuchen…" asks for the photo folder (empty: cancelled); tests replace it.
    std::function<QString(QWidget* parent, const QString& current)> ChoosePhotoFolder;

private:
    QFormLayout* form_;
    QComboBox* paper_;
    QCheckBox* landscape_;
    QSpinBox* dpi_;
    QSpinBox* lineWidth_;
    QCheckBox* center_;
    QComboBox* layout_;
    QSpinBox* margin_;
    QLineEdit* photoFolder_;
    QPushButton* browsePhotos_;
    QSpinBox* photoHeight_;
    QComboBox* photoFit_;
    QSpinBox* startMonth_;
    QCheckBox* yearPageFirst_;
};

// "Feiertage": region, iCalendar files, names, the marking colours.
class TMarkingDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMarkingDialog(const TMenuOptions& options, QWidget* parent = nullptr);
    void Store(TMenuOptions& options) const;
    // How "Hinzufügen…" asks for files; tests replace it.
    std::function<QStringList(QWidget* parent)> ChooseEventFiles;

private:
    QComboBox* region_;
    QListWidget* files_;
    QCheckBox* names_;
    QComboBox* saturday_;
    QComboBox* sunday_;
    QComboBox* holiday_;
    QComboBox* event_;
};

} // namespace orvanta::app
