// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_dialog.hpp"

#include "dialog_parts.hpp"

#include "orvanta/devices.hpp"
#include "orvanta/file_patterns.hpp"
#include "orvanta/picture.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::app {

// The rows are built group by group before wallOnly or FollowDevice is connected, because both
// touch widgets from several groups. Connecting alone does not fire for the index already set, so
// each is then called once by hand to match the enabled states to the options passed in.
TPageDialog::TPageDialog(const TMenuOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageDialog"));
    setWindowTitle(QStringLiteral("Seite"));
    auto* outer = new QVBoxLayout(this);
    form_ = new QFormLayout;
    outer->addLayout(form_);
    // The rows appear in the form in the order of these calls: sheet, device, drawing, photo, then
    // year page.
    SheetRows(options);
    DeviceRows(options);
    DrawingRows(options);
    PhotoRows(options);
    YearPageRows(options);

    // Margins and photos belong to the wall calendar only.
    const auto wallOnly = [this] {
        // Index 1 is "Wandkalender", the second item SheetRows adds. Index 0 is the grid.
        const bool wall = layout_->currentIndex() == 1;
        for (QWidget* w : std::initializer_list<QWidget*>{margin_, photoFolder_, browsePhotos_, photoHeight_, photoFit_,
                                                          photoFocus_})
            w->setEnabled(wall);
    };
    connect(layout_, &QComboBox::currentIndexChanged, this, wallOnly);
    wallOnly();
    connect(device_, &QComboBox::currentIndexChanged, this, &TPageDialog::FollowDevice);
    // This call has to come after SheetRows and DeviceRows, since FollowDevice reads and enables
    // widgets from both groups.
    FollowDevice();

    outer->addWidget(OkCancel(this));
}

void TPageDialog::SheetRows(const TMenuOptions& options) {
    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("Layout"));
    layout_->addItems({QStringLiteral("Raster"), QStringLiteral("Wandkalender")});
    // options.Wall selects index 1 (wall calendar). Otherwise index 0 (grid) is selected. Store
    // maps the index back the same way.
    layout_->setCurrentIndex(options.Wall ? 1 : 0);
    form_->addRow(QStringLiteral("La&yout:"), layout_);

    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("Paper"));
    // Index 0 carries no data and stands for a free size. Store turns it into no paper.
    paper_->addItem(QStringLiteral("Freie Größe (Höhe und Breite im Fenster)"));
    for (const TPaper& p : kPapers) {
        const QString name = QString::fromLatin1(p.Name.data(), static_cast<qsizetype>(p.Name.size()));
        // The item data is the bare paper name. findData below and Store both use it, so the
        // visible text and the stored value are the same string.
        paper_->addItem(name, name);
    }
    // findData returns -1 for a name not in kPapers, and max(0, …) turns that into index 0. A
    // stored paper that is unknown therefore opens as free size.
    if (options.Paper) paper_->setCurrentIndex(std::max(0, paper_->findData(QString::fromStdString(*options.Paper))));
    form_->addRow(QStringLiteral("&Papier:"), paper_);

    landscape_ = new QCheckBox(QStringLiteral("&Querformat"), this);
    landscape_->setObjectName(QStringLiteral("Landscape"));
    landscape_->setChecked(options.Landscape);
    form_->addRow(QString(), landscape_);
    // Landscape only turns a paper.
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] { FollowDevice(); });

    dpi_ = new QSpinBox(this);
    dpi_->setObjectName(QStringLiteral("Dpi"));
    // 0 is the lowest value and shows the special text instead of a number. Store turns 0 into no
    // dpi, so a missing Dpi round-trips as 0.
    dpi_->setRange(0, 9600);
    dpi_->setSpecialValueText(QStringLiteral("Vorgabe (300 mit Papier, sonst Bildschirm)"));
    dpi_->setValue(options.Dpi.value_or(0));
    form_->addRow(QStringLiteral("&Auflösung (dpi):"), dpi_);
}

