// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where a German word may be broken at the end of a line: after its own hyphens and
// slashes, and at its syllables by Debian's German patterns (hyphen-de, read with
// libhyphen as LibreOffice does), never inside a number or a time.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvanta {

struct TWordBreak {
    std::size_t After = 0; // the break follows this many bytes of the word
    bool Syllable = false; // a hyphen is added at the line's end; else the word's own hyphen or slash ends it
    bool Joint = false;    // a syllable break at the seam of a compound's parts: taken before the others
    friend bool operator==(const TWordBreak&, const TWordBreak&) = default;
};

// The breaks of one word (no spaces) in order; none where the word holds a digit next to
// the place, none leaving fewer than three letters of a part on either side, none inside
// parentheses. Syllables only where the patterns are installed (see HyphenationPatterns).
std::vector<TWordBreak> WordBreaks(std::string_view word);

// The pattern file found at run time, empty when hyphen-de is not installed.
std::string_view HyphenationPatterns();

} // namespace orvanta
