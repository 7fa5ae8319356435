// The level of detail: from the divided coordinates of a pixel and its neighbours, the texel step per
// pixel, and from it the mip level, the LOD fraction the combiner reads, and the tiles the texels come
// from. One-cycle mode compares one pair of coordinates; two-cycle mode the pixel with its x neighbour
// and its y neighbour. The coordinates are the divide's 17-bit values before the 16-bit clamp: an
// overflow code (bit 17 or 18) in any of them makes the texture as distant as it can be.
//
// Defined inline: the span renderers run it per pixel.
#pragma once

#include <emmintrin.h>

#include "rdp/state.h"

// A divided coordinate pair.
struct TexCoord {
    i32 s, t;
};

struct TextureLod {
    i32 lod;       // 15 bits; 0x7FFF when distant beyond measure
    i32 level;     // floor(log2(lod / 32))
    i32 fraction;  // 0-0xFF, 0x100 set for sharpening
    bool magnify;  // lod below one texel per pixel
    bool distant;  // at or past the last mip level
};

namespace rdp_lod {

constexpr i32 kOverflow = 0x60000;

constexpr i32 sext17(i32 v) { return static_cast<i32>(static_cast<u32>(v) << 15) >> 15; }

// |to - from| as the hardware forms it: a negative difference is complemented, one short.
constexpr i32 difference(i32 to, i32 from) {
    const i32 d = sext17(to) - sext17(from);
    return (d & 0x20000) ? ~d & 0x1FFFF : d;
}

constexpr i32 max3(i32 a, i32 b, i32 c) {
    const i32 m = a > b ? a : b;
    return m > c ? m : c;
}

// A maximum kept to 15 bits, with bit 14 standing for anything at or above it.
constexpr i32 saturate(i32 m) { return (m & 0x7FFF) | ((m & 0x1C000) ? 0x4000 : 0); }

}  // namespace rdp_lod

// The level, fraction and flags of a measured lod.
inline TextureLod rdp_lod_from_measure(i32 lod, bool overflow) {
    const RdpGlobals& g = rdp_globals;
    const i32 min_level = g.regs.primitive_min_level, max_level = g.walker.primitive_max_level;
    if ((lod & 0x4000) || overflow) {
        lod = 0x7FFF;
    } else if (lod < min_level) {
        lod = min_level;
    }
    TextureLod r;
    r.lod = lod;
    r.magnify = lod < 32;
    r.level = g.tables.FloorLog2Table[(lod >> 5) & 0xFF];
    r.distant = (lod & 0x6000) != 0 || r.level >= max_level;
    r.fraction = ((lod << 3) >> r.level) & 0xFF;
    const RenderMode& mode = g.mode;
    if (!mode.sharpen_texture_enable && !mode.detail_texture_enable) {
        if (r.distant) {
            r.fraction = 0xFF;
        } else if (r.magnify) {
            r.fraction = 0;
        }
    }
    if (mode.sharpen_texture_enable && r.magnify) r.fraction |= 0x100;
    return r;
}

// One-cycle mode: the step between the near (or next) coordinates a and the far ones b.
inline TextureLod rdp_lod_of_pair(TexCoord a, TexCoord b) {
    using namespace rdp_lod;
    const bool overflow = ((a.s | a.t | b.s | b.t) & kOverflow) != 0;
    const i32 lod = saturate(max3(difference(b.s, a.s), difference(b.t, a.t), 0));
    return rdp_lod_from_measure(lod, overflow);
}

// Two-cycle mode: pixel p with its x neighbour x and its y neighbour y.
inline TextureLod rdp_lod_of_neighbours(TexCoord p, TexCoord x, TexCoord y) {
    using namespace rdp_lod;
    const bool overflow = ((p.s | p.t | x.s | x.t | y.s | y.t) & kOverflow) != 0;
    const i32 m = saturate(max3(difference(x.s, p.s), difference(x.t, p.t), 0));
    const i32 lod = saturate(max3(m, difference(y.s, p.s), difference(y.t, p.t)));
    return rdp_lod_from_measure(lod, overflow);
}

