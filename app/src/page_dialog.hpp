// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "menu_options.hpp"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvanta::app {

// "Seite": one form, a row per setting.
class TPageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageDialog(const TMenuOptions& options, QWidget* parent = nullptr);
    // The dialog's settings written into `options` (the others stay).
    void Store(TMenuOptions& options) const;
    // How "Durchsuchen…" asks for the photo folder (empty: cancelled); tests replace it.
    using TChooser = std::function<QString(QWidget* parent, const QString& current)>;
    TChooser ChoosePhotoFolder;
    // How "Bild wählen…" asks for the cover picture (empty: cancelled); tests replace it.
    TChooser ChooseCoverFile;

private:
    // The form's groups, in the order they appear.
    void SheetRows(const TMenuOptions& options);
    void DrawingRows(const TMenuOptions& options);
    void PhotoRows(const TMenuOptions& options);
    void YearPageRows(const TMenuOptions& options);
    void DeviceRows(const TMenuOptions& options);
    // The chosen device's formats and turns offered; the paper's rows only without one.
    void FollowDevice();
    // A text field with a button beside it that fills it through `choose`; returns the button.
    QPushButton* ChooserRow(const QString& label, QLineEdit* field, const QString& caption, const char* buttonName,
                            const TChooser& choose);

    QFormLayout* form_;
    QComboBox* paper_;
    QCheckBox* landscape_;
    QSpinBox* dpi_;
    QSpinBox* lineWidth_;
    QCheckBox* center_;
    QComboBox* layout_;
    QSpinBox* margin_;
    QLineEdit* fileName_;
    QLineEdit* photoFolder_;
    QPushButton* browsePhotos_;
    QSpinBox* photoHeight_;
    QComboBox* photoFit_;
    QComboBox* photoFocus_;
    QSpinBox* startMonth_;
    QCheckBox* yearPageFirst_;
    QLineEdit* coverFile_;
    QComboBox* device_;
    QComboBox* deviceFormat_;
    QComboBox* rotation_;
    QCheckBox* devicePreview_;
    QLineEdit* coverTitle_;
};

} // namespace orvanta::app
