// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The cover of a year: its picture over most of the room inside the margins, the year
// large below it and the user's title under the year, in the wall page's margins and title face.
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
    // Nothing lies under the picture: the paper goes around the margins, the background
    // around the picture.
    sheet.PaperAround();
    sheet.FillAround(c, photo != nullptr ? photo->Rect : TPixelRect{c.X, c.Y, 0, 0}, background);
    if (photo != nullptr) page.Items.emplace_back(*photo);

    const TPixelRect room = PictureAndTitle(request, sheet.Ppi()).second;
    if (room.W <= 0 || room.H <= 0) return sheet.Finish();
    const std::string year = std::to_string(request.Jahr);
    // The user's line shares the room below the year's, in the year's face and style, no
    // larger than the year.
    const std::int32_t yearHeight = request.Title.empty() ? room.H : Round(room.H * 0.6);
    const TPixelRect yearRoom{room.X, room.Y, room.W, yearHeight};
    const TFontSpec font =
        request.TitleFont.value_or(TFontSpec{kDefaultFace, sheet.Points(yearRoom.H * 0.7), fsBold, clBlack});
    const TFontSpec yearFont = sheet.Shrunk(font, year, yearRoom.W, yearRoom.H);
    sheet.Text(TTextRole::MonthName, year, yearFont, background, yearRoom, 0, 0, true);
    if (request.Title.empty()) return sheet.Finish();
    const TPixelRect titleRoom{room.X, room.Y + yearHeight, room.W, room.H - yearHeight};
    TFontSpec titleFont = yearFont;
    titleFont.Size = std::min(yearFont.Size, sheet.Points(titleRoom.H * 0.7));
    TResolvedText& title =
        sheet.Text(TTextRole::MonthName, request.Title,
                   sheet.Shrunk(titleFont, request.Title, titleRoom.W, titleRoom.H), background, titleRoom, 0, 0, true);
    title.Row = 1;
    return sheet.Finish();
}

} // namespace orvanta