void TPageDialog::DeviceRows(const TMenuOptions& options) {
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("Device"));
    // Index 0 is "no device". Every profile item after it carries the profile name as data.
    device_->addItem(QStringLiteral("kein Gerät (eine Seite)"));
    for (const TDeviceProfile& p : DeviceProfiles()) {
        const QString name = QString::fromLatin1(p.Name.data(), static_cast<qsizetype>(p.Name.size()));
        const QString title = QString::fromUtf8(p.Title.data(), static_cast<qsizetype>(p.Title.size()));
        // The visible text combines name, title and size, while the data holds only the name that
        // FindDevice and Store use.
        device_->addItem(QStringLiteral("%1 – %2, %3 × %4").arg(name, title).arg(p.Width).arg(p.Height), name);
    }
    if (options.Device)
        device_->setCurrentIndex(std::max(0, device_->findData(QString::fromStdString(*options.Device))));
    device_->setToolTip(QStringLiteral("Die Datei für ein E-Paper-Gerät: Größe, Farben und Format des Geräts; "
                                       "als Raster zeigt es den heutigen Monat und die nächsten Termine"));
    form_->addRow(QStringLiteral("&Gerät:"), device_);

    deviceFormat_ = new QComboBox(this);
    deviceFormat_->setObjectName(QStringLiteral("DeviceFormat"));
    // The combo is left empty here. FollowDevice fills it from the chosen profile's formats.
    form_->addRow(QStringLiteral("Geräte&format:"), deviceFormat_);
    // The wanted property carries the stored format only until the first FollowDevice. After that
    // the combo has items and its current data is used instead.
    if (options.DeviceFormat) deviceFormat_->setProperty("wanted", QString::fromStdString(*options.DeviceFormat));

    rotation_ = new QComboBox(this);
    rotation_->setObjectName(QStringLiteral("Rotation"));
    // Each item's data is the angle in degrees as an int. A stored rotation that is not one of the
    // four angles falls back to index 0, 0°.
    for (int degrees : {0, 90, 180, 270}) rotation_->addItem(QStringLiteral("%1°").arg(degrees), degrees);
    rotation_->setCurrentIndex(std::max(0, rotation_->findData(options.DeviceRotation)));
    rotation_->setToolTip(QStringLiteral("Wie das Gerät hängt: die Seite im Uhrzeigersinn gedreht in die Datei"));
    form_->addRow(QStringLiteral("Dreh&ung:"), rotation_);

    devicePreview_ = new QCheckBox(QStringLiteral("Vors&chaubild (NAME.vorschau.png) dazu speichern"), this);
    devicePreview_->setObjectName(QStringLiteral("DevicePreview"));
    devicePreview_->setChecked(options.DevicePreviewFile);
    form_->addRow(QString(), devicePreview_);
}

