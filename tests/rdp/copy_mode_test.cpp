// Copy mode: texture rectangles and textured triangles copied into 16-, 8- and 4-bit images, the alpha
// test, the palette, YUV tiles, the level of detail and the stop on a 32-bit image.
#include <gtest/gtest.h>

#include "texture_fixture.h"

namespace {

constexpr u32 kImage = 0x100000;
constexpr u32 kTexture = 0x200000;
constexpr u32 kWidth = 8;
constexpr u32 kCopyMode = 2u << 20;

u16 texel(u32 i) { return static_cast<u16>(0x1000 + 0x111 * i); }

// An 8 x 2 RGBA16 texture, texel i = 0x1000 + 0x111 i, loaded into tile 0 with line 2.
RdpList load_counting_texture(const RdpMachine& m) {
    for (u32 i = 0; i < 16; ++i) store_be16(m.rdram() + kTexture + 2 * i, texel(i));
    return RdpList().set_texture_image(2, 8, kTexture).set_tile(0, {.line = 2}).load_tile(0, 0, 0, 7 << 2, 1 << 2);
}

// The image, pre-filled with 0xEE, a scissor over 8 x 2 pixels and copy mode.
RdpList copy_setup(const RdpMachine& m, u32 size, u32 modes_w1 = 0, u32 modes_w0 = 0) {
    for (u32 b = 0; b < 64; ++b) m.rdram()[kImage + b] = 0xEE;
    return RdpList()
        .set_color_image(0, size, kWidth, kImage)
        .set_scissor(0, 0, kWidth << 2, 2 << 2)
        .set_other_modes(kCopyMode | modes_w0, modes_w1);
}

// (0, 0)-(7.0, 1.0) from S = T = 0, four texels per four pixels, one row per line.
RdpList copy_rectangle(u32 tile = 0, u32 dsdx = 0x1000) {
    return RdpList().texture_rectangle(tile, 0, 0, 7 << 2, 1 << 2, 0, 0, dsdx, 0x400);
}

u16 pixel16(const RdpMachine& m, u32 x, u32 y) { return m.halfword(kImage + 2 * (y * kWidth + x)); }

TEST(RdpCopyMode, SixteenBitRowsEqualTheTextureFourTexelsAStep) {
    RdpMachine m;
    m.run(RdpList().append(load_counting_texture(m)).append(copy_setup(m, 2)).append(copy_rectangle()));
    for (u32 y = 0; y < 2; ++y) {
        for (u32 x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel16(m, x, y), texel(8 * y + x)) << x << "," << y;
            EXPECT_EQ(RdpMachine::extra_bits(kImage + 2 * (8 * y + x)), (x & 1) ? 3 : 0) << "bit 0 beside it";
        }
    }
}

TEST(RdpCopyMode, TheAlphaTestKeepsSixteenBitTexelsWithBitZeroSet) {
    RdpMachine m;
    m.run(RdpList().append(load_counting_texture(m)).append(copy_setup(m, 2, 1)).append(copy_rectangle()));
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 8; ++x) EXPECT_EQ(pixel16(m, x, y), (x & 1) ? texel(8 * y + x) : 0xEEEE) << x << "," << y;
}

TEST(RdpCopyMode, AThirtyTwoBitImageStopsTheRasteriser) {
    RdpMachine m;
    m.run(RdpList()
              .append(load_counting_texture(m))
              .append(copy_setup(m, 3))
              .append(copy_rectangle())
              .set_fill_color(0x12345678));
    EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 1);
    EXPECT_EQ(m.word(kImage), 0xEEEEEEEEu);
    EXPECT_EQ(rdp_globals.regs.fill_color, 0u) << "later commands are dropped";
}

