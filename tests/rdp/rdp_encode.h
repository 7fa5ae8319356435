// Rasteriser commands from named fields, for lists that draw through the pixel pipeline: set other
// modes, set combine, the colour registers, the primitive depth and the shaded z-buffered triangle.
#pragma once

#include <vector>

#include "rdp_fixture.h"

// Set other modes (0x2F), field by field in the command's bit order.
struct OtherModes {
    u32 cycle_type = 0;
    u32 perspective_enable = 0, detail_texture_enable = 0, sharpen_texture_enable = 0, lod_enable = 0;
    u32 tlut_enable = 0, tlut_type_ia = 0, sample_2x2 = 0, mid_texel = 0, bilerp_cycle0 = 0, bilerp_cycle1 = 0;
    u32 convert_one = 0, key_enable = 0;
    u32 rgb_dither_select = 3, alpha_dither_select = 3;  // both off
    u32 blend_p_0 = 0, blend_p_1 = 0, blend_a_0 = 0, blend_a_1 = 0, blend_m_0 = 0, blend_m_1 = 0;
    u32 blend_b_0 = 0, blend_b_1 = 0;
    u32 force_blend = 0, alpha_from_coverage = 0, coverage_times_alpha = 0, z_mode = 0, coverage_destination = 0;
    u32 color_on_coverage = 0, image_read_enable = 0, z_update_enable = 0, z_compare_enable = 0;
    u32 antialias_enable = 0, z_source_primitive = 0, alpha_dither_enable = 0, alpha_compare_enable = 0;

    u32 w0() const {
        return 0x2F000000 | cycle_type << 20 | perspective_enable << 19 | detail_texture_enable << 18 |
               sharpen_texture_enable << 17 | lod_enable << 16 | tlut_enable << 15 | tlut_type_ia << 14 |
               sample_2x2 << 13 | mid_texel << 12 | bilerp_cycle0 << 11 | bilerp_cycle1 << 10 | convert_one << 9 |
               key_enable << 8 | rgb_dither_select << 6 | alpha_dither_select << 4;
    }
    u32 w1() const {
        return blend_p_0 << 30 | blend_p_1 << 28 | blend_a_0 << 26 | blend_a_1 << 24 | blend_m_0 << 22 |
               blend_m_1 << 20 | blend_b_0 << 18 | blend_b_1 << 16 | force_blend << 14 | alpha_from_coverage << 13 |
               coverage_times_alpha << 12 | z_mode << 10 | coverage_destination << 8 | color_on_coverage << 7 |
               image_read_enable << 6 | z_update_enable << 5 | z_compare_enable << 4 | antialias_enable << 3 |
               z_source_primitive << 2 | alpha_dither_enable << 1 | alpha_compare_enable;
    }
};

// Combiner selectors.
namespace Cc {
constexpr u32 kCombined = 0, kTexel0 = 1, kTexel1 = 2, kPrimitive = 3, kShade = 4, kEnvironment = 5;
constexpr u32 kOne = 6, kNoise = 7, kZero = 8;  // RGB sub A
constexpr u32 kKeyCenter = 6, kK4 = 7;          // RGB sub B (kZero as sub A)
constexpr u32 kKeyScale = 6, kCombinedAlpha = 7, kTexel0Alpha = 8, kTexel1Alpha = 9, kPrimitiveAlpha = 10,
              kShadeAlpha = 11, kEnvironmentAlpha = 12, kLodFraction = 13, kPrimitiveLodFraction = 14, kK5 = 15,
              kMulZero = 31;              // RGB multiplier
constexpr u32 kAddOne = 6, kAddZero = 7;  // RGB add
// Alpha sub A, sub B and add: kCombined .. kEnvironment, then kAlphaOne, kAlphaZero.
constexpr u32 kAlphaOne = 6, kAlphaZero = 7;
// Alpha multiplier: 0 the LOD fraction, 1-5 the alphas, 6 the primitive LOD fraction, 7 zero.
constexpr u32 kAlphaMulLod = 0, kAlphaMulPrimitiveLod = 6, kAlphaMulZero = 7;
}  // namespace Cc

