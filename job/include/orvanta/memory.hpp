// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory a job may take: process policy, decided here and handed to the
// surfaces as their budget.
#pragma once

#include "orvanta/surface.hpp"

#include <cstdint>
#include <memory>

namespace orvanta {

// Bytes of memory this process can still take without being refused or killed:
// the least of the system's available memory, the remaining allowance of every level of
// its memory cgroup (v1 or v2) and the address-space limit's headroom.
std::uint64_t AvailableMemoryBytes();

// The machine's memory as a surface's budget: a large page is refused up front when it
// would not leave 64 MB, and taken under a per-user lock, so that two jobs started
// together do not both count the same free memory.
class TMachineMemory final : public TMemoryBudget {
public:
    std::unique_ptr<TMemoryHold> Reserve(std::uint64_t bytes) const override;
};

} // namespace orvanta
