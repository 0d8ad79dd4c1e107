// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The processors this process may use, as the year's workers are counted.
#include "orvanta/job.hpp"

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <string>

namespace orvanta {

namespace {

// The processors a cgroup's CPU quota (v2 cpu.max, or v1 cfs quota) grants, over every
// level of this process's cgroup; a large number when none is set.
int CgroupProcessorQuota() {
    long long least = 1 << 20;
    const auto grant = [&](long long quota, long long period) {
        if (quota > 0 && period > 0) least = std::min(least, std::max(1LL, (quota + period - 1) / period));
    };
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const bool v2 = controllers.empty();
        if (!v2 && controllers.find("cpu") == std::string::npos) continue;
        for (std::string path = line.substr(b + 1);; path.erase(path.rfind('/'))) {
            const std::string dir = (v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu") + (path == "/" ? "" : path);
            if (v2) {
                std::ifstream max(dir + "/cpu.max");
                std::string quota;
                long long period = 0;
                if (max >> quota >> period && quota != "max") grant(std::atoll(quota.c_str()), period);
            } else {
                long long quota = 0, period = 0;
                std::ifstream(dir + "/cpu.cfs_quota_us") >> quota;
                std::ifstream(dir + "/cpu.cfs_period_us") >> period;
                grant(quota, period);
            }
            if (path.empty() || path == "/" || path.rfind('/') == std::string::npos) break;
        }
    }
    return static_cast<int>(least);
}

} // namespace

int DefaultYearJobs(const TPageRequest& request) {
    // Measured: below about a megapixel a second worker (its own font cache, its thread)
    // costs what it saves, and a 500 x 500 year is no faster.
    constexpr std::int64_t kWorthAWorker = 1'000'000;
    const TMonthSheet& sheet = SheetOf(request);
    return std::int64_t{sheet.Breite} * sheet.Hoehe < kWorthAWorker ? 1 : UsableProcessorCount();
}

int UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    count = std::max(count, 1);
    return std::min(count, CgroupProcessorQuota());
}

} // namespace orvanta
