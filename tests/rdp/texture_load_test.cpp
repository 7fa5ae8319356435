// Tiles, tile sizes and the three loads into texture memory, sent as command lists.
#include <gtest/gtest.h>

#include "rdp_fixture.h"
#include "support/cart_builder.h"

namespace {

constexpr u32 kTextureAddress = 0x200000;

// Texture memory and tiles are global and not part of a machine, so these accessors show the state
// left by whichever machine ran last.
const TextureMemory& tmem() { return rdp_globals.texture.tmem; }
const TileDescriptor& tile(u32 n) { return rdp_globals.texture.tiles[n]; }

// RDRAM halfwords 0x1000 + i from the texture address on.
void write_counting_halfwords(const RdpMachine& m, u32 count, u32 address = kTextureAddress) {
    // Counting from 0x1000 keeps the halfwords distinct and nonzero for the counts used here, so a
    // value in texture memory tells which source halfword it came from and 0 means that nothing
    // from the pattern arrived.
    for (u32 i = 0; i < count; ++i) store_be16(m.rdram() + address + 2 * i, static_cast<u16>(0x1000 + i));
}

std::vector<u16> tmem_halfwords(u32 first, u32 count) {
    std::vector<u16> out;
    for (u32 i = 0; i < count; ++i) out.push_back(tmem().halfword(first + i));
    return out;
}

u32 tmem_crc() {
    u8 bytes[4096];
    // Goes through byte(), so the checksum covers the console's byte order and not the layout of
    // the halfword array on the host.
    for (u32 b = 0; b < 4096; ++b) bytes[b] = tmem().byte(b);
    return cart_crc32(bytes, sizeof bytes);
}

bool tmem_is_zero() {
    for (u32 h = 0; h < 0x800; ++h)
        if (tmem().halfword(h) != 0) return false;
    return true;
}

TEST(RdpTextureMemory, TheByteHalfwordAndWordViewsAgree) {
    RdpMachine m;
    rdp_globals.texture.tmem.halfwords[0x101] = 0xA1B2;
    rdp_globals.texture.tmem.halfwords[0x103] = 0xC3D4;
    EXPECT_EQ(tmem().byte(0x202), 0xA1);
    EXPECT_EQ(tmem().byte(0x203), 0xB2);
    EXPECT_EQ(tmem().byte(0x207), 0xD4);
    // Word 0x40 covers halfwords 0x100 to 0x103, the first of them in the top bits. Halfwords
    // 0x100 and 0x102 were not written and read as 0.
    EXPECT_EQ(tmem().word(0x40), 0x0000A1B20000C3D4ull);
}

// The fetch index is format x 4 + size, so format 1 with size 2 gives 6 and format 7 with size 3
// gives 31. A coordinate clamps if its clamp bit is set or its mask is 0, as S does in the third
// case. Masks above 10 are capped at 10.
TEST(RdpSetTile, DerivesTheClampMaskAndDecoderFields) {
    struct Case {
        TileSetup setup;
        i32 fetch_index, palette_class, clamp_s_effective, clamp_t_effective, mask_s_capped, mask_t_capped;
    };
    // clang-format off
    const Case cases[] = {
        {{.format = 2, .size = 0, .mask_t = 3, .mask_s = 4},             8,  0, 0, 0, 4, 3},
        {{.format = 0, .size = 2, .mask_t = 15, .mask_s = 10},           2, 10, 0, 0, 10, 10},
        {{.format = 1, .size = 2, .clamp_t = 1, .mask_t = 5},            6, 11, 1, 1, 0, 5},
        {{.format = 7, .size = 3, .mask_t = 0, .clamp_s = 1, .mask_s = 12}, 31, 13, 1, 1, 10, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        m.run(RdpList().set_tile(5, c.setup));
        const TileDescriptor& t = tile(5);
        EXPECT_EQ(t.fetch_index, c.fetch_index) << c.setup.format << "/" << c.setup.size;
        EXPECT_EQ(t.palette_class, c.palette_class) << c.setup.format << "/" << c.setup.size;
        EXPECT_EQ(t.clamp_s_effective, c.clamp_s_effective);
        EXPECT_EQ(t.clamp_t_effective, c.clamp_t_effective);
        EXPECT_EQ(t.mask_s_capped, c.mask_s_capped);
        EXPECT_EQ(t.mask_t_capped, c.mask_t_capped);
        EXPECT_EQ(t.format, static_cast<i32>(c.setup.format));
    }
}

TEST(RdpSetTile, StoresEveryFieldWhereItsCommandBitsSay) {
    RdpMachine m;
    // S and T get opposite clamp and mirror bits and different masks and shifts, so fields swapped
    // between the two axes are caught.
    m.run(RdpList().set_tile(3, {.format = 4,
                                 .size = 1,
                                 .line = 0x1A5,
                                 .tmem_address = 0x15A,
                                 .palette = 9,
                                 .clamp_t = 1,
                                 .mirror_t = 0,
                                 .mask_t = 6,
                                 .shift_t = 11,
                                 .clamp_s = 0,
                                 .mirror_s = 1,
                                 .mask_s = 9,
                                 .shift_s = 3}));
    const TileDescriptor& t = tile(3);
    EXPECT_EQ(t.format, 4);
    EXPECT_EQ(t.size, 1);
    EXPECT_EQ(t.line, 0x1A5);
    EXPECT_EQ(t.tmem_address, 0x15A);
    EXPECT_EQ(t.palette, 9);
    EXPECT_EQ(t.clamp_t, 1);
    EXPECT_EQ(t.mirror_t, 0);
    EXPECT_EQ(t.mask_t, 6);
    EXPECT_EQ(t.shift_t, 11);
    EXPECT_EQ(t.clamp_s, 0);
    EXPECT_EQ(t.mirror_s, 1);
    EXPECT_EQ(t.mask_s, 9);
    EXPECT_EQ(t.shift_s, 3);
}

TEST(RdpSetTileSize, WidthAndHeightWrapWithinTenBits) {
    RdpMachine m;
    // Bounds carry two fraction bits. Tile 1 spans 1 to 7 and 2 to 15, giving 6 and 13, with no
    // one added. Tile 2 has the same corners reversed: -6 and -13 wrap in ten bits to 1018 and
    // 1011.
    m.run(RdpList().set_tile_size(1, 0x004, 0x008, 0x01C, 0x03C).set_tile_size(2, 0x01C, 0x03C, 0x004, 0x008));
    EXPECT_EQ(tile(1).width, 6);
    EXPECT_EQ(tile(1).height, 13);
    EXPECT_EQ(tile(2).width, 1018);
    EXPECT_EQ(tile(2).height, 1011);
    // The bounds themselves stay as sent, fraction bits included, even when the low one is the
    // larger.
    EXPECT_EQ(tile(2).sl, 0x01C);
    EXPECT_EQ(tile(2).th, 0x008);
}

// Loads of RDRAM halfwords 0x1000 + i and the TMEM halfwords they leave.
TEST(RdpLoads, PlaceTexelsAsTheFetchReadsThem) {
    struct Case {
        const char* name;
        u32 image_size, image_width;
        TileSetup setup;
        RdpList load;
        u32 first;  // TMEM halfword
        std::vector<u16> expected;
    };
    // The second row is source halfwords 0x1008 to 0x100F with the two halves of each 64-bit word
    // exchanged, which is the order an odd-row fetch expects.
    const std::vector<u16> two_rows = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007,
                                       0x100A, 0x100B, 0x1008, 0x1009, 0x100E, 0x100F, 0x100C, 0x100D};
    // In the block case, DXT 0x400 is half of 0x800, so the row becomes odd after two words and
    // the result equals the tile load. Row 5 of an 8-texel image starts at halfword 40, hence
    // 0x1028. SL 4095 acts as -1, so the first halfword comes from the unwritten memory before the
    // image.
    const Case cases[] = {
        {"load tile 8 x 2, line 2: odd rows swap their halves",
         2,
         8,
         {.line = 2},
         RdpList().load_tile(0, 0, 0, 7 << 2, 1 << 2),
         0,
         two_rows},
        {"load block of 16, DXT half a row per word",
         2,
         8,
         {.line = 0},
         RdpList().load_block(0, 0, 0, 15, 0x400),
         0,
         two_rows},
        {"load tile at TMEM word 0x20, rows 5 and 6 of the image",
         2,
         8,
         {.line = 2, .tmem_address = 0x20},
         RdpList().load_tile(0, 0, 5 << 2, 7 << 2, 6 << 2),
         0x80,
         {0x1028, 0x1029, 0x102A, 0x102B, 0x102C, 0x102D, 0x102E, 0x102F, 0x1032, 0x1033, 0x1030, 0x1031}},
        {"load block with SL 4095 starts one texel before the image",
         2,
         8,
         {},
         RdpList().load_block(0, 4095, 0, 2, 0),
         0,
         {0x0000, 0x1000, 0x1001, 0x1002}},
        {"8-bit image into an 8-bit tile",
         1,
         16,
         {.size = 1, .line = 2},
         RdpList().load_tile(0, 0, 0, 15 << 2, 1 << 2),
         0,
         {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x100A, 0x100B, 0x1008, 0x1009}},
    };
    for (const Case& c : cases) {
        RdpMachine m;
        write_counting_halfwords(m, 256);
        RdpList list;
        // The image and the tile must be set before the load is appended, because the load takes
        // its source from one and its destination from the other.
        list.set_texture_image(c.image_size, c.image_width, kTextureAddress).set_tile(0, c.setup);
        list.append(c.load);
        m.run(list);
        EXPECT_EQ(tmem_halfwords(c.first, static_cast<u32>(c.expected.size())), c.expected) << c.name;
        // A load that the rasteriser refuses sets this flag, so 0 shows that the list ran to its
        // end.
        EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 0) << c.name;
    }
}

