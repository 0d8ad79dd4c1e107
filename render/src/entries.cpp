// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "entries.hpp"

#include "orvanta/hyphenation.hpp"
#include "orvanta/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvanta {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

struct TLine {
    std::string Text;
    std::size_t Entry = 0;
    bool First = true; // the entry's first line
};

class TFitter {
public:
    TFitter(TTextMeasurer& measurer, const TFontSpec& font, int ppi, std::int32_t width, const TEntryStyle& style)
        : measurer_(measurer), font_(font), ppi_(ppi), width_(width), style_(style) {}

    std::int32_t Width(std::string_view text) { return measurer_.Measure(text, font_, ppi_).Width; }
    bool Fits(std::string_view text, bool first = true) { return Width(text) <= width_ - (first ? 0 : style_.Indent); }

    // The text cut at a character boundary so that it and "…" fit; "…" alone at worst.
    std::string Elided(std::string text, bool first = true) {
        std::vector<std::size_t> starts; // of its characters
        for (std::size_t i = 0; i < text.size(); i += utf8::Decode(text, i).Length) starts.push_back(i);
        while (!text.empty() && !Fits(text + std::string(kEllipsis), first)) {
            text.erase(starts.back());
            starts.pop_back();
            while (!text.empty() && text.back() == ' ') {
                text.pop_back();
                starts.pop_back();
            }
        }
        return text + std::string(kEllipsis);
    }

    // Greedy lines at spaces; a word wider than the room alone is elided (and `cut` set).
    void Wrap(const std::string& text, std::size_t entry, std::vector<TLine>& lines, bool& cut) {
        if (style_.Break) {
            WrapBreaking(text, entry, lines, cut);
            return;
        }
        std::string line;
        const auto put = [&](std::string word) {
            if (!Fits(word)) {
                word = Elided(std::move(word));
                cut = true;
            }
            lines.push_back({std::move(word), entry});
        };
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(at, end - at);
            at = end + 1;
            if (word.empty()) continue;
            const std::string joined = line.empty() ? word : line + " " + word;
            if (line.empty() || Fits(joined)) {
                line = joined;
                continue;
            }
            put(std::move(line));
            line = word;
        }
        if (!line.empty()) put(std::move(line));
    }

private:
    // Lines at spaces, as a typesetter breaks them: a word that does not fit the line goes to
    // the next; only a word too wide for a line of its own is broken, after its own hyphen or
    // slash, else at a compound's joint, else at a syllable (with a hyphen added), each as late
    // as the line allows; what still does not fit alone on a line is elided.
    void WrapBreaking(const std::string& text, std::size_t entry, std::vector<TLine>& lines, bool& cut) {
        std::string line;
        const auto first = [&] { return lines.empty() || lines.back().Entry != entry; };
        const auto put = [&](std::string done) { lines.push_back({std::move(done), entry, first()}); };
        const auto piece = [](const std::string& word, const TWordBreak& b) {
            return word.substr(0, b.After) + (b.Syllable ? "-" : "");
        };
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            std::string rest = text.substr(at, end - at);
            at = end + 1;
            while (!rest.empty()) {
                const std::string lead = line.empty() ? std::string() : line + " ";
                if (Fits(lead + rest, first())) {
                    line = lead + rest;
                    break;
                }
                if (!line.empty() && Fits(rest, false)) {
                    put(std::move(line));
                    line.clear();
                    continue;
                }
                const std::vector<TWordBreak> breaks = WordBreaks(rest);
                std::optional<TWordBreak> best;
                const auto kind = [](const TWordBreak& b) { return !b.Syllable ? 0 : b.Joint ? 1 : 2; };
                // After other words only a hyphen or a joint: a syllable break goes to a line of its own.
                for (const int wanted : {0, 1, 2}) {
                    if (wanted == 2 && !line.empty()) break;
                    for (const TWordBreak& b : breaks)
                        if (kind(b) == wanted && Fits(lead + piece(rest, b), first())) best = b;
                    if (best) break;
                }
                if (best) {
                    put(lead + piece(rest, *best));
                    line.clear();
                    rest.erase(0, best->After);
                    continue;
                }
                if (!line.empty()) {
                    put(std::move(line));
                    line.clear();
                    continue;
                }
                const bool f = first();
                put(Elided(std::move(rest), f));
                cut = true;
                rest.clear();
            }
        }
        if (!line.empty()) put(std::move(line));
    }

    TTextMeasurer& measurer_;
    const TFontSpec& font_;
    int ppi_;
    std::int32_t width_;
    const TEntryStyle& style_;
};

} // namespace

