// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A canvas over a TSurface with the results the page relies on: a rectangle with a
// one-pixel pen ring and exclusive right/bottom bounds, lines without their end point,
// text on a box of its advance width x (ascent + descent) filled with the brush.
// Everything is clipped to the surface. Only the text goes through a font engine.
#pragma once

#include "orvanta/color.hpp"
#include "orvanta/font.hpp"
#include "orvanta/platform.hpp"
#include "orvanta/render_context.hpp"
#include "orvanta/surface.hpp"
#include "orvanta/text_measurer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Em height in pixels: Size x ppi / 72, halves away from zero.
std::int32_t FontPixelHeight(std::int32_t points, int ppi);

class TTextEngine;
struct TResolvedText;

class TCanvas {
public:
    explicit TCanvas(TSurface& surface);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TSurface& Surface() noexcept { return *surface_; }
    const TSurface& Surface() const noexcept { return *surface_; }

    static constexpr TColor PenColor = clBlack;
    TColor BrushColor = clWhite;
    TRenderContext Context;
    // When set, TextOut draws only inside it (box and glyphs alike).
    std::optional<TPixelRect> TextClip;

    // Name, Color, Size, Style; nothing else of a font.
    void ApplyFont(const TFontSpec& spec) { font_ = spec; }
    const TFontSpec& Font() const noexcept { return font_; }

    void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
    void MoveTo(std::int32_t X, std::int32_t Y) noexcept {
        posX_ = X;
        posY_ = Y;
    }
    void LineTo(std::int32_t X, std::int32_t Y);
    void TextOut(std::int32_t X, std::int32_t Y, std::string_view utf8);
    // A laid-out text run, as it was placed and coloured; fonts sized at pixelsPerInch.
    void TextRun(const TResolvedText& run, int pixelsPerInch);

private:
    TSurface* surface_;
    TFontSpec font_{kDefaultFace, 10, 0, 0};
    std::int32_t posX_ = 0;
    std::int32_t posY_ = 0;
    std::unique_ptr<TTextEngine> text_;
};

// Qt's font engine as layout's text measurer. Made from the session that keeps the
// engine alive; one per thread (the engine's font cache is not shared).
class TFontEngineMeasurer final : public TTextMeasurer {
public:
    explicit TFontEngineMeasurer(const TFontEngineSession& session);
    ~TFontEngineMeasurer() override;
    TTextMetrics Measure(std::string_view utf8, const TFontSpec& spec, int pixelsPerInch) override;

private:
    std::unique_ptr<TTextEngine> engine_;
};

// Before a job: raises a German error when no font at all is usable (every text would
// be missing-glyph boxes), and returns a German note for each face that is not
// installed and is replaced by an unrelated one.
std::vector<std::string> CheckFonts(const std::vector<TFontSpec>& fonts);

} // namespace orvanta
