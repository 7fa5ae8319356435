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

struct SamplePlan {
    SampleFn sample;
    SampleRunFn run;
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

// The filter's weights of four pixels, texels 0 and 1 in the low and high halves of one lane and
// texels 2 and 3 in another, as `filter` forms them.
[[gnu::always_inline]] inline void filter_weights(__m128i sfrac, __m128i tfrac, bool mid_texel, __m128i* weights01,
                                                  __m128i* weights23) {
    const __m128i k32 = _mm_set1_epi32(32);
    const __m128i sum = _mm_add_epi32(sfrac, tfrac);
    const __m128i upper = _mm_cmpeq_epi32(_mm_and_si128(sum, k32), k32);
    auto select = [&](__m128i if_upper, __m128i if_lower) {
        return _mm_or_si128(_mm_and_si128(upper, if_upper), _mm_andnot_si128(upper, if_lower));
    };
    __m128i w0 = _mm_andnot_si128(upper, _mm_sub_epi32(k32, sum));
    __m128i w1 = select(_mm_sub_epi32(k32, tfrac), sfrac);
    __m128i w2 = select(_mm_sub_epi32(k32, sfrac), tfrac);
    __m128i w3 = _mm_and_si128(upper, _mm_sub_epi32(sum, k32));
    __m128i p01 = _mm_or_si128(w0, _mm_slli_epi32(w1, 16)), p23 = _mm_or_si128(w2, _mm_slli_epi32(w3, 16));
    if (mid_texel) {
        const __m128i k16 = _mm_set1_epi32(16);
        const __m128i mid = _mm_and_si128(_mm_cmpeq_epi32(sfrac, k16), _mm_cmpeq_epi32(tfrac, k16));
        const __m128i eights = _mm_set1_epi32(8 | (8 << 16));
        p01 = _mm_or_si128(_mm_and_si128(mid, eights), _mm_andnot_si128(mid, p01));
        p23 = _mm_or_si128(_mm_and_si128(mid, eights), _mm_andnot_si128(mid, p23));
    }
    *weights01 = p01;
    *weights23 = p23;
}

// The 2 x 2 pipeline of `specialised` four pixels at a time: the coordinates, the rows and the weights
// on four lanes, then each pixel's quad fetched and filtered.
template <Direct kKind, bool kWrapOnly>
void quad_run(const SamplePlan& plan, TexelRegister* out, const TexelRegister*, const i32* s, const i32* t, i32 n) {
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[plan.tile];
    const AxisLanes as =
        axis_lanes(plan.shift_s, plan.sl8, plan.sh, plan.width, plan.clamp_s, plan.keep_s, plan.mirror_s);
    const AxisLanes at =
        axis_lanes(plan.shift_t, plan.tl8, plan.th, plan.height, plan.clamp_t, plan.keep_t, plan.mirror_t);
    // A row's first word: only its low 16 bits reach a masked TMEM address.
    const __m128i line = _mm_set1_epi32(d.line & 0xFFFF), base = _mm_set1_epi32(d.tmem_address);
    const __m128i one = _mm_set1_epi32(1);
    for (i32 k = 0; k < n; k += 4) {
        __m128i sv, tv;
        std::memcpy(&sv, s + k, sizeof sv);
        std::memcpy(&tv, t + k, sizeof tv);
        const AxisTexels cs = axis_texels<kWrapOnly>(sv, as), ct = axis_texels<kWrapOnly>(tv, at);
        alignas(16) u32 w01[4], w23[4];
        __m128i weights01, weights23;
        filter_weights(cs.fraction, ct.fraction, plan.mid_texel, &weights01, &weights23);
        _mm_store_si128(reinterpret_cast<__m128i*>(w01), weights01);
        _mm_store_si128(reinterpret_cast<__m128i*>(w23), weights23);
        const __m128i tbase0 = _mm_add_epi32(_mm_mullo_epi16(ct.index0, line), base);
        const __m128i tbase1 = _mm_add_epi32(_mm_mullo_epi16(ct.index1, line), base);
        const i32 count = n - k < 4 ? n - k : 4;
        auto filtered = [&](i32 lane, const QuadLanes& q) {
            const __m128i sum = _mm_add_epi32(_mm_madd_epi16(q.texels01, _mm_set1_epi32(static_cast<int>(w01[lane]))),
                                              _mm_madd_epi16(q.texels23, _mm_set1_epi32(static_cast<int>(w23[lane]))));
            const __m128i v =
                _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(16)), 5), _mm_set1_epi32(0x1FF));
            std::memcpy(out + k + lane, &v, sizeof v);
        };
        if constexpr (kKind == Direct::Rgba16) {
            // Halfword (tbase x 4 + s) ^ 2 on odd rows.
            const __m128i swap0 = _mm_slli_epi32(_mm_and_si128(ct.index0, one), 1);
            const __m128i swap1 = _mm_slli_epi32(_mm_and_si128(ct.index1, one), 1);
            const __m128i row0 = _mm_slli_epi32(tbase0, 2), row1 = _mm_slli_epi32(tbase1, 2);
            const __m128i mask = _mm_set1_epi32(0x7FF);
            auto index = [&](__m128i row, __m128i swap, __m128i si) {
                return _mm_and_si128(_mm_xor_si128(_mm_add_epi32(row, si), swap), mask);
            };
            alignas(16) u32 h[4][4];
            _mm_store_si128(reinterpret_cast<__m128i*>(h[0]), index(row0, swap0, cs.index0));
            _mm_store_si128(reinterpret_cast<__m128i*>(h[1]), index(row0, swap0, cs.index1));
            _mm_store_si128(reinterpret_cast<__m128i*>(h[2]), index(row1, swap1, cs.index0));
            _mm_store_si128(reinterpret_cast<__m128i*>(h[3]), index(row1, swap1, cs.index1));
            // The plan made the view valid.
            const Rgba16View& view = g.rgba16_view;
            for (i32 lane = 0; lane < count; ++lane) {
                filtered(lane, {rdp_fetch::view_pair(view, h[0][lane], h[1][lane]),
                                rdp_fetch::view_pair(view, h[2][lane], h[3][lane])});
            }
        } else {
            alignas(16) u32 s0[4], s1[4], t0[4], t1[4], r0[4], r1[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(s0), cs.index0);
            _mm_store_si128(reinterpret_cast<__m128i*>(s1), cs.index1);
            _mm_store_si128(reinterpret_cast<__m128i*>(t0), ct.index0);
            _mm_store_si128(reinterpret_cast<__m128i*>(t1), ct.index1);
            _mm_store_si128(reinterpret_cast<__m128i*>(r0), tbase0);
            _mm_store_si128(reinterpret_cast<__m128i*>(r1), tbase1);
            for (i32 lane = 0; lane < count; ++lane) {
                const u32 odd0 = t0[lane] & 1, odd1 = t1[lane] & 1;
                filtered(lane, read_direct_quad<kKind>(g, d, s0[lane], s1[lane], Row{r0[lane], odd0 << 2, odd0 << 1},
                                                       Row{r1[lane], odd1 << 2, odd1 << 1}));
            }
        }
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
    if (simple) {
        const rdp_fetch::Direct kind = rdp_fetch::kDirectByFetchIndex[d.fetch_index & 31];
        fast = mode.sample_2x2 ? rdp_plan::specialised_for<true>(kind) : rdp_plan::specialised_for<false>(kind);
        const bool wrap_only = !p.clamp_s && !p.clamp_t && !p.mirror_s && !p.mirror_t;
        if (mode.sample_2x2) run = wrap_only ? rdp_plan::quad_run_for<true>(kind) : rdp_plan::quad_run_for<false>(kind);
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

private:
    const SamplePlan& plan(u32 k) {
        if (!((built_ >> k) & 1)) {
            plans_[k] = rdp_sample_plan<kVariant>(static_cast<i32>(k));
            built_ |= 1u << k;
        }
        return plans_[k];
    }

    u32 built_ = 0;
    SamplePlan plans_[8];
};
