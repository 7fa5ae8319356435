// Sampling plans: the texture pipeline specialised for one tile while a primitive is drawn.
//
// Neither the modes nor the tiles change while a primitive is drawn, so for each tile a span renderer
// samples from, it builds a plan once: the tile's fields folded into the constants the pipeline uses,
// and a copy of the pipeline compiled for the tile's decoder and the sampling mode. The common cases
// (bilinear or point sampling with the cycle's bilerp flag set, no palette, no YUV tile, no
// `convert_one`) get such a copy; every other case runs the general pipeline of rdp/texture_sample.h.
// Both give the same texels. A plan also samples runs of pixels: the bilinear copies take four pixels'
// coordinates, rows and weights on the lanes of a vector (an RGBA16 tile reading `Rgba16View`), the
// others one pixel after another.
#pragma once

#include <type_traits>

#include "rdp/texture_sample.h"

struct SamplePlan;
using SampleFn = void (*)(const SamplePlan& plan, TexelRegister* out, const TexelRegister* other, i32 s, i32 t);
// n pixels' texels at once: out[k] from (s[k], t[k]), `other` (when not null) holding each pixel's
// first-cycle texel. s and t are readable up to the next multiple of four past n.
using SampleRunFn = void (*)(const SamplePlan& plan, TexelRegister* out, const TexelRegister* other, const i32* s,
                             const i32* t, i32 n);
// Two plans' runs over the same n pixels in one pass: out_a[k] by plan a and out_b[k] by plan b.
using SamplePairRunFn = void (*)(const SamplePlan& a, const SamplePlan& b, TexelRegister* out_a, TexelRegister* out_b,
                                 const i32* s, const i32* t, i32 n);

struct SamplePlan {
    SampleFn sample;
    SampleRunFn run;
    SamplePairRunFn pair;  // with a plan of the same `pair`, or null
    i32 tile;
    i32 shift_s, shift_t;
    i32 sl8, tl8, sh, th;  // the origin in 10.5 texels; the far bounds in 10.2
    i32 width, height;
    i32 clamp_s, clamp_t;
    i32 keep_s, keep_t;      // the wrap mask, or all ones without one
    i32 mirror_s, mirror_t;  // the bit that mirrors, or 0
    i32 mid_texel;
};

