// The texel fetch: each decoder on texels placed in texture memory by hand, the odd-row swap, the
// palette, and the quads against four single fetches.
#include "rdp/texel_fetch.h"

#include <gtest/gtest.h>

#include <random>

#include "texture_fixture.h"

namespace {

// The register starts at -1 in all channels, a value the decoders under test do not produce, so a
// fetch that writes nothing can be told from one that returns 0.
TexelRegister read_one(i32 s, i32 t, i32 tile = 0) {
    TexelRegister out = {-1, -1, -1, -1};
    rdp_texel_read_one(&out, s, t, tile);
    return out;
}

TexelRegister read_palette(i32 s, i32 t, i32 tile = 0) {
    TexelRegister out = {-1, -1, -1, -1};
    rdp_texel_read_one_palette(&out, s, t, tile);
    return out;
}

// Short channels are widened by repeating their top bits. In 0x4C87 red is 9, green 18 and blue 3,
// giving 9 << 3 | 9 >> 2 = 74, 148 and 24, and the low bit set gives alpha 255. IA4 nibble 7 is
// intensity 3 and alpha 1: the three bits 011 repeat to 0x6D.
TEST(RdpTexelFetch, DecodesEachFormatAndSize) {
    struct Case {
        const char* name;
        TileSetup setup;
        // Row 0 is read throughout, so no odd-row swap enters these addresses. A 4-bit texel s
        // lives in byte s >> 1, with even s in the high nibble: s = 6 is the high half of byte 3.
        // A tile base counts 64-bit words, so 0x10 is halfword 0x40.
        u32 address;  // byte address for 4- and 8-bit texels, halfword index otherwise
        u16 value;    // a byte or nibble in the low bits for 4- and 8-bit texels
        i32 s;
        TexelRegister expected;
    };
    // clang-format off
    const Case cases[] = {
        {"RGBA16 red",           {.format = 0, .size = 2}, 5, 0xF801, 5, {255, 0, 0, 255}},
        {"RGBA16 zero",          {.format = 0, .size = 2}, 5, 0x0000, 5, {0, 0, 0, 0}},
        {"RGBA16 fields",        {.format = 0, .size = 2}, 5, 0x4C87, 5, {74, 148, 24, 255}},
        {"IA8",                  {.format = 3, .size = 1}, 9, 0x5A, 9, {0x55, 0x55, 0x55, 0xAA}},
        {"IA4 nibble 7, high",   {.format = 3, .size = 0}, 3, 0x70, 6, {0x6D, 0x6D, 0x6D, 255}},
        {"IA4 nibble 6, low",    {.format = 3, .size = 0}, 3, 0x06, 7, {0x6D, 0x6D, 0x6D, 0}},
        {"CI4 direct",           {.format = 2, .size = 0, .palette = 3}, 2, 0xA0, 4, {0x3A, 0x3A, 0x3A, 0x3A}},
        {"CI8 direct",           {.format = 2, .size = 1}, 7, 0xC5, 7, {0xC5, 0xC5, 0xC5, 0xC5}},
        {"YUV8",                 {.format = 1, .size = 1}, 3, 0x10, 3, {0x190, 0x190, 0x10, 0x10}},
        {"I4",                   {.format = 4, .size = 0}, 1, 0x0C, 3, {0xCC, 0xCC, 0xCC, 0xCC}},
        {"RGBA4",                {.format = 0, .size = 0}, 1, 0x30, 2, {0x33, 0x33, 0x33, 0x33}},
        {"I8",                   {.format = 4, .size = 1}, 6, 0x81, 6, {0x81, 0x81, 0x81, 0x81}},
        {"IA16",                 {.format = 3, .size = 2}, 3, 0x80C0, 3, {0x80, 0x80, 0x80, 0xC0}},
        {"CI16",                 {.format = 2, .size = 2}, 3, 0x1235, 3, {0x12, 0x35, 0x12, 255}},
        {"I16 as CI16",          {.format = 4, .size = 2}, 3, 0x1234, 3, {0x12, 0x34, 0x12, 0}},
        {"IA32 as CI16",         {.format = 3, .size = 3}, 3, 0xFE01, 3, {0xFE, 0x01, 0xFE, 255}},
        {"line and base",        {.format = 0, .size = 2, .line = 3, .tmem_address = 0x10}, 0x40 + 1, 0x07C1, 1,
                                 {0, 255, 0, 255}},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        m.run(RdpList().set_tile(0, c.setup));
        // Sizes 2 and 3 are placed as halfwords. The 32-bit row needs only one, because its format
        // decodes like CI16 and takes nothing from the upper half.
        if (c.setup.size >= 2) {
            tmem_put_halfword(c.address, c.value);
        } else {
            tmem_put_byte(c.address, static_cast<u8>(c.value));
        }
        EXPECT_EQ(read_one(c.s, 0), c.expected) << c.name;
    }
}

TEST(RdpTexelFetch, ThirtyTwoBitAndYuvTexelsComeFromBothHalves) {
    RdpMachine m;
    m.run(RdpList().set_tile(0, {.format = 0, .size = 3, .line = 1}).set_tile(1, {.format = 1, .size = 2, .line = 1}));
    // Red and green sit in the lower half of texture memory, and blue and alpha at the same offset
    // 0x400 halfwords further on.
    tmem_put_halfword(0x002, 0x1234);
    tmem_put_halfword(0x402, 0x5678);
    EXPECT_EQ(read_one(2, 0), (TexelRegister{0x12, 0x34, 0x56, 0x78}));
    tmem_put_halfword(0x006, 0x9ABC);  // row 1 starts at halfword 4; s = 0 is swapped to 6
    tmem_put_halfword(0x406, 0xDEF0);
    EXPECT_EQ(read_one(0, 1), (TexelRegister{0x9A, 0xBC, 0xDE, 0xF0}));
    // Chroma pair at halfword b >> 1, luma at byte b of the upper half.
    tmem_put_halfword(0x000, 0x60B0);
    tmem_put_halfword(0x400, 0x7080);
    // Chroma is stored with a bias of 0x80 and comes out as a nine-bit two's complement value:
    // 0x60 - 0x80 = -0x20, or 0x1E0, and 0xB0 - 0x80 = 0x30. Texels 0 and 1 share the chroma pair
    // and differ only in luma.
    EXPECT_EQ(read_one(0, 0, 1), (TexelRegister{0x1E0, 0x30, 0x70, 0x70}));
    EXPECT_EQ(read_one(1, 0, 1), (TexelRegister{0x1E0, 0x30, 0x80, 0x80}));
}

TEST(RdpTexelFetch, OddRowsReadTheSwappedHalfOfEachWord) {
    RdpMachine m;
    m.run(RdpList().set_tile(0, {.format = 4, .size = 1, .line = 1}));
    // Each byte holds 0x40 plus its own address, so the value read back names the byte it came
    // from.
    for (u32 b = 0; b < 16; ++b) tmem_put_byte(b, static_cast<u8>(0x40 + b));
    for (i32 s = 0; s < 8; ++s) {
        EXPECT_EQ(read_one(s, 0).r, 0x40 + s) << s;
        // Row 1 starts at byte 8, and the XOR with 4 exchanges the two 32-bit halves of the word:
        // s = 0 reads byte 12 and s = 5 reads byte 9.
        EXPECT_EQ(read_one(s, 1).r, 0x40 + ((8 + s) ^ 4)) << s;
    }
}

TEST(RdpTexelFetch, FormatsFiveToSevenLeaveTheRegisterAlone) {
    for (u32 format : {5u, 6u, 7u}) {
        for (u32 size = 0; size < 4; ++size) {
            RdpMachine m;
            m.run(RdpList().set_tile(2, {.format = format, .size = size}));
            // All ones in the first texel, so a decoder that did run would replace the -1 that
            // read_one puts in the register.
            tmem_put_halfword(0, 0xFFFF);
            EXPECT_EQ(read_one(0, 0, 2), (TexelRegister{-1, -1, -1, -1})) << format << "/" << size;
        }
    }
}

// A 4-bit tile puts its palette number above the nibble, so palette 5 and nibble 0xB give entry
// 0x5B. Wider tiles take a whole byte as the index and ignore the palette number.
TEST(RdpTexelFetch, ThePaletteEntryFollowsTheIndexOfEachClass) {
    struct Case {
        const char* name;
        TileSetup setup;
        u32 address;  // byte address of the index, or its halfword for 16- and 32-bit tiles
        u16 value;
        i32 s;
        u32 index;
    };
    // clang-format off
    const Case cases[] = {
        {"RGBA4: palette and the nibble", {.format = 0, .size = 0, .palette = 5}, 1, 0x0B, 3, 0x5B},
        {"CI4: high nibble",              {.format = 2, .size = 0, .palette = 0xF}, 2, 0xC0, 4, 0xFC},
        {"YUV4: nibble of the 8-bit address", {.format = 1, .size = 0, .palette = 2}, 5, 0x0D, 5, 0x2D},
        {"CI8: the byte",                 {.format = 2, .size = 1}, 6, 0x9C, 6, 0x9C},
        {"IA16: the high byte",           {.format = 3, .size = 2}, 3, 0x4321, 3, 0x43},
        {"YUV16: the byte",               {.format = 1, .size = 2}, 3, 0x77, 3, 0x77},
        {"RGBA32: the high byte",         {.format = 0, .size = 3}, 2, 0x9911, 2, 0x99},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        m.run(RdpList().set_tile(0, c.setup));
        // 16-bit YUV is the exception among the wide tiles: its index is the byte at address s, so
        // it is placed as a byte.
        if (c.setup.size >= 2 && c.setup.format != 1) {
            tmem_put_halfword(c.address, c.value);
        } else {
            tmem_put_byte(c.address, static_cast<u8>(c.value));
        }
        // Entry n starts at halfword 0x400 + 4n, one halfword per bank. Bank 1 gets green, so a
        // fetch from the wrong bank would not come out red.
        tmem_put_halfword(0x400 + 4 * c.index, 0xF801);  // bank 0 only
        tmem_put_halfword(0x400 + 4 * c.index + 1, 0x07C1);
        EXPECT_EQ(read_palette(c.s, 0), (TexelRegister{255, 0, 0, 255})) << c.name;
        // The mode is changed straight in the globals, so the same index and entry are decoded a
        // second time, now as intensity 0xF8 and alpha 0x01.
        rdp_globals.mode.tlut_type_ia = 1;
        EXPECT_EQ(read_palette(c.s, 0), (TexelRegister{0xF8, 0xF8, 0xF8, 0x01})) << c.name;
    }
    // The loop left tlut_type_ia at 1 and this case expects the RGBA decoding, so it relies on a
    // new machine putting the mode back to 0.
    RdpMachine m;
    m.run(RdpList().set_tile(0, {.format = 2, .size = 1}));
    tmem_put_byte(0, 0xFF);
    // 0x400 + 4 x 0xFF = 0x7FC. The value 0x003F has all five blue bits and the alpha bit set.
    tmem_put_halfword(0x7FC, 0x003F);
    EXPECT_EQ(read_palette(0, 0), (TexelRegister{0, 0, 255, 255})) << "index 0xFF is the last TMEM word";
}

// Random texture memory, tiles and coordinates: the quads give the four single fetches.
TEST(RdpTexelFetch, AQuadIsFourSingleFetches) {
    RdpMachine m;
    // The fixed seed makes each run use the same sequence, so a failing round can be reproduced.
    // Adding or removing a draw changes everything after it.
    std::mt19937 random(17);
    for (u16& h : rdp_globals.texture.tmem.halfwords) h = static_cast<u16>(random());
    for (u32 round = 0; round < 4000; ++round) {
        // The 32 pairs of format and size come round every 32 rounds, so 4000 rounds test each
        // pair 125 times.
        const u32 format = round % 8, size = (round / 8) % 4;
        m.run(RdpList().set_tile(3, {.format = format,
                                     .size = size,
                                     .line = static_cast<u32>(random() % 512),
                                     .tmem_address = static_cast<u32>(random() % 512),
                                     .palette = static_cast<u32>(random() % 16)}));
        rdp_globals.mode.tlut_type_ia = static_cast<i32>(random() & 1);
        // The second column is one or two texels to the right, so the quad may not assume
        // neighbours. The rows are adjacent, so one of them is odd and has its halves swapped.
        // Both coordinates can go past 1023.
        const i32 s0 = static_cast<i32>(random() % 1100), s1 = s0 + 1 + static_cast<i32>(random() & 1);
        const i32 t0 = static_cast<i32>(random() % 1025), t1 = t0 + 1;
        const TexelRegister seed = {1, 2, 3, 4};
        // Quad and single registers start with the same seed, so formats 5 to 7, which write
        // nothing, still compare equal, and a quad that wrote where the single fetch does not
        // would fail.
        TexelRegister quad[4] = {seed, seed, seed, seed}, single[4] = {seed, seed, seed, seed};
        // The outputs are ordered (s0, t0), (s1, t0), (s0, t1), (s1, t1), and the single fetches
        // below follow the same order.
        rdp_texel_read_2x2(&quad[0], &quad[1], &quad[2], &quad[3], s0, s1, t0, t1, 3);
        rdp_texel_read_one(&single[0], s0, t0, 3);
        rdp_texel_read_one(&single[1], s1, t0, 3);
        rdp_texel_read_one(&single[2], s0, t1, 3);
        rdp_texel_read_one(&single[3], s1, t1, 3);
        for (u32 k = 0; k < 4; ++k) ASSERT_EQ(quad[k], single[k]) << "direct " << format << "/" << size << " " << k;
        // The registers are not seeded again: the assertions above have just shown both sets
        // equal, so an output left unwritten by both still matches.
        rdp_texel_read_2x2_palette(&quad[0], &quad[1], &quad[2], &quad[3], s0, s1, t0, t1, 3);
        rdp_texel_read_one_palette(&single[0], s0, t0, 3);
        rdp_texel_read_one_palette(&single[1], s1, t0, 3);
        rdp_texel_read_one_palette(&single[2], s0, t1, 3);
        rdp_texel_read_one_palette(&single[3], s1, t1, 3);
        for (u32 k = 0; k < 4; ++k) ASSERT_EQ(quad[k], single[k]) << "palette " << format << "/" << size << " " << k;
    }
}

}  // namespace
