// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanes.hpp"

#include <algorithm>

namespace orvanta {

// Every run is compared with every other run in its row that has the same Period, so the cost
// grows with the square of the run count. A run loses its name when a rival spans more columns, or
// the same number of columns from further left. For example, period 3 in row 2 over columns 1–2
// and 5–6 gives equal spans, so only the run at column 1 stays true. A run with no rival keeps
// true.
std::vector<bool> NamedRuns(const std::vector<TLaneRun>& runs) {
    std::vector<bool> named(runs.size(), true);
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (const TLaneRun& other : runs) {
            const TLaneRun& run = runs[i];
            // The run is told apart from itself by address, so two identical runs still rule each
            // other out by the tie-break.
            if (&other == &run || other.Row != run.Row || other.Period != run.Period) continue;
            const std::int32_t mine = run.LastColumn - run.FirstColumn, theirs = other.LastColumn - other.FirstColumn;
            if (theirs > mine || (theirs == mine && other.FirstColumn < run.FirstColumn)) named[i] = false;
        }
    return named;
}

TLanes AllocateLanes(const std::vector<TLaneRun>& runs, std::int32_t shown) {
    TLanes lanes;
    lanes.Lane.reserve(runs.size());
    const std::int32_t count = std::max(0, shown);
    // An entry stays 0 until a run takes its lane; a lane is free for a run only while its entry
    // lies left of the run's first column.
    std::vector<std::int32_t> end(static_cast<std::size_t>(count), 0); // the last column taken in each lane of the row
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TLaneRun& run = runs[i];
        // Only rows 0 to 5 and columns 1 to 7 reach the lane search, which keeps row * 7 + column
        // - 1 within the 42 entries of OfSlot.
        if (run.Row < 0 || run.Row > 5 || run.FirstColumn < 1 || run.LastColumn > 7 ||
            run.FirstColumn > run.LastColumn) {
            lanes.Lane.push_back(count); // no cell of the page: nowhere
            continue;
        }
        // The runs come ordered by row, so a change of row from the previous run starts with every
        // lane empty.
        if (i == 0 || runs[i - 1].Row != run.Row) std::fill(end.begin(), end.end(), 0);
        const std::int32_t height = std::max(1, run.Lanes);
        // Only lanes below `count` are tested, so a tall run can start in the last shown lane and
        // reach past it.
        const auto free = [&](std::int32_t lane) {
            for (std::int32_t k = lane; k < std::min(lane + height, count); ++k)
                if (end[static_cast<std::size_t>(k)] >= run.FirstColumn) return false;
            return true;
        };
        std::int32_t lane = 0;
        while (lane < count && !free(lane)) ++lane;
        for (std::int32_t k = lane; k < std::min(lane + height, count); ++k)
            end[static_cast<std::size_t>(k)] = run.LastColumn;
        lanes.Lane.push_back(lane);
        for (std::int32_t column = run.FirstColumn; column <= run.LastColumn; ++column) {
            // Each covered cell keeps the deepest lane + height over it, so the day's entries
            // start below every run there.
            std::int32_t& over = lanes.OfSlot[static_cast<std::size_t>(run.Row * 7 + column - 1)];
            over = std::max(over, lane + height);
        }
    }
    return lanes;
}

} // namespace orvanta