namespace rdp_plan {

using rdp_fetch::Direct;
using rdp_fetch::QuadLanes;
using rdp_fetch::read_direct_quad;
using rdp_fetch::Row;
using rdp_sample::Variant;

inline i32 wrap(i32 x, i32 mirror_bit, i32 keep) { return ((x & mirror_bit) ? ~x : x) & keep; }

template <Variant kVariant>
void general(const SamplePlan& plan, TexelRegister* out, const TexelRegister* other, i32 s, i32 t) {
    rdp_sample::texture_sample<kVariant>(out, other, s, t, plan.tile);
}

// The pipeline for a tile of decoder kKind, 2 x 2 (kQuad) or point sampling, the cycle's bilerp flag
// set, no palette, not YUV, without `convert_one`.
template <Direct kKind, bool kQuad>
void specialised(const SamplePlan& plan, TexelRegister* out, const TexelRegister*, i32 s, i32 t) {
    using namespace rdp_sample;
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[plan.tile];
    const i32 ss = shift_coordinate(s, plan.shift_s);
    const i32 st = shift_coordinate(t, plan.shift_t);
    const i32 sr = ss - plan.sl8;
    const i32 tr = st - plan.tl8;
    const Clamped cs = clamp_coordinate(sr, (ss >> 3) >= plan.sh, plan.width, plan.clamp_s);
    const Clamped ct = clamp_coordinate(tr, (st >> 3) >= plan.th, plan.height, plan.clamp_t);
    const i32 s0 = wrap(cs.index, plan.mirror_s, plan.keep_s);
    const i32 t0 = wrap(ct.index, plan.mirror_t, plan.keep_t);
    const rdp_fetch::Row r0 = rdp_fetch::row_of(d, t0);
    if constexpr (kQuad) {
        const i32 sfrac = cs.at_edge ? 0 : sr & 0x1F;
        const i32 tfrac = ct.at_edge ? 0 : tr & 0x1F;
        const i32 s1 = wrap(cs.index + 1, plan.mirror_s, plan.keep_s);
        const i32 t1 = wrap(ct.index + 1, plan.mirror_t, plan.keep_t);
        const rdp_fetch::QuadLanes q = rdp_fetch::read_direct_quad<kKind>(
            g, d, static_cast<u32>(s0), static_cast<u32>(s1), r0, rdp_fetch::row_of(d, t1));
        const bool mid = plan.mid_texel && sfrac == 16 && tfrac == 16;
        *out = filter(q, sfrac, tfrac, mid, ((sfrac + tfrac) & 0x20) == 0);
    } else {
        rdp_fetch::read_direct<kKind>(out, g, d, r0, static_cast<u32>(s0));
    }
}

// A run of pixels one by one.
inline void one_by_one(const SamplePlan& plan, TexelRegister* out, const TexelRegister* other, const i32* s,
                       const i32* t, i32 n) {
    for (i32 k = 0; k < n; ++k) plan.sample(plan, out + k, other ? other + k : nullptr, s[k], t[k]);
}

// One axis of four pixels at once, from the plan's fields for it.
struct AxisLanes {
    __m128i left, right;  // the shift: left then arithmetic right, so that the result is 16 bits signed
    __m128i origin, far;  // the origin in 10.5, and the first coordinate at or beyond the far bound
    __m128i size, clamp, keep, mirror;
};
[[gnu::always_inline]] inline AxisLanes axis_lanes(i32 shift, i32 origin8, i32 bound, i32 size, i32 clamp, i32 keep,
                                                   i32 mirror) {
    const bool right = shift <= 10;
    return {_mm_cvtsi32_si128(right ? 16 : 32 - shift),
            _mm_cvtsi32_si128(right ? 16 + shift : 16),
            _mm_set1_epi32(origin8),
            _mm_set1_epi32(bound * 8 - 1),
            _mm_set1_epi32(size),
            _mm_set1_epi32(clamp ? -1 : 0),
            _mm_set1_epi32(keep),
            _mm_set1_epi32(mirror)};
}

// Four coordinates through the shift, the clamp and the wrap: both texel indices and the fraction.
struct AxisTexels {
    __m128i index0, index1, fraction;
};
[[gnu::always_inline]] inline __m128i wrap_lanes(__m128i x, const AxisLanes& a) {
    const __m128i unmirrored = _mm_cmpeq_epi32(_mm_and_si128(x, a.mirror), _mm_setzero_si128());
    return _mm_andnot_si128(_mm_xor_si128(x, unmirrored), a.keep);
}
// kWrapOnly: the tile neither clamps nor mirrors on either axis, so the texels are the relative
// coordinate's integer part and the next, masked.
template <bool kWrapOnly>
[[gnu::always_inline]] inline AxisTexels axis_texels(__m128i v, const AxisLanes& a) {
    const __m128i shifted = _mm_sra_epi32(_mm_sll_epi32(v, a.left), a.right);
    const __m128i relative = _mm_sub_epi32(shifted, a.origin);
    if constexpr (kWrapOnly) {
        const __m128i index = _mm_srai_epi32(relative, 5);
        return {_mm_and_si128(index, a.keep), _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(1)), a.keep),
                _mm_and_si128(relative, _mm_set1_epi32(0x1F))};
    }
    const __m128i low = _mm_and_si128(a.clamp, _mm_srai_epi32(_mm_slli_epi32(relative, 15), 31));
    const __m128i high = _mm_andnot_si128(low, _mm_and_si128(a.clamp, _mm_cmpgt_epi32(shifted, a.far)));
    const __m128i edge = _mm_or_si128(low, high);
    const __m128i index =
        _mm_or_si128(_mm_andnot_si128(edge, _mm_srai_epi32(relative, 5)), _mm_and_si128(high, a.size));
    return {wrap_lanes(index, a), wrap_lanes(_mm_add_epi32(index, _mm_set1_epi32(1)), a),
            _mm_andnot_si128(edge, _mm_and_si128(relative, _mm_set1_epi32(0x1F)))};
}

