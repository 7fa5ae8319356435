// Dither: the per-pixel RGB and alpha dither values, and the rounding of the written colour.
//
// A pixel's values come from its position in one of two 4 x 4 matrices, from the generator, or are
// fixed, by the 16 rows of `dither_select` (RGB select x 4 + alpha select). The generator also feeds the
// combiner's noise input, refreshed per pixel only by the routine the mode change installs when something
// reads it. After blending, a channel whose low three bits exceed its dither value rounds up to the next
// multiple of 8 (255 at most); a dither value of 7 never rounds. The bodies are inline in rdp/dither.h.
#include "rdp/dither.h"

void rdp_dither_values_with_noise(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) {
    rdp_refresh_noise();
    rdp_dither_values_of_row(rdp_globals.mode.dither_select, x, y, rgb_dither, alpha_dither);
}

// Installed only where the alpha noise is not read: the generator advances for RGB noise alone.
void rdp_dither_values_plain(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither) {
    rdp_dither_values_of_row(rdp_globals.mode.dither_select, x, y, rgb_dither, alpha_dither);
}

// Both values stay as the renderer set them: no rounding, no alpha dither.
void rdp_dither_values_off(i32, i32, i32*, i32*) {}

void rdp_rgb_dither_apply(i32* r, i32* g, i32* b, i32 rgb_dither) {
    rdp_rgb_dither_channels(rdp_globals.mode.rgb_dither_select == 2, r, g, b, rgb_dither);
}

void rdp_rgb_dither_off(i32*, i32*, i32*, i32) {}
