// The 16-bit colour-image pixel read and write, inline: rdp/pixel_access.cpp's slot routines are these
// bodies, and the one-cycle renderer runs them in its loop when the slots hold them.
#pragma once

#include "rdp/rdp.h"

// The coverage a 16- or 32-bit pixel keeps, by coverage destination: clamp, wrap, full or keep.
// Clamp, the usual one, is tested first.
inline u32 rdp_pixel_final_coverage(i32 coverage_destination, i32 blend, u32 coverage, u32 memory_coverage) {
    if (coverage_destination == 0) {  // clamp: a sum that reaches 8 (or falls to -1) keeps 7
        const u32 sum = blend ? coverage + memory_coverage : coverage - 1;
        return (sum & 8) ? 7 : sum & 7;
    }
    switch (coverage_destination) {
        case 1: return (coverage + memory_coverage) & 7;  // wrap
        case 2: return 7;                                 // full
        default: return memory_coverage;                  // keep
    }
}

// What the 16-bit routines read of the registers, taken once per primitive by the renderer that runs
// them inline and once per call by the slot routines.
struct Pixel16Image {
    u8* rdram;
    u8* extra_bits;
    u32 halfword_base;
    u32 halfword_limit;
    bool rgba;
    bool image_read;
    i32 coverage_destination;

    Pixel16Image()
        : rdram(rdp_globals.rdram),
          extra_bits(rdp_globals.RdramExtraBits),
          halfword_base(rdp_globals.regs.color_image.address >> 1),
          halfword_limit(rdp_globals.pixel.rdram_halfword_limit),
          rgba(rdp_globals.regs.color_image.format == 0),
          image_read(rdp_globals.mode.image_read_enable != 0),
          coverage_destination(rdp_globals.mode.coverage_destination) {}

    [[gnu::always_inline]] void read(RdpColor& c, u32 pixel, u32* memory_coverage) const {
        const u32 h = (pixel + halfword_base) & 0x3FFFFF;
        u32 p = 0, extra = 0;
        if (h <= halfword_limit) {
            p = load_be16(rdram + h * 2);
            extra = extra_bits[h];
        }
        if (rgba) {
            c = {static_cast<i32>((p >> 8) & 0xF8), static_cast<i32>((p >> 3) & 0xF8),
                 static_cast<i32>((p << 2) & 0xF8), 0};
        } else {
            const i32 v = static_cast<i32>(p >> 8);
            c = {v, v, v, 0};
        }
        u32 coverage = 7;
        if (image_read) coverage = rgba ? ((p & 1) << 2) | extra : (p >> 5) & 7;
        c.a = static_cast<i32>(coverage << 5);
        *memory_coverage = coverage;
    }

    // RGBA 5:5:5:1 keeps the coverage's top bit in the pixel and its low two bits beside it; other
    // formats keep red and the coverage in the pixel.
    [[gnu::always_inline]] void write(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage,
                                      u32 memory_coverage) const {
        const u32 h = (pixel + halfword_base) & 0x3FFFFF;
        if (h > halfword_limit) return;
        const u32 k = rdp_pixel_final_coverage(coverage_destination, blend, coverage, memory_coverage);
        const u32 ur = static_cast<u32>(r), ug = static_cast<u32>(gr), ub = static_cast<u32>(b);
        u32 p;
        u8 extra;
        if (rgba) {
            p = ((ur & 0xF8) << 8) | ((ug & 0xF8) << 3) | ((ub & 0xF8) >> 2) | (k >> 2);
            extra = static_cast<u8>(k & 3);
        } else {
            p = (ur << 8) | (k << 5);
            extra = 0;
        }
        store_be16(rdram + h * 2, static_cast<u16>(p));
        extra_bits[h] = extra;
    }
};