// The filter's weights of four pixels' texels 0-3 out of 32, as `filter` forms them.
[[gnu::always_inline]] inline void filter_weights(__m128i sfrac, __m128i tfrac, bool mid_texel, __m128i (&w)[4]) {
    const __m128i k32 = _mm_set1_epi32(32);
    const __m128i sum = _mm_add_epi32(sfrac, tfrac);
    const __m128i upper = _mm_cmpeq_epi32(_mm_and_si128(sum, k32), k32);
    auto select = [&](__m128i if_upper, __m128i if_lower) {
        return _mm_or_si128(_mm_and_si128(upper, if_upper), _mm_andnot_si128(upper, if_lower));
    };
    w[0] = _mm_andnot_si128(upper, _mm_sub_epi32(k32, sum));
    w[1] = select(_mm_sub_epi32(k32, tfrac), sfrac);
    w[2] = select(_mm_sub_epi32(k32, sfrac), tfrac);
    w[3] = _mm_and_si128(upper, _mm_sub_epi32(sum, k32));
    if (mid_texel) {
        const __m128i k16 = _mm_set1_epi32(16);
        const __m128i mid = _mm_and_si128(_mm_cmpeq_epi32(sfrac, k16), _mm_cmpeq_epi32(tfrac, k16));
        const __m128i eights = _mm_and_si128(mid, _mm_set1_epi32(8));
        for (__m128i& v : w) v = _mm_or_si128(eights, _mm_andnot_si128(mid, v));
    }
}

// A plan's constants for four lanes: both axes, and a row's first word as t x line + tmem address (only
// its low 16 bits reach a masked TMEM address).
struct RunLanes {
    AxisLanes s, t;
    __m128i line, base;
    bool mid_texel;
};
[[gnu::always_inline]] inline RunLanes run_lanes(const SamplePlan& plan, const TileDescriptor& d) {
    return {axis_lanes(plan.shift_s, plan.sl8, plan.sh, plan.width, plan.clamp_s, plan.keep_s, plan.mirror_s),
            axis_lanes(plan.shift_t, plan.tl8, plan.th, plan.height, plan.clamp_t, plan.keep_t, plan.mirror_t),
            _mm_set1_epi32(d.line & 0xFFFF), _mm_set1_epi32(d.tmem_address), plan.mid_texel != 0};
}

// Four pixels' texel indices and filter weights.
struct QuadGroup {
    AxisTexels s, t;
    __m128i weights[4];
};
template <bool kWrapOnly>
[[gnu::always_inline]] inline QuadGroup quad_group(const RunLanes& lanes, const i32* s, const i32* t) {
    __m128i sv, tv;
    std::memcpy(&sv, s, sizeof sv);
    std::memcpy(&tv, t, sizeof tv);
    QuadGroup q;
    q.s = axis_texels<kWrapOnly>(sv, lanes.s);
    q.t = axis_texels<kWrapOnly>(tv, lanes.t);
    filter_weights(q.s.fraction, q.t.fraction, lanes.mid_texel, q.weights);
    return q;
}

// Four pixels' quads of `Rgba16View` texels filtered two pixels to a vector: each texel's four 16-bit
// channels times its weight, the products and their sum within 16 bits (at most 32 x 255). h[i] and
// w[i]: texel i's view index and weight for each pixel. The first `count` pixels into out.
[[gnu::always_inline]] inline void filter_rgba16_group(const Rgba16View& view, const __m128i (&h)[4],
                                                       const __m128i (&w)[4], TexelRegister* out, i32 count) {
    alignas(16) u32 index[4][4];
    for (i32 i = 0; i < 4; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(index[i]), h[i]);
    // Texel i of pixels p and p + 1.
    auto texels = [&](i32 i, i32 p) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(view.texels[index[i][p]]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(view.texels[index[i][p + 1]]));
        return _mm_unpacklo_epi64(a, b);
    };
    // Texel i's weight in the four channels of pixels 0 and 1, then of pixels 2 and 3.
    __m128i weights[2][4];
    for (i32 i = 0; i < 4; ++i) {
        const __m128i both = _mm_or_si128(w[i], _mm_slli_epi32(w[i], 16));
        weights[0][i] = _mm_unpacklo_epi32(both, both);
        weights[1][i] = _mm_unpackhi_epi32(both, both);
    }
    alignas(16) TexelRegister filtered[4];
    TexelRegister* to = count == 4 ? out : filtered;
    for (i32 p = 0; p < 4; p += 2) {
        const __m128i* v = weights[p >> 1];
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(texels(0, p), v[0]), _mm_mullo_epi16(texels(1, p), v[1])),
                          _mm_add_epi16(_mm_mullo_epi16(texels(2, p), v[2]), _mm_mullo_epi16(texels(3, p), v[3])));
        const __m128i channels = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(16)), 5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + p), _mm_unpacklo_epi16(channels, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + p + 1), _mm_unpackhi_epi16(channels, _mm_setzero_si128()));
    }
    if (count < 4) std::memcpy(out, filtered, sizeof filtered[0] * static_cast<size_t>(count));
}