// Set combine (0x3C): the selectors of each cycle, in the command's field order. The default is the
// add term alone in both cycles: multipliers zero, add zero.
struct CombineMode {
    u32 rgb_sub_a_0 = Cc::kZero, rgb_mul_0 = Cc::kMulZero, alpha_sub_a_0 = Cc::kAlphaZero,
        alpha_mul_0 = Cc::kAlphaMulZero;
    u32 rgb_sub_a_1 = Cc::kZero, rgb_mul_1 = Cc::kMulZero;
    u32 rgb_sub_b_0 = Cc::kZero, rgb_sub_b_1 = Cc::kZero;
    u32 alpha_sub_a_1 = Cc::kAlphaZero, alpha_mul_1 = Cc::kAlphaMulZero;
    u32 rgb_add_0 = Cc::kAddZero, alpha_sub_b_0 = Cc::kAlphaZero, alpha_add_0 = Cc::kAlphaZero;
    u32 rgb_add_1 = Cc::kAddZero, alpha_sub_b_1 = Cc::kAlphaZero, alpha_add_1 = Cc::kAlphaZero;

    u32 w0() const {
        return 0x3C000000 | rgb_sub_a_0 << 20 | rgb_mul_0 << 15 | alpha_sub_a_0 << 12 | alpha_mul_0 << 9 |
               rgb_sub_a_1 << 5 | rgb_mul_1;
    }
    u32 w1() const {
        return rgb_sub_b_0 << 28 | rgb_sub_b_1 << 24 | alpha_sub_a_1 << 21 | alpha_mul_1 << 18 | rgb_add_0 << 15 |
               alpha_sub_b_0 << 12 | alpha_add_0 << 9 | rgb_add_1 << 6 | alpha_sub_b_1 << 3 | alpha_add_1;
    }
};

// One-cycle: the colour and alpha of one register as the add term.
inline CombineMode combine_add(u32 rgb, u32 alpha) {
    CombineMode c;
    c.rgb_add_1 = rgb;
    c.alpha_add_1 = alpha;
    return c;
}

// A colour register command (0x38 fog, 0x39 blend, 0x3A primitive, 0x3B environment) with RGBA.
inline RdpList& set_color(RdpList& list, u32 command, u32 rgba) { return list.command(command << 24, rgba); }
inline RdpList& set_prim_depth(RdpList& list, u32 z, u32 dz) {
    return list.command(0x2E000000, (z << 16) | (dz & 0xFFFF));
}
inline RdpList& set_modes(RdpList& list, const OtherModes& modes) { return list.command(modes.w0(), modes.w1()); }
inline RdpList& set_combine(RdpList& list, const CombineMode& mode) { return list.command(mode.w0(), mode.w1()); }

// A shaded, z-buffered triangle command (0x0D).
inline RdpList& shade_z_triangle(RdpList& list, const RdpEdges& e, const RdpShade& shade, u32 z, u32 dzdx, u32 dzde,
                                 u32 dzdy) {
    std::vector<u32> rest = rdp_shade_words(shade);
    rest.insert(rest.end(), {z, dzdx, dzde, dzdy});
    return list.triangle(e, 0x0D, rest);
}

// Edges shaped as a rectangle, left-major: x from x0 to x1 over y0 to y1 (pixels).
inline RdpEdges rectangle_edges(double x0, double x1, double y0, double y1) {
    RdpEdges e;
    e.yh = q4(y0);
    e.ym = q4(y1);
    e.yl = q4(y1);
    e.xh = s16(x0);
    e.xm = s16(x1);
    e.xl = s16(x1);
    return e;
}

// An image in RDRAM: the address of pixel (x, y).
struct RdpImage {
    u32 address, width, bytes_per_pixel;
    u32 at(u32 x, u32 y) const { return address + (y * width + x) * bytes_per_pixel; }
};
