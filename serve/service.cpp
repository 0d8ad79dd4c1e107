// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "service.hpp"

#include "http.hpp"

#include "orvanta/atomic_file.hpp"
#include "orvanta/canvas.hpp"
#include "orvanta/device_job.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/feeds.hpp"
#include "orvanta/plan.hpp"
#include "orvanta/platform.hpp"

#include <microhttpd.h>
#include <openssl/evp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::serve {

namespace {

std::mutex gLogMutex;

// Turns each byte into two lowercase hex digits, high nibble first, so the output is always twice
// as long as the input; for example, the byte 0xA7 becomes "a7".
std::string Hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t k = 0; k < n; ++k) {
        out += digits[data[k] >> 4];
        out += digits[data[k] & 15];
    }
    return out;
}

// EVP_Digest sets length to the digest size, which for SHA-256 is 32 bytes and so 64 hex
// characters. Callers cut this string down: the first 32 characters for ETags and the first 6 for
// friendly ids.
std::string Sha256Hex(const void* data, std::size_t n) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, n, digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

// The suffix test is case-sensitive, so "frame.PNG" is served as application/octet-stream.
std::string MimeOf(const std::string& fileName) {
    const auto ends = [&](std::string_view ext) {
        return fileName.size() >= ext.size() && fileName.compare(fileName.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (ends(".png")) return "image/png";
    if (ends(".bmp")) return "image/bmp";
    return "application/octet-stream";
}

// struct tm counts years from 1900 and months from 0, which is why both are shifted here.
TDate LocalDate(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Gives a value from 0 to 1439 in local time; for example, 13:05 gives 785.
int MinuteOfDay(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min;
}

// Seconds from now until the next local time of day `minute` (a whole day when it is now).
int SecondsUntilMinute(std::time_t now, int minute) {
    std::tm local{};
    localtime_r(&now, &local);
    const int nowSeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // Example: at 23:30:00 (84600 s) with minute 0, delta is -84600, so the day is added and the
    // result is 1800 s until midnight.
    int delta = minute * 60 - nowSeconds;
    if (delta <= 0) delta += 86400;
    return delta;
}

// The stamp changes when the file's inode, size or nanosecond mtime changes, so both in-place
// edits and replacements change a display's input key. A file that cannot be stat'ed yields
// "path:-errno", so a file appearing or vanishing also changes the key.
std::string FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path + ":-" + std::to_string(errno);
    return path + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Newlines separate the URL, the year range and every credential setting, so displays that share a
// subscription with identical settings share one feed entry, while any difference gives a separate
// entry.
std::string FeedKey(const std::string& url, std::int32_t first, std::int32_t last, const feeds::TFeedSettings& s) {
    return url + "\n" + std::to_string(first) + "-" + std::to_string(last) + "\n" + s.User.value_or("") + "\n" +
           s.PasswordFile.value_or("") + "\n" + s.NetrcFile.value_or("") + "\n" + s.CaFile.value_or("");
}

// Builds 24 random bytes, which become 48 hex characters. getrandom may return fewer bytes than
// asked, hence the loop; a signal interruption (EINTR) is retried, and any other error throws.
std::string RandomToken() {
    unsigned char bytes[24];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error::BadInput("die Zufallsquelle des Systems antwortet nicht: " + GermanSystemError(errno));
        got += static_cast<std::size_t>(n);
    }
    return Hex(bytes, sizeof bytes);
}

// Returns nullptr when the header is absent; the string belongs to the library and is valid only
// while the request lasts.
const char* Header(MHD_Connection* c, const char* name) {
    return MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
}

MHD_Result Queue(MHD_Connection* c, unsigned status, const std::string& body, const char* type,
                 const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    // MHD_RESPMEM_MUST_COPY makes the library keep its own copy, so body may be a temporary.
    // Destroying the response after queueing only drops this function's reference to it.
    MHD_Response* r =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (r == nullptr) return MHD_NO;
    if (type != nullptr) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    for (const auto& [k, v] : headers) MHD_add_response_header(r, k.c_str(), v.c_str());
    const MHD_Result result = MHD_queue_response(c, status, r);
    MHD_destroy_response(r);
    return result;
}

MHD_Result Json(MHD_Connection* c, unsigned status, const std::string& body) {
    return Queue(c, status, body, "application/json");
}

// A lithium cell between 3.0 V (empty) and 4.2 V (full), in steps of 20 per cent, so that
// the picture is not drawn anew for every millivolt.
int BatteryPercent(const char* text) {
    char* end = nullptr;
    const double volts = std::strtod(text, &end);
    // Rejects text with no number, zero, negative values, NaN (which fails volts > 0.0) and
    // anything above 10 V; -1 means that no battery mark is drawn.
    if (end == text || !(volts > 0.0) || volts > 10.0) return -1;
    // Example: 3.9 V gives a share of 0.75, then 3.75 + 0.5 truncates to 4, which is 80 per cent.
    // 4.3 V clamps to 100, and 2.8 V clamps to 0.
    const double share = std::clamp((volts - 3.0) / 1.2, 0.0, 1.0);
    return static_cast<int>(share * 5.0 + 0.5) * 20;
}

// The TRMNL profile of the size the device sends (Width, Height), or of its Model ("x" is
// the large one); empty when neither says.
std::string PickedDevice(const char* model, const char* width, const char* height) {
    // Width and Height take precedence over Model. Only profiles whose name starts with "trmnl"
    // are considered, and the first one in DeviceProfiles order with exactly that size wins;
    // strtol yields 0 for text that is not a number.
    if (width != nullptr && height != nullptr) {
        const long w = std::strtol(width, nullptr, 10), h = std::strtol(height, nullptr, 10);
        for (const TDeviceProfile& p : DeviceProfiles())
            if (std::string_view(p.Name).rfind("trmnl", 0) == 0 && p.Width == w && p.Height == h)
                return std::string(p.Name);
    }
    if (model != nullptr && std::string_view(model) == "x") return "trmnl-x";
    if (model != nullptr && std::string_view(model) == "og") return "trmnl";
    return {};
}

// A small battery in the lower right corner, filled as far as it is charged.
void DrawBattery(TPanelImage& image, const TDeviceProfile& profile, int percent) {
    // The defaults are code 0 for black and the highest grey level (at least 1) for white. They
    // are replaced by the codes of any profile inks whose nominal colour is pure black or pure
    // white.
    std::uint8_t black = 0, white = static_cast<std::uint8_t>(std::max(profile.GreyLevels - 1, 1));
    for (const TInk& ink : profile.Inks) {
        if (ink.Nominal == TInkRgb{0, 0, 0}) black = ink.Code;
        if (ink.Nominal == TInkRgb{255, 255, 255}) white = ink.Code;
    }
    // The scale grows in steps of 400 px of width. Example: on an 800×480 image, scale is 2, so
    // the body is 44×22 with a 4 px nub; x0 = 800−44−4−8 = 744 and y0 = 480−22−8 = 450.
    const int scale = std::max(1, image.Width / 400);
    const int w = 22 * scale, h = 11 * scale, nub = 2 * scale;
    const int x0 = image.Width - w - nub - 4 * scale, y0 = image.Height - h - 4 * scale;
    // An image too small to hold the battery is left untouched.
    if (x0 < 0 || y0 < 0) return;
    // The fill width is the interior width times the percentage; for example, (44−8)·60/100 gives
    // 21 px at 60 per cent. Only percentages of 0 or more reach this point, because Draw passes
    // the mark only when battery >= 0.
    const int inner = (w - 4 * scale) * percent / 100;
    // The loops also cover a margin of one scale unit around the battery, which is painted white
    // so that the mark stands apart from the picture underneath. The bounds test keeps every write
    // inside the image.
    for (int y = y0 - scale; y < y0 + h + scale; ++y)
        for (int x = x0 - scale; x < x0 + w + nub + scale; ++x) {
            // The frame is an outline one scale unit thick, and the tip is the nub over the middle
            // third of the height. The fill starts two units in, leaving a white gap between the
            // outline and the fill.
            const bool frame =
                x < x0 + w && (y < y0 + scale || y >= y0 + h - scale || x < x0 + scale || x >= x0 + w - scale);
            const bool tip = x >= x0 + w && x < x0 + w + nub && y >= y0 + h / 3 && y < y0 + h - h / 3;
            const bool fill =
                x >= x0 + 2 * scale && x < x0 + 2 * scale + inner && y >= y0 + 2 * scale && y < y0 + h - 2 * scale;
            if (x >= 0 && y >= 0 && x < image.Width && y < image.Height)
                image.At(x, y) = frame || tip || fill ? black : white;
        }
}

} // namespace

// Device is copied under the display's mutex because Handle can overwrite it from another request
// thread at the same moment.
std::string TService::DeviceOf(const TDisplay& d) const {
    const std::lock_guard lock(d.Mutex);
    return d.Device;
}

// Each line is flushed while the log mutex is held, so lines from request threads, the refresher
// and the watchdog never interleave.
void Log(const std::string& text) {
    const std::lock_guard lock(gLogMutex);
    std::cerr << "orvanta-serve: " << text << '\n' << std::flush;
}

// Returns nullptr for an unknown name; the pointer stays valid only as long as the TDisplays
// snapshot that owns it.
TDisplay* TDisplays::Find(std::string_view name) const {
    const auto it = ByName.find(name);
    return it == ByName.end() ? nullptr : it->second;
}

// --- tokens ---------------------------------------------------------------------------

void TTokens::Load() {
    // The map is cleared first, so a file that is missing or unreadable leaves no tokens at all. A
    // missing file is the normal case on first start, so only other errors are logged; the "e"
    // mode flag is glibc's close-on-exec.
    const std::lock_guard lock(mutex_);
    tokens_.clear();
    FILE* f = std::fopen(path_.c_str(), "re");
    if (f == nullptr) {
        if (errno != ENOENT)
            Log("Warnung: die Zustandsdatei \"" + path_ + "\" lässt sich nicht lesen: " + GermanSystemError(errno));
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char mac[32], token[128];
        // Lines that do not have the form "token <mac> <token>", such as the header comment, are
        // skipped. The widths 31 and 127 keep sscanf inside the buffers, and a later line for the
        // same MAC overwrites an earlier one.
        if (std::sscanf(line, "token %31s %127s", mac, token) == 2) tokens_[mac] = token;
    }
    std::fclose(f);
}

// Save takes no lock itself; For calls it with mutex_ already held.
void TTokens::Save() const {
    const std::filesystem::path path(path_);
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        // The permissions are narrowed only when creating the directory did not fail, and this
        // also applies to a directory that already existed.
        if (!ec) ::chmod(path.parent_path().c_str(), 0700);
    }
    std::string text = "# orvanta-serve: die Schlüssel der Geräte, nur für den Benutzer lesbar\n";
    for (const auto& [mac, token] : tokens_) text += "token " + mac + " " + token + "\n";
    const TOutputDirectory dir(path.has_parent_path() ? path.parent_path().string() : std::string("."));
    // The file is created with mode 0600, and the directory is flushed only after Commit, so the
    // flush follows the committed file.
    TAtomicFile file(dir, path.filename().string(), TFileSystem::Posix(), 0600);
    file.Sink().Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    file.Commit();
    dir.Flush();
}

