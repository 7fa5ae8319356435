// The alpha compare and the blender, inline for the span renderers.
//
// The blender mixes two colours, P and M, weighted by two alpha-like inputs, A and B, all four chosen
// per set by set other modes (`BlenderInputTable`; set 0 serves one-cycle mode). The weights are cut to
// 5 bits and the sum P x a + M x (b + 1) is normalised either by a plain shift (force blend) or through
// `BlendDivideTable`, which divides by the weights' sum.
#pragma once

#include "rdp/dither.h"
#include "rdp/pixel_modes.h"

// The pixel passes when its alpha reaches the threshold: the blend colour's alpha, or with alpha dither
// a fresh random byte. The generator advances only for pixels that get here.
inline bool rdp_alpha_compare_passes(i32 alpha) {
    RdpGlobals& g = rdp_globals;
    const i32 threshold =
        g.mode.alpha_dither_enable ? static_cast<i32>((rdp_noise_step() >> 16) & 0xFF) : g.regs.blend_color.a;
    return alpha >= threshold;
}

// The blend equation of one set into rgb[3]. The one-minus-A cell is written first, so a B input that
// points at it sees this pixel's value. Blending by memory alpha scales the weights by the difference of
// the depth delta codes (`blender_shift_a`, `blender_shift_b`).
inline void rdp_blend_equation(u32 set, i32 rgb[3]) {
    RdpGlobals& g = rdp_globals;
    const BlenderInputTable& t = g.blender.inputs;
    g.blender.one_minus_a = ~*t.a[set] & 0xFF;
    i32 a = *t.a[set] >> 3;
    i32 b = *t.b[set] >> 3;
    if (set == 0 ? g.mode.blend0_reads_memory_alpha : g.mode.blend1_reads_memory_alpha) {
        a = (a >> g.depth.blender_shift_a) & 0x3C;
        b = (b >> g.depth.blender_shift_b) | 3;
    }
    const i32 w = b + 1;
    const i32 p[3] = {*t.p_r[set], *t.p_g[set], *t.p_b[set]};
    const i32 m[3] = {*t.m_r[set], *t.m_g[set], *t.m_b[set]};
    if (g.mode.force_blend) {
        for (int c = 0; c < 3; ++c) rgb[c] = ((p[c] * a + m[c] * w) >> 5) & 0xFF;
        return;
    }
    const u32 row = static_cast<u32>((a & ~3) + (b & ~3) + 4) << 9;
    for (int c = 0; c < 3; ++c) {
        const u32 sum = static_cast<u32>(p[c] * a + m[c] * w);
        rgb[c] = g.tables.BlendDivideTable[(row | ((sum >> 2) & 0x7FF)) & 0x7FFF];
    }
}

// The blender stage of one set: the M colour for colour on coverage without overflow; P when the pixel
// is not blended or is opaque over alpha-over weights; otherwise the blend equation. One-cycle mode runs
// it with set 0, two-cycle mode's second blender cycle with set 1.
template <PixelModes kModes = kPixelModesAsSet>
inline void rdp_blend_stage(u32 set, i32 blend, bool overflow, i32 rgb[3]) {
    RdpGlobals& g = rdp_globals;
    const RenderMode& mode = g.mode;
    const BlenderInputTable& t = g.blender.inputs;
    const bool alpha_over = set == 0 ? mode.blend0_is_alpha_over : mode.blend1_is_alpha_over;
    if (kModes.blend != ModeUse::Off && mode.color_on_coverage && !overflow) {
        rgb[0] = *t.m_r[set];
        rgb[1] = *t.m_g[set];
        rgb[2] = *t.m_b[set];
    } else if (kModes.blend == ModeUse::Off || !blend || (alpha_over && g.combiner.pixel_color.a >= 255)) {
        rgb[0] = *t.p_r[set];
        rgb[1] = *t.p_g[set];
        rgb[2] = *t.p_b[set];
    } else {
        rdp_blend_equation(set, rgb);
    }
}

// Whether an input of blender set `set` reads the memory colour or its alpha.
inline bool rdp_blender_set_reads_memory(u32 set) {
    const BlenderInputTable& t = rdp_globals.blender.inputs;
    const RdpColor& m = rdp_globals.pixel.memory_color;
    auto memory = [&m](const i32* p) { return p == &m.r || p == &m.g || p == &m.b || p == &m.a; };
    return memory(t.p_r[set]) || memory(t.p_g[set]) || memory(t.p_b[set]) || memory(t.a[set]) || memory(t.m_r[set]) ||
           memory(t.m_g[set]) || memory(t.m_b[set]) || memory(t.b[set]);
}

// One-cycle mode: set 0.
template <PixelModes kModes = kPixelModesAsSet>
inline void rdp_blend_pixel_one_cycle(i32 blend, bool overflow, i32 rgb[3]) {
    rdp_blend_stage<kModes>(0, blend, overflow, rgb);
}
