// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "subscribe_dialog.hpp"

#include "background.hpp"

#include "dialog_parts.hpp"
#include "error_report.hpp"

#include "orvanta/errors.hpp"

#include <QColor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <optional>
#include <utility>

namespace orvanta::app {
namespace {

// The field's text as a secret; the UTF-8 bytes on the way are wiped (the field keeps its own).
TSecret TypedPassword(const QLineEdit& field) {
    // TSecret takes its own copy of the bytes, so the temporary QByteArray is zeroed before it is
    // freed.
    QByteArray bytes = field.text().toUtf8();
    TSecret secret(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    bytes.fill('\0');
    return secret;
}

} // namespace

TSubscribeDialog::TSubscribeDialog(feeds::TFeedSettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("SubscribeDialog"));
    setWindowTitle(QStringLiteral("Kalender abonnieren"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("Address"));
    address_->setPlaceholderText(QStringLiteral("https://… oder webcal://…"));
    form->addRow(QStringLiteral("&Adresse:"), address_);
    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("User"));
    form->addRow(QStringLiteral("&Benutzer (leer: keine Anmeldung):"), user_);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Passwort:"), password_);
    auto* search = new QPushButton(QStringLiteral("Kalender &suchen"), this);
    search->setObjectName(QStringLiteral("Search"));
    connect(search, &QPushButton::clicked, this, &TSubscribeDialog::Search);
    form->addRow(QString(), search);
    found_ = new QListWidget(this);
    found_->setObjectName(QStringLiteral("Found"));
    // Several calendars can be selected, and Result turns each selected one into a URL.
    found_->setSelectionMode(QAbstractItemView::MultiSelection);
    form->addRow(QStringLiteral("&Gefundene Kalender:"), found_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setWordWrap(true);
    outer->addWidget(message_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through Check instead of accept, so a bad address keeps the dialog open with the
    // reason in message_.
    connect(buttons, &QDialogButtonBox::accepted, this, &TSubscribeDialog::Check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

// Accepted only with a URL the command line would take as well.
void TSubscribeDialog::Check() {
    const std::string address = address_->text().trimmed().toStdString();
    try {
        if (!feeds::IsUrl(address))
            throw Error::BadInput("Die Adresse muss mit https://, http://, webcal:// oder webcals:// beginnen");
        (void)feeds::CheckedUrl(address);
    } catch (const Error& e) {
        message_->setText(QString::fromStdString(ErrorText(e)));
        return;
    }
    accept();
}

TSubscription TSubscribeDialog::Result() const {
    TSubscription s;
    for (int i = 0; i < found_->count(); ++i)
        if (found_->item(i)->isSelected())
            s.Urls.push_back(found_->item(i)->data(Qt::UserRole).toString().toStdString());
    s.Address = address_->text().trimmed().toStdString();
    // With nothing selected, or no search made, the typed address itself is the one URL.
    if (s.Urls.empty()) s.Urls.push_back(s.Address);
    s.User = user_->text().trimmed().toStdString();
    // The password is read only when a user is given. Otherwise Password stays as
    // default-constructed.
    if (!s.User.empty()) s.Password = TypedPassword(*password_);
    return s;
}

void TSubscribeDialog::Search() {
    found_->clear();
    message_->clear();
    const std::string address = address_->text().trimmed().toStdString();
    // The search works on a copy, so a user and password typed here never change settings_.
    feeds::TFeedSettings settings = settings_;
    // cancel and progress live on this stack. The call below returns only with the search's result
    // or its exception, so both outlive the work that refers to them.
    std::atomic<bool> cancel{false};
    settings.Cancel = &cancel;
    if (!user_->text().trimmed().isEmpty()) {
        settings.User = user_->text().trimmed().toStdString();
        settings.Password = SharedSecret(TypedPassword(*password_));
        // The typed password replaces any password file from the settings.
        settings.PasswordFile.reset();
    }
    std::vector<feeds::TFoundCalendar> found;
    std::optional<std::string> failure;
    // Minimum and maximum both 0 give a busy indicator instead of a percentage.
    QProgressDialog progress(QStringLiteral("Kalender werden gesucht…"), QStringLiteral("Abbrechen"), 0, 0, this);
    progress.setObjectName(QStringLiteral("SearchProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The Abbrechen button only sets the flag, which FindCalendars reads through settings.Cancel.
    connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
    try {
        found = RunInBackground<std::vector<feeds::TFoundCalendar>>(
            [&] { return feeds::FindCalendars(address, settings); }, [&progress] { progress.show(); });
    } catch (const Error& e) { failure = ErrorText(e); } catch (const std::bad_alloc&) {
        failure = "Die Suche ist gescheitert: nicht genug Arbeitsspeicher";
    } catch (const std::exception& e) {
        // A library's own words: rarely German, but the reason the user can pass on.
        failure = std::string("Die Suche ist gescheitert: ") + e.what();
    }
    // The progress dialog is closed before either the error or the results are shown.
    progress.reset();
    if (failure) {
        message_->setText(QString::fromStdString(*failure));
        return;
    }
    for (const feeds::TFoundCalendar& c : found) {
        auto* item = new QListWidgetItem(
            QString::fromStdString(c.Name) + QStringLiteral(" – ") + QString::fromStdString(feeds::ShownUrl(c.Url)) +
                (c.OtherOrigin ? QStringLiteral(" (anderer Server, ohne Anmeldung)") : QString()) +
                (c.PlainFeed ? QStringLiteral(" (Kalender-Feed, als Ganzes abonniert)") : QString()),
            found_);
        item->setData(Qt::UserRole, QString::fromStdString(c.Url));
        // The color text is handed to QColor. An empty one leaves the item's default color.
        if (!c.Color.empty()) item->setForeground(QColor(QString::fromStdString(c.Color)));
    }
    // A single result is preselected, so OK subscribes it without an extra click.
    if (found_->count() == 1) found_->item(0)->setSelected(true);
    // A single PlainFeed result means the address itself is a feed, and the user is told it is
    // subscribed whole.
    if (found.size() == 1 && found.front().PlainFeed)
        message_->setText(QStringLiteral("Der Server spricht kein WebDAV: die Adresse ist ein Kalender-Feed und wird "
                                         "als Ganzes abonniert."));
}

} // namespace orvanta::app
