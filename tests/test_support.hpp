// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the suites share: a scratch folder per test, the text of the error a
// call raises, whether a locale is installed, and the process's resident memory.
#pragma once

#include "orvanta/errors.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvanta {
class TFontEngineSession;
class TTextMeasurer;
} // namespace orvanta

namespace orvanta::testing {

// In suites with the GUI test main: the process's font-engine session, and a text
// measurer of the calling thread.
const TFontEngineSession& Fonts();
TTextMeasurer& Measurer();

// The text of the orvanta::Error that f raises, or "(no error)".
template <class F>
std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const Error& e) { return e.what(); }
    return "(no error)";
}

// Whether the machine can load this locale's time category; tests that need one skip without it.
inline bool HasLocale(const char* name) {
    const locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return false;
    freelocale(loc);
    return true;
}

#define ORVANTA_REQUIRE_LOCALE(name)                                                                                   \
    if (!::orvanta::testing::HasLocale(name)) GTEST_SKIP() << "locale " << (name) << " is not installed"

// A fresh, empty folder named after the test; removed again, whatever a test made
// read-only inside it.
class TTestFolder {
public:
    TTestFolder(const std::string& prefix, const std::string& testName)
        : path_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + testName)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TTestFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names inside, sorted, hidden ones included.
    std::vector<std::string> Names() const { return NamesIn(path_); }
    static std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path path_;
};

inline long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace orvanta::testing
