// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/platform.hpp"

#include "messages.hpp"
#include "orvanta/errors.hpp"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <set>
#include <string>
#include <sys/mman.h>

namespace orvanta {

bool MemoryIsShort() {
    constexpr std::size_t kProbe = std::size_t{8} << 20;
    void* p = mmap(nullptr, kProbe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return errno == ENOMEM;
    munmap(p, kProbe);
    return false;
}

namespace {

// Whether every configuration file fontconfig opened was read to its end: a file whose
// parse stopped leaves no rule set behind, yet the load as a whole still succeeds.
bool EveryConfigFileRead(FcConfig* config) {
    std::set<std::string> read;
    FcConfigFileInfoIter it;
    FcConfigFileInfoIterInit(config, &it);
    do {
        FcChar8* name = nullptr;
        FcChar8* description = nullptr;
        FcBool enabled = FcFalse;
        if (FcConfigFileInfoIterGet(config, &it, &name, &description, &enabled)) {
            read.insert(reinterpret_cast<const char*>(name));
            FcStrFree(name);
            FcStrFree(description);
        }
    } while (FcConfigFileInfoIterNext(config, &it));
    FcStrList* files = FcConfigGetConfigFiles(config);
    if (files == nullptr) return false;
    bool all = true;
    while (FcChar8* file = FcStrListNext(files))
        all = all && (FcFileIsDir(file) || read.count(reinterpret_cast<const char*>(file)) != 0);
    FcStrListDone(files);
    return all;
}

// fontconfig does not survive a failed allocation gracefully: it drops a configuration
// file half-read and goes on (no aliases, so "Arial" becomes whatever face sorts
// first), leaves out a font file it could not open as if it were not installed, or
// crashes. So it is started only with room to spare, its configuration is loaded here
// where an incomplete read can be seen, and the result is handed to Qt as the current
// one. A file that is really broken is fontconfig's to report: its rules are then used
// as far as they were read, and without a readable main file fontconfig's own fallback
// is left to apply, both as fontconfig would do itself.
void LoadFontConfiguration() {
    if (MemoryIsShort()) throw Error::OutOfMemory();
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) throw Error::OutOfMemory();
    const bool parsed = FcConfigParseAndLoad(config, nullptr, FcTrue);
    const bool complete = parsed && EveryConfigFileRead(config) && FcConfigBuildFonts(config);
    if (!complete && MemoryIsShort()) {
        FcConfigDestroy(config);
        throw Error::OutOfMemory();
    }
    if (parsed) FcConfigSetCurrent(config);
    FcConfigDestroy(config); // the current configuration holds its own reference
}
} // namespace

namespace {
bool IsFatal(QtMsgType type) {
    switch (type) {
    case QtFatalMsg:
        return true;
    case QtCriticalMsg:
        return qEnvironmentVariableIsSet("QT_FATAL_CRITICALS");
    case QtWarningMsg:
        return qEnvironmentVariableIsSet("QT_FATAL_WARNINGS");
    default:
        return false;
    }
}

// The toolkit's chatter stays quiet; what ends the process, or is critical, is said.
void QuietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const bool fatal = IsFatal(type);
    if (!fatal && type != QtCriticalMsg) return;
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s: Qt: %s\n", program_invocation_short_name, text.constData());
    if (fatal) {
        std::fflush(stderr);
        std::_Exit(1); // rather than Qt's abort: a status the caller can read, no core dump
    }
}

// The folder with only the offscreen platform plugin, beside the executable in the
// build tree or under lib/orvanta when installed; empty when there is none.
QString PrivatePluginFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const char* relative : {"../qtplugins", "../lib/orvanta/qtplugins"}) {
        const std::filesystem::path dir = exe.parent_path() / relative;
        if (std::filesystem::exists(dir / "platforms" / "libqoffscreen.so", ec))
            return QString::fromStdString(std::filesystem::weakly_canonical(dir, ec).string());
    }
    return {};
}
} // namespace

struct TFontEngineSession::Impl {
    std::unique_ptr<QGuiApplication> app;
    int argc = 3;
    char arg0[16] = "orvanta";
    char arg1[16] = "-platform";
    char arg2[16] = "offscreen";
    char* argv[4] = {arg0, arg1, arg2, nullptr};
};

TFontEngineSession::TFontEngineSession() : impl_(std::make_unique<Impl>()) {
    // The window's own application says the toolkit's messages as it always has.
    if (QCoreApplication::instance() != nullptr) {
        InstallMessageHandler(nullptr);
        return;
    }
    LoadFontConfiguration();
    InstallMessageHandler(QuietMessageHandler);
    if (const QString plugins = PrivatePluginFolder(); !plugins.isEmpty()) QCoreApplication::setLibraryPaths({plugins});
    impl_->app = std::make_unique<QGuiApplication>(impl_->argc, impl_->argv);
    // The image readers (JPEG, WebP) are the system's own plugins; only a photo looks them
    // up, after the platform is loaded, so a page without one pays nothing for it.
    if (!QCoreApplication::libraryPaths().contains(QLibraryInfo::path(QLibraryInfo::PluginsPath)))
        QCoreApplication::addLibraryPath(QLibraryInfo::path(QLibraryInfo::PluginsPath));
}

TFontEngineSession::~TFontEngineSession() {
    impl_->app.reset();
    RemoveMessageHandler();
}

void UseDeterministicHashes() { QHashSeed::setDeterministicGlobalSeed(); }

} // namespace orvanta
