// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/svg.hpp"

#include "orvanta/picture_file.hpp"
#include "orvanta/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

namespace orvanta {

// Two lower-case hex digits per channel, high nibble first: red 255, green 128, blue 0 gives
// "#ff8000".
std::string HexColor(TRgb c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (const std::uint8_t v : {c.R, c.G, c.B}) {
        text += kDigits[v >> 4];
        text += kDigits[v & 0xF];
    }
    return text;
}

std::string ValidXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Advances by the length Decode reports, so an invalid sequence becomes one U+FFFD per step
    // and the bytes after it are decoded afresh.
    for (std::size_t i = 0; i < text.size();) {
        const auto [cp, length, valid] = utf8::Decode(text, i);
        // XML 1.0 characters: tab, line feed, carriage return, and all above U+001F but the
        // two non-characters U+FFFE and U+FFFF (surrogates cannot be decoded here).
        const bool xmlChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF);
        if (valid && xmlChar) out.append(text.substr(i, length));
        else out += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
        i += length;
    }
    return out;
}

std::string_view GenericFamily(std::string_view family) {
    // Case-sensitive substring tests in this order: "DejaVu Sans Mono" is monospace because Mono
    // is checked first, "DejaVu Serif" and "Times New Roman" are serif, "Noto Sans Serif" falls
    // through to sans-serif.
    const auto has = [&](std::string_view word) { return family.find(word) != std::string_view::npos; };
    if (has("Mono") || has("Courier")) return "monospace";
    if ((has("Serif") && !has("Sans")) || has("Times")) return "serif";
    return "sans-serif";
}

namespace {

// Text and attribute values as XML: valid characters only, the five markup ones escaped.
std::string Escaped(std::string_view text) {
    std::string out;
    // Escaping byte by byte is enough: the five markup characters are ASCII, and no byte of a
    // multi-byte UTF-8 sequence can equal one of them.
    for (const char c : ValidXmlText(text)) {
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
    // Each value is paired with the text that closes its attribute and opens the next one, so 1,
    // 2, 3, 4 with "#000000" give <rect x="1" y="2" width="3" height="4" fill="#000000"/>.
    for (const auto& [value, next] :
         {std::pair{r.X, "\" y=\""}, {r.Y, "\" width=\""}, {r.W, "\" height=\""}, {r.H, "\" fill=\""}}) {
        out += std::to_string(value);
        out += next;
    }
    out += fill;
    out += "\"/>\n";
    return out;
}

// "%.6g" as in the C locale, whatever the process's locale says of decimal points.
std::string Inches(std::int32_t pixels, int dpi) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, static_cast<double>(pixels) / dpi, std::chars_format::general, 6);
    return std::string(text, end.ptr) + "in";
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Each group of three bytes becomes 24 bits and four 6-bit digits; missing bytes count as zero
    // and digits past the last real byte are '=': "M" gives "TQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// The photo inside the file, stretched exactly over its rectangle as the raster draws it.
std::string Image(const TResolvedPicture& item) {
    const std::string bytes = EncodePicture(*item.Picture);
    const TPixelRect& r = item.Rect;
    // The MIME type follows the picture's Photographic flag, and preserveAspectRatio none
    // stretches it over the rectangle as the raster does.
    return "<image x=\"" + std::to_string(r.X) + "\" y=\"" + std::to_string(r.Y) + "\" width=\"" + std::to_string(r.W) +
           "\" height=\"" + std::to_string(r.H) +
           "\" preserveAspectRatio=\"none\" href=\"data:" + (item.Picture->Photographic ? "image/jpeg" : "image/png") +
           ";base64," + Base64(bytes) + "\"/>\n";
}

} // namespace

void TSvgEncoder::Encode(std::span<const TRenderedPage> pages, TByteSink& sink) const {
    // Takes exactly one laid-out page; width and height are given in inches while the viewBox is
    // in pixels, so one user unit is one pixel at the page's resolution.
    if (pages.size() != 1 || pages[0].Page == nullptr)
        throw std::logic_error("the SVG encoder needs one laid-out page");
    const TResolvedPage& page = *pages[0].Page;
    const int dpi = page.PixelsPerInch;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      Inches(page.Breite, dpi) + "\" height=\"" + Inches(page.Hoehe, dpi) + "\" viewBox=\"0 0 " +
                      std::to_string(page.Breite) + " " + std::to_string(page.Hoehe) +
                      "\" shape-rendering=\"crispEdges\">\n<title>" + Escaped(page.Name) + " " +
                      std::to_string(page.Jahr) + "</title>\n";
    // Numbers the clip paths t1, t2, … so that each text box clips against its own rectangle.
    int clipId = 0;
    for (const TResolvedItem& item : page.Items) {
        if (const auto* f = std::get_if<TResolvedFill>(&item)) {
            out += Rect(f->Rect, HexColor(f->Color));
            continue;
        }
        if (const auto* picture = std::get_if<TResolvedPicture>(&item)) {
            out += Image(*picture);
            continue;
        }
        const TResolvedText& t = std::get<TResolvedText>(item);
        // A text with no visible box is left out entirely, brush included.
        if (!t.Visible) continue;
        // As on the raster: the box is filled with the brush, the glyphs stay inside it.
        const TPixelRect& box = *t.Visible;
        const std::string id = std::string(1, 't').append(std::to_string(++clipId));
        out += "<clipPath id=\"" + id + "\">" + Rect(box, "#000000") + "</clipPath>\n<g clip-path=\"url(#" + id +
               ")\">\n" + Rect(box, HexColor(t.Brush));
        // Each style adds a leading space, and substr(1) drops the first one: underline and
        // strike-out together give "underline line-through".
        std::string decoration;
        if (t.Font.Style & fsUnderline) decoration += " underline";
        if (t.Font.Style & fsStrikeOut) decoration += " line-through";
        // y is the baseline, the box top plus the ascent, added in 64 bits; the families go from
        // the measured one to the requested name to a generic fallback.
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
    // The whole document is built first, so the sink gets a single write, and only when nothing
    // before it has thrown.
    sink.Write({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
}

} // namespace orvanta
