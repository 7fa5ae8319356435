// The depth stage and the depth write, inline for the span renderers.
//
// A depth word keeps the depth compressed from 18 bits to 14 (bits 15-2) and the top two bits of a
// 4-bit code of the depth delta (bits 1-0); `RdramExtraBits` beside the word keeps the code's low two
// bits. The stage compares the pixel with the stored depth, widened by the larger of the two deltas, by
// the mode's rule, and forms the blend and overflow flags and the shifts the blender applies when it
// blends by memory alpha. "Nearer" compares signed: a pixel whose depth minus its delta falls below zero
// is nearer than anything. "Farther" compares unsigned.
#pragma once

#include <bit>

#include "rdp/pixel_modes.h"

// The code of a 16-bit depth delta: its base-2 logarithm for a power of two, the OR of the set bits'
// codes otherwise.
constexpr u32 dz_code(u32 delta) {
    return ((delta & 0xFF00) ? 8u : 0u) | ((delta & 0xF0F0) ? 4u : 0u) | ((delta & 0xCCCC) ? 2u : 0u) |
           ((delta & 0xAAAA) ? 1u : 0u);
}

struct DepthOutcome {
    bool pass;
    bool overflow;  // the memory coverage and the pixel's reach 8 together
    i32 blend;      // the blender blends this pixel
};

// The delta code difference, limited to the shifts the blender can take.
inline i32 rdp_blender_shift(i32 difference) { return difference < 0 ? 0 : difference > 4 ? 4 : difference; }

// What the depth stage and the depth write read of the registers, taken once per primitive by the
// one-cycle renderer and once per pixel by the free functions below.
struct DepthImage {
    u8* rdram;
    u8* extra_bits;
    const i32* expand;
    const u16* compress;
    i32 z_mode;
    bool z_compare;
    bool force_blend;
    bool antialias;
    bool reads_memory_alpha;  // the final blender cycle blends by memory alpha: it takes the shifts
    // Opaque or transparent, without image read: the memory coverage is 7, so every pixel with a
    // covered sample overflows and the plain compare decides. A pixel without one is not drawn: the
    // coverage gate rejects it, since only coverage times alpha can take the count to 0 while the
    // centre sample is covered.
    bool plain_compare;

    DepthImage()
        : rdram(rdp_globals.rdram),
          extra_bits(rdp_globals.RdramExtraBits),
          expand(rdp_globals.tables.DepthExpandTable),
          compress(rdp_globals.tables.DepthCompressTable),
          z_mode(rdp_globals.mode.z_mode),
          z_compare(rdp_globals.mode.z_compare_enable != 0),
          force_blend(rdp_globals.mode.force_blend != 0),
          antialias(rdp_globals.mode.antialias_enable != 0),
          reads_memory_alpha(rdp_globals.mode.final_blend_reads_memory_alpha != 0),
          plain_compare((z_mode & 1) == 0 && !rdp_globals.mode.image_read_enable &&
                        (antialias || !rdp_globals.mode.coverage_times_alpha)) {}

    // The blend flag: always with force blend; never on overflow; else with antialiasing where the
    // pixel is not in front of the stored surface by more than the deltas.
    template <PixelModes kModes>
    i32 blend_flag(bool overflow, bool farther) const {
        if (kModes.blend == ModeUse::Off) return 0;
        if (force_blend) return 1;
        if (overflow) return 0;
        return rdp_mode_on(kModes.antialias, antialias) && farther;
    }

