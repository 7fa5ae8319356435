// The colour combiner's evaluation, inline for the span renderers: (A - B) x C + D per channel on the
// inputs that set combine pointed the `CombinerInputTable` at, then the pixel colour and alpha rules.
//
// Every input holds a 9-bit value. Sub A, sub B and add read it with the sign rule of `SignExtend9Table`
// (384-511 are negative), the multiplier with the sign in bit 8 alone (256-511 are negative), so 300
// counts as +300 in a sum and as -212 as a factor. The one-cycle renderers evaluate the cycle-1 entries
// once per pixel (`rdp_combine_pixel_one_cycle`); the two-cycle renderers evaluate both cycles with the
// texel shift between them (`rdp_combine_pixel_two_cycle`, rdp/combiner.cpp).
#pragma once

#include "rdp/pixel_modes.h"

// One evaluated cycle: the 17-bit colour values, which the chroma key reads, and the 9-bit alpha.
struct CombinerCycle {
    i32 rgb[3];
    i32 a;
};

inline i32 rdp_combiner_term(i32 value) { return rdp_globals.tables.SignExtend9Table[value & 0x1FF]; }
inline i32 rdp_combiner_factor(i32 value) {
    const i32 v = value & 0x1FF;
    return v - ((v & 0x100) << 1);
}

// (A - B) x C + D x 256 + 128 of one channel, before its cut to 17 or 9 bits. A multiplier pointing at
// the constant zero leaves only the add term, whose low 17 bits are the input's 9 bits and 128; the
// products fit 32 bits (at most 767 x 256).
inline i32 rdp_combiner_channel(const i32* sub_a, const i32* sub_b, const i32* mul, const i32* add) {
    if (mul == &rdp_globals.blender.constant_zero) return ((*add & 0x1FF) << 8) | 128;
    const i32 base = rdp_combiner_term(*add) * 256 + 128;
    return (rdp_combiner_term(*sub_a) - rdp_combiner_term(*sub_b)) * rdp_combiner_factor(*mul) + base;
}

// The entries of cycle k (0 or 1) of the table, R, G, B and alpha: taken once per primitive by the
// one-cycle renderer, once per evaluation otherwise. A channel that adds its own shade channel alone
// (multiplier zero) is marked, so that it takes the shade value the renderer holds.
struct CombinerCycleInputs {
    struct Channel {
        const i32* sub_a;
        const i32* sub_b;
        const i32* mul;
        const i32* add;
        bool shade_alone;

        Channel(const i32* sa, const i32* sb, const i32* m, const i32* ad, const i32* shade)
            : sub_a(sa),
              sub_b(sb),
              mul(m),
              add(ad),
              shade_alone(m == &rdp_globals.blender.constant_zero && ad == shade) {}

        template <bool kAnyShadeAlone>
        [[gnu::always_inline]] i32 evaluate(i32 shade) const {
            if (kAnyShadeAlone && shade_alone) return ((shade & 0x1FF) << 8) | 128;
            return rdp_combiner_channel(sub_a, sub_b, mul, add);
        }
    };
    Channel r, g, b, a;
    bool any_shade_alone;

    explicit CombinerCycleInputs(u32 k)
        : r(rdp_globals.combiner.inputs.r_sub_a[k], rdp_globals.combiner.inputs.r_sub_b[k],
            rdp_globals.combiner.inputs.r_mul[k], rdp_globals.combiner.inputs.r_add[k],
            &rdp_globals.span.shade_color.r),
          g(rdp_globals.combiner.inputs.g_sub_a[k], rdp_globals.combiner.inputs.g_sub_b[k],
            rdp_globals.combiner.inputs.g_mul[k], rdp_globals.combiner.inputs.g_add[k],
            &rdp_globals.span.shade_color.g),
          b(rdp_globals.combiner.inputs.b_sub_a[k], rdp_globals.combiner.inputs.b_sub_b[k],
            rdp_globals.combiner.inputs.b_mul[k], rdp_globals.combiner.inputs.b_add[k],
            &rdp_globals.span.shade_color.b),
          a(rdp_globals.combiner.inputs.alpha_sub_a[k], rdp_globals.combiner.inputs.alpha_sub_b[k],
            rdp_globals.combiner.inputs.alpha_mul[k], rdp_globals.combiner.inputs.alpha_add[k],
            &rdp_globals.span.shade_color.a),
          any_shade_alone(r.shade_alone || g.shade_alone || b.shade_alone || a.shade_alone) {}

    // With `shade` the shade colour as `shade_color` holds it. Every input is read before anything is
    // written, so an input naming `combined_color` sees the result of the cycle before.
    [[gnu::always_inline]] CombinerCycle evaluate(const RdpColor& shade) const {
        return any_shade_alone ? evaluate_channels<true>(shade) : evaluate_channels<false>(shade);
    }

    template <bool kAnyShadeAlone>
    [[gnu::always_inline]] CombinerCycle evaluate_channels(const RdpColor& shade) const {
        CombinerCycle c;
        c.rgb[0] = r.evaluate<kAnyShadeAlone>(shade.r) & 0x1FFFF;
        c.rgb[1] = g.evaluate<kAnyShadeAlone>(shade.g) & 0x1FFFF;
        c.rgb[2] = b.evaluate<kAnyShadeAlone>(shade.b) & 0x1FFFF;
        c.a = (a.evaluate<kAnyShadeAlone>(shade.a) >> 8) & 0x1FF;
        return c;
    }
};

