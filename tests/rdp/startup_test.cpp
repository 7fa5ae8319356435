// The rasteriser's start-up: the lookup tables and the initial state a constructed machine leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rdp_fixture.h"
#include "support/cart_builder.h"

namespace {

// Checks what constructing an RdpMachine leaves in the process-wide rasteriser state, before and
// after drawing. The table tests construct a machine only for that effect and then read the shared
// lookup tables through this accessor, so the machine must come first. Large tables are pinned by
// a few worked entries plus a checksum or a full sweep. The start-up tests compare registers,
// limits and routine pointers with their initial values, and show that a second machine clears
// what the first one changed.
const RdpLookupTables& tables() { return rdp_globals.tables; }

}  // namespace

TEST(RdpTables, DepthCompressionRoundTripsAndNeverExpandsPastTheDepth) {
    RdpMachine m;
    const RdpLookupTables& t = tables();
    // The expand table is indexed by the compressed value without its two low bits. The farthest
    // depth must survive the round trip exactly.
    EXPECT_EQ(t.DepthExpandTable[t.DepthCompressTable[0x3FFFF] >> 2], 0x3FFFF);
    EXPECT_EQ(t.DepthCompressTable[0x20000], 0x2000);
    EXPECT_EQ(t.DepthExpandTable[0x2000 >> 2], 0x20000);
    // Below 0x20000 a depth loses its low 6 bits: 0x1FFFF >> 6 = 0x7FF, stored shifted by 2 as
    // 0x1FFC and expanded to 0x7FF << 6 = 0x1FFC0.
    EXPECT_EQ(t.DepthCompressTable[0x1FFFF], 0x1FFC);
    EXPECT_EQ(t.DepthExpandTable[0x1FFC >> 2], 0x1FFC0);
    u32 over = 0, low_bits = 0;
    // Covers every 18-bit depth. Counting mismatches gives one failure at the end instead of up to
    // 262144.
    for (u32 z = 0; z < 0x40000; ++z) {
        over += t.DepthExpandTable[t.DepthCompressTable[z] >> 2] > static_cast<i32>(z);
        low_bits += t.DepthCompressTable[z] & 3;
    }
    EXPECT_EQ(over, 0u) << "depths whose expansion exceeds them";
    EXPECT_EQ(low_bits, 0u) << "a compressed depth leaves bits 1..0 for the delta code";
}

TEST(RdpTables, SmallTablesHoldTheirExamples) {
    RdpMachine m;
    const RdpLookupTables& t = tables();
    struct Coverage {
        u32 mask;
        // x and y locate the first covered sample in quarter pixels: mask 0x80 is the sample at
        // (0, 0) and 0x01 the one at (3, 3). An empty mask gives zeros throughout.
        u8 count, centre, x, y;
    };
    for (const Coverage c : {Coverage{0x01, 1, 0, 3, 3}, Coverage{0x80, 1, 1, 0, 0}, Coverage{0x0F, 4, 0, 0, 2},
                             Coverage{0x55, 4, 0, 1, 1}, Coverage{0x00, 0, 0, 0, 0}, Coverage{0xFF, 8, 1, 0, 0}}) {
        const u8* e = t.CoverageInfoTable[c.mask];
        EXPECT_EQ((std::vector<u8>{e[0], e[1], e[2], e[3]}), (std::vector<u8>{c.count, c.centre, c.x, c.y}))
            << "mask " << c.mask;
    }
    // Zero has no logarithm, so its entry is fixed at 0, the same as for 1.
    EXPECT_EQ(t.FloorLog2Table[0], 0);
    EXPECT_EQ(t.FloorLog2Table[1], 0);
    EXPECT_EQ(t.FloorLog2Table[2], 1);
    EXPECT_EQ(t.FloorLog2Table[255], 7);
    EXPECT_EQ(t.PowerOfTwoFloorTable[0], 0);
    EXPECT_EQ(t.PowerOfTwoFloorTable[0x0300], 0x0200);
    EXPECT_EQ(t.PowerOfTwoFloorTable[0xFFFF], 0x8000);
    EXPECT_EQ(t.Expand5To8Table[0x1F], 0xFF);
    // The top bits are repeated below: 0x10 << 3 | 0x10 >> 2 = 0x84, which lets 0x1F reach 0xFF.
    EXPECT_EQ(t.Expand5To8Table[0x10], 0x84);
    // Entry n is 2^n - 1, so 5 gives 0x1F. Zero and values above 10 give the full 10 bits.
    EXPECT_EQ(t.TileMaskTable[0], 0x3FFu);
    EXPECT_EQ(t.TileMaskTable[1], 1u);
    EXPECT_EQ(t.TileMaskTable[5], 0x1Fu);
    EXPECT_EQ(t.TileMaskTable[10], 0x3FFu);
    EXPECT_EQ(t.TileMaskTable[15], 0x3FFu);
    EXPECT_EQ(t.Clamp9To8Table[255], 255);
    EXPECT_EQ(t.Clamp9To8Table[300], 255);
    // Nine-bit values split at 384: 256 to 383 are overflow and clamp to 255, 384 to 511 are
    // negative and clamp to 0. The sign-extend table uses the same split, so 400 is 400 - 512 =
    // -112.
    EXPECT_EQ(t.Clamp9To8Table[383], 255);
    EXPECT_EQ(t.Clamp9To8Table[384], 0);
    EXPECT_EQ(t.Clamp9To8Table[400], 0);
    EXPECT_EQ(t.SignExtend9Table[383], 383);
    EXPECT_EQ(t.SignExtend9Table[400], -112);
    EXPECT_EQ(t.SignExtend9Table[511], -1);
}

