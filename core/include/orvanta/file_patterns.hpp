// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The month files' names unless one is given: the grid's, and the wall's. The window's
// placeholder and the command line's help quote them; the file names are users' files.
#pragma once

namespace orvanta {

inline constexpr const char* kGridFileName = "monat_%B";
inline constexpr const char* kWallFileName = "kalender_%Y-%m";

} // namespace orvanta
