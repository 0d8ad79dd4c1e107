// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The month on a screen on the wall: the whole screen used, the month as a grid with the
// ISO weeks, the next appointments beside it (landscape) or below it (portrait), today's
// cell inverse and today's full date above the list, so that a frame that stopped
// updating says so. Sized for reading at two metres and drawn for the panel's few levels:
// no line thinner than 2 px, no colour that carries a meaning a grey panel cannot show.
#pragma once

#include "orvanta/calendar.hpp"
#include "orvanta/holidays.hpp"
#include "orvanta/layout.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// One line of the list of appointments.
struct TAgendaEntry {
    TDate Date;                    // the day it is listed under
    std::int32_t StartMinute = -1; // -1: all day
    std::string Text;
    TMarkKind Kind = TMarkKind::Event;
    std::string Color; // the event's or its calendar's, as TMarkedDay has it
    friend bool operator==(const TAgendaEntry&, const TAgendaEntry&) = default;
};

struct TPanelPage {
    std::int32_t Width = 800, Height = 480;
    // The panel's grey levels (2 to 256), or 0 for a panel of inks.
    int GreyLevels = 256;
    bool HasRed = false; // holidays and Sundays in red
    // A colour panel's profile: entries in their calendar's colour, as its nearest ink
    // readable on white (TextInk); empty: all black.
    std::string Device;
    std::optional<TColor> EventColor; // in place of the calendars' colours
    std::int32_t Jahr = 2027, Monat = 5;
    TDate Today{2027, 5, 18};
    std::vector<TMarkedDay> Marked; // holidays and events, of any months
    std::vector<TMarkedDay> Shaded; // periods shown as a pattern
    std::vector<TAgendaEntry> Agenda;
    std::string Face = kDefaultFace;
    friend bool operator==(const TPanelPage&, const TPanelPage&) = default;
};

// The appointments from `today` on for `days` days, in date and time order: a period that
// began earlier and still runs is listed under today.
std::vector<TAgendaEntry> AgendaOf(const std::vector<TMarkedDay>& marked, const TDate& today, std::int32_t days);

// "Heute", "Morgen", else "Donnerstag, 20. Mai": how the list heads a day.
std::string AgendaDayHeading(const TDate& day, const TDate& today, const TPageLanguage& language);
// "Dienstag, 18. Mai 2027".
std::string FullDate(const TDate& day, const TPageLanguage& language);

// The panel page of the plan's screen month: its size, month, marks, face and Panel.
TPanelPage PanelPageOf(const TPanelPageRequest& request);

// The page: DayNumber runs carry Day and, as Clip, their cell; WeekNumber runs the week;
// the title is a MonthName run; the list's lines are DayName runs (headings bold).
TResolvedPage LayOutPanelPage(const TPanelPage& panel, const TRenderContext& context, const TPageLanguage& language,
                              TTextMeasurer& measurer);

} // namespace orvanta
