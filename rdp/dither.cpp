// Dither: the per-pixel RGB and alpha dither values and the rounding of the written colour.
// Todo: the matrices and the noise; until they exist the values are left as the renderer set them and
// colours are not rounded.
#include "rdp/rdp.h"

void rdp_dither_values_with_noise(i32, i32, i32*, i32*) {}
void rdp_dither_values_plain(i32, i32, i32*, i32*) {}
void rdp_dither_values_off(i32, i32, i32*, i32*) {}
void rdp_rgb_dither_apply(i32*, i32*, i32*, i32) {}
void rdp_rgb_dither_off(i32*, i32*, i32*, i32) {}