std::string TTokens::For(const std::string& mac) {
    const std::lock_guard lock(mutex_);
    if (const auto it = tokens_.find(mac); it != tokens_.end()) return it->second;
    // Each MAC gets one token, made on its first setup and returned unchanged afterwards. If
    // RandomToken throws, the map is left as it was and the error propagates to the caller.
    const std::string token = RandomToken();
    tokens_[mac] = token;
    try {
        Save();
    } catch (const Error& e) {
        // The device still gets its token; after a restart it asks for a new one.
        Log(std::string("Warnung: die Zustandsdatei lässt sich nicht schreiben: ") + e.what());
    }
    return token;
}

std::optional<std::string> TTokens::MacOf(std::string_view token) const {
    const std::lock_guard lock(mutex_);
    std::optional<std::string> found;
    // Every token is compared, whether one matched or not.
    for (const auto& [mac, t] : tokens_)
        if (ConstantTimeEqual(t, token) && !found) found = mac;
    return found;
}

// --- the service -----------------------------------------------------------------------

struct TService::TDrawTools {
    // Members are built in declaration order, so surface exists before canvas is constructed on
    // top of it. Reordering these fields would hand the canvas a surface that has not been
    // constructed yet.
    explicit TDrawTools(const TFontEngineSession& fonts) : measurer(fonts), canvas(surface) {}
    TFontEngineMeasurer measurer;
    TSurface surface;
    TCanvas canvas;
};

