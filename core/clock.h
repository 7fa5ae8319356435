// The millisecond clock: a free-running 32-bit count of milliseconds that wraps after about 49 days.
// Only differences of two readings mean anything; take them as u32 differences.
#pragma once

#include <time.h>

#include "core/types.h"

inline u32 platform_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<u32>(static_cast<u64>(now.tv_sec) * 1000u + static_cast<u64>(now.tv_nsec) / 1000000u);
}