void TPageDialog::FollowDevice() {
    // Index 0 is "no device". A name that FindDevice does not resolve also leaves profile null, so
    // it is handled as no device.
    const TDeviceProfile* profile =
        device_->currentIndex() > 0 ? FindDevice(device_->currentData().toString().toStdString()) : nullptr;
    // When switching devices, the format chosen so far is carried over. On the first call the
    // combo is still empty, so the value DeviceRows stored in "wanted" is used. Example: if two
    // devices both list a format with the same name, switching between them keeps it; otherwise
    // index 0 is selected.
    const QString wanted = deviceFormat_->count() > 0 ? deviceFormat_->currentData().toString()
                                                      : deviceFormat_->property("wanted").toString();
    deviceFormat_->clear();
    if (profile != nullptr) {
        for (const TDeviceFormat& f : profile->Formats) {
            const QString name = QString::fromLatin1(f.Name.data(), static_cast<qsizetype>(f.Name.size()));
            deviceFormat_->addItem(name, name);
        }
        // A wanted name the new profile lacks gives -1, which max turns into the first format.
        deviceFormat_->setCurrentIndex(std::max(0, deviceFormat_->findData(wanted)));
        // A file of fixed size can only be turned upside down.
        auto* model = qobject_cast<QStandardItemModel*>(rotation_->model());
        for (int row = 0; row < rotation_->count(); ++row) {
            const int degrees = rotation_->itemData(row).toInt();
            // For a profile that is not Rotatable, only 0° and 180° stay selectable, and 90° and
            // 270° are greyed out.
            model->item(row)->setEnabled(profile->Rotatable || degrees == 0 || degrees == 180);
        }
        const int degrees = rotation_->currentData().toInt();
        // A current 90° or 270°, for example one loaded from options, would stay selected even
        // though its row is disabled. It is reset to 0° here.
        if (!profile->Rotatable && (degrees == 90 || degrees == 270)) rotation_->setCurrentIndex(0);
    }
    // Format, rotation and preview only mean something with a device, so they are enabled exactly
    // when a profile was found.
    for (QWidget* w : std::initializer_list<QWidget*>{deviceFormat_, rotation_, devicePreview_})
        w->setEnabled(profile != nullptr);
    // The device sets the size.
    paper_->setEnabled(profile == nullptr);
    dpi_->setEnabled(profile == nullptr);
    // Landscape needs a real paper (index above 0) and no device, since it only turns a paper.
    landscape_->setEnabled(profile == nullptr && paper_->currentIndex() > 0);
}

void TPageDialog::DrawingRows(const TMenuOptions& options) {

    lineWidth_ = new QSpinBox(this);
    lineWidth_->setObjectName(QStringLiteral("LineWidth"));
    // The stored width is clamped by the spin box to 1 through 1000.
    lineWidth_->setRange(1, 1000);
    lineWidth_->setValue(options.LineWidth);
    form_->addRow(QStringLiteral("&Linienbreite (Pixel):"), lineWidth_);

    center_ = new QCheckBox(QStringLiteral("Texte &zentrieren"), this);
    center_->setObjectName(QStringLiteral("CenterTexts"));
    center_->setChecked(options.CenterTexts);
    form_->addRow(QString(), center_);

    margin_ = new QSpinBox(this);
    margin_->setObjectName(QStringLiteral("Margin"));
    // -1 is the lowest value and shows "Vorgabe (10)". Store turns it into no margin. A stored
    // 12.7 mm is cut to 12 by static_cast.
    margin_->setRange(-1, 100);
    margin_->setSpecialValueText(QStringLiteral("Vorgabe (10)"));
    margin_->setValue(options.MarginMm ? static_cast<int>(*options.MarginMm) : -1);
    form_->addRow(QStringLiteral("&Ränder (mm):"), margin_);

    // A blank field shows the defaults as placeholder. Store turns blank or whitespace-only text
    // into no file name.
    fileName_ = new QLineEdit(options.FileName ? QString::fromStdString(*options.FileName) : QString(), this);
    fileName_->setObjectName(QStringLiteral("FileName"));
    fileName_->setPlaceholderText(QStringLiteral("Vorgabe: %1, als Wandkalender %2")
                                      .arg(QLatin1String(kGridFileName), QLatin1String(kWallFileName)));
    fileName_->setToolTip(QStringLiteral("%Y Jahr, %m Monat (01 bis 12), %B Monatsname, %% ein Prozentzeichen"));
    form_->addRow(QStringLiteral("&Dateiname der Monate:"), fileName_);
}

