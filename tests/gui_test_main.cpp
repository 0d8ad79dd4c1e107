// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest main for suites that draw text: Qt's font engine needs its GUI layer,
// here on the offscreen platform, and an environment that does not vary between hosts.
#include "orvanta/canvas.hpp"
#include "orvanta/platform.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
orvanta::TFontEngineSession* g_fonts = nullptr;
}

const orvanta::TFontEngineSession& orvanta::testing::Fonts() { return *g_fonts; }

orvanta::TTextMeasurer& orvanta::testing::Measurer() {
    thread_local orvanta::TFontEngineMeasurer measurer(Fonts());
    return measurer;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    orvanta::UseDeterministicHashes(); // PDF bytes are compared across runs
    orvanta::TFontEngineSession fonts;
    g_fonts = &fonts;
    return RUN_ALL_TESTS();
}
