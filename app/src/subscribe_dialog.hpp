// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "orvanta/feeds.hpp"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace orvanta::app {

// What "Kalender abonnieren…" gives: the calendars' URLs and the one login for those of
// them on the origin of the address it was given for.
struct TSubscription {
    std::vector<std::string> Urls;
    std::string Address; // the login's
    std::string User;    // empty: no login
    TSecret Password;
    bool LoginFor(const std::string& url) const { return !User.empty() && feeds::SameOrigin(Address, url); }
};

// Address, user and password; for a server's address the calendars found there to pick.
class TSubscribeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSubscribeDialog(feeds::TFeedSettings settings, QWidget* parent = nullptr);
    // The picked calendars, or the address itself where none is listed.
    TSubscription Result() const;
    // Asks the server for its calendars (with progress, cancellable) and lists them.
    void Search();

private:
    void Check();
    feeds::TFeedSettings settings_;
    QLineEdit* address_;
    QLineEdit* user_;
    QLineEdit* password_;
    QListWidget* found_;
    QLabel* message_;
};

} // namespace orvanta::app