// The group's first `count` quads from the tile of `lanes`, fetched and filtered into out.
template <Direct kKind>
[[gnu::always_inline]] inline void filter_group(const RdpGlobals& g, const TileDescriptor& d, const RunLanes& lanes,
                                                const QuadGroup& q, TexelRegister* out, i32 count) {
    const __m128i one = _mm_set1_epi32(1);
    const AxisTexels &cs = q.s, &ct = q.t;
    const __m128i tbase0 = _mm_add_epi32(_mm_mullo_epi16(ct.index0, lanes.line), lanes.base);
    const __m128i tbase1 = _mm_add_epi32(_mm_mullo_epi16(ct.index1, lanes.line), lanes.base);
    if constexpr (kKind == Direct::Rgba16) {
        // Halfword (tbase x 4 + s) ^ 2 on odd rows.
        const __m128i swap0 = _mm_slli_epi32(_mm_and_si128(ct.index0, one), 1);
        const __m128i swap1 = _mm_slli_epi32(_mm_and_si128(ct.index1, one), 1);
        const __m128i row0 = _mm_slli_epi32(tbase0, 2), row1 = _mm_slli_epi32(tbase1, 2);
        const __m128i mask = _mm_set1_epi32(0x7FF);
        auto index = [&](__m128i row, __m128i swap, __m128i si) {
            return _mm_and_si128(_mm_xor_si128(_mm_add_epi32(row, si), swap), mask);
        };
        const __m128i h[4] = {index(row0, swap0, cs.index0), index(row0, swap0, cs.index1),
                              index(row1, swap1, cs.index0), index(row1, swap1, cs.index1)};
        // The plan made the view valid.
        filter_rgba16_group(g.rgba16_view, h, q.weights, out, count);
    } else {
        alignas(16) u32 s0[4], s1[4], t0[4], t1[4], r0[4], r1[4], w01[4], w23[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s0), cs.index0);
        _mm_store_si128(reinterpret_cast<__m128i*>(s1), cs.index1);
        _mm_store_si128(reinterpret_cast<__m128i*>(t0), ct.index0);
        _mm_store_si128(reinterpret_cast<__m128i*>(t1), ct.index1);
        _mm_store_si128(reinterpret_cast<__m128i*>(r0), tbase0);
        _mm_store_si128(reinterpret_cast<__m128i*>(r1), tbase1);
        // Texels 0 and 1 in the low and high halves of one lane, texels 2 and 3 in another.
        _mm_store_si128(reinterpret_cast<__m128i*>(w01), _mm_or_si128(q.weights[0], _mm_slli_epi32(q.weights[1], 16)));
        _mm_store_si128(reinterpret_cast<__m128i*>(w23), _mm_or_si128(q.weights[2], _mm_slli_epi32(q.weights[3], 16)));
        for (i32 lane = 0; lane < count; ++lane) {
            const u32 odd0 = t0[lane] & 1, odd1 = t1[lane] & 1;
            const QuadLanes quad = read_direct_quad<kKind>(
                g, d, s0[lane], s1[lane], Row{r0[lane], odd0 << 2, odd0 << 1}, Row{r1[lane], odd1 << 2, odd1 << 1});
            const __m128i sum =
                _mm_add_epi32(_mm_madd_epi16(quad.texels01, _mm_set1_epi32(static_cast<int>(w01[lane]))),
                              _mm_madd_epi16(quad.texels23, _mm_set1_epi32(static_cast<int>(w23[lane]))));
            const __m128i v =
                _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(16)), 5), _mm_set1_epi32(0x1FF));
            std::memcpy(out + lane, &v, sizeof v);
        }
    }
}

// The 2 x 2 pipeline of `specialised` four pixels at a time: the coordinates, the rows and the weights
// on four lanes, then each pixel's quad fetched and filtered.
template <Direct kKind, bool kWrapOnly>
void quad_run(const SamplePlan& plan, TexelRegister* out, const TexelRegister*, const i32* s, const i32* t, i32 n) {
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[plan.tile];
    const RunLanes lanes = run_lanes(plan, d);
    for (i32 k = 0; k < n; k += 4)
        filter_group<kKind>(g, d, lanes, quad_group<kWrapOnly>(lanes, s + k, t + k), out + k, n - k < 4 ? n - k : 4);
}

