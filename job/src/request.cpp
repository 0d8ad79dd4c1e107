// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/request.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/events.hpp"
#include "orvanta/holidays.hpp"
#include "orvanta/limits.hpp"
#include "orvanta/picture.hpp"
#include "orvanta/save.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace orvanta {

// Paper sizes in millimetres, width before height, so each is portrait; PrepareRequest swaps the
// two for landscape.
const std::array<TPaper, 6> kPapers = {{
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"A6", 105, 148},
    {"Letter", 215.9, 279.4},
    {"Legal", 215.9, 355.6},
}};

// Matches the whole name, ignoring ASCII case. The four-iterator std::equal is false when the
// lengths differ, so "a" or "A4x" match nothing. The first listed paper that matches wins, and an
// unknown name gives nullopt.
std::optional<TPaper> PaperByName(std::string_view name) {
    for (const TPaper& p : kPapers)
        if (std::equal(p.Name.begin(), p.Name.end(), name.begin(), name.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return p;
    return std::nullopt;
}

std::int32_t PaperPixels(double millimetres, int dpi) {
    // Converts through 25.4 mm per inch. For example, A4 at 300 dpi: 210 / 25.4 * 300 = 2480.3
    // gives 2480, and 297 mm gives 3507.9, which rounds to 3508.
    return static_cast<std::int32_t>(std::lround(millimetres / 25.4 * dpi)); // halves away from zero
}

bool AsksForMarks(const TRequestSettings& settings) {
    // Holidays or at least one event file count as marks; shade files do not.
    return settings.HolidayRegion.has_value() || !settings.EventFiles.empty();
}

namespace {

// The wall's margins, the fonts and colours given for it, and its Sundays in the holiday colour.
void ApplyWallDefaults(const TRequestSettings& settings, int dpi, TMonthSheet& sheet, TWallStyle& wall) {
    // Twice the margin, in pixels, must stay below half the shorter side. For example, 10 mm at 96
    // dpi is 38 px, so 76 px needs a shorter side of at least 154 px (76 < 154 / 2 = 77).
    wall.MarginMm = settings.MarginMm.value_or(10);
    if (2 * PaperPixels(wall.MarginMm, dpi) >= std::min(sheet.Breite, sheet.Hoehe) / 2)
        throw Error::Setting({TSetting::Margin, TSettingReason::NoRoom, {}});
    // The wall faces and colours are copied straight from the settings, without the seed fallbacks
    // that GivenGrid applies.
    wall.DayFont = settings.DayFont;
    wall.WeekdayFont = settings.WeekdayFont;
    wall.TitleFont = settings.MonthFont;
    wall.WeekFont = settings.WeekFont;
    wall.BandColor = settings.BandColor;
    wall.LineWidth = settings.LineWidth;
    wall.NameFont = settings.NameFont;
    TDayMarking& m = sheet.Marking;
    if (settings.ShadeColor) m.ShadeColor = *settings.ShadeColor;
    // Order matters: the holiday colour is defaulted first, so a Sunday with neither colour given
    // also ends up red.
    if (!m.HolidayColor) m.HolidayColor = clRed;
    if (!m.SundayColor) m.SundayColor = m.HolidayColor;
}

// The grid's page as given: what is not given is the seed's.
TGridPageRequest GivenGrid(const TRequestSettings& settings) {
    // Starts from a default-constructed request, the seed, and overrides only what the settings
    // give. Year and month are taken as given, with no fallback.
    TGridPageRequest r;
    r.Hoehe = settings.Height.value_or(r.Hoehe);
    r.Breite = settings.Width.value_or(r.Breite);
    r.Jahr = settings.Year;
    r.Monat = settings.Month;
    r.ZahlenFont = settings.DayFont.value_or(r.ZahlenFont);
    r.WochentageFont = settings.WeekdayFont.value_or(r.WochentageFont);
    r.MonatFont = settings.MonthFont.value_or(r.MonatFont);
    r.KWFont = settings.WeekFont.value_or(r.KWFont);
    r.MonatFarbe = settings.BandColor.value_or(r.MonatFarbe);
    r.HintergrundFarbe = settings.BackgroundColor;
    r.CellStyle.CenterTexts = settings.CenterTexts;
    r.CellStyle.LineWidth = settings.LineWidth.value_or(r.CellStyle.LineWidth);
    TDayMarking& m = r.Marking;
    m.HolidayColor = settings.HolidayColor;
    m.SundayColor = settings.SundayColor;
    m.SaturdayColor = settings.SaturdayColor;
    m.ShowNames = settings.ShowNames;
    m.EventColor = settings.EventColor.value_or(m.EventColor);
    m.NameMinSize = settings.NameMinSize;
    m.Ages = settings.Ages;
    m.StartTimes = settings.StartTimes;
    // Red is the holiday colour only when holidays or events are asked for; otherwise the colour
    // stays unset unless given.
    if (AsksForMarks(settings) && !m.HolidayColor) m.HolidayColor = clRed;
    if (settings.NameFont) {
        m.NameFont = *settings.NameFont;
    } else {
        // Without a name face, names use the day face at seven tenths of its size, never below
        // kFontSizeMin, with style 0. For example, a day face of 20 gives names at 14.
        m.NameFont = r.ZahlenFont;
        m.NameFont.Size = std::max(limits::kFontSizeMin, r.ZahlenFont.Size * 7 / 10);
        m.NameFont.Style = 0;
    }
    return r;
}

} // namespace

const TSeedDefaults& SeedDefaults() {
    // Built once, from the same default-constructed request that GivenGrid falls back on, so both
    // report the same seed values. The C++ standard makes this static initialisation thread-safe.
    static const TSeedDefaults defaults = [] {
        const TGridPageRequest seed;
        return TSeedDefaults{seed.Hoehe,          seed.Breite,    seed.Jahr,   seed.Monat,      seed.ZahlenFont,
                             seed.WochentageFont, seed.MonatFont, seed.KWFont, seed.MonatFarbe, seed.HintergrundFarbe};
    }();
    return defaults;
}

void SetPrintResolution(TJobContext& context, int dpi) {
    context.Render.PixelsPerInch = dpi;
    // The flag records that the resolution came from the request and not from the context passed
    // in.
    context.PrintResolution = true;
}

// Checks the setting combinations in a fixed order and throws Error::Setting on the first
// conflict. The context is taken by value and handed back inside the plan, with an empty warning
// list.
TJobPlan PrepareRequest(const TRequestSettings& settings, TJobContext context) {
    TGridPageRequest grid = GivenGrid(settings);
    TMonthSheet& r = grid;
    std::optional<int> printDpi = settings.Dpi;
    if (settings.Paper && (settings.Width || settings.Height))
        throw Error::Setting({TSetting::Paper, TSettingReason::ExcludesSize, {}});
    if (settings.Landscape && !settings.Paper)
        throw Error::Setting({TSetting::Landscape, TSettingReason::NeedsPaper, {}});
    if (const auto& paper = settings.Paper) {
        // A paper without a dpi is laid out at 300 dpi, and that resolution is then set on the
        // context as well.
        if (!printDpi) printDpi = 300;
        const std::int32_t w = PaperPixels(paper->WidthMm, *printDpi), h = PaperPixels(paper->HeightMm, *printDpi);
        // Both sides must lie within the page-size limits at this dpi; otherwise the paper name
        // and dpi are reported.
        if (std::min(w, h) < limits::kPageSizeMin || std::max(w, h) > limits::kPageSizeMax)
            throw Error::Setting(
                {TSetting::Paper, TSettingReason::NoPageAtDpi, {std::string(paper->Name), std::to_string(*printDpi)}});
        r.Breite = settings.Landscape ? h : w;
        r.Hoehe = settings.Landscape ? w : h;
    }
    const bool wall = settings.Layout == TLayoutKind::Wall, panel = settings.Layout == TLayoutKind::Panel;
    const bool photos = settings.PhotoFolder || settings.PhotoFile;
    // A focus is allowed for a cover alone, while a height percentage always needs month photos. A
    // fit needs month photos only when there is no cover.
    if (settings.PhotoFocus && !settings.CoverFile && !photos)
        throw Error::Setting({TSetting::PhotoFocus, TSettingReason::NeedsPhotos, {}});
    if ((settings.PhotoHeightPercent || (settings.PhotoFit && !settings.CoverFile)) && !photos)
        throw Error::Setting({TSetting::PhotoPlacement, TSettingReason::NeedsPhotos, {}});
    if (photos && !wall) throw Error::Setting({TSetting::Photos, TSettingReason::NeedsWall, {}});
    // The default file name depends on the layout, and the pattern is checked before the remaining
    // checks run.
    context.FileName = settings.FileName.value_or(wall || panel ? kWallFileName : kGridFileName);
    CheckFileNamePattern(context.FileName);
    if (settings.StartMonth && !settings.YearPage)
        throw Error::Setting({TSetting::StartMonth, TSettingReason::NeedsYearPage, {}});
    // A start month is allowed only with a year page, and only from 1 to 12.
    if (settings.StartMonth && (*settings.StartMonth < 1 || *settings.StartMonth > 12))
        throw Error::Setting({TSetting::StartMonth, TSettingReason::NotAMonth, {}});
    // This dpi is used only for the margin check; without a print dpi, 96 is assumed.
    const int dpi = printDpi.value_or(96);
    std::optional<TWallPageRequest> wallPage;
    if (wall) {
        // The wall page copies the grid's sheet, paper size included, and starts with an empty
        // wall style that ApplyWallDefaults then fills.
        wallPage = TWallPageRequest{r, {}};
        ApplyWallDefaults(settings, dpi, *wallPage, wallPage->Wall);
        if (photos) {
            TPhotoSettings& p = wallPage->Wall.Photos.emplace();
            // A photo takes half the page height by default, fitted as Cover and focused on the
            // middle.
            p.HeightPercent = settings.PhotoHeightPercent.value_or(50);
            p.Fit = settings.PhotoFit.value_or(TPhotoFit::Cover);
            p.Focus = settings.PhotoFocus.value_or(TPhotoFocus::Middle);
        }
    } else {
        // Without a wall, a margin needs a year page, and shading needs a year page or a panel.
        if (settings.MarginMm && !settings.YearPage)
            throw Error::Setting({TSetting::Margin, TSettingReason::NeedsWallOrYearPage, {}});
        if ((!settings.ShadeFiles.empty() || settings.ShadeColor) && !settings.YearPage && !panel)
            throw Error::Setting({TSetting::Shade, TSettingReason::NeedsWallOrYearPage, {}});
    }
    if (settings.CoverTitle && !settings.CoverFile)
        throw Error::Setting({TSetting::CoverTitle, TSettingReason::NeedsCover, {}});
    std::optional<TCoverRequest> cover;
    if (settings.CoverFile) {
        // A cover takes the wall's margins and title face, the seed's where the months are no wall.
        const TWallStyle style = wallPage ? TWallStyle(wallPage->Wall) : TWallStyle{};
        // The cover takes its size, year and background from the grid, paper included. Its fit and
        // focus come from the same photo settings the months use.
        cover = TCoverRequest{r.Hoehe,
                              r.Breite,
                              r.Jahr,
                              r.HintergrundFarbe,
                              style.MarginMm,
                              style.TitleFont,
                              {*settings.CoverFile, settings.PhotoFit.value_or(TPhotoFit::Cover),
                               settings.PhotoFocus.value_or(TPhotoFocus::Middle)},
                              settings.CoverTitle.value_or(std::string())};
    }
    std::optional<TYearPageRequest> yearPage;
    if (settings.YearPage) {
        // For a non-wall layout, the defaults are applied to copies, so the grid's own marking
        // stays untouched. The margin check can still refuse the year page here.
        TMonthSheet sheet = wallPage ? TMonthSheet(*wallPage) : r;
        TWallStyle style = wallPage ? TWallStyle(wallPage->Wall) : TWallStyle{};
        if (!wall) ApplyWallDefaults(settings, dpi, sheet, style);
        yearPage = TYearPageRequest{sheet.Hoehe,
                                    sheet.Breite,
                                    sheet.Jahr,
                                    sheet.HintergrundFarbe,
                                    sheet.Marking,
                                    style,
                                    {settings.StartMonth.value_or(1)}};
    }
    // Only a given or paper-implied dpi replaces the context's resolution; otherwise the
    // resolution passed in is kept.
    if (printDpi) SetPrintResolution(context, *printDpi);
    context.Formats = settings.Formats;
    // A wall replaces the grid, and a panel wraps it together with the panel settings and the day
    // face's name. Any other layout keeps the grid.
    TPageRequest page = std::move(grid);
    if (wallPage) page = std::move(*wallPage);
    else if (panel) {
        const TGridPageRequest& g = std::get<TGridPageRequest>(page);
        page = TPanelPageRequest{g, settings.Panel, g.ZahlenFont.Name};
    }
    return TJobPlan{std::move(page), std::move(yearPage), std::move(cover), std::move(context), {}};
}

// Digit runs are compared as numbers: leading zeros are stripped, a shorter run is smaller, and
// equal lengths compare by digits. Other characters compare with ASCII letters lower-cased. For
// example, "img2" < "img10", because the runs "2" and "10" differ in length.
bool NaturalLess(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ei;
            j = ej;
            continue;
        }
        const unsigned char x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[j]));
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // When one side runs out, the side with fewer characters left comes first, so "ab" sorts
    // before "abc".
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Strings equal apart from case or zero padding fall back to a byte comparison. For example,
    // "a01" vs "a1" is true, since '0' < '1', which keeps the order strict.
    return a < b;
}

