// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The text the command line shows for an error of f: the policy's refusals in the words of
// its options.
#pragma once

#include "options.hpp"

#include <string>

namespace orvanta::testing {

template <class F>
std::string PolicyText(F&& f) {
    try {
        f();
    } catch (const Error& e) { return cli::ErrorText(e); }
    return "(no error)";
}

} // namespace orvanta::testing