// Whether two plans map coordinates to the same texel indices and fractions (the rows may differ).
template <bool kWrapOnly>
bool same_coordinates(const SamplePlan& a, const SamplePlan& b) {
    const bool wrapped = a.shift_s == b.shift_s && a.shift_t == b.shift_t && a.sl8 == b.sl8 && a.tl8 == b.tl8 &&
                         a.keep_s == b.keep_s && a.keep_t == b.keep_t;
    if constexpr (kWrapOnly) return wrapped;
    return wrapped && a.sh == b.sh && a.th == b.th && a.width == b.width && a.height == b.height &&
           a.clamp_s == b.clamp_s && a.clamp_t == b.clamp_t && a.mirror_s == b.mirror_s && a.mirror_t == b.mirror_t;
}

// Two plans of the same run kind over the same pixels in one pass, as `quad_run` of each: two-cycle
// mode's two texels. Where the tiles map coordinates alike the indices and weights are worked out once.
template <Direct kKind, bool kWrapOnly>
void quad_run_pair(const SamplePlan& a, const SamplePlan& b, TexelRegister* out_a, TexelRegister* out_b, const i32* s,
                   const i32* t, i32 n) {
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor &da = g.texture.tiles[a.tile], &db = g.texture.tiles[b.tile];
    const RunLanes lanes_a = run_lanes(a, da), lanes_b = run_lanes(b, db);
    auto pass = [&](auto shared) {
        for (i32 k = 0; k < n; k += 4) {
            const i32 count = n - k < 4 ? n - k : 4;
            const QuadGroup qa = quad_group<kWrapOnly>(lanes_a, s + k, t + k);
            filter_group<kKind>(g, da, lanes_a, qa, out_a + k, count);
            if constexpr (decltype(shared)::value) {
                filter_group<kKind>(g, db, lanes_b, qa, out_b + k, count);
            } else {
                filter_group<kKind>(g, db, lanes_b, quad_group<kWrapOnly>(lanes_b, s + k, t + k), out_b + k, count);
            }
        }
    };
    if (same_coordinates<kWrapOnly>(a, b)) {
        pass(std::true_type{});
    } else {
        pass(std::false_type{});
    }
}

template <Direct K>
using DirectKind = std::integral_constant<Direct, K>;

// `instance(DirectKind<K>{})` for the direct kind K, or null for the kinds the general pipeline samples
// (YUV and formats 5-7).
template <class Instance>
auto for_direct_kind(Direct kind, Instance instance) -> decltype(instance(DirectKind<Direct::Byte>{})) {
    switch (kind) {
        case Direct::Nibble17: return instance(DirectKind<Direct::Nibble17>{});
        case Direct::NibbleCi: return instance(DirectKind<Direct::NibbleCi>{});
        case Direct::NibbleIa: return instance(DirectKind<Direct::NibbleIa>{});
        case Direct::Byte: return instance(DirectKind<Direct::Byte>{});
        case Direct::ByteIa: return instance(DirectKind<Direct::ByteIa>{});
        case Direct::Rgba16: return instance(DirectKind<Direct::Rgba16>{});
        case Direct::Rgba32: return instance(DirectKind<Direct::Rgba32>{});
        case Direct::Halfword: return instance(DirectKind<Direct::Halfword>{});
        case Direct::Ia16: return instance(DirectKind<Direct::Ia16>{});
        default: return nullptr;
    }
}

template <bool kQuad>
SampleFn specialised_for(Direct kind) {
    return for_direct_kind(kind, [](auto k) -> SampleFn { return specialised<decltype(k)::value, kQuad>; });
}

template <bool kWrapOnly>
SampleRunFn quad_run_for(Direct kind) {
    return for_direct_kind(kind, [](auto k) -> SampleRunFn { return quad_run<decltype(k)::value, kWrapOnly>; });
}

template <bool kWrapOnly>
SamplePairRunFn quad_run_pair_for(Direct kind) {
    return for_direct_kind(kind,
                           [](auto k) -> SamplePairRunFn { return quad_run_pair<decltype(k)::value, kWrapOnly>; });
}

}  // namespace rdp_plan

