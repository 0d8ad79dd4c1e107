// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the user asked (TRequestSettings), the only record a front end writes, and the request
// policy both front ends share: the page records made from it, what depends on other
// settings, the marked days read (or fetched) from their sources and the checks of
// combinations are decided here, once. No Qt.
#pragma once

#include "orvanta/calendar.hpp"
#include "orvanta/events.hpp"
#include "orvanta/feeds.hpp"
#include "orvanta/file_patterns.hpp"
#include "orvanta/formats.hpp"
#include "orvanta/page.hpp"
#include "orvanta/render_context.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TPaper {
    std::string_view Name;
    double WidthMm, HeightMm; // portrait
};
// The paper sizes, in the order the help text lists them.
extern const std::array<TPaper, 6> kPapers;
std::optional<TPaper> PaperByName(std::string_view name); // any letter case

// Pixels of a length at a resolution, halves away from zero (A4 at 300 dpi: 2480 x 3508).
std::int32_t PaperPixels(double millimetres, int dpi);

// What the user asked, as a front end collects it: nothing derived, nothing of the page's
// own records. A setting not given (none) is the layout's to choose: the grid draws the
// seed's page, the wall and the year page size it for the sheet.
struct TRequestSettings {
    std::optional<std::int32_t> Height, Width; // none: 500 x 500, or the paper's
    std::int32_t Year = 2017;
    std::int32_t Month = 1;
    std::optional<TFontSpec> DayFont, WeekdayFont, MonthFont, WeekFont;
    std::optional<TColor> BandColor;
    TColor BackgroundColor = clWhite;
    bool CenterTexts = false;
    std::optional<std::int32_t> LineWidth;
    TLayoutKind Layout = TLayoutKind::Grid;
    TPanelSettings Panel; // the screen page's (TLayoutKind::Panel)
    // Marks: a marked day's number, the weekend's; none where not given.
    std::optional<TColor> HolidayColor, SundayColor, SaturdayColor;
    bool ShowNames = false;
    std::optional<TColor> EventColor;
    std::optional<std::int32_t> NameMinSize;
    bool Ages = false;
    bool StartTimes = true;
    std::optional<TPaper> Paper;
    bool Landscape = false;
    std::optional<int> Dpi;
    std::optional<TFontSpec> NameFont;
    std::optional<std::string> HolidayRegion; // a name of kHolidayRegions
    std::vector<std::string> EventFiles;      // files or URLs of calendars on servers
    TLeapDay LeapDay = TLeapDay::AsWritten;   // a 29 February birthday in a common year
    std::vector<std::string> ShadeFiles;      // periods to tint (wall layout)
    feeds::TFeedSettings Feeds;               // how the URLs among them are fetched
    std::optional<TColor> ShadeColor;
    std::vector<TOutputFormat> Formats = {TOutputFormat::Bmp};
    std::optional<double> MarginMm;
    std::optional<std::string> FileName; // a pattern of MonthFileName
    // Photos (wall layout): a folder's pictures for the months, one file for the page's month.
    std::optional<std::string> PhotoFolder, PhotoFile;
    std::optional<std::int32_t> PhotoHeightPercent;
    std::optional<TPhotoFit> PhotoFit;
    std::optional<TPhotoFocus> PhotoFocus;
    // A whole year's cover: its picture (fitted as PhotoFit and PhotoFocus say), a line of
    // text under the year.
    std::optional<std::string> CoverFile;
    std::optional<std::string> CoverTitle;
    // The year on one page as well, and its first month.
    bool YearPage = false;
    std::optional<std::int32_t> StartMonth;
};

// The seed's page as it is before the user chooses anything: what a front end shows as its
// controls' first values, and what it gives no setting for.
struct TSeedDefaults {
    std::int32_t Height, Width, Year, Month;
    TFontSpec DayFont, WeekdayFont, MonthFont, WeekFont;
    TColor BandColor, BackgroundColor;
};
const TSeedDefaults& SeedDefaults();