struct TService::TConnection {
    // The watchdog sets Fd to -1 once it has shut the socket down, so that the same socket is
    // never shut twice.
    int Fd = -1;
    std::time_t Since = 0; // connected, or its last answer
};

namespace {

// Per-request state lives in the library's request context pointer from the first Handle call
// until Completed deletes it. Counted marks that inFlight_ was raised, and Frame keeps the picture
// alive because its response body points into the frame's bytes without a copy.
struct TRequestContext {
    std::string Body;
    bool TooLarge = false;
    bool Counted = false;
    std::shared_ptr<const TFrame> Frame; // the bytes a response points into
};

// The three callbacks below forward to the TService that Start passed as the closure pointer.
MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char* uploadData, std::size_t* uploadSize, void** context) {
    return static_cast<TService*>(cls)->Handle(c, url, method, uploadData, uploadSize, context) == MHD_YES ? MHD_YES
                                                                                                           : MHD_NO;
}

void OnCompleted(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
    static_cast<TService*>(cls)->Completed(c, context);
}

void OnConnection(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
    static_cast<TService*>(cls)->ConnectionEvent(c, socketContext, code == MHD_CONNECTION_NOTIFY_STARTED);
}

// vsnprintf truncates messages longer than 511 characters. Trailing newlines are stripped so that
// each library message becomes one log line.
void OnLibraryLog(void*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    Log("HTTP: " + LoggedValue(line));
}

} // namespace

// --listen overrides the configured host and port before Install stores the configuration, and
// tokens are loaded before any request can arrive. The server itself only starts in Start.
TService::TService(TServiceOptions options, TServeConfig config, const TFontEngineSession& fonts)
    : options_(std::move(options)), fonts_(fonts), tools_(std::make_unique<TDrawTools>(fonts)) {
    if (options_.Listen) ParseListen("--listen", *options_.Listen, config.Host, config.Port);
    tokens_ = std::make_unique<TTokens>(config.StateFile);
    tokens_->Load();
    Install(std::move(config));
}

// Stop returns at once when the server was never started.
TService::~TService() { Stop(); }

// Returns a shared copy, so a caller keeps its snapshot alive even if Reload installs a new one in
// the meantime.
std::shared_ptr<TDisplays> TService::Current() const {
    const std::lock_guard lock(stateMutex_);
    return displays_;
}

void TService::Install(TServeConfig config) {
    // The new set of displays is built completely before it is swapped in under stateMutex_, while
    // requests already running keep the old snapshot.
    auto displays = std::make_shared<TDisplays>();
    const std::shared_ptr<TDisplays> old = Current();
    for (TDisplayConfig& dc : config.Displays) {
        auto d = std::make_unique<TDisplay>();
        std::string joined;
        for (const std::string& a : dc.Args) joined += a + '\n';
        // The hash of the display's arguments, joined with newlines, becomes part of every input
        // key, so any change to the arguments forces a new picture.
        d->ConfigKey = Sha256Hex(joined.data(), joined.size());
        // These options, built with a fixed date, serve only to find which local files and URLs
        // the display depends on. The files are later stamped in InputKey, and the URLs are
        // fetched by the refresher.
        const cli::TOptions o = DisplayOptions(dc, {2027, 1, 1});
        const TRequestSettings& s = o.settings;
        for (const auto* list : {&s.EventFiles, &s.ShadeFiles})
            for (const std::string& f : *list) (feeds::IsUrl(f) ? d->Urls : d->Files).push_back(f);
        for (const auto* f : {&s.PhotoFile, &s.PhotoFolder, &s.Feeds.PasswordFile})
            if (*f) d->Files.push_back(**f);
        d->Config = std::move(dc);
        // The last good picture survives a reload: it stands in when the new config cannot draw.
        if (old)
            if (TDisplay* before = old->Find(d->Config.Name)) {
                const std::lock_guard lock(before->Mutex);
                d->Frame = before->Frame;
                d->Preview = before->Preview;
            }
        displays->ByName.emplace(d->Config.Name, d.get());
        displays->List.push_back(std::move(d));
    }
    // The configuration is kept without its display list, because each display's configuration has
    // been moved into its TDisplay.
    displays->Config = std::move(config);
    displays->Config.Displays.clear();
    {
        const std::lock_guard lock(stateMutex_);
        displays_ = displays;
    }
    // Their subscriptions are fetched from the start, before any display asks.
    const std::time_t now = std::time(nullptr);
    // InputKey is called only for its side effect: registering the display's subscriptions in
    // feeds_ so that the refresher picks them up. Its result is discarded.
    for (const auto& d : displays->List)
        if (!d->Urls.empty()) (void)InputKey(*d, Today(), now);
}

// options_.Today, when set, fixes the date for every key and drawing.
TDate TService::Today() const { return options_.Today ? *options_.Today : LocalDate(std::time(nullptr)); }

