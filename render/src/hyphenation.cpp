// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/hyphenation.hpp"

#include <hyphen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_LEAK_CHECKED 1
#endif
#endif
#ifdef ORVANTA_LEAK_CHECKED
// libhyphen 2.8.8 loses a few bytes of each pattern it parses (hnj_hyphen_load_line), out of
// reach of hnj_hyphen_free: its own leak. Named by module, since its frames carry no frame
// pointers to name the function by; every program that hyphenates carries this with it.
// Weak: a program with a list of its own names libhyphen there.
extern "C" const char* __lsan_default_suppressions();
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libhyphen.so\n"; }
#endif

namespace orvanta {

namespace {

struct TLetterBreak {
    std::size_t After = 0; // letters before it
    bool Joint = false;
};

// Where Debian's hyphen-de installs them; the patterns are ISO 8859-1.
constexpr const char* kPatternFiles[] = {"/usr/share/hyphen/hyph_de_DE.dic", "/usr/share/hyphen/hyph_de.dic"};

// libhyphen takes seconds to build its automaton from all 78 000 German patterns; only the
// patterns whose letters occur in a word can matter to it (Liang's rule, for the whole word
// and for its compound parts alike), so each word is given a dictionary of just those, built
// from the file's lines held in memory.
struct TPatterns {
    std::string Path;
    std::vector<std::string> Lines;   // in the file's order: the charset, directives, patterns
    std::vector<std::string> Letters; // of each pattern line, its letters (empty: not a pattern)
    // The words the compound level lists as parts ("abend1essen": "abend", "essen"), each also
    // with a joining "s": libhyphen finds many joints only as syllables, some not at all
    // ("spor-ta-bend"), so a word is also cut into these parts.
    std::unordered_set<std::string> Parts;
    std::mutex Lock; // libhyphen says nothing of threads
    // Each word's breaks once: a page asks for the same words at each size.
    std::unordered_map<std::string, std::vector<TLetterBreak>> Known;
};

bool IsDirective(const std::string& line) {
    return line.empty() || line[0] == '%' || line[0] == '#' || (line[0] >= 'A' && line[0] <= 'Z');
}

TPatterns& Patterns() {
    static TPatterns* patterns = [] {
        auto* p = new TPatterns; // lives as long as the process: no order of destruction to get wrong
        for (const char* path : kPatternFiles) {
            std::ifstream in(path, std::ios::binary);
            if (!in) continue;
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::string letters;
                // The pattern is the line's first word, a replacement after "/" not counted.
                if (!p->Lines.empty() && !IsDirective(line))
                    for (const char c : line) {
                        if (c == '/' || c == ' ' || c == '\t') {
                            if (letters.empty() && c != '/') continue;
                            break;
                        }
                        // Dots left out: libhyphen also sets the parts of a compound between dots.
                        if ((c < '0' || c > '9') && c != '.') letters.push_back(c);
                    }
                p->Lines.push_back(std::move(line));
                p->Letters.push_back(std::move(letters));
            }
            if (p->Lines.size() > 1) {
                p->Path = path;
                for (std::size_t i = 1; i < p->Lines.size() && p->Lines[i] != "NEXTLEVEL"; ++i) {
                    if (p->Letters[i].empty() || p->Lines[i].find('.') != std::string::npos) continue;
                    std::string part;
                    for (const char c : p->Lines[i] + "1") {
                        if (c == '/' || c == ' ' || c == '\t') break;
                        if (c < '0' || c > '9') {
                            part.push_back(c);
                            continue;
                        }
                        if (part.size() >= 2) {
                            p->Parts.insert(part);
                            p->Parts.insert(part + "s");
                        }
                        part.clear();
                    }
                    if (part.size() >= 2) p->Parts.insert(part);
                }
                break;
            }
            p->Lines.clear();
            p->Letters.clear();
        }
        return p;
    }();
    return *patterns;
}

// The word's own small dictionary, loaded by libhyphen; null where that fails.
HyphenDict* DictionaryFor(const TPatterns& p, const std::string& word) {
    std::string text;
    for (std::size_t i = 0; i < p.Lines.size(); ++i)
        if (i == 0 || (p.Letters[i].empty() ? IsDirective(p.Lines[i]) : word.find(p.Letters[i]) != std::string::npos))
            text.append(p.Lines[i]).push_back('\n');
    FILE* file = ::fmemopen(text.data(), text.size(), "r");
    if (file == nullptr) return nullptr;
    HyphenDict* dict = hnj_hyphen_load_file(file);
    std::fclose(file);
    return dict;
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

// Where libhyphen breaks lower-case ISO 8859-1 letters: the number of letters before each
// break, none leaving fewer than three letters of the word or of a compound part.
std::vector<std::size_t> Hyphenate(const TPatterns& p, const std::string& letters) {
    std::vector<std::size_t> found;
    HyphenDict* dict = DictionaryFor(p, letters);
    if (dict == nullptr) return found;
    std::vector<char> hyphens(letters.size() + 5);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed = hnj_hyphen_hyphenate3(dict, letters.data(), static_cast<int>(letters.size()), hyphens.data(),
                                             nullptr, &rep, &pos, &cut, 3, 3, 3, 3);
    hnj_hyphen_free(dict);
    for (std::size_t i = 0; failed == 0 && i + 1 < letters.size(); ++i) {
        const bool changed = rep != nullptr && rep[i] != nullptr; // an old spelling's change: not taken
        if ((hyphens[i] & 1) == 0 || changed) continue;
        // Two breaks a letter apart ("Saiso-n-ab"): the later one, at the compound's seam.
        if (!found.empty() && i + 1 - found.back() < 2) found.pop_back();
        found.push_back(i + 1);
    }
    if (rep != nullptr) {
        for (std::size_t i = 0; i < letters.size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return found;
}

constexpr std::size_t kLeastPiece = 3; // letters a break leaves on either side

// The joints of a compound: the word cut into the fewest listed parts (a two-letter prefix
// counting half), of those the cut
// that libhyphen's breaks agree with most ("geburts|tag", not "geburt|stag"). Nothing where the word is no chain of
// parts.
std::vector<std::size_t> Joints(const TPatterns& p, const std::string& letters,
                                const std::vector<std::size_t>& syllables) {
    const std::size_t n = letters.size();
    struct TBest {
        bool Reached = false;
        std::size_t Parts = 0, Disagree = 0, From = 0;
    };
    std::vector<TBest> best(n + 1);
    best[0].Reached = true;
    const auto agrees = [&](std::size_t at) {
        return at == n || std::find(syllables.begin(), syllables.end(), at) != syllables.end();
    };
    std::string piece;
    for (std::size_t i = 0; i < n; ++i) {
        if (!best[i].Reached) continue;
        for (std::size_t j = i + 2; j <= n; ++j) {
            piece.assign(letters, i, j - i);
            // A first part the list lacks ("schwieger"), before listed ones: only where no cut of
            // listed parts alone exists.
            const bool unlisted = p.Parts.count(piece) == 0;
            if (unlisted && (i > 0 || j - i < 4 || j == n)) continue;
            // A prefix of two letters counts half a part: "saison|ab|schluss", not "sai|sonab|schluss".
            const std::size_t cost = unlisted ? 1000 : j - i < 3 ? 1 : 2;
            const TBest next{true, best[i].Parts + cost, best[i].Disagree + (agrees(j) ? 0 : 1), i};
            TBest& b = best[j];
            if (!b.Reached || next.Parts < b.Parts || (next.Parts == b.Parts && next.Disagree < b.Disagree)) b = next;
        }
    }
    std::vector<std::size_t> joints;
    if (!best[n].Reached || best[n].From == 0) return joints;
    for (std::size_t at = best[n].From; at > 0; at = best[at].From) joints.insert(joints.begin(), at);
    // A part of two letters goes with the next: the joint after it goes.
    std::vector<std::size_t> merged;
    for (std::size_t k = 0; k < joints.size(); ++k)
        if (joints[k] - (k > 0 ? joints[k - 1] : 0) >= kLeastPiece) merged.push_back(joints[k]);
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < merged.size(); ++k) {
        const std::size_t at = merged[k], before = k > 0 ? merged[k - 1] : 0;
        const std::size_t after = k + 1 < merged.size() ? merged[k + 1] : n;
        if (at < kLeastPiece || n - at < kLeastPiece || after - at < kLeastPiece) continue;
        // A joint libhyphen does not see stands only between parts of some length.
        if (!agrees(at) && (at - before < 4 || after - at < 4)) continue;
        kept.push_back(at);
    }
    return kept;
}

// The joints and, between them, the syllables libhyphen finds at least three letters from a joint.
std::vector<TLetterBreak> Breaks(const TPatterns& p, const std::string& letters) {
    const std::vector<std::size_t> syllables = Hyphenate(p, letters);
    const std::vector<std::size_t> joints = Joints(p, letters, syllables);
    std::vector<TLetterBreak> breaks;
    for (const std::size_t at : syllables) {
        const bool near = std::any_of(joints.begin(), joints.end(), [&](std::size_t j) {
            return j != at && (j > at ? j - at : at - j) < kLeastPiece;
        });
        if (!near && std::find(joints.begin(), joints.end(), at) == joints.end()) breaks.push_back({at, false});
    }
    for (const std::size_t at : joints) breaks.push_back({at, true});
    std::sort(breaks.begin(), breaks.end(),
              [](const TLetterBreak& a, const TLetterBreak& b) { return a.After < b.After; });
    return breaks;
}

// The syllable breaks of a part of letters only, as byte offsets of the part.
void Syllables(std::string_view part, std::size_t offset, std::vector<TWordBreak>& breaks) {
    TPatterns& p = Patterns();
    std::vector<std::size_t> starts;
    const std::optional<std::string> letters = Latin1Lower(part, starts);
    if (p.Path.empty() || !letters || letters->size() < 2 * kLeastPiece) return;
    std::vector<TLetterBreak> found;
    {
        const std::lock_guard<std::mutex> hold(p.Lock);
        if (const auto known = p.Known.find(*letters); known != p.Known.end()) found = known->second;
        else {
            found = Breaks(p, *letters);
            if (p.Known.size() < 100000) p.Known.emplace(*letters, found);
        }
    }
    for (const TLetterBreak& b : found) breaks.push_back({offset + starts[b.After], true, b.Joint});
}

} // namespace

std::string_view HyphenationPatterns() { return Patterns().Path; }

std::vector<TWordBreak> WordBreaks(std::string_view word) {
    std::vector<TWordBreak> breaks;
    // A name in parentheses stays whole: "(Anna-Lena)", the "(Oma" and "Erna)" of "(Oma Erna)".
    const std::size_t open = word.find('('), close = word.rfind(')');
    if (open != std::string_view::npos || close != std::string_view::npos) {
        const std::size_t from = open == std::string_view::npos ? 0 : open;
        const std::size_t to = close == std::string_view::npos || close < from ? word.size() : close;
        std::vector<TWordBreak> outside;
        for (const TWordBreak& b : WordBreaks(word.substr(0, from))) outside.push_back(b);
        if (to < word.size())
            for (TWordBreak b : WordBreaks(word.substr(to + 1))) {
                b.After += to + 1;
                outside.push_back(b);
            }
        return outside;
    }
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
