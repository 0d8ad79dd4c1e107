// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "entries.hpp"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

struct TLine {
    std::string Text;
    std::size_t Entry = 0;
};

class TFitter {
public:
    TFitter(TTextMeasurer& measurer, const TFontSpec& font, int ppi, std::int32_t width)
        : measurer_(measurer), font_(font), ppi_(ppi), width_(width) {}

    std::int32_t Width(std::string_view text) { return measurer_.Measure(text, font_, ppi_).Width; }
    bool Fits(std::string_view text) { return Width(text) <= width_; }

    // The text cut at a character boundary so that it and "…" fit; "…" alone at worst.
    std::string Elided(std::string text) {
        while (!text.empty() && !Fits(text + std::string(kEllipsis))) {
            std::size_t end = text.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
            text.erase(end);
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        return text + std::string(kEllipsis);
    }

    // Greedy lines at spaces; a word wider than the room alone is elided (and `cut` set).
    void Wrap(const std::string& text, std::size_t entry, std::vector<TLine>& lines, bool& cut) {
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
    TTextMeasurer& measurer_;
    const TFontSpec& font_;
    int ppi_;
    std::int32_t width_;
};

} // namespace

TFittedEntries FitEntries(const std::vector<TEntryText>& entries, const TPixelRect& room, const TPixelRect& clip,
                          const TPixelRect& sheet, const TFontSpec& font, std::int32_t minSize, TRgb brush,
                          int pixelsPerInch, TTextMeasurer& measurer) {
    TFittedEntries fitted;
    if (entries.empty()) return fitted;
    TFontSpec f = font;
    const std::int32_t least = std::max(1, std::min(minSize, font.Size));
    std::vector<TLine> lines;
    std::vector<bool> cut(entries.size());
    std::int32_t lineHeight = 1;
    // The largest size from the font's own down to the least at which everything fits.
    for (f.Size = font.Size;; --f.Size) {
        TFitter fitter(measurer, f, pixelsPerInch, room.W);
        lines.clear();
        std::fill(cut.begin(), cut.end(), false);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            bool c = false;
            fitter.Wrap(entries[i].Text, i, lines, c);
            cut[i] = c;
        }
        lineHeight = std::max(1, measurer.Measure("Ag", f, pixelsPerInch).Height);
        const bool anyCut = std::find(cut.begin(), cut.end(), true) != cut.end();
        if ((!anyCut && std::int64_t{lineHeight} * static_cast<std::int64_t>(lines.size()) <= room.H) ||
            f.Size <= least)
            break;
    }
    TFitter fitter(measurer, f, pixelsPerInch, room.W);
    const std::size_t roomLines = static_cast<std::size_t>(std::max(0, room.H) / lineHeight);
    std::size_t hidden = 0; // entries without a line
    if (lines.size() > roomLines) {
        // Every entry keeps a line of its own if the last one starts within the room; else the
        // last line counts those left out.
        const auto lastStart = static_cast<std::size_t>(
            std::find_if(lines.begin(), lines.end(), [&](const TLine& l) { return l.Entry == entries.size() - 1; }) -
            lines.begin());
        const std::size_t kept = lastStart < roomLines ? roomLines : (roomLines == 0 ? 0 : roomLines - 1);
        const std::size_t partial = kept > 0 ? lines[kept - 1].Entry : 0;
        const bool continues = kept > 0 && kept < lines.size() && lines[kept].Entry == partial;
        for (std::size_t i = kept; i < lines.size(); ++i) cut[lines[i].Entry] = true;
        lines.resize(kept);
        if (continues) lines.back().Text = fitter.Elided(lines.back().Text);
        const std::size_t shownEntries = kept > 0 ? lines.back().Entry + 1 : 0;
        hidden = entries.size() - shownEntries;
    }
    std::int64_t y = room.Y;
    const auto add = [&](const std::string& text, TRgb color) {
        TFontSpec inColor = f;
        inColor.Color = RgbToColor(color.R, color.G, color.B);
        fitted.Runs.push_back(PlacedText(TTextRole::DayName, text, inColor, color, brush, clip, sheet, room.X,
                                         static_cast<std::int32_t>(y), false, pixelsPerInch, measurer));
        y += lineHeight;
    };
    for (const TLine& l : lines) add(l.Text, entries[l.Entry].Color);
    if (hidden > 0 && roomLines > 0)
        add(std::to_string(hidden).insert(0, 1, '+').append(" weitere"), TRgb{0x40, 0x40, 0x40});
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (cut[i]) fitted.NotShown.push_back(i);
    return fitted;
}

} // namespace orvanta
