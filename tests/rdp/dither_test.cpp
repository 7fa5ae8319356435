// Dither: the generator, the value rows by position and select, the rounding of a channel, and how far
// each routine advances the generator.
#include "rdp/dither.h"

#include <gtest/gtest.h>

#include "rdp_fixture.h"

namespace {

// Checks the dither routines against an independent copy of their random generator. The value
// routines fill in an RGB and an alpha dither value for a pixel position, and the apply routines
// then round colour channels with such a value. Selects, seed and noise register are all globals,
// so a case builds a new machine, which starts the seed at 1, and sets the selects before calling
// a routine. Comparing the final seed with lcg shows how many steps a routine took.
RdpGlobals& g = rdp_globals;

// Unsigned arithmetic gives the wrap at 32 bits that the recurrence needs. One step from seed 1
// gives 214013 + 2531011 = 2745024, or 0x0029E2C0.
u32 lcg(u32 seed, u32 steps) {
    for (u32 k = 0; k < steps; ++k) seed = seed * 214013u + 2531011u;
    return seed;
}

// Writes the mode fields directly, without a mode command, so the combined select has to be kept
// in agreement with the two separate ones: RGB 2 with alpha 1 is row 2 * 4 + 1 = 9.
void set_dither_select(u32 rgb, u32 alpha) {
    g.mode.rgb_dither_select = static_cast<i32>(rgb);
    g.mode.alpha_dither_select = static_cast<i32>(alpha);
    g.mode.dither_select = static_cast<i32>(rgb * 4 + alpha);
}

}  // namespace

TEST(RdpDither, GeneratorAndNoiseRegisterFromStartUp) {
    RdpMachine m;
    // The register holds the low three bits of the generator's bits 30-16, moved up to bits 8-6,
    // plus a constant 0x20. The first four outputs are 41, 18467, 6334 and 26500, which end in 1,
    // 3, 6 and 4; the first gives (1 << 6) | 0x20 = 0x60.
    const u32 noise[] = {0x60, 0xE0, 0x1A0, 0x120};
    i32 rgb = 7, alpha = 0;
    rdp_dither_values_with_noise(0, 0, &rgb, &alpha);
    EXPECT_EQ(static_cast<u32>(g.dither.rdp_noise_seed), 0x0029E2C0u);
    EXPECT_EQ(static_cast<u32>(g.dither.noise_register), noise[0]);
    for (u32 k = 1; k < 4; ++k) {
        rdp_dither_values_with_noise(0, 0, &rgb, &alpha);
        EXPECT_EQ(static_cast<u32>(g.dither.noise_register), noise[k]) << "step " << k;
    }
}

TEST(RdpDither, FirstRandomAlphaThreshold) {
    RdpMachine m;
    EXPECT_EQ((rdp_noise_step() >> 16) & 0xFF, 0x29u);
}

// Position is taken modulo 4 on both axes, so x = 5, y = 2 reads column 1 of row 2. An inverted
// alpha is 7 minus the matrix value: 5 becomes 2. An expected rgb of -1 marks a noise row, where
// the value comes from the generator instead.
TEST(RdpDither, ValueRows) {
    struct Case {
        u32 rgb_select, alpha_select;
        i32 x, y;
        i32 rgb, alpha;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 5, 2, 5, 5, "matrix 0, row 2, column 1"},
        {0, 1, 5, 2, 5, 2, "the alpha the inverse"},
        {0, 3, 3, 0, 7, 0, "matrix 0, row 0, column 3; alpha off"},
        {1, 0, 1, 2, 7, 7, "matrix 1, row 2, column 1"},
        {1, 1, 6, 7, 6, 1, "matrix 1, row 3, column 2 (x and y wrap at 4)"},
        {3, 0, 1, 0, 7, 4, "RGB off: the alpha from matrix 1"},
        {3, 1, 0, 3, 7, 0, "inverse of matrix 1 row 3 column 0"},
        {2, 0, 1, 0, -1, 6, "RGB noise: the alpha from matrix 0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_dither_select(c.rgb_select, c.alpha_select);
        // These starting values matter: RGB dither that is off leaves the 7 in place, and the rows
        // expect it back.
        i32 rgb = 7, alpha = 0;
        rdp_dither_values_plain(c.x, c.y, &rgb, &alpha);
        if (c.rgb >= 0) {
            EXPECT_EQ(rgb, c.rgb) << c.what;
        } else {
            // The plain routine does not refresh the noise register, so RGB noise is the first
            // step from seed 1, not the second.
            EXPECT_EQ(static_cast<u32>(rgb), (lcg(1, 1) >> 16) & 0x7FFF) << c.what;
        }
        EXPECT_EQ(alpha, c.alpha) << c.what;
    }
}

