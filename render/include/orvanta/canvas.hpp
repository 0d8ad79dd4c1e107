// A canvas over a TSurface with the results the page relies on: a rectangle with a
// one-pixel pen ring and exclusive right/bottom bounds, lines without their end point,
// text on a box of its advance width x (ascent + descent) filled with the brush.
// Everything is clipped to the surface. Only the text goes through a font engine.
#pragma once

#include "orvanta/color.hpp"
#include "orvanta/surface.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvanta {

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

struct TFontSpec {
    std::string Name;
    std::int32_t Size = 10; // whole points
    TFontStyles Style = 0;
    TColor Color = 0;
    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

struct TSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// The vertical pixels per inch that turn points into pixels; 96 until a screen says otherwise.
void SetScreenPixelsPerInch(int ppi);
int ScreenPixelsPerInch();
// Em height in pixels: Size x ppi / 72, halves away from zero.
std::int32_t FontPixelHeight(std::int32_t points, int ppi);

class TTextEngine;

class TCanvas {
public:
    explicit TCanvas(TSurface& surface);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TSurface& Surface() noexcept { return *surface_; }
    const TSurface& Surface() const noexcept { return *surface_; }

    static constexpr TColor PenColor = 0x000000;
    TColor BrushColor = 0xFFFFFF;

    // Name, Color, Size, Style; nothing else of a font.
    void ApplyFont(const TFontSpec& spec) { font_ = spec; }
    const TFontSpec& Font() const noexcept { return font_; }

    void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
    void MoveTo(std::int32_t X, std::int32_t Y) noexcept { posX_ = X; posY_ = Y; }
    void LineTo(std::int32_t X, std::int32_t Y);
    void TextOut(std::int32_t X, std::int32_t Y, std::string_view utf8);
    // The box TextOut fills: advance width x (ascent + descent) in the current font.
    TSize TextExtent(std::string_view utf8);

private:
    TSurface* surface_;
    TFontSpec font_{"Arial", 10, 0, 0};
    std::int32_t posX_ = 0;
    std::int32_t posY_ = 0;
    std::unique_ptr<TTextEngine> text_;
};

// Keeps Qt's font engine usable in a process without a window: starts a
// QGuiApplication on the offscreen platform unless one exists, and silences the
// toolkit's own diagnostics. One per process, before the first TextOut.
class TFontEngineSession {
public:
    TFontEngineSession();
    ~TFontEngineSession();
    TFontEngineSession(const TFontEngineSession&) = delete;
    TFontEngineSession& operator=(const TFontEngineSession&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The family the font engine really uses for a face name (for checks and diagnostics).
std::string ResolvedFontFamily(const TFontSpec& spec);

} // namespace orvanta
