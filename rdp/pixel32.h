// The 32-bit colour-image pixel read and write, inline: rdp/pixel_access.cpp's slot routines are these
// bodies, and the one-cycle renderer runs them in its loop when the slots hold them.
#pragma once

#include "rdp/pixel16.h"

// What the 32-bit routines read of the registers, taken once per primitive by the renderer that runs
// them inline and once per call by the slot routines. A 32-bit pixel keeps its coverage in bits 7-5;
// beside its high halfword `RdramExtraBits` keeps a copy of green's bit 0, beside the low one 0.
struct Pixel32Image {
    u8* rdram;
    u8* extra_bits;
    u32 word_base;
    u32 word_limit;
    bool image_read;
    i32 coverage_destination;

    Pixel32Image()
        : rdram(rdp_globals.rdram),
          extra_bits(rdp_globals.RdramExtraBits),
          word_base(rdp_globals.regs.color_image.address >> 2),
          word_limit(rdp_globals.fetch.rdram_word_limit),
          image_read(rdp_globals.mode.image_read_enable != 0),
          coverage_destination(rdp_globals.mode.coverage_destination) {}

    [[gnu::always_inline]] void read(RdpColor& c, u32 pixel, u32* memory_coverage) const {
        const u32 w = (pixel + word_base) & 0x1FFFFF;
        const u32 p = w > word_limit ? 0 : load_be32(rdram + w * 4);
        c = {static_cast<i32>(p >> 24), static_cast<i32>((p >> 16) & 0xFF), static_cast<i32>((p >> 8) & 0xFF), 0xE0};
        u32 coverage = 7;
        if (image_read) {
            coverage = (p >> 5) & 7;
            c.a = static_cast<i32>(p & 0xE0);
        }
        *memory_coverage = coverage;
    }

    [[gnu::always_inline]] void write(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage,
                                      u32 memory_coverage) const {
        const u32 w = (pixel + word_base) & 0x1FFFFF;
        if (w > word_limit) return;
        const u32 k = rdp_pixel_final_coverage(coverage_destination, blend, coverage, memory_coverage);
        const u32 ug = static_cast<u32>(gr) & 0xFF;
        const u32 p =
            ((static_cast<u32>(r) & 0xFF) << 24) | (ug << 16) | ((static_cast<u32>(b) & 0xFF) << 8) | (k << 5);
        store_be32(rdram + w * 4, p);
        extra_bits[w * 2] = (ug & 1) ? 3 : 0;
        extra_bits[w * 2 + 1] = 0;
    }
};