std::string TService::InputKey(const TDisplay& d, const TDate& today, std::time_t now) const {
    // Every input that can change the picture becomes part of this string: the date, the
    // configuration hash, the redraw day, the picked device, the battery level, the file stamps
    // and the feed generations. FrameOf redraws only when the string differs from the cached
    // frame's key.
    std::string key = std::to_string(today.Jahr) + "-" + std::to_string(today.Monat) + "-" + std::to_string(today.Tag) +
                      "|" + d.ConfigKey;
    if (d.Config.Redraw) {
        // The day of the last redraw time passed.
        const std::time_t shifted = now - static_cast<std::time_t>(*d.Config.Redraw) * 60;
        // The day is packed as one number, year·10000 + month·100 + day.
        key += "|r" + std::to_string(LocalDate(shifted).Jahr * 10000 + LocalDate(shifted).Monat * 100 +
                                     LocalDate(shifted).Tag);
    }
    {
        // Device and Battery are written by Handle, so they are read under the display's mutex.
        const std::lock_guard lock(d.Mutex);
        if (!d.Config.HasDevice) key += "|d" + d.Device;
        if (d.Config.Battery) key += "|b" + std::to_string(d.Battery);
    }
    for (const std::string& f : d.Files) key += "|" + FileStamp(f);
    if (!d.Urls.empty()) {
        // The subscriptions' keys are made once a year: a request only looks them up.
        std::vector<std::string> keys;
        {
            const std::lock_guard lock(d.Mutex);
            if (d.FeedYear == today.Jahr) keys = d.FeedKeys;
        }
        // Keys are rebuilt on the first call and whenever the year changes. try_emplace lets
        // displays that share a subscription share one entry, and new entries are set to fetch
        // online, because only drawing runs offline.
        if (keys.empty()) {
            const cli::TOptions o = DisplayOptions(d.Config, today, DeviceOf(d));
            const std::int32_t year = o.settings.Year;
            const std::lock_guard lock(feedMutex_);
            const auto add = [&](const std::string& url, std::int32_t first, std::int32_t last) {
                const std::string k = FeedKey(url, first, last, o.settings.Feeds);
                auto [it, fresh] = feeds_.try_emplace(k);
                if (fresh) {
                    it->second.Url = url;
                    it->second.FirstYear = first;
                    it->second.LastYear = last;
                    it->second.Settings = o.settings.Feeds;
                    it->second.Settings.Offline = false;
                }
                keys.push_back(k);
            };
            for (const std::string& u : o.settings.EventFiles)
                if (feeds::IsUrl(u)) add(u, year, std::min(year + 1, 9999));
            for (const std::string& u : o.settings.ShadeFiles)
                if (feeds::IsUrl(u)) add(u, year, year);
            // d.Mutex is taken here while feedMutex_ is held; taking the two in the opposite order
            // anywhere else could deadlock.
            const std::lock_guard displayLock(d.Mutex);
            d.FeedKeys = keys;
            d.FeedYear = today.Jahr;
        }
        const std::lock_guard lock(feedMutex_);
        // The refresher raises Generation whenever fetched content changes, so the key changes and
        // the next request redraws. A key missing from feeds_ adds nothing.
        for (const std::string& k : keys)
            if (const auto it = feeds_.find(k); it != feeds_.end()) key += "|" + std::to_string(it->second.Generation);
    }
    return key;
}

std::shared_ptr<const TFrame> TService::Draw(TDisplay& d, const TDate& today, const std::string& key, bool preview) {
    cli::TOptions o = DisplayOptions(d.Config, today, DeviceOf(d));
    int battery = -1;
    if (d.Config.Battery) {
        const std::lock_guard lock(d.Mutex);
        battery = d.Battery;
    }
    // Drawing never waits for a server: the background refresh keeps the cache.
    o.settings.Feeds.Offline = true;
    // drawMutex_ serialises all drawing, because every display shares the single measurer and
    // canvas in tools_.
    const std::lock_guard lock(drawMutex_);
    TJobPlan plan = PlanJob(o.settings, TJobScope::Month(o.settings.Month), ProcessEnvironment(&fonts_));
    // Warnings are logged only for the real picture, so previews do not log them a second time,
    // and cropped-photo warnings are never logged.
    if (!preview)
        for (const TPlanWarning& w : plan.Warnings)
            if (w.Kind != TPlanWarning::TKind::CroppedPhoto) Log("[" + d.Config.Name + "] Warnung: " + w.Text);
    const TDeviceProfile& profile = *o.device->Profile;
    const auto mark = [&](TPanelImage& image) { DrawBattery(image, profile, battery); };
    o.device->Preview = false;
    TDeviceFrame made = MakeDeviceFrame(plan.Page, plan.Context, *o.device, tools_->measurer, tools_->canvas, preview,
                                        battery >= 0 ? std::function<void(TPanelImage&)>(mark) : nullptr);
    auto frame = std::make_shared<TFrame>();
    // A preview is made only when one is asked for: most displays never are.
    frame->Bytes = preview ? std::move(made.Preview) : std::move(made.Bytes);
    frame->Mime = preview ? "image/png" : MimeOf(made.FileName);
    // The ETag is the first 32 hex characters of the picture's SHA-256, in quotes, so identical
    // bytes always get an identical ETag.
    frame->Etag = "\"" + Sha256Hex(frame->Bytes.data(), frame->Bytes.size()).substr(0, 32) + "\"";
    frame->Key = key;
    frame->Drawn = std::time(nullptr);
    // The same bytes are the same picture: its name and date stay, so no device loads it again.
    {
        const std::lock_guard displayLock(d.Mutex);
        const std::shared_ptr<const TFrame>& before = preview ? d.Preview : d.Frame;
        // The firmware drops a kept picture whose name's time is a day old: a name that old is
        // made anew, and the device loads the same picture once more.
        if (before && before->Etag == frame->Etag && frame->Drawn - before->Drawn < 20 * 3600)
            frame->Drawn = before->Drawn;
        // A new picture within the same second still gets a new name.
        else if (before && frame->Drawn <= before->Drawn) frame->Drawn = before->Drawn + 1;
    }
    frame->LastModified = HttpDate(frame->Drawn);
    return frame;
}

