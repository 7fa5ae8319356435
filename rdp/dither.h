// Dither, inline for the span renderers: the generator, the value rows and the channel rounding. The
// routines in the slots (rdp/dither.cpp) are these bodies; the renderers call a slot through
// `rdp_dither_values_call` and `rdp_rgb_dither_call`, which run the common routines inline.
#pragma once

#include "rdp/pixel_modes.h"

// One step of the linear congruential generator, wrapping at 32 bits; returns the new seed.
inline u32 rdp_noise_step() {
    const u32 seed = static_cast<u32>(rdp_globals.dither.rdp_noise_seed) * 214013u + 2531011u;
    rdp_globals.dither.rdp_noise_seed = static_cast<i32>(seed);
    return seed;
}

// clang-format off
inline constexpr u8 DitherMatrix0[16] = {
    0, 6, 1, 7,
    4, 2, 5, 3,
    3, 5, 2, 4,
    7, 1, 6, 0,
};
inline constexpr u8 DitherMatrix1[16] = {
    0, 4, 1, 5,
    4, 0, 5, 1,
    3, 7, 2, 6,
    7, 3, 6, 2,
};
// clang-format on

// The row of `dither_select` at (x, y). The alpha matrix follows the RGB one, with `DitherMatrix0`
// under RGB noise and `DitherMatrix1` with RGB dither off. RGB noise is a generator step of its own.
inline void rdp_dither_values_of_row(i32 dither_select, i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) {
    const u32 i = ((static_cast<u32>(y) & 3) << 2) | (static_cast<u32>(x) & 3);
    const u32 select = static_cast<u32>(dither_select) & 15;
    const u32 rgb_select = select >> 2;
    const i32 d0 = DitherMatrix0[i], d1 = DitherMatrix1[i];
    const i32 matrix = (rgb_select & 1) ? d1 : d0;
    switch (rgb_select) {
        case 0: *rgb_dither = d0; break;
        case 1: *rgb_dither = d1; break;
        case 2: *rgb_dither = static_cast<i32>((rdp_noise_step() >> 16) & 0x7FFF); break;
        default: *rgb_dither = 7; break;
    }
    switch (select & 3) {
        case 0: *alpha_dither = matrix; break;
        case 1: *alpha_dither = ~matrix & 7; break;
        case 2: *alpha_dither = (rdp_globals.dither.noise_register >> 6) & 7; break;
        default: *alpha_dither = 0; break;
    }
}

// A generator step refreshes the combiner's noise (bits 8-6 random, bit 5 set).
inline void rdp_refresh_noise() {
    rdp_globals.dither.noise_register = static_cast<i32>(((rdp_noise_step() >> 10) & 0x1C0) | 0x20);
}

// 255 above 247, else up to the next multiple of 8, when the low bits exceed the dither value.
constexpr i32 rdp_round_channel(i32 ch, i32 dither) {
    const i32 up = ch > 247 ? 255 : (ch & 0xF8) + 8;
    return (ch & 7) > dither ? up : ch;
}

// Every channel rounded by every dither value, so that a pixel looks its three channels up: the
// rounding depends on the low bits, which change from pixel to pixel, so as a test it would be
// mispredicted about as often as taken.
struct DitherRoundTable {
    u8 channel[8][256];
};
constexpr DitherRoundTable rdp_make_dither_round_table() {
    DitherRoundTable t{};
    for (i32 d = 0; d < 8; ++d)
        for (i32 ch = 0; ch < 256; ++ch) t.channel[d][ch] = static_cast<u8>(rdp_round_channel(ch, d));
    return t;
}
inline constexpr DitherRoundTable kDitherRound = rdp_make_dither_round_table();

// RGB noise (select 2) gives each channel its own 3-bit slice of the value; otherwise the value is
// 0-7 and serves all three.
inline void rdp_rgb_dither_channels(bool noise, i32* r, i32* g, i32* b, i32 rgb_dither) {
    const u32 v = static_cast<u32>(rgb_dither);
    const u32 dr = v & 7, dg = (noise ? v >> 3 : v) & 7, db = (noise ? v >> 6 : v) & 7;
    *r = kDitherRound.channel[dr][*r & 0xFF];
    *g = kDitherRound.channel[dg][*g & 0xFF];
    *b = kDitherRound.channel[db][*b & 0xFF];
}

// The slot's routine, inline when it is one of these: the slot still decides, once per mode change.
inline void rdp_dither_values_call(DitherValueFn routine, i32 dither_select, i32 x, i32 y, i32* rgb_dither,
                                   i32* alpha_dither) {
    if (routine == rdp_dither_values_plain) {
        rdp_dither_values_of_row(dither_select, x, y, rgb_dither, alpha_dither);
    } else if (routine == rdp_dither_values_with_noise) {
        rdp_refresh_noise();
        rdp_dither_values_of_row(dither_select, x, y, rgb_dither, alpha_dither);
    } else if (routine != rdp_dither_values_off) {
        routine(x, y, rgb_dither, alpha_dither);
    }
}

// The dither values of one line's pixels. Where the routine's values depend on the position alone (the
// matrices, or none at all) they are taken once per line for the four columns and looked up by x & 3;
// where they draw on the generator the routine runs for every pixel.
struct DitherLine {
    DitherValueFn routine;
    i32 select;
    bool by_position;
    i32 rgb[4], alpha[4];

    DitherLine(DitherValueFn fn, i32 dither_select)
        : routine(fn),
          select(dither_select),
          by_position(fn == rdp_dither_values_off || (fn == rdp_dither_values_plain && (dither_select >> 2) != 2)) {}

    // `rgb_dither` and `alpha_dither`: what a routine that writes nothing leaves.
    void start_line(i32 y, i32 rgb_dither, i32 alpha_dither) {
        if (!by_position) return;
        for (i32 x = 0; x < 4; ++x) {
            rgb[x] = rgb_dither;
            alpha[x] = alpha_dither;
            if (routine == rdp_dither_values_plain) rdp_dither_values_of_row(select, x, y, &rgb[x], &alpha[x]);
        }
    }
    template <ModeUse kByPosition = ModeUse::AsSet>
    void values(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) const {
        if (rdp_mode_on(kByPosition, by_position)) {
            *rgb_dither = rgb[x & 3];
            *alpha_dither = alpha[x & 3];
        } else {
            rdp_dither_values_call(routine, select, x, y, rgb_dither, alpha_dither);
        }
    }
};

// The slot's RGB dither, inline when it is the table's rounding or none.
[[gnu::always_inline]] inline void rdp_rgb_dither_call(RgbDitherFn routine, bool noise, i32* r, i32* g, i32* b,
                                                       i32 rgb_dither) {
    if (routine == rdp_rgb_dither_apply) {
        rdp_rgb_dither_channels(noise, r, g, b, rgb_dither);
    } else if (routine != rdp_rgb_dither_off) {
        routine(r, g, b, rgb_dither);
    }
}