TEST(RdpTables, ReciprocalAndBlendDivideMatchTheirExamplesAndChecksums) {
    RdpMachine m;
    const RdpLookupTables& t = tables();
    EXPECT_EQ(t.PerspectiveRecipTable[0x4000], 0x40000);
    // An entry is the reciprocal shifted left by 4, with the normalising shift in the low bits.
    // 0x6000 needs no shift and gives 0x2AAB; 0x2000 is doubled to 0x4000 first, hence 0x40001.
    EXPECT_EQ(t.PerspectiveRecipTable[0x6000], 0x2AAB0);
    EXPECT_EQ(t.PerspectiveRecipTable[0x7FFF], 0x20000);
    EXPECT_EQ(t.PerspectiveRecipTable[0x2000], 0x40001);
    // Zero shares the entry of 1, with the largest shift, 14.
    EXPECT_EQ(t.PerspectiveRecipTable[0], 0x4000E);
    EXPECT_EQ(t.PerspectiveRecipTable[1], 0x4000E);
    std::vector<u8> little_endian(32768 * 4);
    for (u32 i = 0; i < 32768; ++i) {
        const u32 e = static_cast<u32>(t.PerspectiveRecipTable[i]);
        // Serialised byte by byte so that the checksum does not depend on the host's byte order.
        for (u32 b = 0; b < 4; ++b) little_endian[i * 4 + b] = static_cast<u8>(e >> (8 * b));
    }
    EXPECT_EQ(cart_crc32(little_endian.data(), little_endian.size()), 0xB2748A86u);

    // The index is the divisor above an 11-bit numerator.
    auto divide = [&](u32 d, u32 n) { return t.BlendDivideTable[(d << 11) | n]; };
    EXPECT_EQ(divide(8, 0x400), 128);
    EXPECT_EQ(divide(4, 0x100), 64);
    // Not a plain quotient, which would be 136, so the table cannot be replaced by a division.
    EXPECT_EQ(divide(15, 0x7FF), 170);
    u32 nonzero_for_zero_divisor = 0;
    for (u32 n = 0; n < 0x800; ++n) nonzero_for_zero_divisor += divide(0, n) != 0;
    EXPECT_EQ(nonzero_for_zero_divisor, 0u);
    EXPECT_EQ(cart_crc32(t.BlendDivideTable, sizeof t.BlendDivideTable), 0xEAA136BDu);
}

