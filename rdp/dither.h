// The rasteriser's pseudo-random generator, inline for the stages that draw from it outside the dither
// routines (the random alpha-compare threshold).
#pragma once

#include "rdp/rdp.h"

// One step of the linear congruential generator, wrapping at 32 bits; returns the new seed.
inline u32 rdp_noise_step() {
    const u32 seed = static_cast<u32>(rdp_globals.dither.rdp_noise_seed) * 214013u + 2531011u;
    rdp_globals.dither.rdp_noise_seed = static_cast<i32>(seed);
    return seed;
}
