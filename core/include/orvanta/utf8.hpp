// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 as every reader of outside text sees it: which bytes are well-formed, and which
// characters a terminal acts on instead of showing.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvanta::utf8 {

struct TDecoded {
    char32_t CodePoint = 0; // 0 when not Valid
    std::size_t Length = 1; // bytes taken, at least one
    bool Valid = false;
};

// The sequence at text[i] (i < text.size()). A well-formed one gives its code point and
// length. Anything else (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, a truncated sequence) is not Valid, and Length is the part that went
// right before the byte that broke it, so that this byte starts the next sequence (as
// Unicode recommends replacing it, and browsers do).
constexpr TDecoded Decode(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1, true};
    // The length of the sequence and the range its second byte must fall in: the ranges
    // leave out overlong forms, surrogates and code points beyond U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {}; // a continuation byte or a lead byte no valid text has
    }
    for (std::size_t n = 1; n < length; ++n) {
        const bool inRange = i + n < text.size() && byte(i + n) >= (n == 1 ? low : 0x80) && byte(i + n) <= high;
        if (!inRange) return {0, n, false};
        cp = cp << 6 | (byte(i + n) & 0x3F);
        high = 0xBF;
    }
    return {cp, length, true};
}

constexpr bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const TDecoded d = Decode(text, i);
        if (!d.Valid) return false;
        i += d.Length;
    }
    return true;
}

// Where the last character of text begins, the characters read as Decode reads them (a
// byte that breaks a sequence is one of its own); 0 for an empty text.
constexpr std::size_t LastCharacterAt(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += Decode(text, i).Length) last = i;
    return last;
}

// What a terminal acts on rather than shows: C0 and C1 controls (U+009B is CSI, U+009D
// OSC) and the bidirectional controls, which reorder the rest of the line.
constexpr bool IsTerminalControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace orvanta::utf8
