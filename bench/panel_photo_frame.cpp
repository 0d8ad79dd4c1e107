// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One panel frame with a photo as a whole process, for bench/panel_frames.py to time: the
// month laid out for the panel, a JPEG read and scaled into the lower half, the photo
// dithered and the rest thresholded, the device's file written. The command line has no
// photo on a panel, so this program runs the device job's steps with one.
//   orvanta_panel_photo_frame DEVICE PHOTO.jpg OUT
#include "orvanta/canvas.hpp"
#include "orvanta/device_files.hpp"
#include "orvanta/devices.hpp"
#include "orvanta/draw.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/panel_layout.hpp"
#include "orvanta/picture_file.hpp"
#include "orvanta/platform.hpp"
#include "orvanta/quantise.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

using namespace orvanta;

namespace {

TMarkedDay Event(TDate d, std::string name, std::int32_t minute, TMarkKind kind = TMarkKind::Event) {
    TMarkedDay m;
    m.Date = d;
    m.Name = std::move(name);
    m.Kind = kind;
    m.StartMinute = minute;
    return m;
}

int Run(const TDeviceProfile& profile, const std::string& photo, const std::string& out) {
    const TFontEngineSession fonts;
    TFontEngineMeasurer measurer(fonts);
    TPanelPage panel;
    panel.Width = profile.Width;
    panel.Height = profile.Height;
    panel.GreyLevels = profile.GreyLevels;
    panel.HasRed = std::any_of(profile.Inks.begin(), profile.Inks.end(), [](const TInk& i) {
        return i.Nominal.R == 255 && i.Nominal.G == 0 && i.Nominal.B == 0;
    });
    panel.Marked = {Event({2027, 5, 1}, "Tag der Arbeit", -1, TMarkKind::Holiday),
                    Event({2027, 5, 24}, "Pfingstmontag", -1, TMarkKind::Holiday)};
    for (int k = 0; k < 40; ++k)
        panel.Marked.push_back(Event({2027, 5, 18 + k % 12}, "Termin Nummer " + std::to_string(k), 480 + 15 * k));
    panel.Agenda = AgendaOf(panel.Marked, panel.Today, 14);
    TResolvedPage page = LayOutPanelPage(panel, TRenderContext{}, GermanPageLanguage(), measurer);

    const TPixelRect room{0, profile.Height / 2, profile.Width, profile.Height - profile.Height / 2};
    // Cut around the centre to fill its place, as a wall page's photo is.
    const TPictureInfo info = PictureHeader(photo);
    const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, room, TPhotoFit::Cover, 96);
    page.Items.push_back(TResolvedPicture{
        plan.Rect, std::make_shared<const TPicture>(ReadPicture(photo, plan.Cut, plan.Width, plan.Height))});

    TSurface surface;
    TCanvas canvas(surface);
    PaintPage(page, canvas);
    const TPixelBounds bounds{room.X, room.Y, room.X + room.W, room.Y + room.H};
    const TPanelImage image = Quantise(canvas.Surface().View(), profile, {&bounds, 1});
    const std::vector<std::uint8_t> bytes = EncodeDeviceFile(profile, profile.Formats.front(), image);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: nicht geschrieben\n", out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Aufruf: orvanta_panel_photo_frame GERÄT FOTO.jpg DATEI\n");
        return 2;
    }
    const TDeviceProfile* profile = FindDevice(argv[1]);
    if (!profile) {
        std::fprintf(stderr, "unbekanntes Gerät \"%s\"\n", argv[1]);
        return 2;
    }
    try {
        return Run(*profile, argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
