// The mode change: after set other modes or set combine, the next primitive re-derives the blender
// flags and chooses its span renderers, dither routines and texture-coordinate divide here, once, so that
// no pixel tests the modes they stand for. The renderers are chosen by what the combiner reads: a set
// that names no texel register gets a renderer that fetches no texels.
#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

// Whether combiner set `set` reads the texel register `texel`.
bool set_reads_texel(u32 set, const TexelRegister& texel) {
    const CombinerInputTable& t = g.combiner.inputs;
    const i32* red = &texel.r;
    const i32* alpha = &texel.a;
    return t.r_sub_a[set] == red || t.r_sub_b[set] == red || t.r_mul[set] == red || t.r_add[set] == red ||
           t.r_mul[set] == alpha || t.alpha_sub_a[set] == alpha || t.alpha_sub_b[set] == alpha ||
           t.alpha_mul[set] == alpha || t.alpha_add[set] == alpha;
}

bool multiplier_reads_lod(u32 set) {
    const CombinerInputTable& t = g.combiner.inputs;
    return t.r_mul[set] == &g.span.lod_fraction || t.alpha_mul[set] == &g.span.lod_fraction;
}

bool sub_a_reads_noise(u32 set) { return g.combiner.inputs.r_sub_a[set] == &g.dither.noise_register; }

void derive_blender_flags() {
    RenderMode& mode = g.mode;
    const BlenderInputTable& t = g.blender.inputs;
    const i32* one_minus_a = &g.blender.one_minus_a;
    const i32* pixel_alpha = &g.combiner.pixel_color.a;
    const i32* memory_alpha = &g.pixel.memory_color.a;
    mode.blend0_is_alpha_over = t.b[0] == one_minus_a && t.a[0] == pixel_alpha;
    mode.blend1_is_alpha_over = t.b[1] == one_minus_a && t.a[1] == pixel_alpha;
    mode.blend0_reads_memory_alpha = t.b[0] == memory_alpha;
    mode.blend1_reads_memory_alpha = t.b[1] == memory_alpha;
    mode.final_blend_reads_memory_alpha = mode.cycle_type == 0   ? mode.blend0_reads_memory_alpha
                                          : mode.cycle_type == 1 ? mode.blend1_reads_memory_alpha
                                                                 : 0;
    mode.first_blend_reads_memory_alpha = mode.cycle_type == 1 && mode.blend0_reads_memory_alpha;
}

void choose_span_renderers() {
    const bool set0_texel0 = set_reads_texel(0, g.texels.texel0);
    const bool set0_texel1 = set_reads_texel(0, g.texels.texel1);
    const bool set1_texel0 = set_reads_texel(1, g.texels.texel0);
    const bool set1_texel1 = set_reads_texel(1, g.texels.texel1);
    const bool set0_lod = multiplier_reads_lod(0);
    const bool set1_lod = multiplier_reads_lod(1);
    RdpWalkerState& w = g.walker;

    if (set1_texel1) {
        w.span_renderer_1cycle = rdp_draw_spans_1cycle_next_texel;
    } else if (set1_texel0 || set1_lod) {
        w.span_renderer_1cycle = rdp_draw_spans_1cycle_one_texel;
    } else {
        w.span_renderer_1cycle = rdp_draw_spans_1cycle_untextured;
    }

    if (set1_texel1) {
        w.span_renderer_2cycle = rdp_draw_spans_2cycle_next_texel;
    } else if (set1_texel0 || set0_texel1) {
        w.span_renderer_2cycle = rdp_draw_spans_2cycle_two_texels;
    } else if (set0_texel0 || set0_lod || set1_lod) {
        w.span_renderer_2cycle = rdp_draw_spans_2cycle_one_texel;
    } else {
        w.span_renderer_2cycle = rdp_draw_spans_2cycle_untextured;
    }
}

}  // namespace

void rdp_mode_change() {
    RenderMode& mode = g.mode;
    RdpWalkerState& w = g.walker;
    derive_blender_flags();

    mode.dither_select = mode.rgb_dither_select * 4 + mode.alpha_dither_select;
    w.rgb_dither_routine = mode.rgb_dither_select == 3 ? rdp_rgb_dither_off : rdp_rgb_dither_apply;
    w.texcoord_divide_routine = TexCoordDivideTable[mode.perspective_enable];
    choose_span_renderers();

    // The noise is refreshed per pixel only where something reads it: the active combiner's sub A, or
    // the alpha dither.
    const bool combiner_reads_noise = mode.cycle_type == 0   ? sub_a_reads_noise(1)
                                      : mode.cycle_type == 1 ? sub_a_reads_noise(0) || sub_a_reads_noise(1)
                                                             : false;
    if (combiner_reads_noise || mode.alpha_dither_select == 2) {
        w.dither_value_routine = rdp_dither_values_with_noise;
    } else if (mode.dither_select == 15) {
        w.dither_value_routine = rdp_dither_values_off;
    } else {
        w.dither_value_routine = rdp_dither_values_plain;
    }

    const bool multiplier_reads_lod_fraction = mode.cycle_type == 0 ? multiplier_reads_lod(1)
                                               : mode.cycle_type == 1
                                                   ? multiplier_reads_lod(0) || multiplier_reads_lod(1)
                                                   : false;
    mode.lod_needed = mode.lod_enable || multiplier_reads_lod_fraction;
    mode.modes_changed = 0;
}
