// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Page geometry: an 8 x 8 grid of equal steps over the page, and which cell receives
// which day number and week number, in drawing order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orvanta {

struct TPageGrid {
    std::int32_t AufteilerX = 0;              // column step
    std::int32_t AufteilerY = 0;              // row step
    std::array<std::int32_t, 11> ProzenteX{}; // x of vertical grid line i
    std::array<std::int32_t, 11> ProzenteY{}; // y of horizontal grid line i
    std::int32_t MitteX = 0;                  // text offset inside a cell
    std::int32_t MitteY = 0;
    friend bool operator==(const TPageGrid&, const TPageGrid&) = default;
};

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

enum class TCellKind { DayNumber, WeekNumber };

struct TCellEntry {
    TCellKind Kind = TCellKind::DayNumber;
    std::int32_t I = 0;   // row 1..8
    std::int32_t I2 = 0;  // column 0..7; 0 for a week number
    std::int32_t Tag = 0; // day shown, or the day whose week is shown
    friend bool operator==(const TCellEntry&, const TCellEntry&) = default;
};

TPageGrid BuildPageGrid(std::int32_t Breite, std::int32_t Hoehe);
// Top-left corner of the text of cell (row I, column I2).
TPoint CellAnchor(const TPageGrid& grid, std::int32_t I, std::int32_t I2);
// Top-left corner of the month name: it begins at the page's middle, it is not centred.
TPoint MonthNameAnchor(const TPageGrid& grid, std::int32_t Breite);
// The texts of the week rows in drawing order: row by row, the day numbers left to
// right, then the row's week number if it has one.
std::vector<TCellEntry> LayoutMonth(std::int32_t Go, std::int32_t monthLength);

} // namespace orvanta