std::vector<std::string> PicturesInFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    const auto refused = [&](const std::error_code& ec) {
        return Error::BadInput("Bilderordner \"" + folder +
                               "\" lässt sich nicht lesen: " + GermanSystemError(ec.value()));
    };
    std::error_code ec;
    // An error while testing the path reports the system's reason; a path that exists but is no
    // directory gets its own message.
    if (!fs::is_directory(folder, ec))
        throw ec ? refused(ec) : Error::BadInput("Bilderordner \"" + folder + "\" ist kein Ordner");
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec), end;
    // Iteration stops at the first error, and that error then throws, so a partial list is never
    // returned.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string extension = it->path().extension().string();
        // The extension is lower-cased before the lookup, so ".JPG" and ".jpg" count alike.
        for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name.starts_with('.')) continue;
        if (!PictureFormatByExtension(extension)) continue;
        std::error_code kind;
        // An entry whose kind cannot be read gives false here and is kept.
        if (it->is_directory(kind)) continue;
        names.push_back(name);
    }
    if (ec) throw refused(ec);
    // The bare names are sorted before the folder is joined on, so the folder path never affects
    // the order.
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back((fs::path(folder) / name).string());
    return files;
}

std::array<std::string, 12> AssignPhotos(const TRequestSettings& settings, std::int32_t month, bool wholeYear) {
    // Slot k holds the picture for month k + 1; an empty string means no picture.
    std::array<std::string, 12> files;
    if (settings.PhotoFolder) {
        const std::vector<std::string> found = PicturesInFolder(*settings.PhotoFolder);
        // Pictures go by position, so a single month m needs at least m pictures. For example, May
        // needs five, and the fifth goes to May. A whole year needs twelve.
        const std::size_t needed = wholeYear ? 12 : static_cast<std::size_t>(std::clamp(month, 1, 12));
        if (found.size() < needed)
            throw Error::BadInput(
                "Im Bilderordner \"" + *settings.PhotoFolder + "\" " +
                (found.size() == 1 ? "ist 1 Bild" : "sind " + std::to_string(found.size()) + " Bilder") +
                " (JPEG, PNG, WebP), " +
                (wholeYear ? "für ein ganzes Jahr werden 12 gebraucht"
                           : "für den " + std::to_string(needed) + ". Monat wird das " + std::to_string(needed) +
                                 ". gebraucht"));
        // Pictures past the twelfth are ignored.
        for (std::size_t k = 0; k < files.size() && k < found.size(); ++k) files[k] = found[k];
    }
    // A single photo file replaces the folder's picture for the given month; a month outside 1 to
    // 12 leaves the files unchanged.
    if (settings.PhotoFile && month >= 1 && month <= 12)
        files[static_cast<std::size_t>(month - 1)] = *settings.PhotoFile;
    return files;
}

