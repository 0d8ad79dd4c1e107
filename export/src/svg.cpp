// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/svg.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace orvanta {

std::string HexColor(TRgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.R, c.G, c.B);
    return text;
}

std::string_view GenericFamily(std::string_view family) {
    const auto has = [&](std::string_view word) { return family.find(word) != std::string_view::npos; };
    if (has("Mono") || has("Courier")) return "monospace";
    if ((has("Serif") && !has("Sans")) || has("Times")) return "serif";
    return "sans-serif";
}

namespace {

std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Rect(const TPixelRect& r, const std::string& fill) {
    std::string out = "<rect x=\"";
    for (const auto& [value, next] :
         {std::pair{r.X, "\" y=\""}, {r.Y, "\" width=\""}, {r.W, "\" height=\""}, {r.H, "\" fill=\""}}) {
        out += std::to_string(value);
        out += next;
    }
    out += fill;
    out += "\"/>\n";
    return out;
}

std::string Inches(std::int32_t pixels, int dpi) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6gin", static_cast<double>(pixels) / dpi);
    return text;
}

} // namespace

void TSvgEncoder::Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const {
    if (pages.size() != 1 || pages[0].Page == nullptr)
        throw std::logic_error("the SVG encoder needs one laid-out page");
    const TResolvedPage& page = *pages[0].Page;
    const int dpi = page.PixelsPerInch;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      Inches(page.Breite, dpi) + "\" height=\"" + Inches(page.Hoehe, dpi) + "\" viewBox=\"0 0 " +
                      std::to_string(page.Breite) + " " + std::to_string(page.Hoehe) +
                      "\" shape-rendering=\"crispEdges\">\n<title>" + Escaped(page.MonthName) + " " +
                      std::to_string(page.Jahr) + "</title>\n";
    int clipId = 0;
    for (const TResolvedItem& item : page.Items) {
        if (const auto* f = std::get_if<TResolvedFill>(&item)) {
            out += Rect(f->Rect, HexColor(f->Color));
            continue;
        }
        const TResolvedText& t = std::get<TResolvedText>(item);
        if (!t.Visible) continue;
        // As on the raster: the box is filled with the brush, the glyphs stay inside it.
        const TPixelRect& box = *t.Visible;
        const std::string id = std::string(1, 't').append(std::to_string(++clipId));
        out += "<clipPath id=\"" + id + "\">" + Rect(box, "#000000") + "</clipPath>\n<g clip-path=\"url(#" + id +
               ")\">\n" + Rect(box, HexColor(t.Brush));
        std::string decoration;
        if (t.Font.Style & fsUnderline) decoration += " underline";
        if (t.Font.Style & fsStrikeOut) decoration += " line-through";
        out += "<text x=\"" + std::to_string(t.Box.X) + "\" y=\"" +
               std::to_string(std::int64_t{t.Box.Y} + t.Metrics.Ascent) + "\" font-family=\"'" +
               Escaped(t.Metrics.Family) + "', '" + Escaped(t.Font.Name) + "', " +
               std::string(GenericFamily(t.Metrics.Family)) + "\" font-size=\"" + std::to_string(t.Metrics.PixelSize) +
               "\"" + ((t.Font.Style & fsBold) ? " font-weight=\"bold\"" : "") +
               ((t.Font.Style & fsItalic) ? " font-style=\"italic\"" : "") +
               (decoration.empty() ? "" : " text-decoration=\"" + decoration.substr(1) + "\"") + " fill=\"" +
               HexColor(t.Color) + "\" xml:space=\"preserve\">" + Escaped(t.Text) + "</text>\n</g>\n";
    }
    out += "</svg>\n";
    sink.Write({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
}

} // namespace orvanta