// Alpha noise is the refreshed noise register's bits 8-6; RGB noise a second step's bits 30-16.
TEST(RdpDither, NoiseRows) {
    // Both kinds of noise are on, and the order of steps shows in the results: the first output,
    // 41, sets the register to 0x60 and so alpha to 1, and the second, 18467, becomes the RGB
    // value.
    RdpMachine m;
    set_dither_select(2, 2);
    i32 rgb = 7, alpha = 0;
    rdp_dither_values_with_noise(0, 0, &rgb, &alpha);
    EXPECT_EQ(alpha, 1) << "noise register 0x60";
    EXPECT_EQ(static_cast<u32>(rgb), (lcg(1, 2) >> 16) & 0x7FFF);
    EXPECT_EQ(static_cast<u32>(g.dither.rdp_noise_seed), lcg(1, 2));
}

TEST(RdpDither, ValuesOffLeaveTheRendererValues) {
    RdpMachine m;
    set_dither_select(3, 3);
    i32 rgb = 7, alpha = 0;
    rdp_dither_values_off(2, 1, &rgb, &alpha);
    EXPECT_EQ(rgb, 7);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(g.dither.rdp_noise_seed, 1);
}

// A channel rounds up to the next multiple of 8 when its low three bits exceed the dither value,
// and goes to 255 if it is above 247. With dither 0, 17 has low bits 1 and becomes 24; with dither
// 1 the two are equal and it stays 17.
TEST(RdpDither, ChannelRounding) {
    struct Case {
        i32 channel, dither, rounded;
    };
    // clang-format off
    const Case cases[] = {
        {250, 1, 255},  // low bits 2 above 1; past 247 saturates
        {17, 0, 24},
        {17, 1, 17},
        {247, 6, 248},
        {255, 6, 255},
        {15, 7, 15},    // 7 never rounds
        {8, 0, 8},      // nothing below the multiple
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_dither_select(0, 3);
        i32 r = c.channel, gr = c.channel, b = c.channel;
        rdp_rgb_dither_apply(&r, &gr, &b, c.dither);
        EXPECT_EQ(r, c.rounded) << c.channel << " with " << c.dither;
        EXPECT_EQ(b, c.rounded) << c.channel << " with " << c.dither;
    }
}

TEST(RdpDither, NoiseRoundsEachChannelByItsOwnSlice) {
    RdpMachine m;
    set_dither_select(2, 3);
    i32 r = 0x13, gr = 0x13, b = 0x13;                                  // low bits 3
    // Red uses bits 2-0, green bits 5-3 and blue bits 8-6. Low bits of 3 exceed only red's 2, so
    // red alone moves up to 0x18; green's 3 is a tie and blue's 5 is larger.
    rdp_rgb_dither_apply(&r, &gr, &b, (2 << 0) | (3 << 3) | (5 << 6));  // slices 2, 3, 5
    EXPECT_EQ(r, 0x18);
    EXPECT_EQ(gr, 0x13);
    EXPECT_EQ(b, 0x13);
    rdp_rgb_dither_off(&r, &gr, &b, 0);
    EXPECT_EQ(r, 0x18);
}

// Generator steps per pixel: with noise, one plus one more for RGB noise; plain, one for RGB noise
// alone; off, none.
TEST(RdpDither, SeedAfterPixelsPerRoutineAndRow) {
    struct Case {
        DitherValueFn routine;
        u32 rgb_select, alpha_select;
        u32 steps_per_pixel;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {rdp_dither_values_with_noise, 0, 2, 1, "with noise, matrix row"},
        {rdp_dither_values_with_noise, 2, 0, 2, "with noise, RGB noise"},
        {rdp_dither_values_with_noise, 2, 2, 2, "with noise, both noise"},
        {rdp_dither_values_with_noise, 3, 3, 1, "with noise, both off"},
        {rdp_dither_values_plain,      2, 1, 1, "plain, RGB noise"},
        {rdp_dither_values_plain,      2, 3, 1, "plain, RGB noise, alpha off"},
        {rdp_dither_values_plain,      1, 0, 0, "plain, matrices"},
        {rdp_dither_values_off,        3, 3, 0, "off"},
    };
    // clang-format on
    constexpr u32 kPixels = 37;
    for (const Case& c : cases) {
        RdpMachine m;
        set_dither_select(c.rgb_select, c.alpha_select);
        // The second row carries on from the seed the first one left, which is why the expected
        // seed is counted from the value saved here. For RGB noise through the noise routine that
        // is 37 * 2 = 74 steps a row.
        for (u32 y = 0; y < 2; ++y) {
            const u32 before = static_cast<u32>(g.dither.rdp_noise_seed);
            i32 rgb = 7, alpha = 0;
            for (u32 x = 0; x < kPixels; ++x) c.routine(static_cast<i32>(x), static_cast<i32>(y), &rgb, &alpha);
            EXPECT_EQ(static_cast<u32>(g.dither.rdp_noise_seed), lcg(before, kPixels * c.steps_per_pixel))
                << c.what << ", row " << y;
        }
    }
}
