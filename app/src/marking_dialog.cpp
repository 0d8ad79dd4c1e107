// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "marking_dialog.hpp"

#include "dialog_parts.hpp"
#include "passwords.hpp"

#include "orvanta/holidays.hpp"
#include "orvanta/limits.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <utility>

namespace orvanta::app {

namespace {

// The regions' names in the list, by their codes.
constexpr std::pair<std::string_view, const char*> kRegionNames[] = {
    {"DE", "Deutschland, bundesweit"},
    {"DE-BW", "Baden-Württemberg"},
    {"DE-BY", "Bayern"},
    {"DE-BE", "Berlin"},
    {"DE-BB", "Brandenburg"},
    {"DE-HB", "Bremen"},
    {"DE-HH", "Hamburg"},
    {"DE-HE", "Hessen"},
    {"DE-MV", "Mecklenburg-Vorpommern"},
    {"DE-NI", "Niedersachsen"},
    {"DE-NW", "Nordrhein-Westfalen"},
    {"DE-RP", "Rheinland-Pfalz"},
    {"DE-SL", "Saarland"},
    {"DE-SN", "Sachsen"},
    {"DE-ST", "Sachsen-Anhalt"},
    {"DE-SH", "Schleswig-Holstein"},
    {"DE-TH", "Thüringen"},
    {"AT", "Österreich"},
};

// Several .ics files can be picked at once; a cancel yields an empty list.
QStringList ChooseCalendarFiles(QWidget* parent, const QString& title) {
    return QFileDialog::getOpenFileNames(parent, title, QString(),
                                         QStringLiteral("iCalendar (*.ics);;Alle Dateien (*)"));
}

// A list of files with its two buttons beneath.
QVBoxLayout* FileList(QWidget* parent, QListWidget* list, QPushButton* add, QPushButton* remove,
                      const std::function<QStringList()>& choose) {
    // Chosen paths already listed are skipped, including repeats within one choice, so each path
    // appears once.
    QObject::connect(add, &QPushButton::clicked, parent, [list, choose] {
        for (const QString& f : choose())
            if (list->findItems(f, Qt::MatchExactly).isEmpty()) list->addItem(f);
    });
    // Deleting the current item removes it from the list; with nothing selected, currentItem is
    // null and nothing happens.
    QObject::connect(remove, &QPushButton::clicked, parent, [list] { delete list->currentItem(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    auto* box = new QVBoxLayout;
    box->addWidget(list);
    box->addLayout(buttons);
    return box;
}

std::vector<std::string> ListedFiles(const QListWidget* list) {
    std::vector<std::string> files;
    // Rows are read top to bottom, so the stored files keep the order shown.
    for (int i = 0; i < list->count(); ++i) files.push_back(list->item(i)->text().toStdString());
    return files;
}

} // namespace

// A known code is shown like "Bayern (DE-BY)"; any other code is shown bare.
QString RegionTitle(const std::string& region) {
    for (const auto& [code, name] : kRegionNames)
        if (code == region)
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name), QString::fromStdString(region));
    return QString::fromStdString(region);
}

// Builds the dialog from the options without changing them. Nothing is written back until Store is
// called.
TMarkingDialog::TMarkingDialog(const TMenuOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MarkingDialog"));
    setWindowTitle(QStringLiteral("Feiertage"));
    // The four choosers default to real dialogs and are fields so that tests can replace them.
    ChooseEventFiles = [](QWidget* p) {
        return ChooseCalendarFiles(p, QStringLiteral("iCalendar-Dateien hinzufügen"));
    };
    ChooseShadeFiles = [](QWidget* p) { return ChooseCalendarFiles(p, QStringLiteral("Zeiträume hinzufügen")); };
    ChooseShadeUrl = [](QWidget* p) {
        return QInputDialog::getText(p, QStringLiteral("Zeitraum als Web-Adresse"),
                                     QStringLiteral("Adresse eines Kalenders der Zeiträume (etwa der Schulferien):"));
    };
    // Runs the subscribe dialog with Feeds; rejecting it yields nothing.
    ChooseSubscription = [this](QWidget* p) -> std::optional<TSubscription> {
        TSubscribeDialog dialog(Feeds, p);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Result();
    };
    // users_ holds url/user pairs, including those of subscriptions added in this dialog. Store
    // later drops pairs whose URL is no longer listed.
    users_ = options.EventUsers;
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    region_ = new QComboBox(this);
    region_->setObjectName(QStringLiteral("Region"));
    // Item 0, "keine", carries no data; Store reads any index above 0 as a region code.
    region_->addItem(QStringLiteral("keine"));
    for (std::string_view r : kHolidayRegions)
        region_->addItem(RegionTitle(std::string(r)), QString::fromLatin1(r.data(), static_cast<qsizetype>(r.size())));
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
    // The add button asks ChooseEventFiles through the lambda, so a chooser replaced after
    // construction is still the one used.
    QVBoxLayout* fileBox = FileList(this, files_, add, remove, [this] { return ChooseEventFiles(this); });
    auto* subscribe = new QPushButton(QStringLiteral("Kalender a&bonnieren…"), this);
    subscribe->setObjectName(QStringLiteral("SubscribeCalendar"));
    connect(subscribe, &QPushButton::clicked, this, [this] {
        const std::optional<TSubscription> s = ChooseSubscription(this);
        if (!s) return;
        // Each of the subscription's URLs is listed once, even if it was already there.
        for (const std::string& url : s->Urls) {
            const QString shown = QString::fromStdString(url);
            if (files_->findItems(shown, Qt::MatchExactly).isEmpty()) files_->addItem(shown);
            // Any earlier login for this URL is dropped first, so subscribing again replaces the
            // user, and a URL now without a login loses its old one.
            std::erase_if(users_, [&](const auto& u) { return u.first == url; });
            if (!s->LoginFor(url)) continue; // a calendar on another server is not sent the login
            users_.emplace_back(url, s->User);
            // The password goes to Passwords only when it is set; otherwise only the user name is
            // kept.
            if (Passwords != nullptr) Passwords->Keep(url, s->User, s->Password.Copy());
        }
    });
    fileBox->addWidget(subscribe);
    AddRow(form, QStringLiteral("&iCalendar-Dateien:"), fileBox, files_);

    names_ = new QCheckBox(QStringLiteral("&Namen unter den Tageszahlen"), this);
    names_->setObjectName(QStringLiteral("ShowNames"));
    names_->setChecked(options.ShowNames);
    form->addRow(QString(), names_);

    nameSize_ = new QSpinBox(this);
    nameSize_->setObjectName(QStringLiteral("NameSize"));
    // 0 shows the default text and is stored as no value, so an explicit size of 0 cannot be
    // chosen.
    nameSize_->setRange(0, limits::kFontSizeMax);
    nameSize_->setSpecialValueText(QStringLiteral("Vorgabe (70 % der Tageszahlen)"));
    nameSize_->setValue(options.NameSize.value_or(0));
    form->addRow(QStringLiteral("Gr&öße der Namen (Punkt):"), nameSize_);

    nameMinSize_ = new QSpinBox(this);
    nameMinSize_->setObjectName(QStringLiteral("NameMinSize"));
    nameMinSize_->setRange(0, limits::kFontSizeMax);
    nameMinSize_->setSpecialValueText(QStringLiteral("Vorgabe (lesbar für das Papier)"));
    nameMinSize_->setValue(options.NameMinSize.value_or(0));
    form->addRow(QStringLiteral("Kleinste &Größe der Namen (Punkt):"), nameMinSize_);

    ages_ = new QCheckBox(QStringLiteral("&Alter anfügen: „Geburtstag Oma Gertrud (80)“"), this);
    ages_->setObjectName(QStringLiteral("Ages"));
    ages_->setChecked(options.Ages);
    form->addRow(QString(), ages_);

    times_ = new QCheckBox(QStringLiteral("&Uhrzeiten vor den Terminen (Wandkalender): „08:30 Zahnarzt“"), this);
    times_->setObjectName(QStringLiteral("StartTimes"));
    times_->setChecked(options.StartTimes);
    form->addRow(QString(), times_);

    leapDay_ = new QComboBox(this);
    leapDay_->setObjectName(QStringLiteral("LeapDay"));
    leapDay_->addItem(QStringLiteral("wie die Datei sagt (nur in Schaltjahren)"), int(TLeapDay::AsWritten));
    leapDay_->addItem(QStringLiteral("am 28. Februar"), int(TLeapDay::February28));
    leapDay_->addItem(QStringLiteral("am 1. März"), int(TLeapDay::March1));
    leapDay_->setCurrentIndex(leapDay_->findData(int(options.LeapDay)));
    form->addRow(QStringLiteral("Termine am 29. &Februar in anderen Jahren:"), leapDay_);

    saturday_ = ColorChoice(this, "SaturdayColor", options.SaturdayColor);
    form->addRow(QStringLiteral("&Samstage:"), saturday_);
    sunday_ = ColorChoice(this, "SundayColor", options.SundayColor);
    form->addRow(QStringLiteral("S&onntage:"), sunday_);
    holiday_ = ColorChoice(this, "HolidayColor", options.HolidayColor);
    form->addRow(QStringLiteral("&Markierte Tage (keine: rot):"), holiday_);
    event_ = ColorChoice(this, "EventColor", options.EventColor);
    form->addRow(QStringLiteral("&Termine ohne eigene Farbe:"), event_);

    shades_ = new QListWidget(this);
    shades_->setObjectName(QStringLiteral("ShadeFiles"));
    for (const std::string& f : options.ShadeFiles) shades_->addItem(QString::fromStdString(f));
    auto* addShade = new QPushButton(QStringLiteral("Zeitraum hinzuf&ügen…"), this);
    addShade->setObjectName(QStringLiteral("AddShadeFiles"));
    auto* removeShade = new QPushButton(QStringLiteral("Zeitraum &löschen"), this);
    removeShade->setObjectName(QStringLiteral("RemoveShadeFile"));
    QVBoxLayout* shadeBox = FileList(this, shades_, addShade, removeShade, [this] { return ChooseShadeFiles(this); });
    // A feed of school holidays is as good as a file: the page fetches it as it fetches events.
    auto* addShadeUrl = new QPushButton(QStringLiteral("Zeitraum als &Web-Adresse…"), this);
    addShadeUrl->setObjectName(QStringLiteral("AddShadeUrl"));
    auto* shadeProblem = new QLabel(this);
    shadeProblem->setObjectName(QStringLiteral("ShadeUrlProblem"));
    shadeProblem->setWordWrap(true);
    shadeProblem->hide();
    connect(addShadeUrl, &QPushButton::clicked, this, [this, shadeProblem] {
        // The typed text is trimmed. Empty or cancelled input changes nothing, not even the
        // problem label.
        const QString typed = ChooseShadeUrl(this).trimmed();
        if (typed.isEmpty()) return;
        QString problem;
        // Two checks: IsUrl rejects text that is no address, with a hint to use the file button;
        // CheckedUrl's exception text is shown for an address it refuses.
        if (!feeds::IsUrl(typed.toStdString())) {
            problem = QStringLiteral("„%1“ ist keine Web-Adresse: erwartet wird eine wie "
                                     "https://example.org/ferien.ics; eine Datei nimmt „Zeitraum hinzufügen…“.")
                          .arg(typed);
        } else {
            try {
                feeds::CheckedUrl(typed.toStdString());
            } catch (const std::exception& e) { problem = QString::fromStdString(e.what()); }
        }
        shadeProblem->setText(problem);
        shadeProblem->setVisible(!problem.isEmpty());
        // The address is added only with no problem and when not already listed; a good address
        // also hides an earlier problem.
        if (problem.isEmpty() && shades_->findItems(typed, Qt::MatchExactly).isEmpty()) shades_->addItem(typed);
    });
    shadeBox->addWidget(addShadeUrl);
    shadeBox->addWidget(shadeProblem);
    AddRow(form, QStringLiteral("&Zeiträume tönen (Wandkalender):"), shadeBox, shades_);
    shade_ = ColorChoice(this, "ShadeColor", options.ShadeColor);
    form->addRow(QStringLiteral("Tönung &der Zeiträume (keine: hellgrün):"), shade_);

    outer->addWidget(OkCancel(this));
}

// Writes every field back into `options`, replacing the lists rather than merging them.
void TMarkingDialog::Store(TMenuOptions& options) const {
    options.Region =
        region_->currentIndex() > 0 ? std::optional(region_->currentData().toString().toStdString()) : std::nullopt;
    options.EventFiles = ListedFiles(files_);
    options.EventUsers.clear();
    // Only logins whose URL is still among the event files are kept, so removing a subscribed row
    // also drops its user.
    for (const auto& u : users_)
        if (std::find(options.EventFiles.begin(), options.EventFiles.end(), u.first) != options.EventFiles.end())
            options.EventUsers.push_back(u);
    options.ShowNames = names_->isChecked();
    // A spin value of 0 means the default and is stored as no value.
    options.NameSize = nameSize_->value() > 0 ? std::optional(nameSize_->value()) : std::nullopt;
    options.NameMinSize = nameMinSize_->value() > 0 ? std::optional(nameMinSize_->value()) : std::nullopt;
    options.Ages = ages_->isChecked();
    options.StartTimes = times_->isChecked();
    // The combo's data holds the TLeapDay value as an int, cast back here.
    options.LeapDay = static_cast<TLeapDay>(leapDay_->currentData().toInt());
    options.SaturdayColor = ChosenColor(saturday_);
    options.SundayColor = ChosenColor(sunday_);
    options.HolidayColor = ChosenColor(holiday_);
    options.EventColor = ChosenColor(event_);
    options.ShadeFiles = ListedFiles(shades_);
    options.ShadeColor = ChosenColor(shade_);
}

} // namespace orvanta::app
