// The texture pipeline: a pixel's divided s and t (clamped to 16 bits) to a filtered texel. The
// coordinates are shifted by the tile's shift, made relative to the tile's origin, clamped to its bounds,
// mirrored and wrapped by its masks; then either a 2 x 2 quad is fetched and filtered over one of its two
// triangles (or averaged at the exact centre), or one texel is fetched and converted from YUV by K0-K3.
//
// One template, three copies: the first combiner cycle into `texel0`, the first cycle into a given
// register, and the second cycle, which uses `bilerp_cycle1` and, with `convert_one`, takes its weights
// or its texel from the first cycle's texel of the same pixel. Defined inline: the span renderers run it
// once per texel and cycle.
#pragma once

#include "rdp/texel_fetch.h"

// Mirror then mask both s and both t coordinates. A tile whose mask is 0 clamps instead (set tile makes
// it so), and its coordinates are left alone.
inline void rdp_tex_coord_wrap_mirror(i32* s0, i32* s1, i32* t0, i32* t1, i32 tile) {
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[tile & 7];
    auto wrap = [&](i32* a, i32* b, i32 mask, i32 mirror, i32 capped) {
        if (mask == 0) return;
        const i32 keep = static_cast<i32>(g.tables.TileMaskTable[mask]);
        if (mirror) {
            if ((*a >> capped) & 1) *a = ~*a;
            if ((*b >> capped) & 1) *b = ~*b;
        }
        *a &= keep;
        *b &= keep;
    };
    wrap(s0, s1, d.mask_s, d.mirror_s, d.mask_s_capped);
    wrap(t0, t1, d.mask_t, d.mirror_t, d.mask_t_capped);
}

// A divided coordinate to the 16 bits the pipeline takes: the overflow codes and values beyond 16 bits
// saturate.
inline i32 rdp_tex_coord_clamp16(i32 v) {
    if (v & 0x40000) return 0x7FFF;
    if (v & 0x20000) return 0x8000;
    switch (v & 0x18000) {
        case 0x08000: return 0x7FFF;
        case 0x10000: return 0x8000;
        default: return v & 0xFFFF;
    }
}

namespace rdp_sample {

enum class Variant { ToTexel0, Cycle0, Cycle1 };

constexpr i32 sext9(i32 v) { return static_cast<i32>(static_cast<u32>(v) << 23) >> 23; }
constexpr i32 sext16(i32 v) { return static_cast<i16>(v); }

// The tile's shift: right by 0-10 places, or left by 1-5 places (shifts 15 down to 11), kept to 16 bits.
inline i32 shift_coordinate(i32 v, i32 shift) {
    return shift <= 10 ? sext16(v) >> shift : sext16(static_cast<i32>(static_cast<u32>(v) << (16 - shift)));
}

// A coordinate left of the tile (bit 16 of the relative value) clamps to texel 0, one at or beyond the
// tile's far bound to its size; both lose their fraction.
struct Clamped {
    i32 index;
    bool at_edge;
};
inline Clamped clamp_coordinate(i32 relative, bool beyond, i32 size, i32 clamp) {
    if (clamp) {
        if (relative & 0x10000) return {0, true};
        if (beyond) return {size, true};
    }
    return {relative >> 5, false};
}

// U, V, Y in R, G, B to RGB by K0-K3; alpha is Y.
inline void convert_yuv(TexelRegister* out, i32 u, i32 v, i32 y, const ConvertFactors& k) {
    out->r = (y + ((k.k0 * v + 0x80) >> 8)) & 0x1FF;
    out->g = (y + ((k.k1 * u + k.k2 * v + 0x80) >> 8)) & 0x1FF;
    out->b = (y + ((k.k3 * u + 0x80) >> 8)) & 0x1FF;
    out->a = y & 0x1FF;
}

// A texel's four channels as one vector, so that the filter works on all of them at once.
using TexelVector = i32 __attribute__((vector_size(16)));
inline TexelVector as_vector(const TexelRegister& t) {
    TexelVector v;
    std::memcpy(&v, &t, sizeof v);
    return v;
}
inline void store_vector(TexelRegister* out, TexelVector v) { std::memcpy(out, &v, sizeof v); }

// The quad's filter as weights of its four texels out of 32: the lower triangle (sfrac + tfrac below 32)
// interpolates from texel 0, the upper one from texel 3, and the exact centre with `mid_texel` averages
// all four. t0 + ((sfrac (t1 - t0) + tfrac (t2 - t0) + 16) >> 5) is (t0 (32 - sfrac - tfrac) + t1 sfrac +
// t2 tfrac + 16) >> 5 since 32 t0 is a multiple of 32, and likewise for the other two forms.
inline TexelRegister filter(const rdp_fetch::QuadLanes& q, i32 sfrac, i32 tfrac, bool mid, bool lower) {
    i32 w0, w1, w2, w3;
    if (mid) {
        w0 = w1 = w2 = w3 = 8;
    } else if (lower) {
        w0 = 32 - sfrac - tfrac, w1 = sfrac, w2 = tfrac, w3 = 0;
    } else {
        w0 = 0, w1 = 32 - tfrac, w2 = 32 - sfrac, w3 = sfrac + tfrac - 32;
    }
    const __m128i weights01 = _mm_set1_epi32(w0 | (w1 << 16)), weights23 = _mm_set1_epi32(w2 | (w3 << 16));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(q.texels01, weights01), _mm_madd_epi16(q.texels23, weights23));
    const __m128i out = _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(16)), 5), _mm_set1_epi32(0x1FF));
    TexelRegister r;
    std::memcpy(&r, &out, sizeof r);
    return r;
}

