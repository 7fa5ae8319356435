// Set other modes points the blender's inputs; the next primitive's mode change derives the blender
// flags and chooses the span renderers, dither routines and texture-coordinate divide.
#include <gtest/gtest.h>

#include "rdp_fixture.h"

namespace {

// Sends short command lists to an RdpMachine and compares the pointers and flags left in the
// shared rdp_globals with tables of expected values; no pixels are checked. A mode command alone
// only marks the modes as changed, so tests of derived state go through change_modes, whose
// rectangle makes the pending change take effect. Tests that need particular combiner inputs write
// the pointers straight into the globals, after constructing the machine and before change_modes,
// because the choice is made from the pointers in force when the primitive runs.
constexpr RdpGlobals& g = rdp_globals;

// Set other modes, then a primitive so that the mode change runs (outside the initial scissor it draws
// nothing; a 16-bit image keeps fill mode from stopping).
void change_modes(RdpMachine& m, u32 w0, u32 w1 = 0) {
    // The order matters: the rectangle has to follow the mode words, since it is the primitive
    // that triggers the derivation. Its corner values of 4 are 10.2 coordinates, so it reaches
    // only to pixel 1.
    m.run(RdpList().set_color_image(0, 2, 64, 0x100000).set_other_modes(w0, w1).fill_rectangle(4, 4, 0, 0));
    // A failed ASSERT here returns from this helper only; the calling test carries on and checks
    // its expectations against stale state.
    ASSERT_EQ(g.mode.modes_changed, 0);
}

// Packs eight two-bit selectors into the upper half of the second mode word, set 0 above set 1 in
// each pair. Arguments must be 0 to 3, or they spill into the neighbouring field. The low half
// stays zero, which leaves the depth and image-read bits clear, so cycle type 3 can be tested
// without stopping the rasteriser.
u32 blender_selectors(u32 p0, u32 p1, u32 a0, u32 a1, u32 m0, u32 m1, u32 b0, u32 b1) {
    return (p0 << 30) | (p1 << 28) | (a0 << 26) | (a1 << 24) | (m0 << 22) | (m1 << 20) | (b0 << 18) | (b1 << 16);
}

}  // namespace

TEST(RdpBlenderInputs, SetOtherModesPointsEachSelectorAtItsInput) {
    RdpMachine m;
    const BlenderInputTable& t = g.blender.inputs;
    // The two sets differ only at selector 0: set 0 takes the combiner's pixel, while set 1 takes
    // the colour blended by the first pass. The A and B tables below serve both sets.
    const RdpColor* colors[2][4] = {
        {&g.combiner.pixel_color, &g.pixel.memory_color, &g.regs.blend_color, &g.regs.fog_color},
        {&g.blender.blended_color, &g.pixel.memory_color, &g.regs.blend_color, &g.regs.fog_color},
    };
    const i32* alphas[4] = {&g.combiner.pixel_color.a, &g.regs.fog_color.a, &g.span.shade_color.a,
                            &g.blender.constant_zero};
    const i32* betas[4] = {&g.blender.one_minus_a, &g.pixel.memory_color.a, &g.blender.constant_255,
                           &g.blender.constant_zero};
    // Every selector at one value, then P, A, M and B of each set at four different ones.
    struct Case {
        u32 p[2], a[2], mm[2], b[2];
    };
    // The last two cases catch swapped fields that equal selectors would hide. For example, P 0,1,
    // A 2,3, M 3,0 and B 1,2 pack to 0x1BC60000.
    for (const Case c : {Case{{0, 0}, {0, 0}, {0, 0}, {0, 0}}, Case{{1, 1}, {1, 1}, {1, 1}, {1, 1}},
                         Case{{2, 2}, {2, 2}, {2, 2}, {2, 2}}, Case{{3, 3}, {3, 3}, {3, 3}, {3, 3}},
                         Case{{0, 1}, {2, 3}, {3, 0}, {1, 2}}, Case{{3, 2}, {1, 0}, {2, 1}, {0, 3}}}) {
        m.run(RdpList().set_other_modes(
            0, blender_selectors(c.p[0], c.p[1], c.a[0], c.a[1], c.mm[0], c.mm[1], c.b[0], c.b[1])));
        // No primitive follows the command, so the change is still pending, yet the input pointers
        // checked below must already be in place.
        EXPECT_EQ(g.mode.modes_changed, 1);
        for (u32 set = 0; set < 2; ++set) {
            const RdpColor* p = colors[set][c.p[set]];
            const RdpColor* mc = colors[set][c.mm[set]];
            EXPECT_EQ(t.p_r[set], &p->r) << "set " << set << " P " << c.p[set];
            EXPECT_EQ(t.p_g[set], &p->g);
            EXPECT_EQ(t.p_b[set], &p->b);
            EXPECT_EQ(t.m_r[set], &mc->r) << "set " << set << " M " << c.mm[set];
            EXPECT_EQ(t.m_g[set], &mc->g);
            EXPECT_EQ(t.m_b[set], &mc->b);
            EXPECT_EQ(t.a[set], alphas[c.a[set]]) << "set " << set << " A " << c.a[set];
            EXPECT_EQ(t.b[set], betas[c.b[set]]) << "set " << set << " B " << c.b[set];
        }
    }
}