void TPageDialog::PhotoRows(const TMenuOptions& options) {

    // The default chooser is assigned before ChooserRow connects the button. Because the click
    // reads the member, a later replacement still takes effect.
    ChoosePhotoFolder = [](QWidget* p, const QString& current) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("Bilderordner wählen"), current);
    };
    photoFolder_ = new QLineEdit(options.PhotoFolder, this);
    photoFolder_->setObjectName(QStringLiteral("PhotoFolder"));
    photoFolder_->setPlaceholderText(QStringLiteral("keine Fotos"));
    // The button is kept in browsePhotos_ so that wallOnly can disable it together with the folder
    // field.
    browsePhotos_ = ChooserRow(QStringLiteral("&Bilderordner:"), photoFolder_, QStringLiteral("Durch&suchen…"),
                               "ChoosePhotoFolder", ChoosePhotoFolder);

    photoHeight_ = new QSpinBox(this);
    photoHeight_->setObjectName(QStringLiteral("PhotoHeight"));
    photoHeight_->setRange(10, 80);
    photoHeight_->setSuffix(QStringLiteral(" %"));
    // A stored percent outside 10 to 80 is clamped, for example 95 becomes 80.
    photoHeight_->setValue(std::clamp(options.PhotoHeightPercent, 10, 80));
    form_->addRow(QStringLiteral("Bild&höhe:"), photoHeight_);

    photoFit_ = new QComboBox(this);
    photoFit_->setObjectName(QStringLiteral("PhotoFit"));
    // The item data is the enum's int value. Store casts it back to TPhotoFit.
    photoFit_->addItem(QStringLiteral("Füllen (beschneiden)"), int(TPhotoFit::Cover));
    photoFit_->addItem(QStringLiteral("Ganz zeigen"), int(TPhotoFit::Contain));
    // Any PhotoFit other than Contain selects Cover, index 0.
    photoFit_->setCurrentIndex(options.PhotoFit == TPhotoFit::Contain ? 1 : 0);
    form_->addRow(QStringLiteral("Bild &einpassen:"), photoFit_);

    photoFocus_ = new QComboBox(this);
    photoFocus_->setObjectName(QStringLiteral("PhotoFocus"));
    photoFocus_->addItem(QStringLiteral("Mitte"), int(TPhotoFocus::Middle));
    photoFocus_->addItem(QStringLiteral("Oben"), int(TPhotoFocus::Top));
    photoFocus_->addItem(QStringLiteral("Unten"), int(TPhotoFocus::Bottom));
    // The item is looked up by the enum's int value, which matches the data set on the three items
    // above.
    photoFocus_->setCurrentIndex(photoFocus_->findData(int(options.PhotoFocus)));
    photoFocus_->setToolTip(QStringLiteral("Was ein füllendes Bild behält, wenn es oben und unten beschnitten wird"));
    form_->addRow(QStringLiteral("Bildaussch&nitt:"), photoFocus_);
}

void TPageDialog::YearPageRows(const TMenuOptions& options) {
    startMonth_ = new QSpinBox(this);
    startMonth_->setObjectName(QStringLiteral("StartMonth"));
    startMonth_->setRange(1, 12);
    // A stored month outside 1 to 12 is clamped, for example 0 becomes 1.
    startMonth_->setValue(std::clamp(options.StartMonth, 1, 12));
    form_->addRow(QStringLiteral("Jahresübersicht ab &Monat:"), startMonth_);

    yearPageFirst_ = new QCheckBox(QStringLiteral("Jahresübersicht &vor das Jahr"), this);
    yearPageFirst_->setObjectName(QStringLiteral("YearPageFirst"));
    yearPageFirst_->setChecked(options.YearPageFirst);
    form_->addRow(QString(), yearPageFirst_);

    // The filter lists every entry of kPictureExtensions with a '*' in front, joined by spaces
    // inside "Bilder (…)".
    ChooseCoverFile = [](QWidget* p, const QString& current) {
        QStringList patterns;
        for (const TPictureExtension& e : kPictureExtensions)
            patterns << QLatin1Char('*') + QString::fromLatin1(e.Extension.data(), qsizetype(e.Extension.size()));
        return QFileDialog::getOpenFileName(p, QStringLiteral("Titelbild wählen"), current,
                                            QStringLiteral("Bilder (%1)").arg(patterns.join(QLatin1Char(' '))));
    };
    coverFile_ = new QLineEdit(options.CoverFile, this);
    coverFile_->setObjectName(QStringLiteral("CoverFile"));
    coverFile_->setPlaceholderText(QStringLiteral("kein Titelblatt"));
    coverFile_->setToolTip(QStringLiteral("Ein Titelblatt mit Jahr und Bild vor dem Januar, beim Export eines Jahres"));
    // The returned button is not kept, because the cover row is not switched by wallOnly and stays
    // enabled in both layouts.
    ChooserRow(QStringLiteral("&Titelbild:"), coverFile_, QStringLiteral("Bild &wählen…"), "ChooseCoverFile",
               ChooseCoverFile);
    coverTitle_ = new QLineEdit(options.CoverTitle, this);
    coverTitle_->setObjectName(QStringLiteral("CoverTitle"));
    coverTitle_->setPlaceholderText(QStringLiteral("keine Zeile unter dem Jahr"));
    coverTitle_->setToolTip(QStringLiteral("Eine Zeile unter dem Jahr des Titelblatts, etwa „Familie Huber“"));
    form_->addRow(QStringLiteral("T&itelzeile:"), coverTitle_);
}

