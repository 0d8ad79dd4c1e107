// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "io.hpp"

#include <unistd.h>

#include <cerrno>

namespace orvanta::feeds {

long ReadUpTo(int fd, char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        // A signal that arrives before any byte is read does not count as a failure; the same read
        // is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // At end of file the count so far is returned, so 3 bytes in a file asked for 10 gives 3.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

} // namespace orvanta::feeds