// Returns the cached frame when its key still matches. Because of the second test, a key whose
// last draw failed is not redrawn until some input changes. failed is set only when the draw in
// this very call throws.
std::shared_ptr<const TFrame> TService::FrameOf(TDisplay& d, bool& failed, bool preview) {
    failed = false;
    const std::time_t now = std::time(nullptr);
    const TDate today = Today();
    const std::string key = InputKey(d, today, now);
    // Member pointers choose between the preview slots and the real-picture slots, so one code
    // path serves both.
    std::shared_ptr<const TFrame> TDisplay::*slot = preview ? &TDisplay::Preview : &TDisplay::Frame;
    std::string TDisplay::*failedKey = preview ? &TDisplay::PreviewFailedKey : &TDisplay::FailedKey;
    {
        const std::lock_guard lock(d.Mutex);
        if ((d.*slot && (d.*slot)->Key == key) || d.*failedKey == key) return d.*slot;
    }
    // The lock is released while drawing, so two requests may draw the same key. The second result
    // replaces the kept frame only if its key or its ETag differs.
    try {
        std::shared_ptr<const TFrame> frame = Draw(d, today, key, preview);
        const std::lock_guard lock(d.Mutex);
        std::shared_ptr<const TFrame>& kept = d.*slot;
        if (!kept || kept->Key != frame->Key || kept->Etag != frame->Etag) {
            if (!preview && (!kept || kept->Etag != frame->Etag)) Log("[" + d.Config.Name + "] neues Bild gezeichnet");
            kept = frame;
        }
        (d.*failedKey).clear();
        return kept;
    } catch (const std::exception& e) {
        const std::lock_guard lock(d.Mutex);
        Log("[" + d.Config.Name + "] Fehler: das Bild lässt sich nicht zeichnen: " + e.what() +
            (d.*slot ? " (das letzte gute Bild bleibt)" : ""));
        // Remembering the failed key stops every later request from repeating the failing draw.
        // The last good frame, which may be null, is still returned.
        d.*failedKey = key;
        failed = true;
        return d.*slot;
    }
}

// Takes the minimum of three waits: the seconds to the next midnight, to the next redraw time and,
// for a display with subscriptions, one fetch interval. The result is at least 1; for example, at
// 23:50:00 with neither of the other two, it is 600.
int TService::SecondsToChange(const TDisplay& d, std::time_t now) const {
    int seconds = SecondsUntilMinute(now, 0);
    if (d.Config.Redraw) seconds = std::min(seconds, SecondsUntilMinute(now, *d.Config.Redraw));
    const std::shared_ptr<TDisplays> all = Current();
    if (!d.Urls.empty()) seconds = std::min(seconds, all->Config.FetchInterval);
    return std::max(seconds, 1);
}

std::string TService::BaseUrl(MHD_Connection* c) const {
    const std::shared_ptr<TDisplays> all = Current();
    if (!all->Config.Url.empty()) return all->Config.Url;
    if (const char* host = Header(c, MHD_HTTP_HEADER_HOST)) {
        const std::string_view h(host);
        const bool clean = !h.empty() && h.size() < 256 && std::all_of(h.begin(), h.end(), [](unsigned char ch) {
            return std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
        });
        if (clean) return "http://" + std::string(h);
    }
    return "http://" +
           (all->Config.Host.find(':') != std::string::npos ? "[" + all->Config.Host + "]" : all->Config.Host) + ":" +
           std::to_string(all->Config.Port);
}

