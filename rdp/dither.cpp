// Dither: the per-pixel RGB and alpha dither values, and the rounding of the written colour.
//
// A pixel's values come from its position in one of two 4 x 4 matrices, from the generator, or are
// fixed, by the 16 rows of `dither_select` (RGB select x 4 + alpha select). The generator also feeds the
// combiner's noise input, refreshed per pixel only by the routine the mode change installs when something
// reads it. After blending, a channel whose low three bits exceed its dither value rounds up to the next
// multiple of 8 (255 at most); a dither value of 7 never rounds.
#include "rdp/dither.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

// clang-format off
constexpr u8 DitherMatrix0[16] = {
    0, 6, 1, 7,
    4, 2, 5, 3,
    3, 5, 2, 4,
    7, 1, 6, 0,
};
constexpr u8 DitherMatrix1[16] = {
    0, 4, 1, 5,
    4, 0, 5, 1,
    3, 7, 2, 6,
    7, 3, 6, 2,
};
// clang-format on

// A fresh 15-bit RGB noise value: one generator step.
i32 rgb_noise() { return static_cast<i32>((rdp_noise_step() >> 16) & 0x7FFF); }

// The row of `dither_select` at (x, y). The alpha matrix follows the RGB one, with `DitherMatrix0` under
// RGB noise and `DitherMatrix1` with RGB dither off.
void dither_values(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) {
    const u32 i = ((static_cast<u32>(y) & 3) << 2) | (static_cast<u32>(x) & 3);
    const u32 select = static_cast<u32>(g.mode.dither_select) & 15;
    const u32 rgb_select = select >> 2;
    const i32 d0 = DitherMatrix0[i], d1 = DitherMatrix1[i];
    const i32 matrix = (rgb_select & 1) ? d1 : d0;
    switch (rgb_select) {
        case 0: *rgb_dither = d0; break;
        case 1: *rgb_dither = d1; break;
        case 2: *rgb_dither = rgb_noise(); break;
        default: *rgb_dither = 7; break;
    }
    switch (select & 3) {
        case 0: *alpha_dither = matrix; break;
        case 1: *alpha_dither = ~matrix & 7; break;
        case 2: *alpha_dither = (g.dither.noise_register >> 6) & 7; break;
        default: *alpha_dither = 0; break;
    }
}

// 255 above 247, else up to the next multiple of 8, when the low bits exceed the dither value. (No
// early return: the low bits vary from pixel to pixel, so a branch would often be mispredicted.)
i32 round_channel(i32 ch, i32 dither) {
    const i32 up = ch > 247 ? 255 : (ch & 0xF8) + 8;
    return (ch & 7) > dither ? up : ch;
}

}  // namespace

// A generator step refreshes the combiner's noise (bits 8-6 random, bit 5 set) before the row is read.
void rdp_dither_values_with_noise(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) {
    g.dither.noise_register = static_cast<i32>(((rdp_noise_step() >> 10) & 0x1C0) | 0x20);
    dither_values(x, y, rgb_dither, alpha_dither);
}

// Installed only where the alpha noise is not read: the generator advances for RGB noise alone.
void rdp_dither_values_plain(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) {
    dither_values(x, y, rgb_dither, alpha_dither);
}

// Both values stay as the renderer set them: no rounding, no alpha dither.
void rdp_dither_values_off(i32, i32, i32*, i32*) {}

// RGB noise (select 2) gives each channel its own 3-bit slice of the value.
void rdp_rgb_dither_apply(i32* r, i32* gr, i32* b, i32 rgb_dither) {
    const bool noise = g.mode.rgb_dither_select == 2;
    *r = round_channel(*r, noise ? rgb_dither & 7 : rgb_dither);
    *gr = round_channel(*gr, noise ? (rgb_dither >> 3) & 7 : rgb_dither);
    *b = round_channel(*b, noise ? (rgb_dither >> 6) & 7 : rgb_dither);
}

void rdp_rgb_dither_off(i32*, i32*, i32*, i32) {}
