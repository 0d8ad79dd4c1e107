// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one UTF-8 reader behind the SVG text, the terminal escapes and the calendar files'
// errors: where a sequence ends, what is not UTF-8, what a terminal would act on.
#include "orvanta/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvanta;

namespace {

TEST(Utf8, DecodesTheFirstSequenceOrThePartThatWentRight) {
    struct Row {
        std::string text;
        char32_t codePoint;
        std::size_t length;
        bool valid;
        const char* why;
    };
    // An invalid sequence reports code point 0, and as its length the bytes that could still start
    // a valid sequence. That is one byte when the lead byte or the second byte is refused
    // (overlong, surrogate, past the last code point). It is more when the sequence is cut short
    // by the end, by ASCII or by a new lead byte after two or three bytes.
    for (const Row& r : {
             Row{"A", U'A', 1, true, "ASCII"},
             Row{std::string("\0", 1), 0, 1, true, "NUL is a character"},
             Row{"\xC3\xA4x", 0xE4, 2, true, "two bytes"},
             Row{"\xE2\x82\xAC", 0x20AC, 3, true, "three bytes"},
             Row{"\xF0\x9F\x98\x80", 0x1F600, 4, true, "four bytes"},
             Row{"\xC2\x80", 0x80, 2, true, "the least two-byte value"},
             Row{"\xE0\xA0\x80", 0x800, 3, true, "the least three-byte value"},
             Row{"\xF0\x90\x80\x80", 0x10000, 4, true, "the least four-byte value"},
             Row{"\xED\x9F\xBF", 0xD7FF, 3, true, "just below the surrogates"},
             Row{"\xEE\x80\x80", 0xE000, 3, true, "just above the surrogates"},
             Row{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true, "U+10FFFF itself"},
             Row{"\x80", 0, 1, false, "a lone continuation byte"},
             Row{"\xBF\x80", 0, 1, false, "continuation bytes do not start a sequence"},
             Row{"\xC0\xAF", 0, 1, false, "overlong '/' in two bytes"},
             Row{"\xC1\xBF", 0, 1, false, "overlong in two bytes"},
             Row{"\xE0\x80\xAF", 0, 1, false, "overlong in three bytes: broken at the second"},
             Row{"\xF0\x8F\xBF\xBF", 0, 1, false, "overlong in four bytes"},
             Row{"\xED\xA0\x80", 0, 1, false, "a high surrogate"},
             Row{"\xED\xBF\xBF", 0, 1, false, "a low surrogate"},
             Row{"\xF4\x90\x80\x80", 0, 1, false, "U+110000"},
             Row{"\xF5\x80\x80\x80", 0, 1, false, "a lead byte past U+10FFFF"},
             Row{"\xFF", 0, 1, false, "a byte no text has"},
             Row{"\xC3", 0, 1, false, "cut short by the end"},
             Row{"\xC3(", 0, 1, false, "cut short by ASCII"},
             Row{"\xE2\x82", 0, 2, false, "three bytes cut after two"},
             Row{"\xF0\x9F\x98(", 0, 3, false, "four bytes cut after three"},
             Row{"\xE2\x82\xC3\xA4", 0, 2, false, "a new lead byte breaks the sequence"},
         }) {
        // Decoding starts at offset 0, so each row tests only the first sequence.
        const utf8::TDecoded d = utf8::Decode(r.text, 0);
        EXPECT_EQ(d.Valid, r.valid) << r.why;
        EXPECT_EQ(d.Length, r.length) << r.why;
        EXPECT_EQ(d.CodePoint, r.codePoint) << r.why;
        // IsValid must agree with Decode on exactly the bytes Decode consumed.
        EXPECT_EQ(utf8::IsValid(r.text.substr(0, d.Length)), r.valid) << r.why;
    }
}

// Decoding from where the last sequence ended walks every byte exactly once.
TEST(Utf8, WalksMixedTextSequenceBySequence) {
    // The cut three-byte sequence gives one invalid step of two bytes. The surrogate sequence
    // gives three one-byte invalid steps: its second byte is refused, and the continuation byte
    // after it starts a step of its own.
    const std::string text = "a\xC3\xA4\xE2\x82\xFF\xF0\x9F\x98\x80\xED\xA0\x80z";
    std::vector<std::pair<std::size_t, bool>> steps;
    // The loop advances by each step's length, so it ends only while Decode returns a length of at
    // least 1, as every expected step does.
    for (std::size_t i = 0; i < text.size();) {
        const utf8::TDecoded d = utf8::Decode(text, i);
        steps.emplace_back(d.Length, d.Valid);
        i += d.Length;
    }
    const std::vector<std::pair<std::size_t, bool>> expected = {
        {1, true}, {2, true}, {2, false}, {1, false}, {4, true}, {1, false}, {1, false}, {1, false}, {1, true}};
    EXPECT_EQ(steps, expected);
    // The empty string counts as valid.
    EXPECT_TRUE(utf8::IsValid(""));
    // One bad sequence anywhere makes the whole text invalid.
    EXPECT_FALSE(utf8::IsValid(text));
}

// The last character's start, as a cut that takes one character off the end needs it.
TEST(Utf8, LastCharacterBeginsWhereTheWalkLastStopped) {
    struct Row {
        std::string text;
        std::size_t at;
    };
    // LastCharacterAt gives the offset where the last Decode step begins, and 0 for empty text. A
    // cut trailing sequence counts from its lead byte, so "a" followed by two bytes of a
    // three-byte sequence gives 1. A stray continuation byte is a step of its own, giving 2 after
    // a two-byte character. Each byte after a refused surrogate lead is a step too, giving 3.
    for (const Row& r :
         {Row{"", 0}, Row{"a", 0}, Row{"ab", 1}, Row{"a\xC3\xA4", 1}, Row{"\xF0\x9F\x98\x80", 0},
          Row{"a\xF0\x9F\x98\x80", 1}, Row{"a\xE2\x82", 1}, Row{"\xC3\xA4\x80", 2}, Row{"z\xED\xA0\x80", 3}})
        EXPECT_EQ(utf8::LastCharacterAt(r.text), r.at) << r.text;
}

TEST(Utf8, TerminalControlsAreC0C1AndTheBidiControls) {
    // Controls are C0 with DEL, C1, and the listed bidi marks, embeddings, overrides and isolates,
    // taken from the ends of each range.
    for (const char32_t cp : {0x00u, 0x07u, 0x0Au, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu, 0x9Du, 0x9Fu, 0x061Cu, 0x200Eu,
                              0x200Fu, 0x202Au, 0x202Eu, 0x2066u, 0x2069u})
        EXPECT_TRUE(utf8::IsTerminalControl(cp)) << std::hex << static_cast<unsigned>(cp);
    // The values just outside each range, together with space, no-break space, ordinary letters
    // and the replacement character, are not controls.
    for (const char32_t cp :
         {0x20u, 0x7Eu, 0xA0u, 0xE4u, 0x061Bu, 0x200Du, 0x2029u, 0x202Fu, 0x2065u, 0x206Au, 0xFFFDu, 0x1F600u})
        EXPECT_FALSE(utf8::IsTerminalControl(cp)) << std::hex << static_cast<unsigned>(cp);
}

} // namespace