// The library calls this function several times per request: once to create the context, once per
// upload chunk and once more when the body is complete. Each call takes its own configuration
// snapshot.
int TService::Handle(MHD_Connection* c, const char* urlText, const char* methodText, const char* uploadData,
                     std::size_t* uploadSize, void** context) {
    auto* request = static_cast<TRequestContext*>(*context);
    std::string_view url(urlText);
    const std::string_view method(methodText);
    // The firmware asks for /api/display/ and /api/setup/, with the slash.
    if (url.rfind("/api/", 0) == 0 && url.size() > 5 && url.back() == '/') url.remove_suffix(1);
    const std::shared_ptr<TDisplays> all = Current();
    if (request == nullptr) {
        request = new TRequestContext;
        request->Counted = true;
        // inFlight_ lets Stop wait for running requests; Completed lowers it again.
        ++inFlight_;
        *context = request;
        // Answered on the next call: an answer queued before the request is read whole
        // would close the connection.
        return MHD_YES;
    }
    if (method == "POST" && url == "/api/log") {
        if (*uploadSize != 0) {
            // Once the body exceeds LogBytes, the request is marked too large and later chunks are
            // thrown away. Setting *uploadSize to 0 still tells the library that each chunk was
            // consumed.
            if (request->Body.size() + *uploadSize > all->Config.LogBytes) request->TooLarge = true;
            else request->Body.append(uploadData, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (request->TooLarge) {
            Log("Geräteprotokoll abgelehnt: größer als " + std::to_string(all->Config.LogBytes) + " Bytes");
            return Json(c, 413, "{\"status\":413,\"error\":\"Protokoll zu groß\"}");
        }
        // LogEntries gives the number of entries, or nullopt when the body does not have the
        // expected shape. Only the first 200 characters of the body are logged.
        const std::optional<std::size_t> entries = LogEntries(request->Body);
        if (!entries) return Json(c, 422, "{\"status\":422,\"error\":\"kein JSON der Form {\\\"logs\\\":[...]}\"}");
        const char* id = Header(c, "ID");
        Log("Geräteprotokoll von " + LoggedValue(id ? id : "?") + ": " + std::to_string(*entries) +
            " Einträge: " + LoggedValue(request->Body.substr(0, 200)));
        return Queue(c, 204, "", nullptr);
    }
    const bool get = method == "GET", head = method == "HEAD";
    const auto notAllowed = [&](const char* allow) {
        return Queue(c, 405, "Methode nicht erlaubt\n", "text/plain; charset=utf-8", {{"Allow", allow}});
    };
    if (url == "/api/log") return notAllowed("POST");

    if (url == "/api/setup" || url == "/api/display") {
        if (!get && !head) return notAllowed("GET, HEAD");
        const char* idText = Header(c, "ID");
        // An absent or unparsable ID leaves mac empty, so no display matches it. If two displays
        // share a MAC, the last one in the list wins.
        const std::optional<std::string> mac = idText ? NormalMac(idText) : std::nullopt;
        TDisplay* display = nullptr;
        if (mac)
            for (const auto& d : all->List)
                if (d->Config.Mac == *mac) display = d.get();
        if (url == "/api/setup") {
            if (display == nullptr) {
                Log("Anmeldung eines unbekannten Geräts " + LoggedValue(idText ? idText : "ohne ID") + " abgelehnt");
                // The firmware tells this message on its screen and sleeps.
                return Json(c, 404, "{\"status\":404,\"message\":\"MAC Address not registered\"}");
            }
            const std::string token = tokens_->For(*mac);
            Log("[" + display->Config.Name + "] Gerät " + *mac + " angemeldet");
            // The friendly id is the first 6 hex characters of the SHA-256 of the normalised MAC,
            // in upper case, so it stays the same for a MAC across restarts.
            const std::string friendly = Sha256Hex(mac->data(), mac->size()).substr(0, 6);
            std::string upper;
            for (char ch : friendly) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return Json(c, 200,
                        "{\"status\":200,\"api_key\":" + JsonString(token) + ",\"friendly_id\":" + JsonString(upper) +
                            ",\"image_url\":" + JsonString(BaseUrl(c) + "/panel/" + display->Config.Name) +
                            ",\"message\":" + JsonString("Angemeldet als " + display->Config.Name) + "}");
        }
        // /api/display: the token names the device; an ID, where sent, must be its.
        const char* tokenText = Header(c, "Access-Token");
        const std::optional<std::string> owner = tokenText ? tokens_->MacOf(tokenText) : std::nullopt;
        TDisplay* own = nullptr;
        if (owner)
            for (const auto& d : all->List)
                if (d->Config.Mac == *owner) own = d.get();
        // The request is refused when the token is unknown, when its MAC no longer belongs to any
        // display after a reload, or when an ID header is sent that is unparsable or names a
        // different MAC.
        if (own == nullptr || (idText != nullptr && (!mac || *mac != *owner))) {
            Log("Abruf mit unbekanntem Schlüssel von " + LoggedValue(idText ? idText : "ohne ID") + " abgelehnt");
            return Json(c, 404, "{\"status\":404,\"error\":\"Gerät oder Schlüssel unbekannt\"}");
        }
        std::string seen;
        for (const char* h : {"Battery-Voltage", "RSSI", "FW-Version", "Refresh-Rate", "Width", "Height", "Model"})
            if (const char* v = Header(c, h)) seen += std::string(" ") + h + "=" + LoggedValue(v);
        Log("[" + own->Config.Name + "] Abruf" + seen);
        {
            const std::lock_guard lock(own->Mutex);
            // The device is picked from the request only when the configuration does not fix one,
            // and a size with no matching profile keeps the previous pick. The battery level is
            // updated on every poll, and a voltage that cannot be read gives -1, which removes the
            // mark.
            if (!own->Config.HasDevice)
                if (const std::string picked =
                        PickedDevice(Header(c, "Model"), Header(c, "Width"), Header(c, "Height"));
                    !picked.empty())
                    own->Device = picked;
            if (own->Config.Battery)
                if (const char* v = Header(c, "Battery-Voltage")) own->Battery = BatteryPercent(v);
        }
        bool failed = false;
        const std::shared_ptr<const TFrame> frame = FrameOf(*own, failed);
        const std::time_t now = std::time(nullptr);
        // Never "status": 500 in the body: the firmware takes it as an order to forget its
        // token. Without a picture it keeps its own and asks again after the shortest wait.
        if (!frame)
            return Json(c, 500,
                        "{\"status\":0,\"image_url\":\"\",\"filename\":\"\",\"refresh_rate\":" +
                            std::to_string(all->Config.RefreshMin) +
                            ",\"update_firmware\":false,\"reset_firmware\":false,\"error\":\"das Bild lässt sich nicht "
                            "zeichnen\"}");
        // Example: with 600 s to the next change, a default of 900, a minimum of 300 and a maximum
        // of 3600, the answer is 600.
        int refresh = std::clamp(std::min(SecondsToChange(*own, now), all->Config.RefreshDefault),
                                 all->Config.RefreshMin, all->Config.RefreshMax);
        // During the night window, the device sleeps until the window's end, at least RefreshMin;
        // this value is not capped by RefreshMax.
        if (own->Config.Night && own->Config.Night->Contains(MinuteOfDay(now)))
            refresh = std::max(SecondsUntilMinute(now, own->Config.Night->To), all->Config.RefreshMin);
        return Json(c, 200,
                    "{\"status\":0,\"image_url\":" + JsonString(BaseUrl(c) + "/panel/" + own->Config.Name) +
                        ",\"filename\":" + JsonString(DeviceFileName(own->Config.Name, frame->Drawn)) +
                        ",\"refresh_rate\":" + std::to_string(refresh) +
                        ",\"update_firmware\":false,\"firmware_url\":null,\"reset_firmware\":false"
                        ",\"image_url_timeout\":30,\"special_function\":\"none\"}");
    }

    if (url.rfind("/panel/", 0) == 0) {
        // Paths have the form /panel/<name> or /panel/<name>/preview.png. The length test of more
        // than 12 characters leaves a non-empty name before the suffix.
        std::string_view rest = url.substr(7);
        bool preview = false;
        if (rest.size() > 12 && rest.substr(rest.size() - 12) == "/preview.png") {
            rest.remove_suffix(12);
            preview = true;
        }
        TDisplay* display = all->Find(rest);
        // An unknown name gets 404 for any method, before the method is checked.
        if (display == nullptr) return Queue(c, 404, "keine solche Anzeige\n", "text/plain; charset=utf-8");
        if (!get && !head) return notAllowed("GET, HEAD");
        bool failed = false;
        // The frame is stored in the request context because the response points into its bytes
        // without copying. Completed releases it only after the response has been sent.
        request->Frame = FrameOf(*display, failed, preview);
        // Only a draw that failed during this call answers 500. Later requests with the same key
        // get the last good frame, and /api/display serves that frame even in this case.
        if (failed || !request->Frame)
            return Queue(c, 500, "das Bild lässt sich nicht zeichnen (Grund im Protokoll)\n",
                         "text/plain; charset=utf-8");
        const TFrame& frame = *request->Frame;
        const std::string& etag = frame.Etag;
        // max-age tells caches how many seconds remain until the picture can next change.
        const int maxAge = SecondsToChange(*display, std::time(nullptr));
        std::vector<std::pair<std::string, std::string>> headers = {
            {"ETag", etag},
            {"Last-Modified", frame.LastModified},
            {"Cache-Control", "max-age=" + std::to_string(maxAge)}};
        bool notModified = false;
        // As HTTP requires, If-None-Match takes precedence; If-Modified-Since is consulted only
        // when If-None-Match is absent, and compares whole seconds against Drawn.
        if (const char* inm = Header(c, MHD_HTTP_HEADER_IF_NONE_MATCH)) notModified = EtagMatches(inm, etag);
        else if (const char* ims = Header(c, MHD_HTTP_HEADER_IF_MODIFIED_SINCE))
            if (const std::optional<std::time_t> since = ParseHttpDate(ims)) notModified = frame.Drawn <= *since;
        MHD_Response* r = nullptr;
        if (notModified) {
            // A 304 carries an empty body, but it still gets the same ETag, Last-Modified and
            // Cache-Control headers.
            r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        } else {
            const std::vector<std::uint8_t>& bytes = frame.Bytes;
            r = MHD_create_response_from_buffer(bytes.size(), const_cast<std::uint8_t*>(bytes.data()),
                                                MHD_RESPMEM_PERSISTENT);
            if (r != nullptr) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, frame.Mime.c_str());
        }
        // Answering MHD_NO when no response could be created makes the library close the
        // connection.
        if (r == nullptr) return MHD_NO;
        for (const auto& [k, v] : headers) MHD_add_response_header(r, k.c_str(), v.c_str());
        const MHD_Result result = MHD_queue_response(c, notModified ? 304 : 200, r);
        MHD_destroy_response(r);
        return result;
    }
    return Queue(c, 404, "nicht gefunden\n", "text/plain; charset=utf-8");
}

void TService::Completed(MHD_Connection* c, void** context) {
    // The connection's clock is reset at each answer, so the watchdog measures idle time from the
    // last response rather than from the connect.
    if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        info != nullptr && info->socket_context != nullptr) {
        const std::lock_guard lock(connMutex_);
        static_cast<TConnection*>(info->socket_context)->Since = std::time(nullptr);
    }
    auto* request = static_cast<TRequestContext*>(*context);
    if (request == nullptr) return;
    // Only a context that raised inFlight_ lowers it.
    if (request->Counted) --inFlight_;
    delete request;
    *context = nullptr;
}

