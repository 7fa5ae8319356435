// The 16-bit colour-image pixel read and write, inline: rdp/pixel_access.cpp's slot routines are these
// bodies, and the one-cycle renderer runs them in its loop when the slots hold them.
#pragma once

#include "rdp/rdp.h"

// The coverage a 16- or 32-bit pixel keeps, by coverage destination: clamp, wrap, full or keep.
inline u32 rdp_pixel_final_coverage(i32 blend, u32 coverage, u32 memory_coverage) {
    switch (rdp_globals.mode.coverage_destination) {
        case 0: {  // clamp: a sum that reaches 8 (or falls to -1) keeps 7
            const u32 sum = blend ? coverage + memory_coverage : coverage - 1;
            return (sum & 8) ? 7 : sum & 7;
        }
        case 1: return (coverage + memory_coverage) & 7;  // wrap
        case 2: return 7;                                 // full
        default: return memory_coverage;                  // keep
    }
}

inline void rdp_pixel_read_16_into(RdpColor& c, u32 pixel, u32* memory_coverage) {
    RdpGlobals& g = rdp_globals;
    const u32 h = (pixel + (g.regs.color_image.address >> 1)) & 0x3FFFFF;
    u32 p = 0, extra = 0;
    if (h <= g.pixel.rdram_halfword_limit) {
        p = load_be16(g.rdram + h * 2);
        extra = g.RdramExtraBits[h];
    }
    const bool rgba = g.regs.color_image.format == 0;
    if (rgba) {
        c = {static_cast<i32>((p >> 8) & 0xF8), static_cast<i32>((p >> 3) & 0xF8), static_cast<i32>((p << 2) & 0xF8),
             0};
    } else {
        const i32 v = static_cast<i32>(p >> 8);
        c = {v, v, v, 0};
    }
    u32 coverage = 7;
    if (g.mode.image_read_enable) coverage = rgba ? ((p & 1) << 2) | extra : (p >> 5) & 7;
    c.a = static_cast<i32>(coverage << 5);
    *memory_coverage = coverage;
}

// RGBA 5:5:5:1 keeps the coverage's top bit in the pixel and its low two bits beside it; other formats
// keep red and the coverage in the pixel.
inline void rdp_pixel_write_16_inline(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage, u32 memory_coverage) {
    RdpGlobals& g = rdp_globals;
    const u32 h = (pixel + (g.regs.color_image.address >> 1)) & 0x3FFFFF;
    if (h > g.pixel.rdram_halfword_limit) return;
    const u32 k = rdp_pixel_final_coverage(blend, coverage, memory_coverage);
    const u32 ur = static_cast<u32>(r), ug = static_cast<u32>(gr), ub = static_cast<u32>(b);
    u32 p;
    u8 extra;
    if (g.regs.color_image.format == 0) {
        p = ((ur & 0xF8) << 8) | ((ug & 0xF8) << 3) | ((ub & 0xF8) >> 2) | (k >> 2);
        extra = static_cast<u8>(k & 3);
    } else {
        p = (ur << 8) | (k << 5);
        extra = 0;
    }
    store_be16(g.rdram + h * 2, static_cast<u16>(p));
    g.RdramExtraBits[h] = extra;
}