TEST(RdpLoads, SplitThirtyTwoBitAndYuvTexelsBetweenTheHalves) {
    RdpMachine m;
    const u32 rgba[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    for (u32 i = 0; i < 4; ++i) store_be32(m.rdram() + kTextureAddress + 4 * i, rgba[i]);
    // One pair of YUV texels, in the byte order U, Y, V, Y. The chroma bytes 0x60 and 0xB0 go to
    // the lower half and the two luma bytes to the upper.
    store_be32(m.rdram() + kTextureAddress + 0x100, 0x6080B080);
    // Both loads share a list, and each uses the image set last before it. Tile 1 starts at word
    // 0x10, which is halfword 0x40, clear of the four halfwords that the first load puts in each
    // half.
    m.run(RdpList()
              .set_texture_image(3, 4, kTextureAddress)
              .set_tile(0, {.format = 0, .size = 3})
              .load_block(0, 0, 0, 3, 0)
              .set_texture_image(2, 2, kTextureAddress + 0x100)
              .set_tile(1, {.format = 1, .size = 2, .tmem_address = 0x10})
              .load_block(1, 0, 0, 1, 0));
    EXPECT_EQ(tmem_halfwords(0, 4), (std::vector<u16>{0x1122, 0x5566, 0x99AA, 0xDDEE}));
    EXPECT_EQ(tmem_halfwords(0x400, 4), (std::vector<u16>{0x3344, 0x7788, 0xBBCC, 0xFF00}));
    EXPECT_EQ(tmem().halfword(0x40), 0x60B0);
    EXPECT_EQ(tmem().halfword(0x440), 0x8080);
}

TEST(RdpLoads, ATlutPutsEachEntryInAllFourBanksOfItsWord) {
    RdpMachine m;
    // 1024 halfwords are 128 rows of 8, just enough for the tile load that fills the lower half.
    // The palette load reads the first 256 of them again.
    write_counting_halfwords(m, 1024);
    m.run(RdpList()
              .set_texture_image(2, 8, kTextureAddress)
              .set_tile(0, {.line = 2})
              .load_tile(0, 0, 0, 7 << 2, 127 << 2)  // the whole lower half
              .set_tile(1, {.size = 0, .line = 0, .tmem_address = 0x100})
              .load_tlut(1, 0, 0, 255 << 2, 0));
    // Copied now because the second machine below works on the same global texture memory and
    // overwrites it.
    const std::vector<u16> lower = tmem_halfwords(0, 0x400);
    // The tile base 0x100 is halfword 0x400, and each entry takes a whole 64-bit word, so 256
    // entries fill the upper half exactly: entry 255 ends at halfword 0x7FF.
    for (u32 k = 0; k < 256; ++k)
        for (u32 bank = 0; bank < 4; ++bank) ASSERT_EQ(tmem().halfword(0x400 + 4 * k + bank), 0x1000 + k) << k;
    // A fresh load of the lower half gives the same halfwords: the TLUT left them alone.
    RdpMachine fresh;
    write_counting_halfwords(fresh, 1024);
    fresh.run(RdpList()
                  .set_texture_image(2, 8, kTextureAddress)
                  .set_tile(0, {.line = 2})
                  .load_tile(0, 0, 0, 7 << 2, 127 << 2));
    EXPECT_EQ(tmem_halfwords(0, 0x400), lower);
    EXPECT_EQ(rdp_globals.walker.primitive_max_level, 0);
}

TEST(RdpLoads, LeaveTheirStepsInTheSpanSetup) {
    RdpMachine m;
    // Both values start out nonzero, so the zeros checked below must have been written by the
    // load.
    rdp_globals.walker.primitive_max_level = 5;
    rdp_globals.walker.steps.dw_dx = 77;
    m.run(RdpList().set_texture_image(2, 8, kTextureAddress).load_block(0, 0, 0, 15, 0x5A4));
    EXPECT_EQ(rdp_globals.walker.primitive_max_level, 0);
    EXPECT_EQ(rdp_globals.walker.steps.ds_dx, 0x200000);
    // The T step is the DXT value shifted left by eight: 0x5A4 becomes 0x5A400. The S step is 1 <<
    // 21.
    EXPECT_EQ(rdp_globals.walker.steps.dt_dx, 0x5A400);
    EXPECT_EQ(rdp_globals.walker.steps.dw_dx, 0);
}

// A palette over two lines and a 4-bit source image stop the rasteriser; the tile's bounds are set,
// texture memory is not touched, and the commands after the load are dropped.
TEST(RdpLoads, UnsupportedLoadsStopTheRasteriser) {
    struct Case {
        const char* name;
        u32 image_size;
        RdpList load;
        // The bounds are the load's arguments as sent; for a block, th receives the DXT value. The
        // width follows the tile-size rule even there: SH 63 gives 63 >> 2 = 15. In the tile case
        // it is 31 - 1 = 30.
        u32 sl, tl, sh, th, width;
    };
    const Case cases[] = {
        {"TLUT over two lines", 2, RdpList().load_tlut(4, 0, 0, 15 << 2, 1 << 2), 0, 0, 15 << 2, 1 << 2, 15},
        {"4-bit image, load tile", 0, RdpList().load_tile(4, 4, 0, 31 << 2, 3 << 2), 4, 0, 31 << 2, 3 << 2, 30},
        {"4-bit image, load block", 0, RdpList().load_block(4, 0, 0, 63, 0x800), 0, 0, 63, 0x800, 15},
    };
    for (const Case& c : cases) {
        RdpMachine m;
        // The source is nonzero, so texture memory can stay all zero only if the load wrote
        // nothing.
        write_counting_halfwords(m, 256);
        RdpList list;
        list.set_texture_image(c.image_size, 16, kTextureAddress).set_tile(4, {.size = 0});
        list.append(c.load);
        // Comes after the load on purpose: if the list went on past the stop, the tile's format
        // would change from 0 to 3, which the last check would catch.
        list.set_tile(4, {.format = 3});
        m.run(list);
        EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 1) << c.name;
        EXPECT_TRUE(tmem_is_zero()) << c.name;
        EXPECT_EQ(tile(4).sl, c.sl) << c.name;
        EXPECT_EQ(tile(4).tl, c.tl) << c.name;
        EXPECT_EQ(tile(4).sh, c.sh) << c.name;
        EXPECT_EQ(tile(4).th, c.th) << c.name;
        EXPECT_EQ(tile(4).width, static_cast<i32>(c.width)) << c.name;
        EXPECT_EQ(tile(4).format, 0) << c.name << ": the set tile after the load ran";
    }
}