// connections_ owns each TConnection, keyed by its raw pointer, and the library's socket context
// holds that same pointer. Erasing the entry on close frees it. All of this happens under
// connMutex_ because the watchdog iterates the map.
void TService::ConnectionEvent(MHD_Connection* c, void** socketContext, bool opened) {
    const std::lock_guard lock(connMutex_);
    if (opened) {
        auto conn = std::make_unique<TConnection>();
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        conn->Fd = info != nullptr ? info->connect_fd : -1;
        conn->Since = std::time(nullptr);
        *socketContext = conn.get();
        connections_.emplace(conn.get(), std::move(conn));
    } else if (*socketContext != nullptr) {
        connections_.erase(static_cast<TConnection*>(*socketContext));
        *socketContext = nullptr;
    }
}

void TService::Watchdog() {
    // The library's timeout counts from the last byte: a client sending one a second would
    // never be dropped. This one counts from the connection's start or its last answer.
    while (!stopping_) {
        {
            std::unique_lock lock(wakeMutex_);
            // Waking every second, or at once on stop, makes the effective timeout precision one
            // second.
            wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_.load(); });
        }
        const std::time_t now = std::time(nullptr);
        // The timeout is read from the current configuration each round, so a reload takes effect
        // without a restart.
        const unsigned timeout = Current()->Config.TimeoutSeconds;
        const std::lock_guard lock(connMutex_);
        for (auto& [key, conn] : connections_)
            if (conn->Fd >= 0 && now - conn->Since > static_cast<std::time_t>(timeout)) {
                ::shutdown(conn->Fd, SHUT_RDWR);
                conn->Fd = -1;
            }
    }
}

