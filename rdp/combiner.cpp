// The colour combiner: set combine (command 0x3C) and the two-cycle evaluation of a pixel.
//
// Set combine resolves its sixteen selectors into pointers once, so that a pixel reads each input with
// one indirection and decodes nothing. A colour register points the R, G and B entries at its three
// channels; an alpha or a single value points all three at that one value. Entry [0] of each slot is
// cycle 0, entry [1] cycle 1, which also serves one-cycle mode.
#include "rdp/combiner.h"

#include "rdp/combiner_vector.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

// The R, G and B entries of one input of one cycle.
struct ColorEntries {
    const i32** r;
    const i32** gr;
    const i32** b;
};

void point_color(ColorEntries e, const i32* r, const i32* gr, const i32* b) {
    *e.r = r;
    *e.gr = gr;
    *e.b = b;
}
void point_color(ColorEntries e, const RdpColor& c) { point_color(e, &c.r, &c.g, &c.b); }
void point_value(ColorEntries e, const i32* v) { point_color(e, v, v, v); }

// Selectors 0-5 name the same registers in every colour input.
bool point_common_color(ColorEntries e, u32 selector) {
    switch (selector) {
        case 0: point_color(e, g.combiner.combined_color); return true;
        case 1: point_color(e, g.texels.texel0); return true;
        case 2: point_color(e, g.texels.texel1); return true;
        case 3: point_color(e, g.regs.primitive_color); return true;
        case 4: point_color(e, g.span.shade_color); return true;
        case 5: point_color(e, g.regs.env_color); return true;
        default: return false;
    }
}

// RGB sub A (4 bits): 6 the constant one, 7 the noise, 8-15 zero.
void select_rgb_sub_a(ColorEntries e, u32 selector) {
    if (point_common_color(e, selector)) return;
    if (selector == 6) return point_value(e, &g.combiner.constant_one);
    if (selector == 7) return point_value(e, &g.dither.noise_register);
    point_value(e, &g.blender.constant_zero);
}

// RGB sub B (4 bits): 6 the key centre, 7 K4, 8-15 zero.
void select_rgb_sub_b(ColorEntries e, u32 selector) {
    const KeyRegisters& key = g.regs.key;
    if (point_common_color(e, selector)) return;
    if (selector == 6) return point_color(e, &key.center_r, &key.center_g, &key.center_b);
    if (selector == 7) return point_value(e, &g.regs.convert.k4);
    point_value(e, &g.blender.constant_zero);
}

// RGB add (3 bits): 6 the constant one, 7 zero.
void select_rgb_add(ColorEntries e, u32 selector) {
    if (point_common_color(e, selector)) return;
    point_value(e, selector == 6 ? &g.combiner.constant_one : &g.blender.constant_zero);
}

// Alpha multiplier (3 bits): 0 the LOD fraction, 1-5 the alphas, 6 the primitive LOD fraction, 7 zero.
const i32* alpha_multiplier_input(u32 selector) {
    switch (selector & 7) {
        case 0: return &g.span.lod_fraction;
        case 1: return &g.texels.texel0.a;
        case 2: return &g.texels.texel1.a;
        case 3: return &g.regs.primitive_color.a;
        case 4: return &g.span.shade_color.a;
        case 5: return &g.regs.env_color.a;
        case 6: return &g.regs.primitive_lod_fraction;
        default: return &g.blender.constant_zero;
    }
}

}  // namespace

// RGB multiplier (5 bits): 6 the key scale, 7 the combined alpha, 8-12 the alphas, 13 and 14 the LOD
// fractions, 15 K5, 16-31 zero.
void rdp_combiner_select_rgb_multiplier(const i32** r, const i32** gr, const i32** b, u32 selector) {
    const ColorEntries e{r, gr, b};
    const KeyRegisters& key = g.regs.key;
    const u32 s = selector & 0x1F;
    if (point_common_color(e, s)) return;
    const i32* v;
    switch (s) {
        case 6: return point_color(e, &key.scale_r, &key.scale_g, &key.scale_b);
        case 7: v = &g.combiner.combined_color.a; break;
        case 8: v = &g.texels.texel0.a; break;
        case 9: v = &g.texels.texel1.a; break;
        case 10: v = &g.regs.primitive_color.a; break;
        case 11: v = &g.span.shade_color.a; break;
        case 12: v = &g.regs.env_color.a; break;
        case 13: v = &g.span.lod_fraction; break;
        case 14: v = &g.regs.primitive_lod_fraction; break;
        case 15: v = &g.regs.convert.k5; break;
        default: v = &g.blender.constant_zero; break;
    }
    point_value(e, v);
}

