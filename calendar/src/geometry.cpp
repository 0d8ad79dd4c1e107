// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/geometry.hpp"

#include "orvanta/checked.hpp"

#include <algorithm>

namespace orvanta {

TPageGrid BuildPageGrid(std::int32_t Breite, std::int32_t Hoehe) {
    TPageGrid g;
    g.AufteilerY = checked::div_round_even(Hoehe, 8);
    g.AufteilerX = checked::div_round_even(Breite, 8);
    for (std::size_t i = 1; i < g.ProzenteX.size(); ++i) {
        g.ProzenteY[i] = checked::add(g.ProzenteY[i - 1], g.AufteilerY);
        g.ProzenteX[i] = checked::add(g.ProzenteX[i - 1], g.AufteilerX);
    }
    g.MitteX = checked::sub(checked::div_round_even(g.AufteilerX, 2), 5);
    g.MitteY = checked::sub(checked::div_round_even(g.AufteilerY, 2), 10);
    return g;
}

TPoint CellAnchor(const TPageGrid& grid, std::int32_t I, std::int32_t I2) {
    return {checked::add(grid.ProzenteX[checked::index(I2, grid.ProzenteX.size())], grid.MitteX),
            checked::add(grid.ProzenteY[checked::index(I, grid.ProzenteY.size())], grid.MitteY)};
}

TPoint MonthNameAnchor(const TPageGrid& grid, std::int32_t Breite) {
    return {checked::div_round_even(Breite, 2), checked::sub(checked::div_round_even(grid.ProzenteY[1], 2), 5)};
}

std::vector<TCellEntry> LayoutMonth(std::int32_t Go, std::int32_t monthLength) {
    std::vector<TCellEntry> entries;
    entries.reserve(31 + 7);
    const std::int32_t firstCell = checked::add(Go, 7); // cell number of the 1st
    std::int32_t A = 1;                                 // running cell number, row 1 column 1 is cell 1
    std::int32_t B = 1;                                 // running day number; equals A until the 1st is reached
    for (std::int32_t I = 1; I <= 8; ++I) {
        for (std::int32_t I2 = 1; I2 <= 7; ++I2) {
            if (A == firstCell) B = 1;
            if (A >= firstCell && B <= monthLength) entries.push_back({TCellKind::DayNumber, I, I2, B});
            A = checked::add(A, 1);
            B = checked::add(B, 1);
        }
        // The fixed bound 37 decides which rows carry a week number; stored pages rely on it.
        if (I > 1 && B <= 37) entries.push_back({TCellKind::WeekNumber, I, 0, std::min(B - 1, monthLength)});
    }
    return entries;
}

} // namespace orvanta
