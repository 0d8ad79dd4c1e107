// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The lanes under the day numbers of the wall page's week rows: which run of a period carries
// its name, and which lanes each run takes. Plain arithmetic on columns, no text measured.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanta {

// A period over consecutive days of one week row (columns 1 to 7): a multi-day event's bar
// or a shaded period's name.
struct TLaneRun {
    std::int32_t Row = 0, FirstColumn = 1, LastColumn = 1;
    std::size_t Period = 0; // the runs of one period share it
    std::int32_t Lanes = 1; // lanes it takes one above the other (its name's lines)
};

// Whether each run carries its period's name: in each row the longest of the period's runs
// there, the first of equals.
std::vector<bool> NamedRuns(const std::vector<TLaneRun>& runs);

struct TLanes {
    // By run, the first lane it takes; `shown` (or more) where its row has no room for it.
    std::vector<std::int32_t> Lane;
    // By cell (row * 7 + column - 1), the lanes taken over it: its day's entries start below.
    std::array<std::int32_t, 42> OfSlot{};
};

// The lowest lanes free over each run's days, row by row, each row's runs in the order
// given (as they begin); only lanes below `shown` count, all beyond being one: not shown.
// The runs come ordered by row, rows 0 to 5.
TLanes AllocateLanes(const std::vector<TLaneRun>& runs, std::int32_t shown);

} // namespace orvanta