// An 8-bit image takes the four texels' bytes, then the raw halfwords of texels 2 and 3 (texel 3 shares
// texel 2's bank, so both are the halfword holding texels 2 and 3).
TEST(RdpCopyMode, EightBitImagesTakeFourTexelBytesAndTwoRawHalfwords) {
    const u8 bytes[8] = {0x11, 0x22, 0x80, 0x20, 0x55, 0x66, 0x77, 0x88};
    auto load = [&](const RdpMachine& m) {
        for (u32 i = 0; i < 8; ++i) m.rdram()[kTexture + i] = bytes[i];
        return RdpList()
            .set_texture_image(1, 8, kTexture)
            .set_tile(0, {.format = 4, .size = 1, .line = 1})
            .load_tile(0, 0, 0, 7 << 2, 0);
    };
    auto one_line = RdpList().texture_rectangle(0, 0, 0, 7 << 2, 0, 0, 0, 0x1000, 0x400);
    {
        RdpMachine m;
        m.run(RdpList().append(load(m)).append(copy_setup(m, 1)).append(one_line));
        const u8 expected[8] = {0x11, 0x22, 0x80, 0x20, 0x80, 0x20, 0x80, 0x20};
        for (u32 x = 0; x < 8; ++x) EXPECT_EQ(m.byte(kImage + x), expected[x]) << x;
    }
    {
        // The alpha test compares the low four bytes with the blend alpha, two pixels per byte.
        RdpMachine m;
        m.run(RdpList().append(load(m)).append(copy_setup(m, 1, 1)).command(0x39000000, 0x50).append(one_line));
        const u8 expected[8] = {0x11, 0x22, 0xEE, 0xEE, 0x80, 0x20, 0xEE, 0xEE};
        for (u32 x = 0; x < 8; ++x) EXPECT_EQ(m.byte(kImage + x), expected[x]) << x;
    }
    {
        // With alpha dither the thresholds come from the generator, which advances once per step.
        RdpMachine m;
        const u32 seed = static_cast<u32>(rdp_globals.dither.rdp_noise_seed);
        m.run(RdpList()
                  .append(load(m))
                  .append(copy_setup(m, 1, 1 | 2))
                  .texture_rectangle(0, 0, 0, 15 << 2, 0, 0, 0, 0x1000, 0x400));
        EXPECT_EQ(static_cast<u32>(rdp_globals.dither.rdp_noise_seed), (seed * 214013 + 2531011) * 214013 + 2531011);
    }
}

TEST(RdpCopyMode, AFourBitImageGetsZeroBytesUnlessTheAlphaTestIsOn) {
    for (u32 alpha_compare : {0u, 1u}) {
        RdpMachine m;
        m.run(RdpList()
                  .append(load_counting_texture(m))
                  .append(copy_setup(m, 0, alpha_compare))
                  .append(copy_rectangle()));
        for (u32 x = 0; x < 8; ++x) EXPECT_EQ(m.byte(kImage + x), alpha_compare ? 0xEE : 0x00) << x;
        EXPECT_EQ(m.byte(kImage + 8), alpha_compare ? 0xEE : 0x00) << "the second line, one byte per pixel";
        EXPECT_EQ(m.byte(kImage + 16), 0xEE) << "nothing past the second line";
    }
}

// A 4-bit colour-index texture loaded as bytes through an 8-bit tile, copied through a 4-bit tile and the
// palette: each output pixel is the entry of its nibble, from bank k of the entry's TMEM word.
TEST(RdpCopyMode, PaletteTexelsCopyAsTheirSixteenBitEntries) {
    RdpMachine m;
    const u8 nibbles[8] = {0x3, 0xA, 0xF, 0x0, 0x1, 0x2, 0x7, 0xC};
    for (u32 i = 0; i < 4; ++i) m.rdram()[kTexture + i] = static_cast<u8>((nibbles[2 * i] << 4) | nibbles[2 * i + 1]);
    auto entry = [](u32 k) { return static_cast<u16>(0x0843 * k + 1); };
    for (u32 k = 0; k < 16; ++k) store_be16(m.rdram() + kTexture + 0x100 + 2 * k, entry(k));
    m.run(RdpList()
              .set_texture_image(1, 4, kTexture)
              .set_tile(1, {.format = 2, .size = 1, .line = 1})
              .load_tile(1, 0, 0, 3 << 2, 0)
              .set_texture_image(2, 16, kTexture + 0x100)
              .set_tile(2, {.format = 0, .size = 0, .tmem_address = 0x110})
              .load_tlut(2, 0, 0, 15 << 2, 0)
              .set_tile(0, {.format = 2, .size = 0, .line = 1, .palette = 1})
              .append(copy_setup(m, 2, 0, 1u << 15))
              .texture_rectangle(0, 0, 0, 7 << 2, 0, 0, 0, 0x1000, 0x400));
    for (u32 x = 0; x < 8; ++x) EXPECT_EQ(pixel16(m, x, 0), entry(nibbles[x])) << x;
}

