// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A PDF read as "qpdf --check" reads it, in the process: every object and stream decoded,
// every page's content parsed. Shared by the tests and the fuzz target. Its source is built
// as C++17: qpdf 11's JSON.hh does not compile as C++20 with clang 14.
#pragma once

#include <string>
#include <vector>

namespace orvanta::testing {

struct TPdfStructure {
    std::string Problems; // qpdf's warnings and errors; empty for a sound file
    std::size_t Pages = 0;
    std::vector<std::vector<double>> MediaBoxes;
    std::string Title, CreationDate;
};

TPdfStructure ReadPdf(const std::string& bytes);

} // namespace orvanta::testing