TEST(RdpModeChange, DerivesTheBlenderFlagsForTheCycleType) {
    struct Case {
        // P and M stay 0 throughout. The rows expect alpha over where A and B are both 0, and a
        // memory alpha read where B is 1. The final blend is set 0 in cycle type 0 and set 1 in
        // cycle type 1; the first-blend flag can be set only in cycle type 1, and types 2 and 3
        // clear both.
        u32 cycle_type, a0, a1, b0, b1;
        i32 alpha_over0, alpha_over1, memory0, memory1, final_memory, first_memory;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 0, 0,  1, 1,  0, 0,  0, 0},  // w1 = 0: alpha over in both sets
        {0, 1, 0, 0, 0,  0, 1,  0, 0,  0, 0},  // A not the pixel alpha
        {0, 0, 0, 1, 1,  0, 0,  1, 1,  1, 0},
        {1, 0, 0, 1, 1,  0, 0,  1, 1,  1, 1},
        {1, 0, 0, 0, 1,  1, 0,  0, 1,  1, 0},
        {1, 0, 0, 1, 0,  0, 1,  1, 0,  0, 1},
        {0, 0, 0, 0, 1,  1, 0,  0, 1,  0, 0},
        {2, 0, 0, 1, 1,  0, 0,  1, 1,  0, 0},
        {3, 0, 0, 1, 1,  0, 0,  1, 1,  0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        change_modes(m, c.cycle_type << 20, blender_selectors(0, 0, c.a0, c.a1, 0, 0, c.b0, c.b1));
        const RenderMode& mode = g.mode;
        // Subtracting the array start gives the row index, which works only because c is a
        // reference into cases and not a copy.
        EXPECT_EQ(mode.blend0_is_alpha_over, c.alpha_over0) << "case " << (&c - cases);
        EXPECT_EQ(mode.blend1_is_alpha_over, c.alpha_over1) << "case " << (&c - cases);
        EXPECT_EQ(mode.blend0_reads_memory_alpha, c.memory0) << "case " << (&c - cases);
        EXPECT_EQ(mode.blend1_reads_memory_alpha, c.memory1) << "case " << (&c - cases);
        EXPECT_EQ(mode.final_blend_reads_memory_alpha, c.final_memory) << "case " << (&c - cases);
        EXPECT_EQ(mode.first_blend_reads_memory_alpha, c.first_memory) << "case " << (&c - cases);
    }
}

TEST(RdpModeChange, ChoosesTheDitherRoutinesAndTheDivide) {
    struct Case {
        u32 rgb, alpha, perspective;
        // The RGB select times four plus the alpha select: RGB 2 with alpha 1 gives 9, and 3 with
        // 3 gives 15.
        i32 dither_select;
        RgbDitherFn rgb_routine;
        DitherValueFn value_routine;
        TexCoordDivideFn divide;
    };
    const Case cases[] = {
        {0, 0, 0, 0, rdp_rgb_dither_apply, rdp_dither_values_plain, rdp_tex_coord_no_perspective},
        {2, 1, 1, 9, rdp_rgb_dither_apply, rdp_dither_values_plain, rdp_tex_coord_perspective_divide},
        {1, 2, 0, 6, rdp_rgb_dither_apply, rdp_dither_values_with_noise, rdp_tex_coord_no_perspective},
        {3, 2, 0, 14, rdp_rgb_dither_off, rdp_dither_values_with_noise, rdp_tex_coord_no_perspective},
        {3, 3, 1, 15, rdp_rgb_dither_off, rdp_dither_values_off, rdp_tex_coord_perspective_divide},
        {3, 0, 0, 12, rdp_rgb_dither_off, rdp_dither_values_plain, rdp_tex_coord_no_perspective},
    };
    // One machine serves all rows, so each mode change must also replace the routines the previous
    // row chose.
    RdpMachine m;
    for (const Case& c : cases) {
        change_modes(m, (c.perspective << 19) | (c.rgb << 6) | (c.alpha << 4));
        EXPECT_EQ(g.mode.dither_select, c.dither_select);
        EXPECT_EQ(g.walker.rgb_dither_routine, c.rgb_routine) << "rgb select " << c.rgb;
        EXPECT_EQ(g.walker.dither_value_routine, c.value_routine) << "dither select " << c.dither_select;
        EXPECT_EQ(g.walker.texcoord_divide_routine, c.divide) << "perspective " << c.perspective;
    }
}

