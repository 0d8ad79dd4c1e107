// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The cover of a year: its picture over most of the room inside the margins, the year
// large below it, in the wall page's margins and title face.
#include "orvanta/layout.hpp"

#include "sheet.hpp"

namespace orvanta {

namespace {

// The picture's room and, below a gap, the title's.
std::pair<TPixelRect, TPixelRect> PictureAndTitle(const TCoverRequest& r, int ppi) {
    const TPixelRect c = InsideMargins(r, ppi);
    const std::int32_t height = Round(c.H * 0.82), gap = Round(c.H * 0.03);
    const std::int32_t top = c.Y + height + gap;
    return {{c.X, c.Y, c.W, height}, {c.X, top, c.W, c.Y + c.H - top}};
}

} // namespace

TPixelRect CoverPhotoRoom(const TCoverRequest& request, int pixelsPerInch) {
    return PictureAndTitle(request, pixelsPerInch).first;
}

TResolvedPage LayOutCoverPage(const TCoverRequest& request, const TRenderContext& context, TTextMeasurer& measurer,
                              const TResolvedPicture* photo) {
    TSheet sheet(request, context, measurer, 0);
    TResolvedPage& page = sheet.Page();
    page.Name = "Titelblatt";
    const TPixelRect& c = sheet.Content();
    const TRgb background = sheet.Rgb(request.HintergrundFarbe);
    constexpr TRgb kPaper{0xFF, 0xFF, 0xFF};
    // Nothing lies under the picture: the paper goes around the margins, the background
    // around the picture.
    const TPixelRect paper{0, 0, request.Breite, request.Hoehe};
    const TPixelRect p = photo != nullptr ? photo->Rect : TPixelRect{c.X, c.Y, 0, 0};
    for (const TPixelRect& strip :
         {TPixelRect{0, 0, paper.W, c.Y}, TPixelRect{0, c.Y + c.H, paper.W, paper.H - c.Y - c.H},
          TPixelRect{0, c.Y, c.X, c.H}, TPixelRect{c.X + c.W, c.Y, paper.W - c.X - c.W, c.H}})
        if (strip.W > 0 && strip.H > 0) page.Items.emplace_back(TResolvedFill{strip, kPaper});
    for (const TPixelRect& strip : {TPixelRect{c.X, c.Y, c.W, p.Y - c.Y}, TPixelRect{c.X, p.Y, p.X - c.X, p.H},
                                    TPixelRect{p.X + p.W, p.Y, c.X + c.W - p.X - p.W, p.H},
                                    TPixelRect{c.X, p.Y + p.H, c.W, c.Y + c.H - p.Y - p.H}})
        sheet.Fill(strip, background);
    if (photo != nullptr) page.Items.emplace_back(*photo);

    const TPixelRect room = PictureAndTitle(request, sheet.Ppi()).second;
    if (room.W <= 0 || room.H <= 0) return sheet.Finish();
    const std::string title = std::to_string(request.Jahr);
    const TFontSpec font =
        request.TitleFont.value_or(TFontSpec{kDefaultFace, sheet.Points(room.H * 0.7), fsBold, clBlack});
    sheet.Text(TTextRole::MonthName, title, sheet.Shrunk(font, title, room.W, room.H), background, room, 0, 0, true);
    return sheet.Finish();
}

} // namespace orvanta
