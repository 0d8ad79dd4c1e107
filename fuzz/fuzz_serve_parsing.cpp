// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What orvanta-serve reads itself: its config file, and the headers and bodies it looks
// into. The first byte picks which; every reader either takes the input or refuses it in
// its own words, and what it takes holds what it promises.
#include "config.hpp"
#include "http.hpp"

#include "orvanta/errors.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orvanta;

namespace {

void Config(std::string_view text) {
    try {
        const serve::TServeConfig c = serve::ParseConfig(text, "panels.conf");
        if (c.RefreshMin > c.RefreshMax || c.Port == 0) std::abort();
        for (const serve::TDisplayConfig& d : c.Displays) {
            if ((!d.HasDevice && d.Mac.empty()) || d.Name.empty() || d.Name.size() > 64) std::abort();
            if (!d.Mac.empty() && (d.Mac.size() != 17 || !serve::NormalMac(d.Mac) || *serve::NormalMac(d.Mac) != d.Mac))
                std::abort();
            for (const std::string& a : d.Args)
                if (a.rfind("--", 0) != 0) std::abort();
        }
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::BadInput) std::abort();
        // A refusal names the file and the line.
        if (std::string_view(e.what()).rfind("panels.conf:", 0) != 0) std::abort();
    }
}

void Headers(std::string_view text) {
    (void)serve::EtagMatches(text, "\"0123456789abcdef\"");
    if (text == "*" && !serve::EtagMatches(text, "\"x\"")) std::abort();
    if (const auto t = serve::ParseHttpDate(text)) {
        const auto again = serve::ParseHttpDate(serve::HttpDate(*t));
        if (!again || *again != *t) std::abort();
    }
    if (const auto mac = serve::NormalMac(text)) {
        if (mac->size() != 17 || serve::NormalMac(*mac) != mac) std::abort();
    }
    const std::string shown = serve::LoggedValue(text);
    if (shown.size() > 64) std::abort();
    for (const char c : shown)
        if (c < 0x20 || c > 0x7e) std::abort();
    for (const char c : serve::JsonString(text))
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
    (void)serve::LogEntries(text);
    if (serve::ConstantTimeEqual(text, text) != true) std::abort();
    const std::string name = serve::DeviceFileName(text, 1797546453);
    if (name.size() > 31) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) Config(text);
    else Headers(text);
    return 0;
}