    // The pixel at `depth_index` (a halfword index) with depth z (18 bits), delta `delta` and its code.
    // The coverage is the count the alpha rules left; interpenetration may reduce it. The instances for
    // fixed modes take the plain compare where it decides (`plain_compare`): for a pixel that is drawn
    // they give what the general stage gives.
    template <PixelModes kModes>
    DepthOutcome stage(u32 z, u32 delta, u32 code, u32 depth_index, u32 memory_coverage, u32* coverage) const {
        RdpDepthState& depth = rdp_globals.depth;
        if (kModes.z_compare == ModeUse::On && plain_compare) {
            const u32 oz = stored(depth_index, code).depth;
            return {oz == 0x3FFFF || z < oz, true, blend_flag<kModes>(true, false)};
        }
        const bool overflow = ((memory_coverage + *coverage) & 8) != 0;
        if (!rdp_mode_on(kModes.z_compare, z_compare)) {
            // What the compare gives for a stored code of 15.
            depth.blender_shift_a = 0;
            depth.blender_shift_b = rdp_blender_shift(15 - static_cast<i32>(code));
            depth.previous_memory_dz_code = 15;
            return {true, overflow, blend_flag<kModes>(overflow, true)};
        }

        const StoredDepth memory = stored(depth_index, code);
        const u32 word = memory.word, oz = memory.depth, memory_code = memory.code;

        const bool in_front = z < oz;
        const bool max = oz == 0x3FFFF;
        // With the coverage overflowing, opaque and transparent pixels pass by the plain compare, and
        // only force blend blends: the deltas are not needed.
        if (overflow && (z_mode & 1) == 0) return {max || in_front, true, blend_flag<kModes>(true, false)};

        // At low precision the stored delta is widened; the widest stored code makes the surfaces
        // coplanar.
        const u32 precision = word >> 13;
        u32 memory_delta = 1u << memory_code;
        bool coplanar = false, farther = false;
        u32 delta_max = 0x8000;
        if (precision < 3) {
            if (memory_delta == 0x8000) {
                coplanar = farther = true;
            } else {
                const u32 floor = 16u >> precision;
                memory_delta = 2 * memory_delta > floor ? 2 * memory_delta : floor;
            }
        }
        if (!coplanar) {
            delta_max = std::bit_floor((memory_delta | delta) & 0xFFFF);  // as PowerOfTwoFloorTable holds it
            farther = z + 8 * delta_max >= oz;
        }
        const bool nearer = coplanar || static_cast<i32>(z - 8 * delta_max) <= static_cast<i32>(oz);
        const bool opaque = max || (overflow ? in_front : nearer);
        bool pass;
        switch (z_mode) {
            case 0: pass = opaque; break;  // opaque
            case 1:                        // interpenetrating: scaled by the depth difference at the delta's resolution
                if (in_front && overflow && farther) {
                    const u32 e = dz_code(delta_max);
                    *coverage = ((((oz >> e) - (z >> e)) & 0xF) * *coverage >> 3) & 0xF;
                    pass = true;
                } else {
                    pass = opaque;
                }
                break;
            case 2: pass = in_front || max; break;             // transparent
            default: pass = farther && !max && nearer; break;  // decal
        }
        return {pass, overflow, blend_flag<kModes>(overflow, farther)};
    }

    // The depth word at `depth_index`, its depth expanded to 18 bits and its delta code. The code gives
    // the blender its shifts against `code` and becomes the previous memory code (from which the
    // two-cycle pipeline formed its first blender cycle's shifts before the stage).
    struct StoredDepth {
        u32 word, depth, code;
    };
    [[gnu::always_inline]] StoredDepth stored(u32 depth_index, u32 code) const {
        RdpDepthState& depth = rdp_globals.depth;
        const u32 index = depth_index & 0x3FFFFF;
        const u32 word = load_be16(rdram + index * 2);
        const u32 memory_code = ((word & 3) << 2) | (extra_bits[index] & 3);
        if (reads_memory_alpha) {
            depth.blender_shift_a = rdp_blender_shift(static_cast<i32>(code) - static_cast<i32>(memory_code));
            depth.blender_shift_b = rdp_blender_shift(static_cast<i32>(memory_code) - static_cast<i32>(code));
        }
        depth.previous_memory_dz_code = static_cast<i32>(memory_code);
        return {word, static_cast<u32>(expand[word >> 2]), memory_code};
    }

    // The pixel's compressed depth and delta code, after its colour was written.
    void write(u32 depth_index, u32 z, u32 code) const {
        const u32 index = depth_index & 0x3FFFFF;
        store_be16(rdram + index * 2, static_cast<u16>(compress[z & 0x3FFFF] | (code >> 2)));
        extra_bits[index] = static_cast<u8>(code & 3);
    }
};

inline DepthOutcome rdp_depth_stage(u32 z, u32 delta, u32 code, u32 depth_index, u32 memory_coverage, u32* coverage) {
    return DepthImage().stage<kPixelModesAsSet>(z, delta, code, depth_index, memory_coverage, coverage);
}

inline void rdp_depth_write(u32 depth_index, u32 z, u32 code) { DepthImage().write(depth_index, z, code); }