// What a job needs besides its request: how points become pixels (also every file's
// resolution), which colours the system colours stand for, the month names, and the
// files' formats and names.
struct TJobContext {
    TRenderContext Render;
    TMonthNames MonthNames = EnglishMonthNames();
    // A resolution asked for (a dpi, a paper) is also the BMP's resolution field; without
    // one the BMP keeps its 100 pixels per metre whatever Render.PixelsPerInch says.
    bool PrintResolution = false;
    // The formats each page is saved in, laid out once for all of them.
    std::vector<TOutputFormat> Formats = {TOutputFormat::Bmp};
    std::optional<std::int64_t> CreationTime;      // the PDF's creation date (SOURCE_DATE_EPOCH)
    std::string FileName = kGridFileName;          // the month files' pattern (MonthFileName)
    TPageLanguage Language = GermanPageLanguage(); // a wall page's words
};

// A warning that stops nothing, for the user before the job runs.
struct TPlanWarning {
    enum class TKind { Calendar, SoftPhoto, CroppedPhoto, ReplacedFace } Kind;
    std::string Text; // German
};
// The word each front end puts before it: a crop is a choice to tell of, the rest may be faults.
constexpr std::string_view NoteWord(TPlanWarning::TKind kind) {
    return kind == TPlanWarning::TKind::CroppedPhoto ? "Hinweis" : "Warnung";
}

// A job as it is run: the months' request, the year on one page and a whole year's cover
// where asked for, and the one context (resolution, formats, file names). The one record
// from the settings to the pages; PlanJob (plan.hpp) fills in what is read from files.
struct TJobPlan {
    TPageRequest Page;
    std::optional<TYearPageRequest> YearPage = std::nullopt;
    std::optional<TCoverRequest> Cover = std::nullopt;
    TJobContext Context;
    std::vector<TPlanWarning> Warnings;
};

// The context for a print resolution: fonts, resolution fields and physical sizes at dpi.
void SetPrintResolution(TJobContext& context, int dpi);

// The dependent defaults and the checks of combinations, reading no file: a paper gives
// width and height at its resolution (300 dpi unless one is given) and excludes a size;
// marking colours a marked day's number red unless told otherwise; names come in the day
// font at 70 % unless a name font is given. The wall layout keeps margins of 10 mm, its
// Sundays in the holiday colour and files named kWallFileName unless told otherwise; the
// grid's files are kGridFileName; shade files and their colour belong to the wall. The
// year page takes the wall's margins and colours whatever the months' layout, and its
// first month (January unless told) only with it. The context is `context` with the
// request's resolution, formats and file names. Raises a setting error (Error::Setting).
TJobPlan PrepareRequest(const TRequestSettings& settings, TJobContext context = {});

// Whether any marked days were asked for (a region or an events file).
bool AsksForMarks(const TRequestSettings& settings);

// The marked days of firstYear ... lastYear from the settings' region and events files
// (the viewer's time zone is `zone`), merged, in date order, each (date, name, source)
// once. A URL is fetched (feeds::FetchCalendar), its collection's colour given to the
// events without their own. Raises what the sources raise (a German BadInput naming the
// file, FetchFailed naming the URL, also for a fetched calendar that cannot be read); what
// a file's reading left out, and a cached copy standing in for its server, is added to
// warnings.
std::vector<TMarkedDay> ReadMarkedDays(const TRequestSettings& settings, std::int32_t firstYear, std::int32_t lastYear,
                                       const std::string& zone, std::vector<std::string>* warnings = nullptr);

// The shaded periods of firstYear ... lastYear from the settings' shade files, read as
// events files are. Raises what ReadMarkedDays raises.
std::vector<TMarkedDay> ReadShadedDays(const TRequestSettings& settings, std::int32_t firstYear, std::int32_t lastYear,
                                       const std::string& zone, std::vector<std::string>* warnings = nullptr);

// The picture files of a folder as the months take them: those with the extension of a
// format Orvanta reads (JPEG, PNG, WebP), hidden ones left out, sorted as people count
// (NaturalLess).
std::vector<std::string> PicturesInFolder(const std::string& folder);

// Names in the order people count: runs of digits by their value (2 before 10, 007 as 7),
// letters without regard to case (ASCII); names equal that way by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// The photo of each month for the settings' folder and file: the folder's pictures in
// order from January, the file for `month`. Raises a German BadInput naming the folder when
// it holds fewer pictures than the months asked for (all twelve for a whole year, else up
// to `month`), or cannot be read. Without photos: no file.
std::array<std::string, 12> AssignPhotos(const TRequestSettings& settings, std::int32_t month, bool wholeYear);

// Every font the settings draw with: the four roles, and the name font when names are shown.
std::vector<TFontSpec> RequestFonts(const TRequestSettings& settings);

} // namespace orvanta