void TService::Refresher() {
    while (!stopping_) {
        // Due feeds are copied under feedMutex_ and fetched without it, so requests reading feeds_
        // in InputKey are never blocked by the network. Results are written back under the lock
        // afterwards.
        std::vector<std::pair<std::string, TFeed>> due;
        const std::time_t now = std::time(nullptr);
        {
            const std::lock_guard lock(feedMutex_);
            for (const auto& [key, feed] : feeds_)
                if (feed.Due <= now) due.emplace_back(key, feed);
        }
        const int interval = Current()->Config.FetchInterval;
        for (auto& [key, feed] : due) {
            if (stopping_) return;
            bool ok = true;
            std::size_t hash = 0;
            const std::string shown = feeds::ShownUrl(feed.Url);
            try {
                const feeds::TCalendarText text = feeds::FetchCalendar(feed.Url, feed.FirstYear, feed.LastYear,
                                                                       feed.Settings, [&](const std::string& note) {
                                                                           Log("Warnung: " + note);
                                                                           ok = false;
                                                                       });
                // OR-ing in 1 makes every real hash non-zero, so 0 means nothing was fetched and
                // never raises Generation. A fetch that only warned still counts its text, but the
                // feed is retried as failed.
                hash = std::hash<std::string>{}(text.Text + "\n" + text.Color) | 1;
            } catch (const std::exception& e) {
                Log(std::string("Warnung: ") + e.what() + " (der letzte gute Stand bleibt)");
                ok = false;
            }
            const std::lock_guard lock(feedMutex_);
            const auto it = feeds_.find(key);
            // Entries whose key is gone are skipped.
            if (it == feeds_.end()) continue;
            TFeed& f = it->second;
            const bool changed = hash != 0 && hash != f.TextHash;
            if (changed) {
                f.TextHash = hash;
                ++f.Generation;
            }
            if (ok) Log("Abonnement " + shown + (changed ? " abgerufen: neuer Stand" : " abgerufen: unverändert"));
            // After a failure: again after 1, 2, 4 ... minutes, at most the interval.
            f.Failures = ok ? 0 : std::min(f.Failures + 1, 20);
            // Example with an interval of 900: failure 1 waits 60 s, failure 2 waits 120 s,
            // failure 4 waits 480 s, and failure 5 (960 s) is capped at 900. The shift count stops
            // at 10 and Failures stops at 20.
            const int wait = ok ? interval : std::min(interval, 60 << std::min(f.Failures - 1, 10));
            // The next due time counts from the end of the fetch, not from its start.
            f.Due = std::time(nullptr) + wait;
        }
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_.load(); });
    }
}

void TService::Start() {
    const std::shared_ptr<TDisplays> all = Current();
    const TServeConfig& c = all->Config;
    sockaddr_storage address{};
    socklen_t length = 0;
    // A host containing ':' must be an IPv6 literal and anything else an IPv4 literal; host names
    // are refused.
    if (c.Host.find(':') != std::string::npos) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(c.Port);
        if (inet_pton(AF_INET6, c.Host.c_str(), &a6->sin6_addr) != 1)
            throw Error::BadInput("ungültige Adresse zum Lauschen: \"" + c.Host + "\" (erwartet: eine IP-Adresse)");
        length = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(c.Port);
        if (inet_pton(AF_INET, c.Host.c_str(), &a4->sin_addr) != 1)
            throw Error::BadInput("ungültige Adresse zum Lauschen: \"" + c.Host + "\" (erwartet: eine IP-Adresse)");
        length = sizeof(sockaddr_in);
    }
    (void)length;
    // The library runs its own polling threads with epoll, and MHD_USE_IPv6 is added only for an
    // IPv6 host. Each connection is limited to 32768 bytes of memory, and the completion and
    // connection callbacks drive inFlight_ and the watchdog.
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG |
                           (c.Host.find(':') != std::string::npos ? MHD_USE_IPv6 : 0);
    daemon_ = MHD_start_daemon(flags, c.Port, nullptr, nullptr, &OnRequest, this, MHD_OPTION_EXTERNAL_LOGGER,
                               &OnLibraryLog, nullptr, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE,
                               c.Threads, MHD_OPTION_CONNECTION_LIMIT, c.Connections,
                               MHD_OPTION_PER_IP_CONNECTION_LIMIT, c.PerClient, MHD_OPTION_CONNECTION_TIMEOUT,
                               c.TimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(32768),
                               MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
                               &OnConnection, this, MHD_OPTION_LISTENING_ADDRESS_REUSE, 1U, MHD_OPTION_END);
    if (daemon_ == nullptr)
        throw Error::BadInput("die Adresse " + c.Host + ":" + std::to_string(c.Port) +
                              " lässt sich nicht belegen (schon belegt oder nicht von diesem Rechner)");
    // The background threads start only after the daemon has been created successfully, so a
    // failed Start leaves no threads behind.
    refresher_ = std::thread([this] { Refresher(); });
    watchdog_ = std::thread([this] { Watchdog(); });
    Log("lauscht auf " + c.Host + ":" + std::to_string(c.Port) + " mit " + std::to_string(all->List.size()) +
        " Anzeigen");
}

void TService::Reload() {
    try {
        // Any exception, whether from loading or from installing, leaves the previous
        // configuration in force.
        TServeConfig config = LoadConfig(options_.ConfigPath);
        const std::shared_ptr<TDisplays> old = Current();
        // The address stays: a running server keeps its socket.
        config.Host = old->Config.Host;
        config.Port = old->Config.Port;
        Install(std::move(config));
        {
            // A reload is also asked for to hear the servers now.
            const std::lock_guard lock(feedMutex_);
            // Setting Due to 0 makes every feed due at once, and the notify below wakes the
            // refresher from its one-second wait.
            for (auto& [key, feed] : feeds_) feed.Due = 0;
        }
        wake_.notify_all();
        Log("Konfiguration neu gelesen: " + std::to_string(Current()->List.size()) + " Anzeigen");
    } catch (const std::exception& e) {
        Log(std::string("Fehler: die neue Konfiguration bleibt ungenutzt, die alte gilt weiter: ") + e.what());
    }
}

void TService::Stop() {
    if (daemon_ == nullptr) return;
    // No new connections; the requests in flight are answered, then the server ends.
    MHD_quiesce_daemon(daemon_);
    // The loop waits up to 30 s, polling every 10 ms, for the running requests to finish.
    const std::time_t until = std::time(nullptr) + 30;
    while (inFlight_ > 0 && std::time(nullptr) < until) ::usleep(10000);
    // stopping_ is set only after the wait, so the refresher and watchdog keep working while the
    // last answers are sent. A fetch already under way finishes before its thread can be joined.
    stopping_ = true;
    wake_.notify_all();
    MHD_stop_daemon(daemon_);
    // Clearing daemon_ makes a second Stop, for example the one in the destructor, return at once.
    daemon_ = nullptr;
    if (refresher_.joinable()) refresher_.join();
    if (watchdog_.joinable()) watchdog_.join();
    Log("beendet");
}

} // namespace orvanta::serve
