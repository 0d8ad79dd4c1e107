// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.hpp"

#include "orvanta/devices.hpp"

#include <algorithm>

namespace orvanta::cli {

namespace {
// Characters, not bytes: "weiß" and "grün" take one column a letter.
std::size_t Columns(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

std::string DeviceListText() {
    struct TLine {
        std::string Name, Size, Colours, Formats;
    };
    std::vector<TLine> lines;
    for (const TDeviceProfile& p : DeviceProfiles()) {
        TLine l{std::string(p.Name), std::to_string(p.Width) + "x" + std::to_string(p.Height), {}, {}};
        if (p.Inks.empty()) {
            l.Colours = std::to_string(p.GreyLevels) + " Graustufen";
        } else {
            l.Colours = std::to_string(p.Inks.size()) + " Farben:";
            for (const TInk& ink : p.Inks) l.Colours.append(" ").append(ink.Name);
        }
        for (const TDeviceFormat& f : p.Formats) l.Formats.append(l.Formats.empty() ? "" : ",").append(f.Name);
        lines.push_back(std::move(l));
    }
    // Columns as wide as their widest entry; the first format is the default.
    std::size_t name = 0, size = 0, colours = 0;
    for (const TLine& l : lines) {
        name = std::max(name, l.Name.size());
        size = std::max(size, l.Size.size());
        colours = std::max(colours, Columns(l.Colours));
    }
    std::string out;
    for (TLine& l : lines) {
        l.Name.resize(name + 2, ' ');
        l.Size.resize(size + 2, ' ');
        l.Colours.append(colours + 2 - Columns(l.Colours), ' ');
        out += l.Name + l.Size + l.Colours + l.Formats + "\n";
    }
    return out;
}

} // namespace orvanta::cli