// A YUV tile's lower-half addresses advance by twice the chroma step: texels 1 and 2 both read the
// second chroma pair.
TEST(RdpCopyMode, YuvTilesCopyTheirChromaPairs) {
    RdpMachine m;
    const u8 yuv[16] = {0x10, 0x90, 0x11, 0x91, 0x20, 0xA0, 0x21, 0xA1, 0x30, 0xB0, 0x31, 0xB1, 0x40, 0xC0, 0x41, 0xC1};
    for (u32 i = 0; i < 16; ++i) m.rdram()[kTexture + i] = yuv[i];
    m.run(RdpList()
              .set_texture_image(2, 8, kTexture)
              .set_tile(0, {.format = 1, .size = 2, .line = 2})
              .load_block(0, 0, 0, 7, 0)
              .append(copy_setup(m, 2))
              .texture_rectangle(0, 0, 0, 3 << 2, 0, 0, 0, 0x1000, 0x400));
    const u16 expected[4] = {0x1011, 0x2021, 0x2021, 0x3031};
    for (u32 x = 0; x < 4; ++x) EXPECT_EQ(pixel16(m, x, 0), expected[x]) << x;
}

// A textured triangle shaped as a rectangle, two mip levels: tile 0 four red texels, tile 1 four green
// ones; the texel step per four-pixel step picks the level.
TEST(RdpCopyMode, TheLevelOfDetailPicksTheTileFromTheStepAhead) {
    struct Case {
        double dsdx;
        u16 expected;
    };
    for (const Case& c : {Case{2.0, 0x07C1}, Case{0.5, 0xF801}}) {
        RdpMachine m;
        for (u32 i = 0; i < 4; ++i) {
            store_be16(m.rdram() + kTexture + 2 * i, 0xF801);
            store_be16(m.rdram() + kTexture + 8 + 2 * i, 0x07C1);
        }
        RdpEdges e;
        e.level = 1;
        e.yl = e.ym = q4(1);
        e.xl = e.xm = s16(7);
        RdpShade texture;  // S, T, W in the channels of the shade layout
        texture.dx[0] = s16(c.dsdx * 32);
        m.run(RdpList()
                  .set_texture_image(2, 4, kTexture)
                  .set_tile(0, {.line = 1, .mask_s = 2})
                  .set_tile(1, {.line = 1, .tmem_address = 1, .mask_s = 2})
                  .load_tile(0, 0, 0, 3 << 2, 0)
                  .set_texture_image(2, 4, kTexture + 8)
                  .load_tile(1, 0, 0, 3 << 2, 0)
                  .append(copy_setup(m, 2, 0, 1u << 16))
                  .triangle(e, 0x0A, rdp_shade_words(texture)));
        for (u32 x = 0; x < 8; ++x) EXPECT_EQ(pixel16(m, x, 0), c.expected) << c.dsdx << " " << x;
    }
}

// A right-major triangle copies from its right edge leftwards, the steps negated and the bytes of each
// step written downwards from the step's first address.
TEST(RdpCopyMode, ARightMajorTriangleCopiesLeftwards) {
    RdpMachine m;
    RdpEdges e;
    e.left_major = 0;
    e.yl = e.ym = q4(1);
    e.xh = s16(7);
    e.xl = e.xm = s16(0);
    RdpShade texture;
    texture.value[0] = s16(4 * 32);  // S at x = 7: texel 4
    texture.dx[0] = s16(4 * 32);     // negated leftwards: four texels back per step
    m.run(RdpList()
              .append(load_counting_texture(m))
              .append(copy_setup(m, 2))
              .triangle(e, 0x0A, rdp_shade_words(texture)));
    // Step 0 starts at pixel 7 with texels 4-7 and writes its bytes from pixel 7's high byte downwards;
    // step 1 starts 8 bytes lower with texels 0-3, its last byte landing just before the image.
    std::vector<u8> row;
    for (u32 b = 0; b < 16; ++b) row.push_back(m.byte(kImage + b));
    auto be = [](u16 v, int half) { return static_cast<u8>(half ? v & 0xFF : v >> 8); };
    std::vector<u8> expected(16);
    for (u32 k = 0; k < 8; ++k) {
        expected[14 - k] = be(texel(4 + k / 2), k & 1);  // step 0 from byte 14 down to byte 7
        if (k < 7) expected[6 - k] = be(texel(k / 2), k & 1);
    }
    expected[15] = 0xEE;
    EXPECT_EQ(row, expected);
    EXPECT_EQ(m.byte(kImage - 1), be(texel(3), 1));
}

}  // namespace
