// The blender over P 200 and M 100: the force-blend shift and the division table, memory-alpha
// weights, the shortcuts of the one-cycle stage, and the alpha compare.
#include "rdp/blender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "rdp/span_2cycle.h"
#include "rdp_encode.h"

namespace {

RdpGlobals& g = rdp_globals;

// P the blend colour (200), M the fog colour (100), A and B as chosen.
void set_blender(u32 a, u32 b, u32 force, u32 color_on_coverage = 0) {
    const OtherModes modes{.blend_p_0 = 2,
                           .blend_a_0 = a,
                           .blend_m_0 = 3,
                           .blend_b_0 = b,
                           .force_blend = force,
                           .color_on_coverage = color_on_coverage};
    rdp_cmd_set_render_mode(modes.w0(), modes.w1(), 0x2F, 2);
    rdp_mode_change();
    g.regs.blend_color = {200, 200, 200, 0};
    g.regs.fog_color = {100, 100, 100, 0};
}

constexpr u32 kPixelAlpha = 0, kFogAlpha = 1, kZeroA = 3;   // A selectors
constexpr u32 kOneMinusA = 0, kMemoryAlpha = 1, kB255 = 2;  // B selectors

}  // namespace

TEST(RdpBlender, Equation) {
    struct Case {
        u32 a, b, force;
        i32 pixel_alpha, memory_alpha, shift_a, shift_b;
        i32 result;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {kPixelAlpha, kOneMinusA,   1, 0x80, 0,    0, 0, 150, "alpha-over, a 16, w 16: (200 x 16 + 100 x 16) >> 5"},
        {kPixelAlpha, kOneMinusA,   0, 0x80, 0,    0, 0, 150, "the same through table row 8"},
        {kPixelAlpha, kMemoryAlpha, 1, 0x80, 0xE0, 0, 4, 112, "memory alpha: b (28 >> 4) | 3, w 4"},
        {kPixelAlpha, kMemoryAlpha, 0, 0x80, 0xE0, 0, 4, 180, "the same through table row 5"},
        {kPixelAlpha, kMemoryAlpha, 1, 0xFF, 0xE0, 2, 0, 125, "a (31 >> 2) & 0x3C = 4, b 28 | 3, w 32"},
        {kZeroA,      kB255,        1, 0,    0,    0, 0, 100, "a 0, w 32: M exactly"},
        {kFogAlpha,   kOneMinusA,   1, 0xFF, 0,    0, 0, 100, "fog alpha 0: b 31, w 32"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_blender(c.a, c.b, c.force);
        g.combiner.pixel_color.a = c.pixel_alpha;
        g.pixel.memory_color.a = c.memory_alpha;
        g.depth.blender_shift_a = c.shift_a;
        g.depth.blender_shift_b = c.shift_b;
        i32 rgb[3];
        rdp_blend_pixel_one_cycle(1, true, rgb);
        EXPECT_EQ(rgb[0], c.result) << c.what;
        EXPECT_EQ(rgb[2], c.result) << c.what;
        const i32 a_input = c.a == kPixelAlpha ? c.pixel_alpha : 0;  // fog alpha and the zero A are 0
        EXPECT_EQ(g.blender.one_minus_a, ~a_input & 0xFF) << c.what;
    }
}

// Weights of 31 and 32 select the table's last row, whose quotients the hardware gets wrong for most
// dividends; kept as built: (200 x 31 + 100 x 32) / 63 reads 170, not 149.
TEST(RdpBlender, DivisionRow15KeptAsTheHardwareHasIt) {
    RdpMachine m;
    set_blender(kFogAlpha, kB255, 0);
    g.regs.fog_color.a = 255;
    i32 rgb[3];
    rdp_blend_pixel_one_cycle(1, true, rgb);
    EXPECT_EQ(rgb[0], 170);
}

// The one-minus-A cell is written before B reads it.
TEST(RdpBlender, OneMinusAIsThisPixels) {
    RdpMachine m;
    set_blender(kFogAlpha, kOneMinusA, 1);
    g.regs.fog_color.a = 0x40;
    g.blender.one_minus_a = 0;  // left from an earlier pixel
    i32 rgb[3];
    rdp_blend_pixel_one_cycle(1, true, rgb);
    EXPECT_EQ(rgb[1], (200 * 8 + 100 * 24) >> 5);
}

TEST(RdpBlender, OneCycleShortcuts) {
    struct Case {
        u32 force, color_on_coverage;
        i32 blend;
        bool overflow;
        i32 pixel_alpha;
        i32 result;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, 1, false, 0x80, 100, "colour on coverage without overflow: M, even with force blend"},
        {1, 1, 1, true,  0x80, 150, "with overflow it blends"},
        {0, 0, 0, true,  0x80, 200, "blend flag 0: P"},
        {0, 0, 1, true,  0xFF, 200, "alpha-over with an opaque pixel: P, without the table"},
        {1, 0, 1, true,  0xFF, 200, "the same with force blend"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_blender(kPixelAlpha, kOneMinusA, c.force, c.color_on_coverage);
        std::memset(g.tables.BlendDivideTable, 0, sizeof g.tables.BlendDivideTable);
        g.combiner.pixel_color.a = c.pixel_alpha;
        i32 rgb[3];
        rdp_blend_pixel_one_cycle(c.blend, c.overflow, rgb);
        EXPECT_EQ(rgb[0], c.result) << c.what;
    }
}

TEST(RdpBlender, AlphaCompare) {
    RdpMachine m;
    g.regs.blend_color.a = 0x80;
    EXPECT_FALSE(rdp_alpha_compare_passes(0x7F));
    EXPECT_TRUE(rdp_alpha_compare_passes(0x80));
    EXPECT_EQ(g.dither.rdp_noise_seed, 1) << "the blend alpha draws nothing";

    // With alpha dither a fresh threshold per pixel: 0x29 first from the start-up seed.
    g.mode.alpha_dither_enable = 1;
    EXPECT_FALSE(rdp_alpha_compare_passes(0x28));
    g.dither.rdp_noise_seed = 1;
    EXPECT_TRUE(rdp_alpha_compare_passes(0x29));
    EXPECT_EQ(static_cast<u32>(g.dither.rdp_noise_seed), 0x0029E2C0u);
}

// The two-cycle first cycle over P = M weighted by A and 1 - A gives P whatever A is: with M the same
// colour from another register (so that the cycle cannot tell them apart and mixes) it gives the same,
// and so does the cycle that shortcuts it.
TEST(RdpBlender, FirstTwoCycleBlendOfAColourWithItselfIsTheColour) {
    for (u32 m : {0u, 2u}) {  // M the pixel colour, or the blend colour holding the same
        const OtherModes modes{
            .cycle_type = 1, .blend_p_0 = 0, .blend_a_0 = 2, .blend_m_0 = m, .blend_b_0 = kOneMinusA};
        rdp_cmd_set_render_mode(modes.w0(), modes.w1(), 0x2F, 2);
        rdp_mode_change();
        const FirstBlenderCycle first;
        for (i32 a = 0; a < 256; ++a) {
            for (i32 v : {0, 1, 7, 8, 100, 200, 254, 255}) {
                g.combiner.pixel_color = {v, 255 - v, v ^ 0x5A, 0};
                g.regs.blend_color = g.combiner.pixel_color;
                g.span.shade_color.a = a;
                g.blender.blended_color = {-1, -1, -1, 77};
                first.blend();
                const RdpColor& out = g.blender.blended_color;
                EXPECT_EQ(out.r, v) << "M " << m << " A " << a;
                EXPECT_EQ(out.g, 255 - v) << "M " << m << " A " << a;
                EXPECT_EQ(out.b, v ^ 0x5A) << "M " << m << " A " << a;
                EXPECT_EQ(out.a, 77) << "M " << m;
                EXPECT_EQ(g.blender.one_minus_a, 255 - a) << "M " << m;
            }
        }
    }
}

// Both two-cycle blender cycles passing the pixel colour draw and leave the cells as the first cycle
// and the second's stage in modes that blend nothing: random colours, alphas and set-1 A, M and B,
// the blend and overflow flags either way. Other first-cycle inputs, or a second P other than the
// first's result, do not take the shortcut.
TEST(RdpBlender, BothTwoCycleBlendsPassingThePixelColourAreTheTwoCycles) {
    RdpMachine m;
    std::mt19937 random(0xB1E4D);
    auto value = [&] { return static_cast<i32>(random() & 0xFF); };
    auto colour = [&] { return RdpColor{value(), value(), value(), random() % 3 ? value() : 255}; };
    auto field = [&] { return static_cast<u32>(random() & 3); };
    auto same = [](const RdpColor& x, const RdpColor& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    for (u32 round = 0; round < 4000; ++round) {
        const OtherModes modes{.cycle_type = 1, .blend_a_1 = field(), .blend_m_1 = field(), .blend_b_1 = field()};
        rdp_cmd_set_render_mode(modes.w0(), modes.w1(), 0x2F, 2);
        rdp_mode_change();
        const FirstBlenderCycle first;
        ASSERT_TRUE(rdp_two_cycle_blends_pass_pixel(first)) << "round " << round;
        g.combiner.pixel_color = colour();
        const RdpColor blended_before = colour();
        const i32 one_minus_a_before = value(), blend = static_cast<i32>(random() & 1);
        const bool overflow = random() & 1;

        g.blender.blended_color = blended_before;
        g.blender.one_minus_a = one_minus_a_before;
        i32 expected[3];
        first.blend();
        rdp_blend_stage<kPlainModesZ>(1, blend, overflow, expected);
        const RdpColor expected_blended = g.blender.blended_color;
        const i32 expected_one_minus_a = g.blender.one_minus_a;

        g.blender.blended_color = blended_before;
        g.blender.one_minus_a = one_minus_a_before;
        i32 got[3];
        rdp_two_cycle_blend_passing_pixel(got);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(got[c], expected[c]) << "round " << round;
        ASSERT_TRUE(same(g.blender.blended_color, expected_blended)) << "round " << round;
        ASSERT_EQ(g.blender.one_minus_a, expected_one_minus_a) << "round " << round;
    }
    const OtherModes others[] = {
        {.cycle_type = 1, .blend_p_0 = 2, .blend_m_0 = 2},  // P = M the blend colour
        {.cycle_type = 1, .blend_a_0 = 1},                  // A the fog alpha
        {.cycle_type = 1, .blend_b_0 = 2},                  // B 255
        {.cycle_type = 1, .blend_p_1 = 1},                  // the second's P the memory colour
    };
    for (const OtherModes& o : others) {
        rdp_cmd_set_render_mode(o.w0(), o.w1(), 0x2F, 2);
        rdp_mode_change();
        EXPECT_FALSE(rdp_two_cycle_blends_pass_pixel(FirstBlenderCycle()));
    }
}