// Alpha sub A, sub B and add (3 bits): the alphas of combined, texel 0 and 1, primitive, shade and
// environment, then the constant one and zero.
void rdp_combiner_select_alpha_input(const i32** entry, u32 selector) {
    switch (selector & 7) {
        case 0: *entry = &g.combiner.combined_color.a; break;
        case 1: *entry = &g.texels.texel0.a; break;
        case 2: *entry = &g.texels.texel1.a; break;
        case 3: *entry = &g.regs.primitive_color.a; break;
        case 4: *entry = &g.span.shade_color.a; break;
        case 5: *entry = &g.regs.env_color.a; break;
        case 6: *entry = &g.combiner.constant_one; break;
        default: *entry = &g.blender.constant_zero; break;
    }
}

void rdp_cmd_set_combine(u32 w0, u32 w1, u32, u32) {
    CombinerInputTable& t = g.combiner.inputs;
    auto sub_a = [&](u32 k) { return ColorEntries{&t.r_sub_a[k], &t.g_sub_a[k], &t.b_sub_a[k]}; };
    auto sub_b = [&](u32 k) { return ColorEntries{&t.r_sub_b[k], &t.g_sub_b[k], &t.b_sub_b[k]}; };
    auto add = [&](u32 k) { return ColorEntries{&t.r_add[k], &t.g_add[k], &t.b_add[k]}; };

    select_rgb_sub_a(sub_a(0), rdp_field(w0, 20, 4));
    rdp_combiner_select_rgb_multiplier(&t.r_mul[0], &t.g_mul[0], &t.b_mul[0], rdp_field(w0, 15, 5));
    rdp_combiner_select_alpha_input(&t.alpha_sub_a[0], rdp_field(w0, 12, 3));
    t.alpha_mul[0] = alpha_multiplier_input(rdp_field(w0, 9, 3));
    select_rgb_sub_a(sub_a(1), rdp_field(w0, 5, 4));
    rdp_combiner_select_rgb_multiplier(&t.r_mul[1], &t.g_mul[1], &t.b_mul[1], rdp_field(w0, 0, 5));

    select_rgb_sub_b(sub_b(0), rdp_field(w1, 28, 4));
    select_rgb_sub_b(sub_b(1), rdp_field(w1, 24, 4));
    rdp_combiner_select_alpha_input(&t.alpha_sub_a[1], rdp_field(w1, 21, 3));
    t.alpha_mul[1] = alpha_multiplier_input(rdp_field(w1, 18, 3));
    select_rgb_add(add(0), rdp_field(w1, 15, 3));
    rdp_combiner_select_alpha_input(&t.alpha_sub_b[0], rdp_field(w1, 12, 3));
    rdp_combiner_select_alpha_input(&t.alpha_add[0], rdp_field(w1, 9, 3));
    select_rgb_add(add(1), rdp_field(w1, 6, 3));
    rdp_combiner_select_alpha_input(&t.alpha_sub_b[1], rdp_field(w1, 3, 3));
    rdp_combiner_select_alpha_input(&t.alpha_add[1], rdp_field(w1, 0, 3));

    g.mode.modes_changed = 1;
}

// Two cycles, with the inputs read from the table for this pixel alone.
void rdp_combine_pixel_two_cycle(i32 alpha_dither, u32* coverage, i32* alpha_compare_value) {
    __m128i shade;
    std::memcpy(&shade, &rdp_globals.span.shade_color, sizeof shade);
    CombinerVector().combine_pixel(shade, alpha_dither, coverage, alpha_compare_value);
}