QPushButton* TPageDialog::ChooserRow(const QString& label, QLineEdit* field, const QString& caption,
                                     const char* buttonName, const TChooser& choose) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(buttonName));
    // `choose` is read when clicked: tests replace it after the dialog is made.
    connect(button, &QPushButton::clicked, this, [this, field, &choose] {
        const QString chosen = choose(this, field->text());
        // An empty result means the chooser was cancelled, so the field keeps its text.
        if (!chosen.isEmpty()) field->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(button);
    AddRow(form_, label, row, field);
    return button;
}

void TPageDialog::Store(TMenuOptions& options) const {
    // Index 0, free size, is stored as no paper.
    options.Paper =
        paper_->currentIndex() > 0 ? std::optional(paper_->currentData().toString().toStdString()) : std::nullopt;
    // Landscape is stored only together with a paper. A box left checked on free size is dropped.
    options.Landscape = options.Paper && landscape_->isChecked();
    // 0, the "Vorgabe" value, is stored as no dpi.
    options.Dpi = dpi_->value() > 0 ? std::optional(dpi_->value()) : std::nullopt;
    options.LineWidth = lineWidth_->value();
    options.CenterTexts = center_->isChecked();
    options.Wall = layout_->currentIndex() == 1;
    // A margin is stored only for the wall calendar, and only when it is not the -1 "Vorgabe"
    // value. The grid always stores none.
    options.MarginMm = options.Wall && margin_->value() >= 0 ? std::optional<double>(margin_->value()) : std::nullopt;
    const QString pattern = fileName_->text().trimmed();
    // Whitespace-only text counts as empty and is stored as no file name.
    options.FileName = pattern.isEmpty() ? std::nullopt : std::optional(pattern.toStdString());
    // The folder stays while the grid is shown, for the wall to take up again.
    options.PhotoFolder = photoFolder_->text().trimmed();
    options.PhotoHeightPercent = photoHeight_->value();
    // The item data is the enum's int value set in PhotoRows.
    options.PhotoFit = static_cast<TPhotoFit>(photoFit_->currentData().toInt());
    options.StartMonth = startMonth_->value();
    options.YearPageFirst = yearPageFirst_->isChecked();
    options.CoverFile = coverFile_->text().trimmed();
    options.Device =
        device_->currentIndex() > 0 ? std::optional(device_->currentData().toString().toStdString()) : std::nullopt;
    // The first format, index 0, is stored as no format, and so is any format when there is no
    // device.
    options.DeviceFormat = options.Device && deviceFormat_->currentIndex() > 0
                               ? std::optional(deviceFormat_->currentData().toString().toStdString())
                               : std::nullopt;
    // Without a device the rotation is stored as 0, whatever the combo shows.
    options.DeviceRotation = options.Device ? rotation_->currentData().toInt() : 0;
    options.DevicePreviewFile = options.Device && devicePreview_->isChecked();
    options.CoverTitle = coverTitle_->text().trimmed();
    options.PhotoFocus = static_cast<TPhotoFocus>(photoFocus_->currentData().toInt());
}

} // namespace orvanta::app
