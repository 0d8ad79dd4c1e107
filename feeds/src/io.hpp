// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace orvanta::feeds {

// Reads until `size` bytes are in or the file ends, across interrupted and short reads.
// The count read; -1 (errno set) when a read fails.
long ReadUpTo(int fd, char* data, std::size_t size);

} // namespace orvanta::feeds
