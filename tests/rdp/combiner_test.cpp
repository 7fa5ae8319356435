// The colour combiner: set combine's pointers, the equation with its two sign rules and the clamp, the
// pixel alpha rules, and the two-cycle evaluation on four channels at once.
#include "rdp/combiner.h"

#include <gtest/gtest.h>

#include <random>

#include "rdp/combiner_ahead.h"
#include "rdp/combiner_vector.h"
#include "rdp/span_1cycle.h"
#include "rdp_encode.h"

namespace {

RdpGlobals& g = rdp_globals;

// Points every cycle-1 input of R and alpha at the given values.
struct Inputs {
    // Read as (A - B) x C + D, and rows fill them in that order. The input table keeps the
    // addresses of these members, so the object has to stay alive and in place until the combine
    // call has run.
    i32 sub_a, sub_b, mul, add;
    // k is the cycle's index in the table, and the one-cycle tests use entry 1. All four channels
    // get the same four addresses, so red, green, blue and alpha must come out equal.
    void point(u32 k) {
        CombinerInputTable& t = g.combiner.inputs;
        for (const i32** slot : {t.r_sub_a, t.g_sub_a, t.b_sub_a, t.alpha_sub_a}) slot[k] = &sub_a;
        for (const i32** slot : {t.r_sub_b, t.g_sub_b, t.b_sub_b, t.alpha_sub_b}) slot[k] = &sub_b;
        for (const i32** slot : {t.r_mul, t.g_mul, t.b_mul, t.alpha_mul}) slot[k] = &mul;
        for (const i32** slot : {t.r_add, t.g_add, t.b_add, t.alpha_add}) slot[k] = &add;
    }
};

void set_modes(const OtherModes& modes) { rdp_cmd_set_render_mode(modes.w0(), modes.w1(), 0x2F, 2); }

}  // namespace

// The results follow from ((A - B) x C + D x 256 + 128) >> 8, kept to 9 bits. In the second row
// -255 x 255 + 128 = -64897, shifted gives -254, and its low 9 bits are 258. In the fourth, 300 as
// a factor is 300 - 512 = -212: 100 x -212 + 128 = -21072, shifted gives -83, which reads as 429.
TEST(RdpCombiner, EquationSignRulesAndClamp) {
    struct Case {
        Inputs in;
        i32 combined, clamped;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {{200, 0, 128, 0},   100, 100, "(200 - 0) x 128 / 256"},
        {{0, 255, 255, 0},   258, 255, "a negative product wraps to 9 bits: 256-383 clamp to 255"},
        {{300, 0, 255, 0},   299, 255, "300 counts as +300 in sub A"},
        {{100, 0, 300, 0},   429, 0,   "300 counts as -212 as a multiplier; 384-511 clamp to 0"},
        {{0x1A0, 0, 256, 0}, 96,  96,  "0x1A0 is -96 in a sum, 256 is -256 as a factor"},
        {{7, 3, 0, 300},     300, 255, "a zero factor leaves the add term"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        // A local copy, since the row is const and the table needs an address that holds through
        // the call below.
        Inputs in = c.in;
        in.point(1);
        u32 coverage = 8;
        rdp_combine_pixel_one_cycle(0, &coverage);
        // combined_color keeps the 9-bit result as it wrapped, because a later cycle may read it;
        // only pixel_color is clamped.
        EXPECT_EQ(g.combiner.combined_color.r, c.combined) << c.what;
        EXPECT_EQ(g.combiner.combined_color.b, c.combined) << c.what;
        EXPECT_EQ(g.combiner.combined_color.a, c.combined) << c.what;
        EXPECT_EQ(g.combiner.pixel_color.g, c.clamped) << c.what;
    }
}

// 256 is one in the combiner's 9-bit scale. It lies in 256-383, so the clamp brings it to 255.
TEST(RdpCombiner, StartUpTableIsOpaqueWhite) {
    RdpMachine m;
    u32 coverage = 8;
    rdp_combine_pixel_one_cycle(0, &coverage);
    EXPECT_EQ(g.combiner.combined_color.r, 256);
    const RdpColor& p = g.combiner.pixel_color;
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.a, 255);
}

// Nothing is written between the two calls, so the second can only take its A from the first's
// result: (200 x 128 + 128) >> 8 = 100, then (100 x 128 + 128) >> 8 = 50.
TEST(RdpCombiner, OneCycleCombinedInputIsThePreviousPixel) {
    RdpMachine m;
    const CombineMode c{.rgb_sub_a_1 = Cc::kCombined, .rgb_mul_1 = Cc::kPrimitive};
    rdp_cmd_set_combine(c.w0(), c.w1(), 0x3C, 2);
    g.regs.primitive_color = {128, 128, 128, 0};
    g.combiner.combined_color.r = 200;
    u32 coverage = 8;
    rdp_combine_pixel_one_cycle(0, &coverage);
    EXPECT_EQ(g.combiner.combined_color.r, 100);
    rdp_combine_pixel_one_cycle(0, &coverage);
    EXPECT_EQ(g.combiner.combined_color.r, 50);
}

