// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace orvanta::app {
// Installs Qt's German catalogue (qtbase_de from Qt's translations folder) into `app`, so
// that Qt's own dialogs speak the window's language; false when it is not installed.
bool InstallQtTranslations(QCoreApplication& app);
// Loads the month names, starts Qt, shows Form1 and runs the event loop.
int RunApplication(int argc, char** argv);
} // namespace orvanta::app
