// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The service's file: a [server] section and one section a display, whose keys are
// orvanta-cli's option names without the dashes, read by the command line's own table.
#pragma once

#include "options.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::serve {

// Minutes after local midnight.
struct TTimeSpan {
    int From = 0, To = 0; // To < From: across midnight
    bool Contains(int minute) const noexcept {
        return From <= To ? minute >= From && minute < To : minute >= From || minute < To;
    }
};

struct TDisplayConfig {
    std::string Name;
    int Line = 0;                   // of its section header
    std::vector<std::string> Args;  // as the command line takes them, without --today
    bool TodayGiven = false;        // the section fixes its own date
    std::string Mac;                // upper case with colons; empty: none
    std::optional<int> Redraw;      // a minute of the day the picture is drawn anew
    std::optional<TTimeSpan> Night; // no new picture asked for meanwhile
    bool Battery = false;           // the device's battery shown small on the frame
    bool Login = false;             // names a user, a password file or a netrc file
    bool HasDevice = false;
};

struct TServeConfig {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 8080;
    std::string Url; // how devices reach this server ("http://host:port"); empty: from Host
    std::string StateFile;
    unsigned Connections = 256;
    unsigned PerClient = 64;
    unsigned TimeoutSeconds = 15; // an idle or slow connection is dropped after it
    unsigned Threads = 4;         // of the HTTP server's pool
    int FetchInterval = 900;      // seconds between two refreshes of a subscription
    int RefreshMin = 60, RefreshMax = 3600;
    int RefreshDefault = 900;
    std::size_t LogBytes = 16384; // a device's log body at most
    std::vector<TDisplayConfig> Displays;
};

// "ADRESSE:PORT" ("[::1]:8080" for IPv6); raises a German BadInput naming `what`.
void ParseListen(const std::string& what, const std::string& text, std::string& host, std::uint16_t& port);

// The text of a file named `fileName` read as the service's config. Raises a German
// BadInput naming the file, the line and the key of the first fault.
TServeConfig ParseConfig(std::string_view text, const std::string& fileName);

// The file read and parsed; one that others may read while it names a login is refused,
// as the password file is.
TServeConfig LoadConfig(const std::string& path);

// The display's options for `today`, checked together as the command line checks them;
// `device` where the section names none (a TRMNL device's own size picks it).
cli::TOptions DisplayOptions(const TDisplayConfig& display, const TDate& today, const std::string& device = "trmnl");

// The config's default place: $XDG_CONFIG_HOME/Orvanta/panels.conf.
std::string DefaultConfigPath();
// The state file's default place: $XDG_STATE_HOME/orvanta/serve.state.
std::string DefaultStatePath();

} // namespace orvanta::serve