// The renderers fetch only the texels the combiner reads; a reader of a selector tests its R entry.
TEST(RdpModeChange, ChoosesTheSpanRenderersByWhatTheCombinerReads) {
    using Slot = const i32*(CombinerInputTable::*)[2];
    struct Case {
        const char* what;
        // Pointer to a member that is an array of two input pointers, one per combiner set; null
        // leaves the inputs as the machine set them up.
        Slot slot;
        u32 set;
        const i32* target;
        SpanRendererFn one_cycle, two_cycle;
        i32 lod_needed_1cycle, lod_needed_2cycle;
    };
    // One-cycle mode runs set 1 only, so a texel read in set 0 leaves its renderer untextured. In
    // two-cycle mode the same selector costs more in set 1: texel 0 needs one texel in set 0 but
    // two in set 1, and texel 1 needs two in set 0 but the next pixel's texel in set 1.
    const Case cases[] = {
        {"nothing", nullptr, 0, nullptr, rdp_draw_spans_1cycle_untextured, rdp_draw_spans_2cycle_untextured, 0, 0},
        {"set 1 sub A texel 0", &CombinerInputTable::r_sub_a, 1, &g.texels.texel0.r, rdp_draw_spans_1cycle_one_texel,
         rdp_draw_spans_2cycle_two_texels, 0, 0},
        {"set 1 multiplier texel 0 alpha", &CombinerInputTable::r_mul, 1, &g.texels.texel0.a,
         rdp_draw_spans_1cycle_one_texel, rdp_draw_spans_2cycle_two_texels, 0, 0},
        {"set 1 alpha add texel 1", &CombinerInputTable::alpha_add, 1, &g.texels.texel1.a,
         rdp_draw_spans_1cycle_next_texel, rdp_draw_spans_2cycle_next_texel, 0, 0},
        {"set 1 sub B texel 1", &CombinerInputTable::r_sub_b, 1, &g.texels.texel1.r, rdp_draw_spans_1cycle_next_texel,
         rdp_draw_spans_2cycle_next_texel, 0, 0},
        {"set 0 add texel 0", &CombinerInputTable::r_add, 0, &g.texels.texel0.r, rdp_draw_spans_1cycle_untextured,
         rdp_draw_spans_2cycle_one_texel, 0, 0},
        {"set 0 alpha sub B texel 1", &CombinerInputTable::alpha_sub_b, 0, &g.texels.texel1.a,
         rdp_draw_spans_1cycle_untextured, rdp_draw_spans_2cycle_two_texels, 0, 0},
        {"set 1 multiplier LOD", &CombinerInputTable::r_mul, 1, &g.span.lod_fraction, rdp_draw_spans_1cycle_one_texel,
         rdp_draw_spans_2cycle_one_texel, 1, 1},
        {"set 0 alpha multiplier LOD", &CombinerInputTable::alpha_mul, 0, &g.span.lod_fraction,
         rdp_draw_spans_1cycle_untextured, rdp_draw_spans_2cycle_one_texel, 0, 1},
        {"set 1 G sub A texel 0 alone", &CombinerInputTable::g_sub_a, 1, &g.texels.texel0.g,
         rdp_draw_spans_1cycle_untextured, rdp_draw_spans_2cycle_untextured, 0, 0},
    };
    for (const Case& c : cases) {
        // A new machine per row keeps the pointer written for one row from counting as a reader in
        // the next.
        RdpMachine m;
        if (c.slot) (g.combiner.inputs.*c.slot)[c.set] = c.target;
        for (u32 cycle_type : {0u, 1u}) {
            change_modes(m, cycle_type << 20);
            // Both renderers are chosen whichever cycle type is active, so both are checked each
            // time; only lod_needed depends on the type.
            EXPECT_EQ(g.walker.span_renderer_1cycle, c.one_cycle) << c.what;
            EXPECT_EQ(g.walker.span_renderer_2cycle, c.two_cycle) << c.what;
            EXPECT_EQ(g.mode.lod_needed, cycle_type == 0 ? c.lod_needed_1cycle : c.lod_needed_2cycle)
                << c.what << ", cycle type " << cycle_type;
        }
    }
    RdpMachine m;
    // The enable bit alone makes the LOD needed, even with no combiner input reading it.
    change_modes(m, 1u << 16);  // lod_enable
    EXPECT_EQ(g.mode.lod_needed, 1);
}

// The noise is refreshed per pixel when the active combiner's sub A reads it; a change of the cycle type
// alone chooses again.
TEST(RdpModeChange, TheNoiseRoutineFollowsTheActiveCombinerSets) {
    const DitherValueFn noise = rdp_dither_values_with_noise, plain = rdp_dither_values_plain;
    // Ending on type 0 again shows that the choice made for the earlier types does not stick.
    const u32 cycle_types[] = {0, 1, 2, 3, 0};
    const DitherValueFn expected[2][5] = {
        {plain, noise, plain, plain, plain},  // noise in set 0's sub A: read in the first of two cycles only
        {noise, noise, plain, plain, noise},  // noise in set 1's sub A
    };
    for (u32 set : {0u, 1u}) {
        RdpMachine m;
        // Written once and kept through all five steps. The mode words leave the dither selects at
        // 0, which by themselves choose the plain routine, so the noise routine can come only from
        // this input.
        g.combiner.inputs.r_sub_a[set] = &g.dither.noise_register;
        for (u32 i = 0; i < 5; ++i) {
            change_modes(m, cycle_types[i] << 20);
            EXPECT_EQ(g.walker.dither_value_routine, expected[set][i]) << "set " << set << ", step " << i;
        }
    }
}
