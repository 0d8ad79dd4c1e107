// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_options.hpp"

#include "orvanta/holidays.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::app {

TRequestSettings ApplyMenuOptions(TRequestSettings settings, const TMenuOptions& options) {
    if (options.Paper) {
        settings.Paper = PaperByName(*options.Paper);
        settings.SizeGiven = !settings.Paper; // an unknown remembered name: the window's size
    }
    settings.Landscape = settings.Paper && options.Landscape;
    settings.Dpi = options.Dpi;
    settings.Page.Layout.CenterTexts = options.CenterTexts;
    settings.Page.Layout.LineWidth = options.LineWidth;
    settings.HolidayRegion = options.Region;
    settings.EventFiles = options.EventFiles;
    settings.Page.Marking.ShowNames = options.ShowNames;
    settings.Page.Marking.SaturdayColor = options.SaturdayColor;
    settings.Page.Marking.SundayColor = options.SundayColor;
    settings.Page.Marking.HolidayColor = options.HolidayColor;
    if (options.EventColor) settings.Page.Marking.EventColor = *options.EventColor;
    if (options.Wall) {
        settings.Page.Kind = TLayoutKind::Wall;
        settings.MarginMm = options.MarginMm;
        settings.Given.LineWidth = options.LineWidth != 1;
        if (!options.PhotoFolder.isEmpty()) {
            settings.PhotoFolder = options.PhotoFolder.toStdString();
            settings.PhotoHeightPercent = options.PhotoHeightPercent;
            settings.PhotoFit = options.PhotoFit;
        }
    }
    return settings;
}

TRequestSettings WithYearPage(TRequestSettings settings, const TMenuOptions& options) {
    settings.YearPage = true;
    settings.StartMonth = options.StartMonth;
    return settings;
}

TMenuOptions LoadMenuOptions(QSettings& store) {
    TMenuOptions o;
    const QString paper = store.value(QStringLiteral("Seite/Papier")).toString();
    if (PaperByName(paper.toStdString())) o.Paper = paper.toStdString();
    o.Landscape = store.value(QStringLiteral("Seite/Querformat"), false).toBool();
    if (const int dpi = store.value(QStringLiteral("Seite/Dpi"), 0).toInt(); dpi > 0) o.Dpi = dpi;
    const QString region = store.value(QStringLiteral("Feiertage/Region")).toString();
    if (auto r = HolidayRegion(region.toStdString())) o.Region = *r;
    for (const QString& f : store.value(QStringLiteral("Feiertage/Kalenderdateien")).toStringList())
        o.EventFiles.push_back(f.toStdString());
    o.OutputFolder = store.value(QStringLiteral("Datei/Ausgabeordner")).toString();
    o.Wall = store.value(QStringLiteral("Seite/Wandkalender"), false).toBool();
    o.PhotoFolder = store.value(QStringLiteral("Seite/Bilderordner")).toString();
    o.PhotoHeightPercent = std::clamp(store.value(QStringLiteral("Seite/Bildhoehe"), 50).toInt(), 10, 80);
    o.PhotoFit = store.value(QStringLiteral("Seite/Bildeinpassung")).toString() == QStringLiteral("contain")
                     ? TPhotoFit::Contain
                     : TPhotoFit::Cover;
    o.StartMonth = std::clamp(store.value(QStringLiteral("Jahresuebersicht/Startmonat"), 1).toInt(), 1, 12);
    o.YearPageFirst = store.value(QStringLiteral("Jahresuebersicht/VorDemJahr"), false).toBool();
    return o;
}