// Wrapped lengths and long loads pass 2^31 in their coordinates; they finish inside texture memory, and
// run the same twice.
TEST(RdpLoads, WrappedAndLongLoadsFinishTheSameEveryTime) {
    struct Case {
        const char* name;
        RdpList load;
    };
    // In the first case the length is 6 - 8 + 1 = -1, which is 4095 in twelve bits.
    const Case cases[] = {
        {"SH = SL - 2 wraps the length to 4095", RdpList().load_tile(0, 8 << 2, 0, 6 << 2, 1 << 2)},
        {"1024 lines", RdpList().load_tile(0, 0, 0, 3 << 2, 1023 << 2)},
        {"load block of 2048 texels with SL above 2048", RdpList().load_block(0, 3000, 5, 2047, 0x7FF)},
    };
    for (const Case& c : cases) {
        u32 crc[2];
        // Runs the same load on two machines in turn, and each pass stores its checksum in its own
        // slot of crc.
        for (u32& out : crc) {
            RdpMachine m;
            // The pattern starts 0x8000 bytes before the image, so reads on either side of its
            // start find data. 1024 lines of 2048 bytes take 0x200000 bytes, which still fits.
            // Adding i >> 8 keeps the pattern from repeating every 256 bytes.
            for (u32 i = 0; i < 0x210000; ++i)
                m.rdram()[kTextureAddress - 0x8000 + i] = static_cast<u8>(i * 7 + (i >> 8));
            RdpList list;
            list.set_texture_image(2, 1024, kTextureAddress).set_tile(0, {.line = 3, .tmem_address = 0x1F0});
            list.append(c.load);
            m.run(list);
            EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 0) << c.name;
            out = tmem_crc();
        }
        EXPECT_EQ(crc[0], crc[1]) << c.name;
        // Two loads that wrote nothing would also give equal checksums, so this check makes sure
        // that data did arrive.
        EXPECT_FALSE(tmem_is_zero()) << c.name;
    }
}

}  // namespace
