// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A file the user named for reading, opened the one way every reader opens it: never
// waiting on a FIFO or a device, and only an ordinary file read.
#pragma once

#include "orvanta/errors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace orvanta {

class TInputFile {
public:
    enum class TFault { None, Unreadable, Folder, NotOrdinary };

    // Non-blocking: opening a FIFO for reading would wait for a writer that never comes.
    // Once it is known to be an ordinary file, reads block as usual.
    explicit TInputFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            fault_ = TFault::Unreadable;
            error_ = errno;
            return;
        }
        if (::fstat(fd_, &stat_) != 0) {
            fault_ = TFault::Unreadable;
            error_ = errno;
        } else if (S_ISDIR(stat_.st_mode)) {
            fault_ = TFault::Folder;
        } else if (!S_ISREG(stat_.st_mode)) {
            fault_ = TFault::NotOrdinary;
        }
        if (fault_ != TFault::None) {
            ::close(std::exchange(fd_, -1));
            return;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~TInputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    int Fd() const noexcept { return fd_; }                   // -1 unless Fault() is None
    int Release() noexcept { return std::exchange(fd_, -1); } // the caller closes it
    TFault Fault() const noexcept { return fault_; }
    int SystemError() const noexcept { return error_; } // for Unreadable
    const struct stat& Stat() const noexcept { return stat_; }

    // Why it is not read, in German, to follow the file's name: "lässt sich nicht lesen: …",
    // "ist ein Verzeichnis", "ist keine gewöhnliche Datei (Gerät, FIFO oder Socket)".
    std::string Why() const {
        switch (fault_) {
        case TFault::None:
            return {};
        case TFault::Unreadable:
            return "lässt sich nicht lesen: " + GermanSystemError(error_);
        case TFault::Folder:
            return "ist ein Verzeichnis";
        case TFault::NotOrdinary:
            return "ist keine gewöhnliche Datei (Gerät, FIFO oder Socket)";
        }
        return {};
    }

private:
    int fd_ = -1;
    TFault fault_ = TFault::None;
    int error_ = 0;
    struct stat stat_ {};
};

} // namespace orvanta
