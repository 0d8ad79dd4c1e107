// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The running service: the displays of the config, their pictures drawn on demand and
// kept until an input changes, the tokens of the TRMNL devices, the background refresh
// of the subscriptions, and the HTTP server (libmicrohttpd) in front of them.
#pragma once

#include "config.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace orvanta {
class TFontEngineSession;
}

namespace orvanta::serve {

// One line on stderr, the journal's; never a token nor a password.
void Log(const std::string& text);

struct TFrame {
    std::vector<std::uint8_t> Bytes;
    std::string Mime, Etag, LastModified;
    std::time_t Drawn = 0;
    std::string Key; // the inputs it was drawn from
};

struct TDisplay {
    TDisplayConfig Config;
    std::string ConfigKey;
    std::vector<std::string> Files; // local calendars and pictures, watched by their stat
    std::vector<std::string> Urls;  // subscriptions
    mutable std::mutex Mutex;
    std::shared_ptr<const TFrame> Frame, Preview;
    // Inputs that failed to draw: the last good picture stands for them.
    std::string FailedKey, PreviewFailedKey;
    std::string Device = "trmnl";              // where the config names none: as the device's size says
    int Battery = -1;                          // the device's charge in per cent, in steps of 20; -1: unknown
    mutable std::vector<std::string> FeedKeys; // its subscriptions in the refresher, for FeedYear
    mutable std::int32_t FeedYear = 0;
};

struct TDisplays {
    TServeConfig Config;
    std::vector<std::unique_ptr<TDisplay>> List;
    std::map<std::string, TDisplay*, std::less<>> ByName;
    TDisplay* Find(std::string_view name) const;
};

// Tokens by MAC, in the state file.
class TTokens {
public:
    explicit TTokens(std::string path) : path_(std::move(path)) {}
    void Load();
    // The MAC's token, made from the system's random source and saved at first.
    std::string For(const std::string& mac);
    // The MAC whose token this is; compared in constant time.
    std::optional<std::string> MacOf(std::string_view token) const;

private:
    void Save() const;
    std::string path_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> tokens_; // MAC -> token
};

struct TServiceOptions {
    std::string ConfigPath;
    std::optional<std::string> Listen;
    std::optional<TDate> Today;
};

class TService {
public:
    TService(TServiceOptions options, TServeConfig config, const TFontEngineSession& fonts);
    ~TService();
    void Start();  // raises a German error when the address cannot be taken
    void Reload(); // SIGHUP: a bad new config keeps the old one and says why
    void Stop();   // after the requests in flight

    // For the HTTP handler.
    int Handle(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
               std::size_t* uploadSize, void** context);
    void Completed(MHD_Connection* connection, void** context);
    void ConnectionEvent(MHD_Connection* connection, void** socketContext, bool opened);

private:
    std::shared_ptr<TDisplays> Current() const;
    void Install(TServeConfig config);
    TDate Today() const;
    std::string DeviceOf(const TDisplay& d) const;
    std::string InputKey(const TDisplay& d, const TDate& today, std::time_t now) const;
    std::shared_ptr<const TFrame> FrameOf(TDisplay& d, bool& failed, bool preview = false);
    std::shared_ptr<const TFrame> Draw(TDisplay& d, const TDate& today, const std::string& key, bool preview);
    int SecondsToChange(const TDisplay& d, std::time_t now) const;
    std::string BaseUrl(MHD_Connection* connection) const;
    void Refresher();
    void Watchdog();

    TServiceOptions options_;
    const TFontEngineSession& fonts_;
    mutable std::mutex stateMutex_;
    std::shared_ptr<TDisplays> displays_;
    std::unique_ptr<TTokens> tokens_;
    std::mutex drawMutex_;
    struct TDrawTools;
    std::unique_ptr<TDrawTools> tools_;
    // Subscriptions: each URL's generation, raised when its text changes.
    struct TFeed {
        std::string Url;
        std::int32_t FirstYear = 0, LastYear = 0;
        feeds::TFeedSettings Settings;
        std::uint64_t Generation = 0;
        std::size_t TextHash = 0;
        std::time_t Due = 0;
        int Failures = 0;
    };
    mutable std::mutex feedMutex_;
    mutable std::map<std::string, TFeed> feeds_; // by URL, years and login
    std::atomic<bool> stopping_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread refresher_, watchdog_;
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<int> inFlight_{0};
    struct TConnection;
    std::mutex connMutex_;
    std::map<TConnection*, std::unique_ptr<TConnection>> connections_;
};

} // namespace orvanta::serve
