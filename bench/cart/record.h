// The benchmark cartridge's record as the host reads it from RDRAM (layout in workload.h).
#pragma once

#include "bench/cart/workload.h"
#include "core/device.h"

struct WorkloadRecord {
    static constexpr u32 kWords = 4 * (WORKLOAD_RECORD_ROUNDS + 1);
    u32 rounds = 0;  // rounds done; 0 until the program has started
    // For a round within the record: the checksum after it, and the VI fields and the Count register
    // when it ended.
    u32 checksum(u32 round) const { return words[4 * round]; }
    u32 fields(u32 round) const { return words[4 * round + 1]; }
    u32 count(u32 round) const { return words[4 * round + 2]; }
    u32 words[kWords] = {};
};

inline WorkloadRecord workload_record_of(const Device* device) {
    WorkloadRecord r;
    const u8* at = device->ri.rdram + WORKLOAD_RECORD_ADDRESS;
    for (u32 i = 0; i < WorkloadRecord::kWords; ++i) r.words[i] = load_be32(at + 4 * i);
    if (r.words[0] == WORKLOAD_RECORD_MAGIC)
        r.rounds = r.words[1] < WORKLOAD_RECORD_ROUNDS ? r.words[1] : WORKLOAD_RECORD_ROUNDS;
    return r;
}
