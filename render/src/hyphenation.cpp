// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/hyphenation.hpp"

#include <hyphen.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace orvanta {

namespace {

// Where Debian's hyphen-de installs them; the patterns are ISO 8859-1.
constexpr const char* kPatternFiles[] = {"/usr/share/hyphen/hyph_de_DE.dic", "/usr/share/hyphen/hyph_de.dic"};

struct TPatterns {
    std::string Path;
    HyphenDict* Dict = nullptr;
    std::mutex Lock; // libhyphen keeps no state per call, but says nothing of threads
};

TPatterns& Patterns() {
    static TPatterns* patterns = [] {
        auto* p = new TPatterns; // lives as long as the process: no order of destruction to get wrong
        for (const char* path : kPatternFiles)
            if (::access(path, R_OK) == 0) {
                if (HyphenDict* d = hnj_hyphen_load(path)) {
                    p->Path = path;
                    p->Dict = d;
                    break;
                }
            }
        return p;
    }();
    return *patterns;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The letters of a UTF-8 word in lower-case ISO 8859-1, with the byte each starts at;
// nothing where a character is not a letter of that set.
std::optional<std::string> Latin1Lower(std::string_view word, std::vector<std::size_t>& starts) {
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
        const auto c = static_cast<unsigned char>(word[i]);
        unsigned code = 0;
        std::size_t length = 1;
        if (c < 0x80) code = c;
        else if ((c & 0xE0) == 0xC0 && i + 1 < word.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(word[i + 1]) & 0x3Fu);
            length = 2;
        } else return std::nullopt;
        if (code >= 'A' && code <= 'Z') code += 32;
        else if (code >= 0xC0 && code <= 0xDE && code != 0xD7) code += 32;
        const bool letter = (code >= 'a' && code <= 'z') || (code >= 0xDF && code <= 0xFF && code != 0xF7);
        if (!letter) return std::nullopt;
        starts.push_back(i);
        out.push_back(static_cast<char>(code));
        i += length;
    }
    return out;
}

// The syllable breaks of a part of letters only, as byte offsets of the part.
void Syllables(std::string_view part, std::size_t offset, std::vector<TWordBreak>& breaks) {
    TPatterns& p = Patterns();
    std::vector<std::size_t> starts;
    const std::optional<std::string> letters = Latin1Lower(part, starts);
    if (p.Dict == nullptr || !letters || letters->size() < 4) return;
    std::vector<char> hyphens(letters->size() + 5);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    {
        const std::lock_guard<std::mutex> hold(p.Lock);
        if (hnj_hyphen_hyphenate3(p.Dict, letters->data(), static_cast<int>(letters->size()), hyphens.data(), nullptr,
                                  &rep, &pos, &cut, 2, 2, 2, 2) != 0)
            return;
    }
    std::size_t last = 0; // the letters before the last break taken
    for (std::size_t i = 0; i + 1 < letters->size(); ++i) {
        const bool changed = rep != nullptr && rep[i] != nullptr; // an old spelling's change: not taken
        if ((hyphens[i] & 1) == 0 || changed) continue;
        // Two breaks a letter apart ("Saiso-n-ab"): the later one, at the compound's seam.
        if (last > 0 && i + 1 - last < 2 && !breaks.empty() && breaks.back().Syllable) breaks.pop_back();
        breaks.push_back({offset + starts[i + 1], true});
        last = i + 1;
    }
    if (rep != nullptr) {
        for (std::size_t i = 0; i < letters->size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
}

} // namespace

std::string_view HyphenationPatterns() { return Patterns().Path; }

std::vector<TWordBreak> WordBreaks(std::string_view word) {
    std::vector<TWordBreak> breaks;
    std::size_t partStart = 0;
    for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size() && word[i] != '-' && word[i] != '/') continue;
        Syllables(word.substr(partStart, i - partStart), partStart, breaks);
        // After a hyphen or slash between two non-digits: "Schmidt-", never "10-" or "1/".
        if (i > 0 && i + 1 < word.size() && !IsDigit(word[i - 1]) && !IsDigit(word[i + 1]) && word[i + 1] != '-' &&
            word[i + 1] != '/')
            breaks.push_back({i + 1, false});
        partStart = i + 1;
    }
    return breaks;
}

} // namespace orvanta
