// Sampling plans: the texture pipeline specialised for one tile while a primitive is drawn.
//
// Neither the modes nor the tiles change while a primitive is drawn, so for each tile a span renderer
// samples from, it builds a plan once: the tile's fields folded into the constants the pipeline uses,
// and a copy of the pipeline compiled for the tile's decoder and the sampling mode. The common cases
// (bilinear or point sampling with the cycle's bilerp flag set, no palette, no YUV tile, no
// `convert_one`) get such a copy; every other case runs the general pipeline of rdp/texture_sample.h.
// Both give the same texels.
#pragma once

#include "rdp/texture_sample.h"

struct SamplePlan;
using SampleFn = void (*)(const SamplePlan& plan, TexelRegister* out, const TexelRegister* other, i32 s, i32 t);

struct SamplePlan {
    SampleFn sample;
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

template <bool kQuad>
SampleFn specialised_for(Direct kind) {
    switch (kind) {
        case Direct::Nibble17: return specialised<Direct::Nibble17, kQuad>;
        case Direct::NibbleCi: return specialised<Direct::NibbleCi, kQuad>;
        case Direct::NibbleIa: return specialised<Direct::NibbleIa, kQuad>;
        case Direct::Byte: return specialised<Direct::Byte, kQuad>;
        case Direct::ByteIa: return specialised<Direct::ByteIa, kQuad>;
        case Direct::Rgba16: return specialised<Direct::Rgba16, kQuad>;
        case Direct::Rgba32: return specialised<Direct::Rgba32, kQuad>;
        case Direct::Halfword: return specialised<Direct::Halfword, kQuad>;
        case Direct::Ia16: return specialised<Direct::Ia16, kQuad>;
        default: return nullptr;  // YUV and formats 5-7: the general pipeline
    }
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
    if (simple) {
        const rdp_fetch::Direct kind = rdp_fetch::kDirectByFetchIndex[d.fetch_index & 31];
        fast = mode.sample_2x2 ? rdp_plan::specialised_for<true>(kind) : rdp_plan::specialised_for<false>(kind);
    }
    p.sample = fast ? fast : rdp_plan::general<kVariant>;
    return p;
}

// The plans of one pipeline for the tiles a primitive samples from, each built when first used.
template <rdp_sample::Variant kVariant>
class SamplePlans {
public:
    void sample(TexelRegister* out, const TexelRegister* other, i32 s, i32 t, i32 tile) {
        const u32 k = static_cast<u32>(tile) & 7;
        if (!((built_ >> k) & 1)) {
            plans_[k] = rdp_sample_plan<kVariant>(static_cast<i32>(k));
            built_ |= 1u << k;
        }
        plans_[k].sample(plans_[k], out, other, s, t);
    }

private:
    u32 built_ = 0;
    SamplePlan plans_[8];
};