namespace {

// What a calendar on a server is called where its days are listed: its host and the last
// part of its path ("dav.example.org/familie"). The last part alone says nothing ("5"), and
// a collection's address ends in "/" (nothing at all).
std::string UrlSourceName(const std::string& url) {
    const std::size_t scheme = url.find("://");
    std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    // Without '@', find returns npos, and npos + 1 wraps to 0, so the whole host is kept.
    host = host.substr(host.find('@') + 1); // never a user's name or password
    std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string last = path.substr(path.find_last_of('/') + 1);
    // A path that is empty or only "/" leaves just the host.
    return last.empty() ? host : host + "/" + last;
}

// A file read, a URL fetched (feeds::FetchCalendar); a cached copy standing in for its
// server is one of the warnings.
std::vector<TMarkedDay> CalendarDays(const std::string& source, const TRequestSettings& settings,
                                     std::int32_t firstYear, std::int32_t lastYear, const std::string& zone,
                                     std::vector<std::string>* warnings) {
    // Local files go straight to the reader; only URLs take the fetch path.
    if (!feeds::IsUrl(source)) return ReadEventDays(source, firstYear, lastYear, zone, warnings, settings.LeapDay);
    // Read inside the fetch, so that a text the reader refuses never replaces the cached copy;
    // the days and warnings of the text it returns are the ones kept.
    const std::string name = feeds::ShownUrl(feeds::CheckedUrl(source));
    std::vector<TMarkedDay> days;
    std::vector<std::string> readWarnings;
    // Each call replaces the days and the read warnings, and the warnings are stored only after a
    // successful parse. A calendar error becomes BadInput, prefixed with its line when known.
    const auto read = [&](const std::string& text) {
        std::vector<std::string> said;
        try {
            days = ParseEventDays(text, name, firstYear, lastYear, zone, &said, settings.LeapDay);
        } catch (const CalendarError& e) {
            throw Error::BadInput(e.Line() > 0 ? "Zeile " + std::to_string(e.Line()) + ": " + e.Reason() : e.Reason());
        }
        readWarnings = std::move(said);
    };
    const feeds::TCalendarText calendar = feeds::FetchCalendar(
        source, firstYear, lastYear, settings.Feeds,
        [&](const std::string& text) {
            // The fetch's own notes are added as they arrive, before the read warnings added after
            // the fetch.
            if (warnings != nullptr) warnings->push_back(text);
        },
        read);
    if (warnings != nullptr) warnings->insert(warnings->end(), readWarnings.begin(), readWarnings.end());
    // Every day read from a URL is labelled with the short source name.
    for (TMarkedDay& d : days) d.Source = UrlSourceName(name);
    // The calendar's colour fills only days without their own colour, and CalendarColor flags them
    // so ReadMarkedDays can take it back.
    if (!calendar.Color.empty())
        for (TMarkedDay& d : days)
            if (d.Color.empty()) {
                d.Color = calendar.Color;
                d.CalendarColor = true;
            }
    return days;
}

} // namespace

