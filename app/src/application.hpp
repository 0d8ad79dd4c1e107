// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvanta::app {
// Loads the month names, starts Qt, shows Form1 and runs the event loop.
int RunApplication(int argc, char** argv);
} // namespace orvanta::app