void SaveMenuOptions(const TMenuOptions& o, QSettings& store) {
    store.setValue(QStringLiteral("Seite/Papier"), o.Paper ? QString::fromStdString(*o.Paper) : QString());
    store.setValue(QStringLiteral("Seite/Querformat"), o.Landscape);
    store.setValue(QStringLiteral("Seite/Dpi"), o.Dpi.value_or(0));
    store.setValue(QStringLiteral("Feiertage/Region"), o.Region ? QString::fromStdString(*o.Region) : QString());
    QStringList files;
    for (const std::string& f : o.EventFiles) files << QString::fromStdString(f);
    store.setValue(QStringLiteral("Feiertage/Kalenderdateien"), files);
    store.setValue(QStringLiteral("Datei/Ausgabeordner"), o.OutputFolder);
    store.setValue(QStringLiteral("Seite/Wandkalender"), o.Wall);
    store.setValue(QStringLiteral("Seite/Bilderordner"), o.PhotoFolder);
    store.setValue(QStringLiteral("Seite/Bildhoehe"), o.PhotoHeightPercent);
    store.setValue(QStringLiteral("Seite/Bildeinpassung"),
                   o.PhotoFit == TPhotoFit::Contain ? QStringLiteral("contain") : QStringLiteral("cover"));
    store.setValue(QStringLiteral("Jahresuebersicht/Startmonat"), o.StartMonth);
    store.setValue(QStringLiteral("Jahresuebersicht/VorDemJahr"), o.YearPageFirst);
    store.sync();
}

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// "keine" and the colour boxes' 51 names; the item data is the colour.
QComboBox* ColorChoice(QWidget* parent, const char* name, std::optional<TColor> current) {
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

std::optional<TColor> ChosenColor(const QComboBox* box) {
    if (box->currentIndex() <= 0) return std::nullopt;
    return box->currentData().value<TColor>();
}

} // namespace