// Holidays come first, one region list per year from first to last, then each event source in
// order. The whole list is sorted at the end. A source that throws ends the whole read, and
// firstYear > lastYear yields no holidays.
std::vector<TMarkedDay> ReadMarkedDays(const TRequestSettings& settings, std::int32_t firstYear, std::int32_t lastYear,
                                       const std::string& zone, std::vector<std::string>* warnings) {
    std::vector<TMarkedDay> days;
    if (settings.HolidayRegion)
        for (std::int32_t year = firstYear; year <= lastYear; ++year)
            for (TMarkedDay& d : PublicHolidays(*settings.HolidayRegion, year)) days.push_back(std::move(d));
    for (const std::string& file : settings.EventFiles)
        for (TMarkedDay& d : CalendarDays(file, settings, firstYear, lastYear, zone, warnings)) {
            // The user's --event-color outranks a calendar's colour; an event's own still outranks both.
            if (settings.EventColor && d.CalendarColor) {
                d.Color.clear();
                d.CalendarColor = false;
            }
            days.push_back(std::move(d));
        }
    SortMarkedDays(days);
    return days;
}

// Only shade sources are read here: no holidays, and calendar colours stay even with an event
// colour set.
std::vector<TMarkedDay> ReadShadedDays(const TRequestSettings& settings, std::int32_t firstYear, std::int32_t lastYear,
                                       const std::string& zone, std::vector<std::string>* warnings) {
    std::vector<TMarkedDay> days;
    for (const std::string& file : settings.ShadeFiles)
        for (TMarkedDay& d : CalendarDays(file, settings, firstYear, lastYear, zone, warnings))
            days.push_back(std::move(d));
    SortMarkedDays(days);
    return days;
}

// Lists the four faces as GivenGrid resolves them, seed fallbacks included, plus the name face
// only when names are shown. Duplicates are not removed.
std::vector<TFontSpec> RequestFonts(const TRequestSettings& settings) {
    const TGridPageRequest page = GivenGrid(settings);
    std::vector<TFontSpec> fonts = {page.ZahlenFont, page.WochentageFont, page.MonatFont, page.KWFont};
    if (page.Marking.ShowNames) fonts.push_back(page.Marking.NameFont);
    return fonts;
}

} // namespace orvanta