// Set combine points each selector's entries at its register; fields are cut at their own bits.
TEST(RdpCombiner, SetCombinePointsEverySlot) {
    RdpMachine m;
    // Neighbouring fields get different selectors, so a field cut one bit off or swapped between
    // the cycles lands on another register.
    const CombineMode mode{.rgb_sub_a_0 = Cc::kNoise,
                           .rgb_mul_0 = Cc::kLodFraction,
                           .alpha_sub_a_0 = Cc::kShade,
                           .alpha_mul_0 = Cc::kAlphaMulLod,
                           .rgb_sub_a_1 = Cc::kTexel1,
                           .rgb_mul_1 = Cc::kKeyScale,
                           .rgb_sub_b_0 = Cc::kKeyCenter,
                           .rgb_sub_b_1 = Cc::kK4,
                           .alpha_sub_a_1 = Cc::kAlphaOne,
                           .alpha_mul_1 = Cc::kAlphaMulPrimitiveLod,
                           .rgb_add_0 = Cc::kEnvironment,
                           .alpha_sub_b_0 = Cc::kTexel0,
                           .alpha_add_0 = Cc::kCombined,
                           .rgb_add_1 = Cc::kAddOne,
                           .alpha_sub_b_1 = Cc::kPrimitive,
                           .alpha_add_1 = Cc::kAlphaZero};
    // Cleared first, so that the 1 below can only come from the command.
    g.mode.modes_changed = 0;
    rdp_cmd_set_combine(mode.w0(), mode.w1(), 0x3C, 2);
    EXPECT_EQ(g.mode.modes_changed, 1);

    // The checks compare addresses, not contents. Two registers that happen to hold the same
    // number cannot pass for each other.
    const CombinerInputTable& t = g.combiner.inputs;
    const KeyRegisters& key = g.regs.key;
    // slot holds the R, G and B arrays of one input kind, and k picks the cycle's entry in each.
    struct Colour {
        const char* what;
        const i32* const* slot[3];
        u32 k;
        const i32* expected[3];
    };
    // Colour registers and key values must give each channel its own member. Single values such as
    // the noise, the LOD fraction, K4 and the constant one must give all three channels the same
    // address.
    const Colour colours[] = {
        {"rgb sub a 0",
         {t.r_sub_a, t.g_sub_a, t.b_sub_a},
         0,
         {&g.dither.noise_register, &g.dither.noise_register, &g.dither.noise_register}},
        {"rgb mul 0",
         {t.r_mul, t.g_mul, t.b_mul},
         0,
         {&g.span.lod_fraction, &g.span.lod_fraction, &g.span.lod_fraction}},
        {"rgb sub a 1",
         {t.r_sub_a, t.g_sub_a, t.b_sub_a},
         1,
         {&g.texels.texel1.r, &g.texels.texel1.g, &g.texels.texel1.b}},
        {"rgb mul 1", {t.r_mul, t.g_mul, t.b_mul}, 1, {&key.scale_r, &key.scale_g, &key.scale_b}},
        {"rgb sub b 0", {t.r_sub_b, t.g_sub_b, t.b_sub_b}, 0, {&key.center_r, &key.center_g, &key.center_b}},
        {"rgb sub b 1",
         {t.r_sub_b, t.g_sub_b, t.b_sub_b},
         1,
         {&g.regs.convert.k4, &g.regs.convert.k4, &g.regs.convert.k4}},
        {"rgb add 0", {t.r_add, t.g_add, t.b_add}, 0, {&g.regs.env_color.r, &g.regs.env_color.g, &g.regs.env_color.b}},
        {"rgb add 1",
         {t.r_add, t.g_add, t.b_add},
         1,
         {&g.combiner.constant_one, &g.combiner.constant_one, &g.combiner.constant_one}},
    };
    for (const Colour& c : colours)
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(c.slot[ch][c.k], c.expected[ch]) << c.what << " channel " << ch;
    struct Alpha {
        const char* what;
        const i32* actual;
        const i32* expected;
    };
    // The pointers are read out while this array is built, so it has to come after the command.
    // The zero input is the blender's constant_zero, the one input here that lives outside the
    // combiner's own inputs and registers.
    const Alpha alphas[] = {
        {"alpha sub a 0", t.alpha_sub_a[0], &g.span.shade_color.a},
        {"alpha mul 0", t.alpha_mul[0], &g.span.lod_fraction},
        {"alpha sub a 1", t.alpha_sub_a[1], &g.combiner.constant_one},
        {"alpha mul 1", t.alpha_mul[1], &g.regs.primitive_lod_fraction},
        {"alpha sub b 0", t.alpha_sub_b[0], &g.texels.texel0.a},
        {"alpha add 0", t.alpha_add[0], &g.combiner.combined_color.a},
        {"alpha sub b 1", t.alpha_sub_b[1], &g.regs.primitive_color.a},
        {"alpha add 1", t.alpha_add[1], &g.blender.constant_zero},
    };
    for (const Alpha& a : alphas) EXPECT_EQ(a.actual, a.expected) << a.what;
}