TFittedEntries FitEntries(const std::vector<TEntryText>& entries, const TPixelRect& room, const TPixelRect& clip,
                          const TPixelRect& sheet, const TFontSpec& font, std::int32_t minSize, TRgb brush,
                          int pixelsPerInch, TTextMeasurer& measurer, const TEntryStyle& style) {
    TFittedEntries fitted;
    if (entries.empty()) return fitted;
    TFontSpec f = font;
    const std::int32_t least = std::max(1, std::min(minSize, font.Size));
    std::vector<TLine> lines;
    std::vector<bool> cut(entries.size());
    std::int32_t lineHeight = 1;
    // Where each line's top lies below the room's, a gap before each further entry.
    std::vector<std::int64_t> tops;
    const auto place = [&] {
        tops.clear();
        std::int64_t y = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0 && lines[i].Entry != lines[i - 1].Entry) y += style.Gap;
            tops.push_back(y);
            y += lineHeight;
        }
        return y;
    };
    // The largest size from the font's own down to the least at which everything fits.
    for (f.Size = font.Size;; --f.Size) {
        TFitter fitter(measurer, f, pixelsPerInch, room.W, style);
        lines.clear();
        std::fill(cut.begin(), cut.end(), false);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            bool c = false;
            fitter.Wrap(entries[i].Text, i, lines, c);
            cut[i] = c;
        }
        lineHeight = std::max(1, measurer.Measure("Ag", f, pixelsPerInch).Height);
        const bool anyCut = std::find(cut.begin(), cut.end(), true) != cut.end();
        if ((!anyCut && place() <= room.H) || f.Size <= least) break;
    }
    place();
    TFitter fitter(measurer, f, pixelsPerInch, room.W, style);
    const std::int64_t height = std::max(0, room.H);
    std::size_t roomLines = 0; // the lines that fit
    while (roomLines < lines.size() && tops[roomLines] + lineHeight <= height) ++roomLines;
    const bool anyLine = lineHeight <= height;
    std::size_t hidden = 0; // entries without a line
    if (lines.size() > roomLines) {
        // Every entry keeps a line of its own if the last one starts within the room; else the
        // last line counts those left out.
        const auto lastStart = static_cast<std::size_t>(
            std::find_if(lines.begin(), lines.end(), [&](const TLine& l) { return l.Entry == entries.size() - 1; }) -
            lines.begin());
        std::size_t kept = roomLines;
        if (lastStart >= roomLines)
            while (kept > 0 && tops[kept - 1] + lineHeight + style.Gap + lineHeight > height) --kept;
        const std::size_t partial = kept > 0 ? lines[kept - 1].Entry : 0;
        const bool continues = kept > 0 && kept < lines.size() && lines[kept].Entry == partial;
        for (std::size_t i = kept; i < lines.size(); ++i) cut[lines[i].Entry] = true;
        lines.resize(kept);
        if (continues) lines.back().Text = fitter.Elided(lines.back().Text, lines.back().First);
        const std::size_t shownEntries = kept > 0 ? lines.back().Entry + 1 : 0;
        hidden = entries.size() - shownEntries;
    }
    const auto add = [&](const std::string& text, TRgb color, std::int64_t y, std::int32_t indent) {
        TFontSpec inColor = f;
        inColor.Color = RgbToColor(color.R, color.G, color.B);
        fitted.Runs.push_back(PlacedText(TTextRole::DayName, text, inColor, color, brush, clip, sheet, room.X + indent,
                                         static_cast<std::int32_t>(room.Y + y), false, pixelsPerInch, measurer));
    };
    for (std::size_t i = 0; i < lines.size(); ++i)
        add(lines[i].Text, entries[lines[i].Entry].Color, tops[i], lines[i].First ? 0 : style.Indent);
    if (hidden > 0 && anyLine) {
        const std::int64_t y = lines.empty() ? 0 : tops[lines.size() - 1] + lineHeight + style.Gap;
        add(std::to_string(hidden).insert(0, 1, '+').append(" weitere"), TRgb{0x40, 0x40, 0x40}, y, 0);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (cut[i]) fitted.NotShown.push_back(i);
        if (cut[i] || entries[i].Shortened) fitted.Told.push_back(i);
    }
    return fitted;
}

} // namespace orvanta
