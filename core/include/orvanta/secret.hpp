// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A password in memory: in a buffer of its own on the heap (a moved std::string may leave
// its bytes behind in a short-string buffer), overwritten before it is freed, copied only
// where a caller writes Copy(), and with no way into a stream or a string by accident.
// While any is held, the process may not be dumped or traced by others (as ssh-agent).
#pragma once

#include <sys/prctl.h>

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orvanta {

class TSecret {
public:
    TSecret() = default;
    explicit TSecret(std::string_view text) : size_(text.size()) {
        if (size_ == 0) return;
        bytes_ = std::make_unique<char[]>(size_ + 1);
        std::memcpy(bytes_.get(), text.data(), size_);
        bytes_[size_] = '\0';
        Hold();
    }
    // Takes the text and overwrites the string it came from.
    static TSecret Taken(std::string& text) {
        TSecret s(text);
        Wipe(text.data(), text.size());
        text.clear();
        return s;
    }
    // Room for n zeroed bytes to read a secret into.
    static TSecret Buffer(std::size_t n) {
        TSecret s;
        if (n == 0) return s;
        s.bytes_ = std::make_unique<char[]>(n + 1); // value-initialised: zeros
        s.size_ = n;
        s.Hold();
        return s;
    }
    TSecret(TSecret&& other) noexcept : bytes_(std::move(other.bytes_)), size_(other.size_), release_(other.release_) {
        other.size_ = 0;
        other.release_ = nullptr;
    }
    TSecret& operator=(TSecret&& other) noexcept {
        if (this != &other) {
            Clear();
            bytes_ = std::move(other.bytes_);
            size_ = other.size_;
            release_ = other.release_;
            other.size_ = 0;
            other.release_ = nullptr;
        }
        return *this;
    }
    TSecret(const TSecret&) = delete;
    TSecret& operator=(const TSecret&) = delete;
    ~TSecret() { Clear(); }

    TSecret Copy() const { return TSecret(View()); }
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    // For the one call that needs the bytes (libcurl, libsecret); never kept as a string.
    const char* CStr() const { return bytes_ ? bytes_.get() : ""; }
    char* Data() { return bytes_ ? bytes_.get() : nullptr; }
    std::string_view View() const { return {CStr(), size_}; }
    void Clear() noexcept {
        if (!bytes_) return;
        Wipe(bytes_.get(), size_);
        bytes_.reset();
        size_ = 0;
        if (release_ != nullptr) release_(-1);
        release_ = nullptr;
    }

    // Not in constant time: no comparison here decides a login.
    friend bool operator==(const TSecret& a, const TSecret& b) { return a.View() == b.View(); }
    friend std::ostream& operator<<(std::ostream&, const TSecret&) = delete;

    static void Wipe(char* p, std::size_t n) noexcept {
        volatile char* v = p;
        for (std::size_t i = 0; i < n; ++i) v[i] = 0;
    }

    // How many secrets this process holds now, and whether it may be dumped (for tests).
    static long HeldCount() {
        const std::lock_guard<std::mutex> lock(Mutex());
        return Count();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static long& Count() {
        static long n = 0;
        return n;
    }
    // The first secret makes the process undumpable; the last one gone gives back the
    // state it had, so that a sanitizer's leak check (which traces) still runs at exit.
    static void Held(int change) noexcept {
        static int before = 1;
        const std::lock_guard<std::mutex> lock(Mutex());
        long& n = Count();
        if (change > 0 && n++ == 0) {
            before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
            (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        } else if (change < 0 && --n == 0 && before > 0) {
            (void)::prctl(PR_SET_DUMPABLE, before, 0, 0, 0);
        }
    }

    // A module linked with its own copy of this header counts its own secrets: one made
    // there and freed here (or the other way) is given back to the count that took it.
    void Hold() {
        release_ = &Held;
        Held(+1);
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    void (*release_)(int) noexcept = nullptr;
};

// A secret several copies of the settings share without copying its bytes.
using TSharedSecret = std::shared_ptr<const TSecret>;

inline TSharedSecret SharedSecret(TSecret secret) { return std::make_shared<const TSecret>(std::move(secret)); }

} // namespace orvanta
