// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The report of an error that escaped a handler: its text, and the modal box that
// offers to go on (OK) or to end the program (Cancel).
#pragma once

#include <QString>

#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace orvanta::app {

// An error as the window says it: a setting the policy refuses in the words of the
// dialogs' controls, any other error as it is.
std::string ErrorText(const std::exception& e);

// The message (UTF-8, or else Windows-1252), a full stop unless it has one, then the
// two fixed sentences.
QString ErrorReportText(std::string_view message);

// Shows the box; true for OK, false for Cancel, Escape or the close button.
bool ShowErrorReport(QWidget* parent, const QString& text);

// An error of a menu's own action, all in German: what could not be done, then why; a
// file error with the system's reason and the folder, as the command line says them.
QString MenuErrorText(const QString& what, const std::exception& e);
QString MenuErrorText(const std::exception& e);

// The menus' own box: it says what went wrong and the program goes on (one button, OK).
void ShowMenuError(QWidget* parent, const QString& text);

} // namespace orvanta::app
