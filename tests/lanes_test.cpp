// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wall page's lanes without a page: which run of a period is named, which lanes each run
// takes, and how many lanes each cell gives away above its entries.
#include "lanes.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace orvanta;

namespace {

// "3-5" is columns 3 to 5 of row 0; "1:3-5" of row 1; "3-5/2" taking two lanes; "3-5#1" of
// period 1 (runs without one are each their own period).
std::vector<TLaneRun> Runs(std::initializer_list<std::string_view> specs) {
    std::vector<TLaneRun> runs;
    for (const std::string_view spec : specs) {
        TLaneRun run;
        std::string s(spec);
        run.Period = runs.size() + 100;
        if (const auto hash = s.find('#'); hash != std::string::npos) {
            run.Period = std::stoul(s.substr(hash + 1));
            s.erase(hash);
        }
        if (const auto slash = s.find('/'); slash != std::string::npos) {
            run.Lanes = std::stoi(s.substr(slash + 1));
            s.erase(slash);
        }
        if (const auto colon = s.find(':'); colon != std::string::npos) {
            run.Row = std::stoi(s.substr(0, colon));
            s.erase(0, colon + 1);
        }
        const auto dash = s.find('-');
        run.FirstColumn = std::stoi(s.substr(0, dash));
        run.LastColumn = std::stoi(s.substr(dash + 1));
        runs.push_back(run);
    }
    return runs;
}

// The lanes over the seven cells of a row, as digits.
std::string RowOfSlots(const TLanes& lanes, std::int32_t row) {
    std::string out;
    for (std::size_t k = 0; k < 7; ++k) out += std::to_string(lanes.OfSlot[static_cast<std::size_t>(row) * 7 + k]);
    return out;
}

TEST(Lanes, EachRunInTheLowestLanesFreeOverItsDays) {
    const struct {
        std::string_view What;
        std::vector<TLaneRun> Runs;
        std::int32_t Shown;
        std::vector<std::int32_t> Lanes;
        std::string Row0, Row1; // lanes over each cell of rows 0 and 1
    } cases[] = {
        {"one run", Runs({"2-4"}), 3, {0}, "0111000", "0000000"},
        {"overlapping runs one above the other", Runs({"1-4", "3-6"}), 3, {0, 1}, "1122220", "0000000"},
        {"a run after another ends takes its lane", Runs({"1-3", "4-7"}), 3, {0, 0}, "1111111", "0000000"},
        {"sharing a day is overlapping", Runs({"1-3", "3-5"}), 3, {0, 1}, "1122200", "0000000"},
        {"a lane freed is taken again", Runs({"1-3", "2-5", "4-7"}), 3, {0, 1, 0}, "1222211", "0000000"},
        {"a name over two lines takes two lanes", Runs({"1-2", "1-4/2"}), 3, {0, 1}, "3333000", "0000000"},
        {"two lanes must both be free", Runs({"1-3", "1-1", "1-5", "2-2/2"}), 5, {0, 1, 2, 3}, "3533300", "0000000"},
        {"each row begins empty", Runs({"1-7", "1-7", "1:1-7"}), 3, {0, 1, 0}, "2222222", "1111111"},
        {"beyond the lanes shown: nowhere, and the cell gives its room",
         Runs({"1-3", "2-4"}),
         1,
         {0, 1},
         "1222000",
         "0000000"},
        {"a two-line name where one lane is left", Runs({"1-3", "2-3/2"}), 2, {0, 1}, "1330000", "0000000"},
        {"columns outside the week: nowhere", Runs({"0-2", "6-8", "5-4"}), 3, {3, 3, 3}, "0000000", "0000000"},
    };
    for (const auto& c : cases) {
        const TLanes lanes = AllocateLanes(c.Runs, c.Shown);
        EXPECT_EQ(lanes.Lane, c.Lanes) << c.What;
        EXPECT_EQ(RowOfSlots(lanes, 0), c.Row0) << c.What;
        EXPECT_EQ(RowOfSlots(lanes, 1), c.Row1) << c.What;
    }
}

TEST(Lanes, APeriodIsNamedOnItsLongestRunOfARowTheFirstOfEquals) {
    const struct {
        std::string_view What;
        std::vector<TLaneRun> Runs;
        std::vector<bool> Named;
    } cases[] = {
        {"a run alone", Runs({"2-4#1"}), {true}},
        {"the longer of two", Runs({"1-1#1", "3-5#1"}), {false, true}},
        {"the longer first", Runs({"1-4#1", "6-7#1"}), {true, false}},
        {"two equally long: the first", Runs({"1-2#1", "4-5#1"}), {true, false}},
        {"three, two of them longest: the first of those", Runs({"1-1#1", "3-4#1", "6-7#1"}), {false, true, false}},
        {"other periods are named each", Runs({"1-2#1", "4-5#2"}), {true, true}},
        {"in each row of its own", Runs({"1-2#1", "1:1-2#1", "1:4-5#1"}), {true, true, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(NamedRuns(c.Runs), c.Named) << c.What;
}

} // namespace