// The plan of `tile` for the first or second combiner cycle's pipeline, under the current modes.
template <rdp_sample::Variant kVariant>
SamplePlan rdp_sample_plan(i32 tile) {
    using rdp_sample::Variant;
    const RdpGlobals& g = rdp_globals;
    const RenderMode& mode = g.mode;
    const TileDescriptor& d = g.texture.tiles[tile & 7];
    SamplePlan p;
    p.tile = tile & 7;
    p.shift_s = d.shift_s;
    p.shift_t = d.shift_t;
    p.sl8 = d.sl * 8;
    p.tl8 = d.tl * 8;
    p.sh = d.sh;
    p.th = d.th;
    p.width = d.width;
    p.height = d.height;
    p.clamp_s = d.clamp_s_effective;
    p.clamp_t = d.clamp_t_effective;
    p.keep_s = d.mask_s ? static_cast<i32>(g.tables.TileMaskTable[d.mask_s]) : -1;
    p.keep_t = d.mask_t ? static_cast<i32>(g.tables.TileMaskTable[d.mask_t]) : -1;
    p.mirror_s = d.mask_s && d.mirror_s ? 1 << d.mask_s_capped : 0;
    p.mirror_t = d.mask_t && d.mirror_t ? 1 << d.mask_t_capped : 0;
    p.mid_texel = mode.mid_texel;
    constexpr bool kSecond = kVariant == Variant::Cycle1;
    const bool bilerp = kSecond ? mode.bilerp_cycle1 : mode.bilerp_cycle0;
    const bool simple = bilerp && !mode.tlut_enable && !(kSecond && mode.convert_one) && d.format != 1;
    SampleFn fast = nullptr;
    SampleRunFn run = nullptr;
    p.pair = nullptr;
    if (simple) {
        const rdp_fetch::Direct kind = rdp_fetch::kDirectByFetchIndex[d.fetch_index & 31];
        fast = mode.sample_2x2 ? rdp_plan::specialised_for<true>(kind) : rdp_plan::specialised_for<false>(kind);
        const bool wrap_only = !p.clamp_s && !p.clamp_t && !p.mirror_s && !p.mirror_t;
        if (mode.sample_2x2) {
            run = wrap_only ? rdp_plan::quad_run_for<true>(kind) : rdp_plan::quad_run_for<false>(kind);
            p.pair = wrap_only ? rdp_plan::quad_run_pair_for<true>(kind) : rdp_plan::quad_run_pair_for<false>(kind);
        }
        if (mode.sample_2x2 && kind == rdp_fetch::Direct::Rgba16) rdp_fetch::rgba16_view(rdp_globals);
    }
    p.sample = fast ? fast : rdp_plan::general<kVariant>;
    p.run = run ? run : rdp_plan::one_by_one;
    return p;
}

// The plans of one pipeline for the tiles a primitive samples from, each built when first used.
template <rdp_sample::Variant kVariant>
class SamplePlans {
public:
    void sample(TexelRegister* out, const TexelRegister* other, i32 s, i32 t, i32 tile) {
        const u32 k = static_cast<u32>(tile) & 7;
        const SamplePlan& p = plan(k);
        p.sample(p, out, other, s, t);
    }

    // n pixels of one tile (see `SampleRunFn`).
    void run(TexelRegister* out, const TexelRegister* other, const i32* s, const i32* t, i32 n, i32 tile) {
        const SamplePlan& p = plan(static_cast<u32>(tile) & 7);
        p.run(p, out, other, s, t, n);
    }

    const SamplePlan& plan(u32 k) {
        if (!((built_ >> k) & 1)) {
            plans_[k] = rdp_sample_plan<kVariant>(static_cast<i32>(k));
            built_ |= 1u << k;
        }
        return plans_[k];
    }

private:
    u32 built_ = 0;
    SamplePlan plans_[8];
};

// n pixels of tile_a by plans a into out_a, then of tile_b by plans b into out_b (each pixel's texel of
// out_a its first-cycle texel): in one pass where both plans pair.
template <rdp_sample::Variant kA, rdp_sample::Variant kB>
void rdp_sample_run_pair(SamplePlans<kA>& a, SamplePlans<kB>& b, TexelRegister* out_a, TexelRegister* out_b,
                         const i32* s, const i32* t, i32 n, i32 tile_a, i32 tile_b) {
    const SamplePlan& pa = a.plan(static_cast<u32>(tile_a) & 7);
    const SamplePlan& pb = b.plan(static_cast<u32>(tile_b) & 7);
    if (pa.pair && pa.pair == pb.pair) return pa.pair(pa, pb, out_a, out_b, s, t, n);
    pa.run(pa, out_a, nullptr, s, t, n);
    pb.run(pb, out_b, out_a, s, t, n);
}