// The same without perspective, from the coordinates' integer parts as 16-bit signed values (p, x and y as
// s then t): the divide's 17-bit values of these carry no overflow code, and a difference of two of
// them is complemented exactly when negative.
inline TextureLod rdp_lod_of_neighbours_affine(i32 ps, i32 pt, i32 xs, i32 xt, i32 ys, i32 yt) {
    using namespace rdp_lod;
    auto distance = [](i32 to, i32 from) {
        const i32 d = to - from;
        return d ^ (d >> 31);
    };
    const i32 m = saturate(max3(distance(xs, ps), distance(xt, pt), 0));
    const i32 lod = saturate(max3(m, distance(ys, ps), distance(yt, pt)));
    return rdp_lod_from_measure(lod, false);
}

// The one-tile rule: the tile of the level, one further with detail unless magnified. Only with
// `lod_enable`; otherwise the tile stays.
inline i32 rdp_lod_one_tile(const TextureLod& lod, i32 tile_argument, i32 tile) {
    const RdpGlobals& g = rdp_globals;
    if (!g.mode.lod_enable) return tile;
    const i32 level = lod.distant ? g.walker.primitive_max_level : lod.level;
    const bool detail = g.mode.detail_texture_enable && !lod.magnify;
    return (tile_argument + level + (detail ? 1 : 0)) & 7;
}

// The two-tile rule of two-cycle mode: the tile of the level and the next one to blend towards. Only
// with `lod_enable`; otherwise both stay.
inline void rdp_lod_two_tiles(const TextureLod& lod, i32 tile_argument, i32* first, i32* second) {
    const RdpGlobals& g = rdp_globals;
    if (!g.mode.lod_enable) return;
    const i32 level = lod.distant ? g.walker.primitive_max_level : lod.level;
    if (!g.mode.detail_texture_enable) {
        *first = (tile_argument + level) & 7;
        const bool same = lod.distant || (lod.magnify && !g.mode.sharpen_texture_enable);
        *second = same ? *first : (*first + 1) & 7;
    } else {
        *first = (tile_argument + level + (lod.magnify ? 0 : 1)) & 7;
        *second = (tile_argument + level + (lod.magnify || lod.distant ? 1 : 2)) & 7;
    }
}

// ---- Four pixels at once ---------------------------------------------------------------------------------

// The same without perspective for four pixels on the lanes of a vector: their measured lods, levels,
// fractions and flags (all ones where set), and the tiles of the one- or two-tile rule.
struct TextureLodLanes {
    __m128i lod, level, fraction, magnify, distant;
};

// What these take from the modes and the primitive, on four lanes, gathered once per primitive.
struct LodLaneConstants {
    __m128i min_level, max_level, last_level, tile_argument;  // last_level: max_level - 1
    bool sharpen, detail;
};
inline LodLaneConstants rdp_lod_lane_constants(i32 tile_argument) {
    const RdpGlobals& g = rdp_globals;
    const i32 max_level = g.walker.primitive_max_level;
    return {_mm_set1_epi32(g.regs.primitive_min_level),
            _mm_set1_epi32(max_level),
            _mm_set1_epi32(max_level - 1),
            _mm_set1_epi32(tile_argument),
            g.mode.sharpen_texture_enable != 0,
            g.mode.detail_texture_enable != 0};
}

namespace rdp_lod {

[[gnu::always_inline]] inline __m128i lanes_select(__m128i where, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(where, a), _mm_andnot_si128(where, b));
}
// The larger of lanes of 0-0xFFFF: a - b or 0, plus b, on the low halves (the high ones are zero).
[[gnu::always_inline]] inline __m128i lanes_max(__m128i a, __m128i b) { return _mm_add_epi16(_mm_subs_epu16(a, b), b); }
// |to - from| as `difference` forms it, for 16-bit signed values: 0-0xFFFF.
[[gnu::always_inline]] inline __m128i lanes_distance(__m128i to, __m128i from) {
    const __m128i d = _mm_sub_epi32(to, from);
    return _mm_xor_si128(d, _mm_srai_epi32(d, 31));
}
[[gnu::always_inline]] inline __m128i lanes_saturate(__m128i m) {
    const __m128i below = _mm_cmpeq_epi32(_mm_and_si128(m, _mm_set1_epi32(0x1C000)), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(m, _mm_set1_epi32(0x7FFF)), _mm_andnot_si128(below, _mm_set1_epi32(0x4000)));
}
// floor(log2(x)) of 0-255 (0 for 0), as `FloorLog2Table`: the exponent of x as a float, which holds it
// exactly.
[[gnu::always_inline]] inline __m128i lanes_floor_log2(__m128i x) {
    const __m128i e = _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(x)), 23), _mm_set1_epi32(127));
    return _mm_andnot_si128(_mm_srai_epi32(e, 31), e);
}

}  // namespace rdp_lod