TPageDialog::TPageDialog(const TMenuOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageDialog"));
    setWindowTitle(QStringLiteral("Seite"));
    auto* outer = new QVBoxLayout(this);
    form_ = new QFormLayout;
    outer->addLayout(form_);

    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("Layout"));
    layout_->addItems({QStringLiteral("Raster"), QStringLiteral("Wandkalender")});
    layout_->setCurrentIndex(options.Wall ? 1 : 0);
    form_->addRow(QStringLiteral("La&yout:"), layout_);

    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("Paper"));
    paper_->addItem(QStringLiteral("Freie Größe (Höhe und Breite im Fenster)"));
    for (const TPaper& p : kPapers) {
        const QString name = QString::fromLatin1(p.Name.data(), static_cast<qsizetype>(p.Name.size()));
        paper_->addItem(name, name);
    }
    if (options.Paper) paper_->setCurrentIndex(std::max(0, paper_->findData(QString::fromStdString(*options.Paper))));
    form_->addRow(QStringLiteral("&Papier:"), paper_);

    landscape_ = new QCheckBox(QStringLiteral("&Querformat"), this);
    landscape_->setObjectName(QStringLiteral("Landscape"));
    landscape_->setChecked(options.Landscape);
    form_->addRow(QString(), landscape_);
    // Landscape only turns a paper.
    const auto follow = [this] { landscape_->setEnabled(paper_->currentIndex() > 0); };
    connect(paper_, &QComboBox::currentIndexChanged, this, follow);
    follow();

    dpi_ = new QSpinBox(this);
    dpi_->setObjectName(QStringLiteral("Dpi"));
    dpi_->setRange(0, 9600);
    dpi_->setSpecialValueText(QStringLiteral("Vorgabe (300 mit Papier, sonst Bildschirm)"));
    dpi_->setValue(options.Dpi.value_or(0));
    form_->addRow(QStringLiteral("&Auflösung (dpi):"), dpi_);

    lineWidth_ = new QSpinBox(this);
    lineWidth_->setObjectName(QStringLiteral("LineWidth"));
    lineWidth_->setRange(1, 1000);
    lineWidth_->setValue(options.LineWidth);
    form_->addRow(QStringLiteral("&Linienbreite (Pixel):"), lineWidth_);

    center_ = new QCheckBox(QStringLiteral("Texte &zentrieren"), this);
    center_->setObjectName(QStringLiteral("CenterTexts"));
    center_->setChecked(options.CenterTexts);
    form_->addRow(QString(), center_);

    margin_ = new QSpinBox(this);
    margin_->setObjectName(QStringLiteral("Margin"));
    margin_->setRange(-1, 100);
    margin_->setSpecialValueText(QStringLiteral("Vorgabe (10)"));
    margin_->setValue(options.MarginMm ? static_cast<int>(*options.MarginMm) : -1);
    form_->addRow(QStringLiteral("&Ränder (mm):"), margin_);

    ChoosePhotoFolder = [](QWidget* p, const QString& current) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("Bilderordner wählen"), current);
    };
    photoFolder_ = new QLineEdit(options.PhotoFolder, this);
    photoFolder_->setObjectName(QStringLiteral("PhotoFolder"));
    photoFolder_->setPlaceholderText(QStringLiteral("keine Fotos"));
    browsePhotos_ = new QPushButton(QStringLiteral("Durch&suchen…"), this);
    browsePhotos_->setObjectName(QStringLiteral("ChoosePhotoFolder"));
    connect(browsePhotos_, &QPushButton::clicked, this, [this] {
        const QString chosen = ChoosePhotoFolder(this, photoFolder_->text());
        if (!chosen.isEmpty()) photoFolder_->setText(chosen);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(photoFolder_);
    folderRow->addWidget(browsePhotos_);
    form_->addRow(QStringLiteral("&Bilderordner:"), folderRow);
    // The label's mnemonic goes to the line edit, not to the row's layout.
    if (auto* label = qobject_cast<QLabel*>(form_->labelForField(folderRow))) label->setBuddy(photoFolder_);

    photoHeight_ = new QSpinBox(this);
    photoHeight_->setObjectName(QStringLiteral("PhotoHeight"));
    photoHeight_->setRange(10, 80);
    photoHeight_->setSuffix(QStringLiteral(" %"));
    photoHeight_->setValue(std::clamp(options.PhotoHeightPercent, 10, 80));
    form_->addRow(QStringLiteral("Bild&höhe:"), photoHeight_);

    photoFit_ = new QComboBox(this);
    photoFit_->setObjectName(QStringLiteral("PhotoFit"));
    photoFit_->addItem(QStringLiteral("Füllen (beschneiden)"), int(TPhotoFit::Cover));
    photoFit_->addItem(QStringLiteral("Ganz zeigen"), int(TPhotoFit::Contain));
    photoFit_->setCurrentIndex(options.PhotoFit == TPhotoFit::Contain ? 1 : 0);
    form_->addRow(QStringLiteral("Bild &einpassen:"), photoFit_);

    // Margins and photos belong to the wall calendar only.
    const auto wallOnly = [this] {
        const bool wall = layout_->currentIndex() == 1;
        for (QWidget* w :
             std::initializer_list<QWidget*>{margin_, photoFolder_, browsePhotos_, photoHeight_, photoFit_})
            w->setEnabled(wall);
    };
    connect(layout_, &QComboBox::currentIndexChanged, this, wallOnly);
    wallOnly();

    startMonth_ = new QSpinBox(this);
    startMonth_->setObjectName(QStringLiteral("StartMonth"));
    startMonth_->setRange(1, 12);
    startMonth_->setValue(std::clamp(options.StartMonth, 1, 12));
    form_->addRow(QStringLiteral("Jahresübersicht ab &Monat:"), startMonth_);

    yearPageFirst_ = new QCheckBox(QStringLiteral("Jahresübersicht &vor das Jahr"), this);
    yearPageFirst_->setObjectName(QStringLiteral("YearPageFirst"));
    yearPageFirst_->setChecked(options.YearPageFirst);
    form_->addRow(QString(), yearPageFirst_);

    outer->addWidget(OkCancel(this));
}

void TPageDialog::Store(TMenuOptions& options) const {
    options.Paper =
        paper_->currentIndex() > 0 ? std::optional(paper_->currentData().toString().toStdString()) : std::nullopt;
    options.Landscape = options.Paper && landscape_->isChecked();
    options.Dpi = dpi_->value() > 0 ? std::optional(dpi_->value()) : std::nullopt;
    options.LineWidth = lineWidth_->value();
    options.CenterTexts = center_->isChecked();
    options.Wall = layout_->currentIndex() == 1;
    options.MarginMm = options.Wall && margin_->value() >= 0 ? std::optional<double>(margin_->value()) : std::nullopt;
    // The folder stays while the grid is shown, for the wall to take up again.
    options.PhotoFolder = photoFolder_->text().trimmed();
    options.PhotoHeightPercent = photoHeight_->value();
    options.PhotoFit = static_cast<TPhotoFit>(photoFit_->currentData().toInt());
    options.StartMonth = startMonth_->value();
    options.YearPageFirst = yearPageFirst_->isChecked();
}

TMarkingDialog::TMarkingDialog(const TMenuOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MarkingDialog"));
    setWindowTitle(QStringLiteral("Feiertage"));
    ChooseEventFiles = [](QWidget* p) {
        return QFileDialog::getOpenFileNames(p, QStringLiteral("iCalendar-Dateien hinzufügen"), QString(),
                                             QStringLiteral("iCalendar (*.ics);;Alle Dateien (*)"));
    };
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    region_ = new QComboBox(this);
    region_->setObjectName(QStringLiteral("Region"));
    region_->addItem(QStringLiteral("keine"));
    for (std::string_view r : kHolidayRegions) {
        const QString name = QString::fromLatin1(r.data(), static_cast<qsizetype>(r.size()));
        region_->addItem(name, name);
    }
    if (options.Region)
        region_->setCurrentIndex(std::max(0, region_->findData(QString::fromStdString(*options.Region))));
    form->addRow(QStringLiteral("&Region:"), region_);

    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("EventFiles"));
    for (const std::string& f : options.EventFiles) files_->addItem(QString::fromStdString(f));
    auto* add = new QPushButton(QStringLiteral("&Hinzufügen…"), this);
    add->setObjectName(QStringLiteral("AddEventFiles"));
    auto* remove = new QPushButton(QStringLiteral("&Entfernen"), this);
    remove->setObjectName(QStringLiteral("RemoveEventFile"));
    connect(add, &QPushButton::clicked, this, [this] {
        for (const QString& f : ChooseEventFiles(this))
            if (files_->findItems(f, Qt::MatchExactly).isEmpty()) files_->addItem(f);
    });
    connect(remove, &QPushButton::clicked, this, [this] { delete files_->currentItem(); });
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(add);
    fileButtons->addWidget(remove);
    auto* fileBox = new QVBoxLayout;
    fileBox->addWidget(files_);
    fileBox->addLayout(fileButtons);
    form->addRow(QStringLiteral("&iCalendar-Dateien:"), fileBox);

    names_ = new QCheckBox(QStringLiteral("&Namen unter den Tageszahlen"), this);
    names_->setObjectName(QStringLiteral("ShowNames"));
    names_->setChecked(options.ShowNames);
    form->addRow(QString(), names_);

    saturday_ = ColorChoice(this, "SaturdayColor", options.SaturdayColor);
    form->addRow(QStringLiteral("&Samstage:"), saturday_);
    sunday_ = ColorChoice(this, "SundayColor", options.SundayColor);
    form->addRow(QStringLiteral("S&onntage:"), sunday_);
    holiday_ = ColorChoice(this, "HolidayColor", options.HolidayColor);
    form->addRow(QStringLiteral("&Markierte Tage (keine: rot):"), holiday_);
    event_ = ColorChoice(this, "EventColor", options.EventColor);
    form->addRow(QStringLiteral("&Termine ohne eigene Farbe:"), event_);

    outer->addWidget(OkCancel(this));
}

void TMarkingDialog::Store(TMenuOptions& options) const {
    options.Region =
        region_->currentIndex() > 0 ? std::optional(region_->currentData().toString().toStdString()) : std::nullopt;
    options.EventFiles.clear();
    for (int i = 0; i < files_->count(); ++i) options.EventFiles.push_back(files_->item(i)->text().toStdString());
    options.ShowNames = names_->isChecked();
    options.SaturdayColor = ChosenColor(saturday_);
    options.SundayColor = ChosenColor(sunday_);
    options.HolidayColor = ChosenColor(holiday_);
    options.EventColor = ChosenColor(event_);
}

} // namespace orvanta::app
