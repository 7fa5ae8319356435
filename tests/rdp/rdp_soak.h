// What the rasteriser's digest soaks share: the hash their digest lines print and a fixed
// pseudo-random source for the lists they draw.
#pragma once

#include <cstddef>
#include <random>

#include "core/types.h"

constexpr u64 kRdpDigestStart = 0xCBF29CE484222325ull;

// FNV-1a over bytes.
inline u64 rdp_digest(u64 h, const void* data, size_t size) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The same sequence of words from the same seed at every level and on every run.
class SoakRandom {
public:
    explicit SoakRandom(u32 seed) : rng_(seed) {}

    u32 word() { return static_cast<u32>(rng_()); }
    u32 below(u32 n) { return word() % n; }
    bool one_in(u32 n) { return below(n) == 0; }

private:
    std::mt19937 rng_;
};