// What each selector value names, by input kind (R entries; the zero rows of every kind included).
TEST(RdpCombiner, SelectorTables) {
    RdpMachine m;
    const i32* zero = &g.blender.constant_zero;
    const i32* one = &g.combiner.constant_one;
    // In selector order: values 0 to 5 mean the same six registers for all the colour inputs, and
    // for the alpha inputs except the multiplier, whose 0 is the LOD fraction.
    const RdpColor* common[6] = {&g.combiner.combined_color, &g.texels.texel0,    &g.texels.texel1,
                                 &g.regs.primitive_color,    &g.span.shade_color, &g.regs.env_color};
    const CombinerInputTable& t = g.combiner.inputs;
    auto set = [](const CombineMode& mode) { rdp_cmd_set_combine(mode.w0(), mode.w1(), 0x3C, 2); };
    // Four-bit selectors. Sub A and sub B part ways at 6 (one against the key centre) and 7 (noise
    // against K4), and 8 to 15 must all name zero.
    for (u32 s = 0; s < 16; ++s) {
        set(CombineMode{.rgb_sub_a_1 = s, .rgb_sub_b_1 = s});
        const i32* sub_a = s < 6 ? &common[s]->r : s == 6 ? one : s == 7 ? &g.dither.noise_register : zero;
        const i32* sub_b = s < 6 ? &common[s]->r : s == 6 ? &g.regs.key.center_r : s == 7 ? &g.regs.convert.k4 : zero;
        EXPECT_EQ(t.r_sub_a[1], sub_a) << "sub a " << s;
        EXPECT_EQ(t.r_sub_b[1], sub_b) << "sub b " << s;
    }
    // Selectors 6 to 15 of the colour multiplier, hence the index s - 6: selector 8 is entry 2,
    // the alpha of texel 0, and selector 13 is entry 7, the LOD fraction. From 16 on the five-bit
    // field names zero.
    const i32* mul_alphas[] = {&g.regs.key.scale_r, &g.combiner.combined_color.a, &g.texels.texel0.a,
                               &g.texels.texel1.a,  &g.regs.primitive_color.a,    &g.span.shade_color.a,
                               &g.regs.env_color.a, &g.span.lod_fraction,         &g.regs.primitive_lod_fraction,
                               &g.regs.convert.k5};
    for (u32 s = 0; s < 32; ++s) {
        set(CombineMode{.rgb_mul_1 = s});
        const i32* expected = s < 6 ? &common[s]->r : s < 16 ? mul_alphas[s - 6] : zero;
        EXPECT_EQ(t.r_mul[1], expected) << "mul " << s;
    }
    // Three-bit selectors. One value goes into three fields at once, which is enough because each
    // field is checked through its own slot.
    for (u32 s = 0; s < 8; ++s) {
        set(CombineMode{.alpha_sub_a_1 = s, .alpha_mul_1 = s, .rgb_add_1 = s});
        EXPECT_EQ(t.r_add[1], s < 6 ? &common[s]->r : s == 6 ? one : zero) << "add " << s;
        EXPECT_EQ(t.alpha_sub_a[1], s < 6 ? &common[s]->a : s == 6 ? one : zero) << "alpha " << s;
        const i32* alpha_mul = s == 0   ? &g.span.lod_fraction
                               : s < 6  ? &common[s]->a
                               : s == 6 ? &g.regs.primitive_lod_fraction
                                        : zero;
        EXPECT_EQ(t.alpha_mul[1], alpha_mul) << "alpha mul " << s;
    }
}