TEST(RdpStartup, ConstructionSetsEveryInitialValue) {
    RdpMachine m;
    const RdpGlobals& g = rdp_globals;
    EXPECT_EQ(g.device, m.d);
    EXPECT_EQ(g.rdram, m.rdram());
    EXPECT_EQ(g.pixel.pixel_fill_routine, rdp_pixel_fill_4);
    EXPECT_EQ(g.pixel.pixel_read_1cycle_routine, rdp_pixel_read_4_1cycle);
    EXPECT_EQ(g.pixel.pixel_read_2cycle_routine, rdp_pixel_read_4_2cycle);
    EXPECT_EQ(g.pixel.pixel_write_routine, rdp_pixel_write_4);
    // Until the first primitive re-derives them.
    EXPECT_EQ(g.mode.modes_changed, 1);
    EXPECT_EQ(g.walker.span_renderer_1cycle, rdp_draw_spans_1cycle_next_texel);
    EXPECT_EQ(g.walker.span_renderer_2cycle, rdp_draw_spans_2cycle_one_texel);
    EXPECT_EQ(g.walker.dither_value_routine, rdp_dither_values_with_noise);
    EXPECT_EQ(g.walker.rgb_dither_routine, rdp_rgb_dither_apply);
    EXPECT_EQ(g.walker.texcoord_divide_routine, rdp_tex_coord_no_perspective);
    EXPECT_EQ(g.blender.constant_255, 255);
    EXPECT_EQ(g.blender.constant_zero, 0);
    // The combiner's one is 256, not 255. Its inputs are pointers to such constants, so their
    // values must be in place before drawing.
    EXPECT_EQ(g.combiner.constant_one, 256);
    EXPECT_EQ(g.dither.rdp_noise_seed, 1);
    // The upper-left corner lies beyond the lower-right one, so the window is empty until a list
    // sets a scissor.
    EXPECT_EQ(g.regs.scissor.xh, 0x2000);
    EXPECT_EQ(g.regs.scissor.yh, 0x2000);
    EXPECT_EQ(g.regs.scissor.xl, 0);
    EXPECT_EQ(g.regs.scissor.yl, 0);
    // The same 8 MiB limit as the last valid index in bytes, halfwords and words.
    EXPECT_EQ(g.copy_fill.rdram_byte_limit, 0x7FFFFFu);
    EXPECT_EQ(g.pixel.rdram_halfword_limit, 0x3FFFFFu);
    EXPECT_EQ(g.fetch.rdram_word_limit, 0x1FFFFFu);

    const CombinerInputTable& c = g.combiner.inputs;
    u32 slot = 0;
    for (const i32* const* entries :
         {c.alpha_add, c.alpha_mul, c.alpha_sub_a, c.alpha_sub_b, c.b_add, c.g_add, c.r_add, c.b_mul, c.g_mul, c.r_mul,
          c.b_sub_a, c.g_sub_a, c.r_sub_a, c.b_sub_b, c.g_sub_b, c.r_sub_b}) {
        // Compares addresses, not values: a slot pointing at another variable that happens to hold
        // 256 would fail.
        EXPECT_EQ(entries[0], &g.combiner.constant_one) << "combiner slot " << slot << ", cycle 0";
        EXPECT_EQ(entries[1], &g.combiner.constant_one) << "combiner slot " << slot << ", cycle 1";
        ++slot;
    }
    u32 not_three = 0;
    for (u8 bits : g.RdramExtraBits) not_three += bits != 3;
    EXPECT_EQ(not_three, 0u);
    for (const TileDescriptor& tile : g.texture.tiles) {
        EXPECT_EQ(tile.clamp_s_effective, 1);
        EXPECT_EQ(tile.clamp_t_effective, 1);
        EXPECT_EQ(tile.palette_class, 2);
        // Combined with OR, so a single non-zero field fails the check.
        EXPECT_EQ(tile.format | tile.size | tile.line | tile.mask_s | tile.sh | tile.width | tile.fetch_index, 0);
    }
}

// The state is the process's, not the machine's: a second machine starts the rasteriser as the first did,
// whatever the first drew or stopped.
TEST(RdpStartup, ASecondMachineStartsTheRasteriserAfresh) {
    {
        // Lives in its own scope so that it is destroyed before the second machine is constructed.
        RdpMachine first;
        first.run(RdpList()
                      .set_color_image(0, 2, 64, 0x1000)
                      .set_scissor(0, 0, 64 << 2, 8 << 2)
                      .fill_mode()
                      .set_fill_color(0xFFFFFFFF)
                      .fill_rectangle(63 << 2, 7 << 2, 0, 0)
                      .set_color_image(0, 0, 64, 0x1000)  // 4-bit: the next fill stops the rasteriser
                      .fill_rectangle(4, 4, 0, 0));
        // An assertion, because the flag reading 0 later means nothing unless it was 1 here.
        ASSERT_EQ(rdp_globals.fetch.rdp_stop_flag, 1);
    }
    RdpMachine second;
    const RdpGlobals& g = rdp_globals;
    EXPECT_EQ(g.fetch.rdp_stop_flag, 0);
    EXPECT_EQ(g.regs.fill_color, 0u);
    EXPECT_EQ(g.regs.scissor.xh, 0x2000);
    EXPECT_EQ(g.pixel.pixel_fill_routine, rdp_pixel_fill_4);
    EXPECT_EQ(g.mode.cycle_type, 0);
    EXPECT_EQ(g.span_table.lines[3].valid, 0);
    EXPECT_EQ(RdpMachine::extra_bits(0x1000), 3);
    // And it draws.
    second.run(RdpList()
                   .set_color_image(0, 2, 64, 0x1000)
                   .set_scissor(0, 0, 64 << 2, 8 << 2)
                   .fill_mode()
                   .set_fill_color(0x12345678)
                   .fill_rectangle(0, 0, 0, 0));
    // In fill mode the lower-right edge is inclusive, so this rectangle still covers pixel 0,
    // which takes the upper half of the fill colour.
    EXPECT_EQ(second.halfword(0x1000), 0x1234);
}