// R and G of a YUV quad are signed 9-bit differences.
inline rdp_fetch::QuadLanes sign_extend_chroma(const rdp_fetch::QuadLanes& q) {
    const __m128i chroma = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
    auto extend = [&](__m128i v) {
        const __m128i signed_lanes = _mm_srai_epi16(_mm_slli_epi16(v, 7), 7);
        return _mm_or_si128(_mm_and_si128(chroma, signed_lanes), _mm_andnot_si128(chroma, v));
    };
    return {extend(q.texels01), extend(q.texels23)};
}

// The same with the weights (R, G) and base (B) of another register: the second cycle's `convert_one`.
inline TexelVector filter_by(TexelVector q0, TexelVector q1, TexelVector q2, TexelVector q3, const TexelRegister& o,
                             bool mid, bool lower) {
    if (mid) return o.b + (((q1 - q0) * o.r + (q2 - q0) * o.g + (q3 - q0 - 1) * 64 + 0xC0) >> 8);
    if (lower) return o.b + (((q1 - q0) * o.r + (q2 - q0) * o.g + 0x80) >> 8);
    return o.b + (((q2 - q3) * o.r + (q1 - q3) * o.g + 0x80) >> 8);
}

template <Variant kVariant>
inline void texture_sample(TexelRegister* out, const TexelRegister* other, i32 s, i32 t, i32 tile) {
    constexpr bool kSecond = kVariant == Variant::Cycle1;
    const RdpGlobals& g = rdp_globals;
    const RenderMode& mode = g.mode;
    const TileDescriptor& d = g.texture.tiles[tile & 7];
    const bool bilerp = kSecond ? mode.bilerp_cycle1 : mode.bilerp_cycle0;
    const bool convert_one = kSecond && mode.convert_one;

    const i32 ss = shift_coordinate(s, d.shift_s);
    const i32 st = shift_coordinate(t, d.shift_t);
    const bool max_s = (ss >> 3) >= d.sh;
    const bool max_t = (st >> 3) >= d.th;
    const i32 sr = ss - d.sl * 8;
    const i32 tr = st - d.tl * 8;

    // Formats 5-7 fetch nothing: their texels are zero, never what an earlier pixel left behind.
    TexelRegister texel = {0, 0, 0, 0};
    if (mode.sample_2x2) {
        const Clamped cs = clamp_coordinate(sr, max_s, d.width, d.clamp_s_effective);
        const Clamped ct = clamp_coordinate(tr, max_t, d.height, d.clamp_t_effective);
        const i32 sfrac = cs.at_edge ? 0 : sr & 0x1F;
        const i32 tfrac = ct.at_edge ? 0 : tr & 0x1F;
        i32 s0 = cs.index, s1 = cs.index + (d.format == 1 ? 2 : 1);
        i32 t0 = ct.index, t1 = ct.index + 1;
        rdp_tex_coord_wrap_mirror(&s0, &s1, &t0, &t1, tile);
        if (bilerp) {
            // The quad of formats 5-7 is zero.
            rdp_fetch::QuadLanes q = rdp_fetch::read_quad(mode.tlut_enable, s0, s1, t0, t1, tile);
            if (d.format == 1) q = sign_extend_chroma(q);
            const bool mid = mode.mid_texel && sfrac == 16 && tfrac == 16;
            const bool lower = ((sfrac + tfrac) & 0x20) == 0;
            if (!convert_one) {
                *out = filter(q, sfrac, tfrac, mid, lower);
                return;
            }
            TexelRegister t[4];
            rdp_fetch::split(q.texels01, &t[0], &t[1]);
            rdp_fetch::split(q.texels23, &t[2], &t[3]);
            const TexelVector filtered =
                filter_by(as_vector(t[0]), as_vector(t[1]), as_vector(t[2]), as_vector(t[3]), *other, mid, lower);
            store_vector(out, filtered & 0x1FF);
            return;
        }
        if (mode.tlut_enable) {
            rdp_texel_read_one_palette(&texel, s0, t0, tile);
        } else {
            rdp_texel_read_one(&texel, s0, t0, tile);
        }
        if (convert_one) texel = *other;
        if (d.format == 1) {
            texel.r = sext9(texel.r);
            texel.g = sext9(texel.g);
        }
        convert_yuv(out, texel.r, texel.g, texel.b, g.regs.convert);
        return;
    }

    // Point sampling.
    i32 s0 = clamp_coordinate(sr, max_s, d.width, d.clamp_s_effective).index;
    i32 t0 = clamp_coordinate(tr, max_t, d.height, d.clamp_t_effective).index;
    i32 unused_s = 0, unused_t = 0;
    rdp_tex_coord_wrap_mirror(&s0, &unused_s, &t0, &unused_t, tile);
    if (mode.tlut_enable) {
        rdp_texel_read_one_palette(&texel, s0, t0, tile);
    } else {
        rdp_texel_read_one(&texel, s0, t0, tile);
    }
    if (bilerp) {
        if (convert_one) {
            const i32 b = other->b;
            *out = {b, b, b, b};
        } else {
            *out = texel;
        }
        return;
    }
    if (convert_one) texel = *other;
    convert_yuv(out, sext9(texel.r), sext9(texel.g), sext9(texel.b), g.regs.convert);
}

}  // namespace rdp_sample

// The first combiner cycle's texel of the pixel, into `texel0`.
inline void rdp_texture_sample_to_texel0(i32 s, i32 t, i32 tile) {
    rdp_sample::texture_sample<rdp_sample::Variant::ToTexel0>(&rdp_globals.texels.texel0, nullptr, s, t, tile);
}

// A first-cycle texel into `out`.
inline void rdp_texture_sample_cycle0(TexelRegister* out, i32 s, i32 t, i32 tile) {
    rdp_sample::texture_sample<rdp_sample::Variant::Cycle0>(out, nullptr, s, t, tile);
}

// A second-cycle texel into `out`; `other` is the first cycle's texel of the same pixel.
inline void rdp_texture_sample_cycle1(TexelRegister* out, const TexelRegister* other, i32 s, i32 t, i32 tile) {
    rdp_sample::texture_sample<rdp_sample::Variant::Cycle1>(out, other, s, t, tile);
}