// The combined alpha, the coverage and the dither value through the alpha rules.
TEST(RdpCombiner, PixelAlphaRules) {
    // With coverage times alpha, t = (alpha x coverage + 4) >> 3 and the new coverage is t >> 5.
    // Alpha 128 at coverage 8 gives t = 128 and coverage 4. With both modes, 128 and 6 give t =
    // 772 >> 3 = 96, which is the pixel alpha, and coverage 96 >> 5 = 3. Alpha from coverage alone
    // is coverage x 32, so 8 gives 256 and is clamped.
    struct Case {
        OtherModes modes;
        i32 combined_alpha, dither;
        u32 coverage;
        i32 alpha;
        u32 coverage_after;
        const char* what;
    };
    const OtherModes plain;
    const OtherModes times_alpha{.coverage_times_alpha = 1};
    const OtherModes from_coverage{.alpha_from_coverage = 1};
    const OtherModes both{.alpha_from_coverage = 1, .coverage_times_alpha = 1};
    // clang-format off
    const Case cases[] = {
        {times_alpha,   255, 0, 8, 255, 8, "255 counts as 256: coverage 8 stays"},
        {times_alpha,   255, 0, 4, 255, 4, "coverage 4 stays"},
        {times_alpha,   128, 0, 8, 128, 4, "alpha one half halves the coverage"},
        {from_coverage, 0,   0, 8, 255, 8, "coverage 8 gives 256, clamped"},
        {from_coverage, 0,   0, 3, 96,  3, "coverage 3 gives 96"},
        {both,          128, 0, 6, 96,  3, "t = (128 x 6 + 4) >> 3"},
        {plain,         250, 7, 8, 255, 8, "257 has bit 8: 255"},
        {plain,         200, 7, 8, 207, 8, "200 + 7"},
        {plain,         255, 3, 8, 255, 8, "an opaque alpha stays 255"},
        {plain,         400, 5, 8, 5,   8, "384-511 clamp to 0 before the dither"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_modes(c.modes);
        // A zero factor leaves only the add term, so the wanted 9-bit value becomes the combined
        // alpha unchanged, 400 included.
        Inputs in{0, 0, 0, c.combined_alpha};
        in.point(1);
        // Passed by address: the call reads the pixel's coverage, 0 to 8, and writes back the one
        // the alpha rules leave.
        u32 coverage = c.coverage;
        rdp_combine_pixel_one_cycle(c.dither, &coverage);
        EXPECT_EQ(g.combiner.pixel_color.a, c.alpha) << c.what;
        EXPECT_EQ(coverage, c.coverage_after) << c.what;
    }
}

// The numbers show the order of the steps. Were the shade dithered before the combiner read it,
// combined alpha would be 253, and adding the dither of 3 again would make 256 and a pixel alpha
// of 255 in place of 253.
TEST(RdpCombiner, ShadeAlphaIsDitheredAfterTheCombinerReadIt) {
    RdpMachine m;
    const CombineMode c{.alpha_add_1 = Cc::kShade};
    rdp_cmd_set_combine(c.w0(), c.w1(), 0x3C, 2);
    g.span.shade_color.a = 250;
    u32 coverage = 8;
    rdp_combine_pixel_one_cycle(3, &coverage);
    EXPECT_EQ(g.combiner.combined_color.a, 250) << "the combiner reads the undithered shade alpha";
    EXPECT_EQ(g.span.shade_color.a, 253);
    EXPECT_EQ(g.combiner.pixel_color.a, 253) << "and the pixel alpha is dithered once";
    // Set again because the call before has changed the register in place; 252 + 4 then reaches
    // 256.
    g.span.shade_color.a = 252;
    rdp_combine_pixel_one_cycle(4, &coverage);
    EXPECT_EQ(g.span.shade_color.a, 255) << "256 has bit 8: 255";
}

// The key measures how far the 17-bit value v = (A - B) x C + D x 256 + 128 of each channel lies from
// zero against width x 16; the pixel colour is then the sub A value itself, clamped.
TEST(RdpCombiner, ChromaKey) {
    // Each channel gives width x 16 - |v|, and the smallest of the three, held to 0-255, is the
    // key alpha. With width 10 and v = 128 that is 160 - 128 = 32. A - B = -2 times 128 plus 128
    // is -128, stored in 17 bits as 0x1FF80, and must give the same 32. In the last row v = 10 x
    // 64 + 128 = 768: the equation would give 768 >> 8 = 3, yet the pixel shows sub A's 100.
    struct Case {
        i32 width_r, width_g, width_b;
        Inputs in;
        i32 key_alpha, pixel_red;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {255, 255, 255, {0, 1, 128, 0},   255, 0,   "v = 0 on all three: min(min(4080, 255), 4080, 4080)"},
        {0,   0,   0,   {0, 1, 128, 0},   0,   0,   "width 0"},
        {10,  10,  10,  {0, 0, 0, 0},     32,  0,   "v = 128: 160 - 128"},
        {10,  10,  10,  {0, 2, 128, 0},   32,  0,   "v = 0x1FF80 is -128 from bit 16"},
        {4,   4,   4,   {0, 0, 0, 0},     0,   0,   "64 - 128 stops at 0"},
        {255, 9,   255, {0, 1, 128, 0},   144, 0,   "the narrowest channel decides"},
        {255, 255, 255, {300, 0, 0, 0},   255, 255, "the colour bypasses the equation: sub A clamped"},
        {255, 255, 255, {100, 90, 64, 0}, 255, 100, "sub A 100 although the equation gives 3"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_modes(OtherModes{.key_enable = 1});
        g.regs.key.width_r = c.width_r;
        g.regs.key.width_g = c.width_g;
        g.regs.key.width_b = c.width_b;
        Inputs in = c.in;
        // All channels share the same inputs, so only the three widths can make their distances
        // differ, as in the row where width 9 gives 9 x 16 = 144.
        in.point(1);
        u32 coverage = 8;
        rdp_combine_pixel_one_cycle(0, &coverage);
        EXPECT_EQ(g.combiner.key_alpha, c.key_alpha) << c.what;
        EXPECT_EQ(g.combiner.pixel_color.a, c.key_alpha) << c.what << ": the key alpha is the pixel alpha";
        EXPECT_EQ(g.combiner.pixel_color.r, c.pixel_red) << c.what;
    }
}

// texel0 200, primitive 128, environment 40: cycle 0 (texel0 - 0) x prim gives 100, cycle 1
// (combined - env) x prim + env gives 70.
TEST(RdpCombiner, TwoCycleEvaluation) {
    // Colour and alpha run the same sums. Cycle 0 is (200 x 128 + 128) >> 8 = 100, and cycle 1 is
    // ((100 - 40) x 128 + 40 x 256 + 128) >> 8 = 18048 >> 8 = 70. The dither of 5 is added to
    // alpha only, which gives 75 for the pixel and 105 for the compare value.
    const CombineMode mode{.rgb_sub_a_0 = Cc::kTexel0,
                           .rgb_mul_0 = Cc::kPrimitive,
                           .alpha_sub_a_0 = Cc::kTexel0,
                           .alpha_mul_0 = Cc::kPrimitive,
                           .rgb_sub_a_1 = Cc::kCombined,
                           .rgb_mul_1 = Cc::kPrimitive,
                           .rgb_sub_b_0 = Cc::kZero,
                           .rgb_sub_b_1 = Cc::kEnvironment,
                           .alpha_sub_a_1 = Cc::kCombined,
                           .alpha_mul_1 = Cc::kPrimitive,
                           .rgb_add_0 = Cc::kAddZero,
                           .alpha_sub_b_0 = Cc::kAlphaZero,
                           .alpha_add_0 = Cc::kAlphaZero,
                           .rgb_add_1 = Cc::kEnvironment,
                           .alpha_sub_b_1 = Cc::kEnvironment,
                           .alpha_add_1 = Cc::kEnvironment};
    for (const u32 compare : {0u, 1u}) {
        RdpMachine m;
        set_modes(OtherModes{.cycle_type = 1, .alpha_compare_enable = compare});
        rdp_cmd_set_combine(mode.w0(), mode.w1(), 0x3C, 2);
        // The three texels hold different numbers in each channel, so the checks at the end can
        // tell which one was moved where.
        g.texels.texel0 = {200, 200, 200, 200};
        g.texels.texel1 = {11, 12, 13, 14};
        g.texels.next_texel = {21, 22, 23, 24};
        g.regs.primitive_color = {128, 128, 128, 128};
        g.regs.env_color = {40, 40, 40, 40};
        u32 coverage = 8;
        // No alpha can be -1, so finding it afterwards proves that the call left the compare value
        // alone.
        i32 compare_value = -1;
        rdp_combine_pixel_two_cycle(5, &coverage, &compare_value);
        EXPECT_EQ(g.combiner.combined_color.r, 70);
        EXPECT_EQ(g.combiner.combined_color.a, 70);
        EXPECT_EQ(g.combiner.pixel_color.g, 70);
        EXPECT_EQ(g.combiner.pixel_color.a, 75) << "cycle 1's alpha, dithered";
        EXPECT_EQ(compare_value, compare ? 105 : -1) << "cycle 0's alpha, dithered, only with compare on";
        EXPECT_EQ(g.texels.texel0.r, 11) << "texel 1 shifted into texel 0";
        EXPECT_EQ(g.texels.texel1.a, 24) << "the next texel shifted into texel 1";
    }
}

// The second cycle reads the shifted texel 0: texel 1's value before the call.
TEST(RdpCombiner, TwoCycleSecondCycleSeesTheShiftedTexels) {
    RdpMachine m;
    // Both cycles simply add texel 0, and cycle 1 never reads cycle 0's result. A pixel of 200
    // would therefore mean that the shift came too late.
    const CombineMode c{.rgb_add_0 = Cc::kTexel0, .rgb_add_1 = Cc::kTexel0};
    rdp_cmd_set_combine(c.w0(), c.w1(), 0x3C, 2);
    g.texels.texel0 = {200, 200, 200, 200};
    g.texels.texel1 = {90, 91, 92, 93};
    u32 coverage = 8;
    i32 compare_value = 0;
    rdp_combine_pixel_two_cycle(0, &coverage, &compare_value);
    EXPECT_EQ(g.combiner.pixel_color.r, 90);
    EXPECT_EQ(g.combiner.pixel_color.b, 92);
}

// The four-channel evaluation equals the per-channel one: random selectors for both cycles (every kind
// of input: registers, single values, alphas, constants) over random 9-bit values, also those the sign
// rules make negative, and the table's own pointers set apart channel by channel.
TEST(RdpCombiner, FourChannelEvaluationEqualsThePerChannelOne) {
    RdpMachine m;
    std::mt19937 random(0x5EED);
    auto value = [&] { return static_cast<i32>(random() & 0x1FF); };
    auto colour = [&] { return RdpColor{value(), value(), value(), value()}; };
    // Declared outside the loop because the input table keeps pointers to these four across the
    // calls below.
    i32 apart[4];
    u32 products = 0;
    for (u32 round = 0; round < 4000; ++round) {
        // The top byte is the command's own. The 24 bits below it and the whole of w1 hold the
        // selectors of both cycles, so random bits reach the unused selector values as well.
        u32 w0 = 0x3C000000 | (static_cast<u32>(random()) & 0x00FFFFFF), w1 = static_cast<u32>(random());
        if (round % 4 == 1) {
            // Cycle 1 a product: A and C one register each in colour and alpha, B and D zero. A combined,
            // texel 0, texel 1, primitive, shade or environment; C one of those but combined.
            const u32 a = static_cast<u32>(random()) % 6, c = 1 + static_cast<u32>(random()) % 5;
            // Cycle 1's colour A sits in bits 5-8 and its colour C in bits 0-4. C starts at 1
            // because selector 0 means different things for the two multipliers: the combined
            // colour for RGB but the LOD fraction for alpha, so colour and alpha would no longer
            // share a register.
            w0 = (w0 & ~0x1FFu) | a << 5 | c;
            // The mask keeps cycle 0's fields, bits 28-31 and 9-17. Cycle 1 gets zero for colour B
            // (8), the same a and c for alpha, and zero (7) for colour D, alpha B and alpha D.
            w1 = (w1 & 0xF003FE00u) | 8u << 24 | a << 21 | c << 18 | 7u << 6 | 7u << 3 | 7u;
        }
        rdp_cmd_set_combine(w0, w1, 0x3C, 2);
        // Must follow the command, which points every slot anew. round % 16 / 8 is 0 in round 0
        // and 1 in round 8, so the two cycles take turns. These rounds never coincide with the
        // product rounds, where round % 4 is 1.
        if (round % 8 == 0) {
            // R, G and B of one input from unrelated places.
            for (i32& v : apart) v = value();
            CombinerInputTable& t = g.combiner.inputs;
            t.r_sub_b[round % 16 / 8] = &apart[0];
            t.g_sub_b[round % 16 / 8] = &apart[1];
            t.b_sub_b[round % 16 / 8] = &apart[2];
        }
        g.combiner.combined_color = colour();
        g.texels.texel0 = colour();
        g.texels.texel1 = colour();
        g.regs.primitive_color = colour();
        g.span.shade_color = colour();
        g.regs.env_color = colour();
        g.span.lod_fraction = value();
        g.regs.primitive_lod_fraction = value();
        g.dither.noise_register = value();
        g.regs.key = {value(), value(), value(), value(), value(), value(), value(), value(), value()};
        g.regs.convert.k4 = value();
        g.regs.convert.k5 = value();
        // Built once the table has its final pointers. The values behind them may still change
        // afterwards: the test of the cycle worked out ahead builds one and then sets new
        // registers for each pixel.
        const CombinerVector vector;
        for (const u32 k : {0u, 1u}) {
            // Both cycles are compared on the same untouched combined colour here. The hand-over
            // from cycle 0 to cycle 1 is tried separately below.
            const CombinerCycle expected = rdp_combiner_evaluate(k), got = vector.evaluate(k);
            for (int c = 0; c < 3; ++c) ASSERT_EQ(got.rgb[c], expected.rgb[c]) << "round " << round << " cycle " << k;
            ASSERT_EQ(got.a, expected.a) << "round " << round << " cycle " << k;
        }
        // Cycle 1 after cycle 0's result went to `combined_color`, handed the stored value in a register.
        const __m128i combined = CombinerVector::store_combined(vector.evaluate_lanes(0));
        // The per-channel evaluation takes cycle 0's result from combined_color, so it has to run
        // after store_combined, while the vector takes the same value from its argument.
        const CombinerCycle after = rdp_combiner_evaluate(1),
                            handed = CombinerVector::channels(vector.evaluate_lanes(1, &combined));
        for (int c = 0; c < 3; ++c) ASSERT_EQ(handed.rgb[c], after.rgb[c]) << "round " << round << " handed over";
        ASSERT_EQ(handed.a, after.a) << "round " << round << " handed over";
        // The same as the two-cycle pixel takes it, with its product shortcut and the shade handed over too.
        __m128i shade;
        std::memcpy(&shade, &g.span.shade_color, sizeof shade);
        // Still measured against `after`: no register has changed since, so a difference can only
        // come from this path's own shortcut or from the values handed to it.
        const CombinerCycle second = CombinerVector::channels(vector.second_cycle_lanes(combined, shade));
        for (int c = 0; c < 3; ++c) ASSERT_EQ(second.rgb[c], after.rgb[c]) << "round " << round << " second cycle";
        ASSERT_EQ(second.a, after.a) << "round " << round << " second cycle";
        // The one-cycle evaluation, with its product shortcut.
        const OneCycleCombinerVector one_cycle;
        // A non-null first operand means that the constructor took cycle 1 for a plain product.
        // Counting them proves that the shortcut was really exercised.
        products += one_cycle.product_operands.first != nullptr;
        const CombinerCycle expected = rdp_combiner_evaluate(1),
                            got = CombinerVector::channels(one_cycle.evaluate(g.span.shade_color));
        for (int c = 0; c < 3; ++c) ASSERT_EQ(got.rgb[c], expected.rgb[c]) << "round " << round << " one-cycle";
        ASSERT_EQ(got.a, expected.a) << "round " << round << " one-cycle";
    }
    // 4000 rounds hold exactly 1000 built products, and the random rounds can only add to them.
    EXPECT_GE(products, 1000u) << "every fourth round a product";
}

// Cycle 0 worked out ahead for a run of pixels equals the pixel loop's evaluation of each pixel, where
// the inputs let it: random selectors, every other round with cycle 0 drawn from what a run knows (the
// texels, the LOD fraction, the registers and constants), for runs with and without texel 1 and the
// fraction. The values a pixel changes (shade, combined, noise, a carried texel 1) change from pixel to
// pixel, so a cycle that reads one of them as if it held still differs.
TEST(RdpCombiner, FirstCycleWorkedOutAheadEqualsThePixelLoops) {
    RdpMachine m;
    std::mt19937 random(0xA4EAD);
    auto value = [&] { return static_cast<i32>(random() & 0x1FF); };
    auto colour = [&] { return RdpColor{value(), value(), value(), value()}; };
    auto pick = [&](std::initializer_list<u32> from) { return from.begin()[random() % from.size()]; };
    constexpr i32 kPixels = 32;
    // ahead is indexed by whether the run carries texel 1. left counts the rounds that could not
    // be worked out ahead even with it.
    u32 ahead[2] = {}, left = 0;
    for (u32 round = 0; round < 3000; ++round) {
        u32 w0 = 0x3C000000 | (static_cast<u32>(random()) & 0x00FFFFFF), w1 = static_cast<u32>(random());
        const bool known = round % 2 == 0;
        if (known) {
            // Leaves out the selectors that change from pixel to pixel: 0 combined, 4 shade and 7
            // noise for sub A; 0, 4, 7 and 11, the combined and shade colours and their alphas,
            // for the multiplier.
            const u32 sub_a = pick({1, 2, 3, 5, 6, 8, 15}), mul = pick({1, 2, 3, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16});
            // The alpha multiplier may use 0, which is the LOD fraction there; for the other alpha
            // inputs 0 is the combined alpha and is left out.
            const u32 alpha = pick({1, 2, 3, 5, 6, 7}), alpha_mul = pick({0, 1, 2, 3, 5, 6, 7});
            // Replaces cycle 0's four fields in bits 9-23 and keeps the command byte and cycle 1's
            // nine low bits, which stay random since cycle 0 must not depend on them.
            w0 = (w0 & 0xFF0001FFu) | sub_a << 20 | mul << 15 | alpha << 12 | alpha_mul << 9;
            const u32 sub_b = pick({1, 2, 3, 5, 6, 7, 8}), add = pick({1, 2, 3, 5, 6, 7});
            // The mask keeps cycle 1's fields, bits 18-27 and 0-8. Cycle 0's colour B goes to bits
            // 28-31, its colour D to 15-17 and its alpha B and D to 12-14 and 9-11.
            w1 = (w1 & 0x0FFC01FFu) | sub_b << 28 | add << 15 | pick({1, 2, 3, 5, 6, 7}) << 12 |
                 pick({1, 2, 3, 5, 6, 7}) << 9;
        }
        rdp_cmd_set_combine(w0, w1, 0x3C, 2);
        g.regs.primitive_color = colour();
        g.regs.env_color = colour();
        g.regs.primitive_lod_fraction = value();
        g.regs.key = {value(), value(), value(), value(), value(), value(), value(), value(), value()};
        g.regs.convert.k4 = value();
        g.regs.convert.k5 = value();
        g.span.lod_fraction = value();
        for (const bool second_texel : {true, false}) {
            const FirstCycleAhead first_cycle(second_texel);
            // Asserted only for runs that carry texel 1, because the known selectors may name it,
            // and without it such a cycle has to be left to the pixel loop.
            if (known && second_texel) {
                ASSERT_TRUE(first_cycle.on()) << std::hex << w0 << " " << w1;
            }
            if (!first_cycle.on()) {
                // Adds 1 only on the pass with texel 1, so a round is counted at most once.
                left += second_texel;
                continue;
            }
            ++ahead[second_texel];
            // Any length from 1 to 32, so that runs which are not a multiple of some group size
            // are met too.
            const i32 n = 1 + static_cast<i32>(random() % kPixels);
            const bool with_fraction = random() & 1;
            TexelRegister texel0[kPixels], texel1[kPixels];
            i32 fraction[kPixels];
            for (i32 k = 0; k < n; ++k) {
                texel0[k] = colour();
                texel1[k] = colour();
                fraction[k] = value();
            }
            // The loop below overwrites the register for each pixel. The value is kept both for
            // runs without a fraction array, which must use it throughout, and for the second
            // pass.
            const i32 held_fraction = g.span.lod_fraction;
            __m128i out[kPixels];
            // A null array tells the run that it has no texel 1 or no fraction of its own. The
            // register must still hold the held fraction at this point.
            first_cycle.evaluate({texel0, second_texel ? texel1 : nullptr, with_fraction ? fraction : nullptr}, n, out);
            const CombinerVector vector;
            for (i32 k = 0; k < n; ++k) {
                // Plays the pixel loop's part by loading pixel k's values before evaluating cycle
                // 0. For a run without texel 1 the register gets an unrelated colour each time, so
                // a result that depended on it would differ.
                g.texels.texel0 = texel0[k];
                g.texels.texel1 = second_texel ? texel1[k] : colour();
                g.span.lod_fraction = with_fraction ? fraction[k] : held_fraction;
                g.span.shade_color = colour();
                g.combiner.combined_color = colour();
                g.dither.noise_register = value();
                const CombinerCycle expected = CombinerVector::channels(vector.evaluate_lanes(0)),
                                    got = CombinerVector::channels(out[k]);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(got.rgb[c], expected.rgb[c]) << "round " << round << " pixel " << k << " channel " << c;
                ASSERT_EQ(got.a, expected.a) << "round " << round << " pixel " << k;
            }
            // Put back for the pass without texel 1, which again reads the fraction from the
            // register.
            g.span.lod_fraction = held_fraction;
        }
    }
    // Half of the 3000 rounds are built from known inputs, and each of those is asserted above, so
    // 1500 is reached before a random round counts.
    EXPECT_GE(ahead[1], 1500u) << "every other round and some random ones worked out ahead";
    EXPECT_GE(ahead[0], 300u) << "without texel 1: the rounds that do not read it";
    EXPECT_GE(left, 1000u) << "random rounds reading the shade, combined or noise left to the loop";
}

// The four-channel 9-bit clamp equals the table on every 9-bit value, whatever the bits above them, in
// each channel.
TEST(RdpCombiner, FourChannelClampEqualsTheTable) {
    // The machine is constructed before the clamp table is read as the reference.
    RdpMachine m;
    std::mt19937 random(9);
    const i32* table = rdp_globals.tables.Clamp9To8Table;
    for (i32 v = 0; v < 0x200; ++v) {
        for (int round = 0; round < 8; ++round) {
            i32 in[4], out[4];
            // Junk above bit 8 in each lane: the table is asked with the low 9 bits only, so the
            // vector clamp has to ignore the rest as well.
            for (i32& x : in) x = static_cast<i32>(random() & ~0x1FFu) | static_cast<i32>(random() & 0x1FF);
            // Eight rounds put v into each of the four lanes twice, with other random neighbours
            // each time.
            in[round & 3] = static_cast<i32>(random() & ~0x1FFu) | v;
            __m128i packed;
            std::memcpy(&packed, in, sizeof packed);
            const __m128i clamped = rdp_clamp9_to_8(packed);
            std::memcpy(out, &clamped, sizeof out);
            for (int c = 0; c < 4; ++c) ASSERT_EQ(out[c], table[in[c] & 0x1FF]) << std::hex << in[c];
        }
    }
}

// The pixel finished from a cycle's lanes equals the general finish for modes without the alpha rules:
// the pixel colour and alpha, the combined colour, the dithered shade alpha and the coverage, on random
// cycles (every alpha near 255 among them) and dither values.
TEST(RdpCombiner, FinishFromLanesEqualsTheGeneralOne) {
    RdpMachine m;
    std::mt19937 random(17);
    auto same = [](const RdpColor& x, const RdpColor& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    for (u32 round = 0; round < 20000; ++round) {
        // Every fourth alpha is 250 to 261, on both sides of the step from 255 to 256. That is
        // where an opaque alpha escapes the dither and where bit 8 first sets in, cases that plain
        // random values would seldom hit.
        const i32 alpha = round % 4 == 0 ? 250 + static_cast<i32>(random() % 12) : static_cast<i32>(random() & 0x1FF);
        const CombinerCycle c{{static_cast<i32>(random() & 0x1FFFF), static_cast<i32>(random() & 0x1FFFF),
                               static_cast<i32>(random() & 0x1FFFF)},
                              alpha};
        const i32 dither = static_cast<i32>(random() & 0xFF), shade_alpha = static_cast<i32>(random() & 0x1FF);
        // Covers the whole range from 0 to 8, no coverage included.
        const u32 start_coverage = random() % 9;

        // Both finishes dither the shade alpha in place, so each of them has to start from the
        // same value.
        g.span.shade_color.a = shade_alpha;
        u32 expected_coverage = start_coverage;
        rdp_combiner_finish_pixel<kPlainModesZ>(c, 1, dither, &expected_coverage);
        // Copied out now, because the second finish writes to the same globals.
        const RdpColor pixel = g.combiner.pixel_color, combined = g.combiner.combined_color, shade = g.span.shade_color;

        // A channel that the lane version forgot to write would keep its -1 and fail, where the
        // first finish's result left in place would have hidden it.
        g.combiner.pixel_color = g.combiner.combined_color = RdpColor{-1, -1, -1, -1};
        g.span.shade_color.a = shade_alpha;
        u32 coverage = start_coverage;
        __m128i lanes;
        // Relies on CombinerCycle being its three colour values followed by alpha, four 32-bit
        // integers that fill the register with alpha in the last lane.
        std::memcpy(&lanes, &c, sizeof lanes);
        rdp_combiner_finish_lanes<kPlainModesZ>(lanes, dither, &coverage);
        ASSERT_TRUE(same(g.combiner.pixel_color, pixel)) << "round " << round;
        ASSERT_TRUE(same(g.combiner.combined_color, combined)) << "round " << round;
        ASSERT_EQ(g.span.shade_color.a, shade.a) << "round " << round;
        ASSERT_EQ(coverage, expected_coverage) << "round " << round;
    }
}