// Cycle k (0 or 1) with its entries of the table, every channel by its pointers.
[[gnu::always_inline]] inline CombinerCycle rdp_combiner_evaluate(u32 k) {
    return CombinerCycleInputs(k).evaluate_channels<false>(rdp_globals.span.shade_color);
}

inline void rdp_combiner_store(const CombinerCycle& c) {
    RdpColor& combined = rdp_globals.combiner.combined_color;
    combined.r = c.rgb[0] >> 8;
    combined.g = c.rgb[1] >> 8;
    combined.b = c.rgb[2] >> 8;
    combined.a = c.a;
}

// The chroma key of a cycle: how far inside the key's width the colour lies, as an alpha.
inline i32 rdp_chroma_key(const CombinerCycle& c) {
    const KeyRegisters& key = rdp_globals.regs.key;
    auto inside = [](i32 v, i32 width) {
        const i32 d = v - ((v & 0x10000) << 1);  // sign-extended from bit 16
        return width * 16 - (d < 0 ? -d : d);
    };
    const i32 kr = inside(c.rgb[0], key.width_r), kg = inside(c.rgb[1], key.width_g);
    const i32 kb = inside(c.rgb[2], key.width_b);
    i32 k = kr < 255 ? kr : 255;
    k = kg < k ? kg : k;
    k = kb < k ? kb : k;
    return k > 0 ? k : 0;
}

// The clamped combined alpha, 255 counting as 256 so that an opaque alpha keeps the coverage whole.
inline i32 rdp_combiner_alpha_weight(i32 combined_alpha) {
    const i32 p = rdp_globals.tables.Clamp9To8Table[combined_alpha & 0x1FF];
    return p == 255 ? 256 : p;
}

// An alpha plus its dither value, 255 when the sum reaches bit 8.
inline i32 rdp_add_alpha_dither(i32 alpha, i32 dither) {
    const i32 sum = alpha + dither;
    return (sum & 0x100) ? 255 : sum;
}

// The end of the last cycle, k: its result becomes `combined_color`, then the pixel colour and alpha
// follow: the clamped colour, or with the chroma key the values behind the cycle's R, G, B sub A
// entries (read before `combined_color` changes); then coverage times alpha, alpha from coverage, the
// key alpha or the dithered alpha; last the dither of the shade alpha, which the blender reads and the
// combiner has read undithered.
template <PixelModes kModes = kPixelModesAsSet>
[[gnu::always_inline]] inline void rdp_combiner_finish_pixel(const CombinerCycle& c, u32 k, i32 alpha_dither,
                                                             u32* coverage) {
    RdpGlobals& g = rdp_globals;
    const RenderMode& mode = g.mode;
    const i32* clamp = g.tables.Clamp9To8Table;
    RdpColor& pixel = g.combiner.pixel_color;
    const bool key = rdp_mode_on(kModes.alpha_rules, mode.key_enable);
    const bool coverage_times_alpha = rdp_mode_on(kModes.alpha_rules, mode.coverage_times_alpha);
    if (key) {
        const CombinerInputTable& t = g.combiner.inputs;
        pixel.r = clamp[*t.r_sub_a[k] & 0x1FF];
        pixel.g = clamp[*t.g_sub_a[k] & 0x1FF];
        pixel.b = clamp[*t.b_sub_a[k] & 0x1FF];
        g.combiner.key_alpha = rdp_chroma_key(c);
    } else {
        pixel.r = clamp[(c.rgb[0] >> 8) & 0x1FF];
        pixel.g = clamp[(c.rgb[1] >> 8) & 0x1FF];
        pixel.b = clamp[(c.rgb[2] >> 8) & 0x1FF];
    }
    rdp_combiner_store(c);
    const i32 p = rdp_combiner_alpha_weight(c.a);
    const i32 t = (p * static_cast<i32>(*coverage) + 4) >> 3;
    if (coverage_times_alpha) *coverage = static_cast<u32>(t >> 5) & 0xF;
    if (rdp_mode_on(kModes.alpha_rules, mode.alpha_from_coverage)) {
        const i32 a = coverage_times_alpha ? t : static_cast<i32>(*coverage) * 32;
        pixel.a = a < 255 ? a : 255;
    } else if (key) {
        pixel.a = g.combiner.key_alpha;
    } else {
        pixel.a = rdp_add_alpha_dither(p, alpha_dither);
    }
    RdpColor& shade = g.span.shade_color;
    shade.a = rdp_add_alpha_dither(shade.a, alpha_dither);
}

// One-cycle mode: the cycle-1 entries once. The alpha compare then reads the pixel alpha.
template <PixelModes kModes = kPixelModesAsSet>
inline void rdp_combine_pixel_one_cycle(i32 alpha_dither, u32* coverage) {
    rdp_combiner_finish_pixel<kModes>(rdp_combiner_evaluate(1), 1, alpha_dither, coverage);
}