// Lanes of `rdp_lod_of_neighbours_affine`, in two parts: the lods measured from p, x and y (s then t,
// each lane a pixel), then their levels, fractions and flags.
[[gnu::always_inline]] inline __m128i rdp_lod_lanes_measure_affine(__m128i ps, __m128i pt, __m128i xs, __m128i xt,
                                                                   __m128i ys, __m128i yt) {
    using namespace rdp_lod;
    const __m128i m = lanes_saturate(lanes_max(lanes_distance(xs, ps), lanes_distance(xt, pt)));
    return lanes_saturate(lanes_max(m, lanes_max(lanes_distance(ys, ps), lanes_distance(yt, pt))));
}
// As `rdp_lod_from_measure`.
[[gnu::always_inline]] inline TextureLodLanes rdp_lod_lanes_from_measure(const LodLaneConstants& c, __m128i lod) {
    using namespace rdp_lod;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_cmpeq_epi32(zero, zero);
    const __m128i beyond = _mm_cmpeq_epi32(_mm_and_si128(lod, _mm_set1_epi32(0x4000)), zero);
    lod = lanes_select(beyond, lanes_max(lod, c.min_level), _mm_set1_epi32(0x7FFF));
    TextureLodLanes r;
    r.lod = lod;
    r.magnify = _mm_cmpgt_epi32(_mm_set1_epi32(32), lod);
    r.level = lanes_floor_log2(_mm_and_si128(_mm_srli_epi32(lod, 5), _mm_set1_epi32(0xFF)));
    const __m128i far = _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(lod, _mm_set1_epi32(0x6000)), zero), ones);
    r.distant = _mm_or_si128(far, _mm_cmpgt_epi32(r.level, c.last_level));
    // ((lod << 3) >> level) & 0xFF is bits 8-15 of lod x 2^(11 - level), a power of two made as a float.
    const __m128i scale =
        _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(127 + 11), r.level), 23)));
    r.fraction = _mm_and_si128(_mm_srli_epi32(_mm_mullo_epi16(lod, scale), 8), _mm_set1_epi32(0xFF));
    if (!c.sharpen && !c.detail) {
        r.fraction = lanes_select(r.distant, _mm_set1_epi32(0xFF), _mm_andnot_si128(r.magnify, r.fraction));
    }
    if (c.sharpen) r.fraction = _mm_or_si128(r.fraction, _mm_and_si128(r.magnify, _mm_set1_epi32(0x100)));
    return r;
}

// Lanes of the tile rules, with `lod_enable` set.
[[gnu::always_inline]] inline __m128i rdp_lod_lanes_level(const TextureLodLanes& lod, const LodLaneConstants& c) {
    return _mm_add_epi32(rdp_lod::lanes_select(lod.distant, c.max_level, lod.level), c.tile_argument);
}
[[gnu::always_inline]] inline __m128i rdp_lod_lanes_one_tile(const TextureLodLanes& lod, const LodLaneConstants& c) {
    const __m128i base = rdp_lod_lanes_level(lod, c), seven = _mm_set1_epi32(7);
    if (!c.detail) return _mm_and_si128(base, seven);
    return _mm_and_si128(_mm_sub_epi32(base, _mm_andnot_si128(lod.magnify, _mm_set1_epi32(-1))), seven);
}
[[gnu::always_inline]] inline void rdp_lod_lanes_two_tiles(const TextureLodLanes& lod, const LodLaneConstants& c,
                                                           __m128i* first, __m128i* second) {
    using rdp_lod::lanes_select;
    const __m128i base = rdp_lod_lanes_level(lod, c), seven = _mm_set1_epi32(7), one = _mm_set1_epi32(1);
    if (!c.detail) {
        *first = _mm_and_si128(base, seven);
        const __m128i same = c.sharpen ? lod.distant : _mm_or_si128(lod.distant, lod.magnify);
        *second = lanes_select(same, *first, _mm_and_si128(_mm_add_epi32(*first, one), seven));
    } else {
        *first = _mm_and_si128(_mm_add_epi32(base, _mm_andnot_si128(lod.magnify, one)), seven);
        const __m128i near = _mm_or_si128(lod.magnify, lod.distant);
        *second = _mm_and_si128(_mm_add_epi32(base, lanes_select(near, one, _mm_set1_epi32(2))), seven);
    }
}
