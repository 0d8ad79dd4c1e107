// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which picture a page shows, read at its printed size, and what is said of it.
#include "page_making.hpp"

#include "orvanta/picture_file.hpp"

#include <cmath>

namespace orvanta {

namespace jobs {

// The header alone is read to plan the cut and size; then only that cut is decoded, at the printed
// size. There is no picture when the plan leaves no width or height.
std::optional<TResolvedPicture> ReadPhoto(const std::string& file, const TPixelRect& room, TPhotoFit fit,
                                          TPhotoFocus focus, int ppi) {
    const TPictureInfo info = PictureHeader(file);
    const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, room, fit, ppi, focus);
    if (plan.Width <= 0 || plan.Height <= 0) return std::nullopt;
    return TResolvedPicture{plan.Rect,
                            std::make_shared<const TPicture>(ReadPicture(file, plan.Cut, plan.Width, plan.Height))};
}

} // namespace jobs

// std::get cannot fail here, because MonthPhotoFile returns a file only for a wall request that
// has photo settings.
std::optional<TResolvedPicture> ReadMonthPhoto(const TPageRequest& request, int ppi) {
    const std::string* file = MonthPhotoFile(request);
    if (file == nullptr) return std::nullopt;
    const TWallPageRequest& wall = std::get<TWallPageRequest>(request);
    const TPhotoSettings& photos = *wall.Wall.Photos;
    return jobs::ReadPhoto(*file, PhotoRoom(wall, ppi), photos.Fit, photos.Focus, ppi);
}

// Null when there are no photo settings, the month is outside 1 to 12, or its entry is empty;
// month 3 reads Files[2].
const std::string* MonthPhotoFile(const TWallPageRequest& wall) {
    if (!wall.Wall.Photos || wall.Monat < 1 || wall.Monat > 12) return nullptr;
    const std::string& file = wall.Wall.Photos->Files[static_cast<std::size_t>(wall.Monat - 1)];
    return file.empty() ? nullptr : &file;
}

// Requests other than wall pages have no photo.
const std::string* MonthPhotoFile(const TPageRequest& request) {
    const auto* wall = std::get_if<TWallPageRequest>(&request);
    return wall == nullptr ? nullptr : MonthPhotoFile(*wall);
}

namespace {

// What is said of a picture in its room: too soft a print, and (filling the room) too much cut away.
void NotePhoto(const std::string& file, const TPixelRect& room, TPhotoFit fit, TPhotoFocus focus,
               const TJobContext& context, std::vector<TPlanWarning>& notes) {
    const int pixelsPerInch = context.Render.PixelsPerInch;
    const TPictureInfo info = InspectPicture(file);
    const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, room, fit, pixelsPerInch, focus);
    // The soft-print note is given only when a print resolution is asked for.
    if (context.PrintResolution && plan.Dpi < kLeastPhotoDpi)
        notes.push_back({TPlanWarning::TKind::SoftPhoto,
                         "Bild \"" + file + "\" hat auf dem Papier nur " + std::to_string(static_cast<int>(plan.Dpi)) +
                             " dpi (weniger als " + std::to_string(kLeastPhotoDpi) + "): es wird unscharf gedruckt"});
    // Cropping is judged only when the picture fills its room, and a picture without a size would
    // divide by zero below.
    if (fit != TPhotoFit::Cover || info.Width <= 0 || info.Height <= 0) return;
    // A third lost is where a portrait photo in a landscape room loses the heads or the feet.
    const double lostHeight = 1.0 - static_cast<double>(plan.Cut.H) / info.Height;
    const double lostWidth = 1.0 - static_cast<double>(plan.Cut.W) / info.Width;
    // The larger loss is reported, and a tie counts as height.
    const bool height = lostHeight >= lostWidth;
    const double lost = height ? lostHeight : lostWidth;
    // A loss of a third or less is not noted.
    if (lost <= 1.0 / 3.0) return;
    const int percent = static_cast<int>(std::lround(lost * 100));
    // Top focus keeps the top, so the bottom is lost, and Bottom focus keeps the bottom, so the
    // top is lost.
    const char* where = !height                        ? "Breite (links und rechts)"
                        : focus == TPhotoFocus::Top    ? "Höhe (unten)"
                        : focus == TPhotoFocus::Bottom ? "Höhe (oben)"
                                                       : "Höhe (oben und unten)";
    notes.push_back({TPlanWarning::TKind::CroppedPhoto,
                     "Bild \"" + file + "\" wird beschnitten, damit es seinen Platz füllt: " + std::to_string(percent) +
                         " % seiner " + where + " fallen weg; eingepasst statt füllend bliebe es ganz"});
}

} // namespace

// Non-wall requests give no notes, and so does a range where firstMonth is after lastMonth.
std::vector<TPlanWarning> CheckPhotos(const TPageRequest& request, std::int32_t firstMonth, std::int32_t lastMonth,
                                      const TJobContext& context) {
    std::vector<TPlanWarning> notes;
    const auto* wall = std::get_if<TWallPageRequest>(&request);
    if (wall == nullptr) return notes;
    // A copy whose month is stepped, so MonthPhotoFile and PhotoRoom each see the month being
    // checked.
    TWallPageRequest month = *wall;
    for (month.Monat = firstMonth; month.Monat <= lastMonth; ++month.Monat) {
        const std::string* file = MonthPhotoFile(month);
        if (file == nullptr) continue;
        NotePhoto(*file, PhotoRoom(month, context.Render.PixelsPerInch), month.Wall.Photos->Fit,
                  month.Wall.Photos->Focus, context, notes);
    }
    return notes;
}

// Without a cover there are no notes, or else one pass of NotePhoto over the cover's picture in
// its room.
std::vector<TPlanWarning> CheckCover(const std::optional<TCoverRequest>& cover, const TJobContext& context) {
    std::vector<TPlanWarning> notes;
    if (cover)
        NotePhoto(cover->Picture.File, CoverPhotoRoom(*cover, context.Render.PixelsPerInch), cover->Picture.Fit,
                  cover->Picture.Focus, context, notes);
    return notes;
}

} // namespace orvanta
