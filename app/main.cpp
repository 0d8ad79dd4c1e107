// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.hpp"

int main(int argc, char** argv) { return orvanta::app::RunApplication(argc, argv); }
