// Texture coordinates and sampling: the two divides and the 16-bit clamp, wrap and mirror, and the
// pipeline's clamp, filter and YUV conversion on texels placed in texture memory.
#include <gtest/gtest.h>

#include <random>

#include "rdp/span_texture.h"
#include "rdp/texture_plan.h"
#include "texture_fixture.h"

namespace {

i32 divided_s(TexCoordDivideFn divide, i32 s, i32 w) {
    // Results are never negative, so -1 would reveal an output that was not written.
    i32 out_s = -1, out_t = -1;
    divide(s, 0, w, &out_s, &out_t);
    return out_s;
}

TEST(RdpTexCoordDivide, GivesSeventeenBitsAndAnOverflowCodeThenTheClampSaturates) {
    struct Case {
        bool perspective;
        // The low 17 bits of divided hold the coordinate, bit 17 flags overflow below and bit 18
        // overflow above. With perspective the value is s * 0x8000 / w: 0x7FFF at 0x2000 gives
        // 0x1FFFC, too large, so bit 18 makes it 0x5FFFC and the clamp returns 0x7FFF. 0x8001 is
        // -32767, whose product -0x1FFFC leaves 4 in 17 bits, and bit 17 makes it 0x20004, clamped
        // to 0x8000.
        i32 s, w, divided, clamped;
    };
    // clang-format off
    const Case cases[] = {
        {false, 0x8000, 0,      0x18000, 0x8000},
        {false, 0x7FFF, 0,      0x07FFF, 0x7FFF},
        {true,  0x0100, 0x4000, 0x00200, 0x0200},
        {true,  0x0100, 0x2000, 0x00400, 0x0400},
        {true,  0x0100, 0x0800, 0x01000, 0x1000},
        {true,  0x0300, 0x6000, 0x00400, 0x0400},
        {true,  0x4000, 0x4000, 0x08000, 0x7FFF},
        {true,  0x7FFF, 0x2000, 0x5FFFC, 0x7FFF},
        {true,  0x8001, 0x2000, 0x20004, 0x8000},
        {true,  0xC000, 0x4000, 0x18000, 0x8000},  // bits 16-15 = 10: saturates low
        {true,  0x0100, 0x0000, 0x40000, 0x7FFF},  // W 0: too near
        {true,  0x0100, 0x8000, 0x40000, 0x7FFF},  // W negative
        {true,  0x0100, 0x0001, 0x40000, 0x7FFF},  // the largest reciprocal overflows
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        // The table is indexed by the flag: entry 0 is the divide without perspective, entry 1 the
        // one with it.
        const TexCoordDivideFn divide = TexCoordDivideTable[c.perspective];
        const i32 out = divided_s(divide, c.s, c.w);
        EXPECT_EQ(out, c.divided) << std::hex << c.s << " at " << c.w;
        EXPECT_EQ(rdp_tex_coord_clamp16(out), c.clamped) << std::hex << c.s << " at " << c.w;
        i32 out_s = 0, out_t = 0;
        // s gets an unrelated value here, so a divide that mixed up the two coordinates would
        // fail.
        divide(0x1234, c.s, c.w, &out_s, &out_t);
        EXPECT_EQ(out_t, c.divided) << "t divides as s does";
    }
}

TEST(RdpTexCoordDivide, WOf0x7FFFDividesByOne) {
    RdpMachine m;
    for (i32 s = 0; s < 0x10000; ++s) {
        // The W of 0 is harmless here: without perspective it raises no overflow code, as the
        // first two table rows show.
        const i32 expected = divided_s(rdp_tex_coord_no_perspective, s, 0);
        ASSERT_EQ(divided_s(rdp_tex_coord_perspective_divide, s, 0x7FFF), expected) << std::hex << s;
        ASSERT_EQ(divided_s(rdp_tex_coord_perspective_divide, s, 0x17FFF), expected) << "only w's low 16 bits count";
    }
}

// The span renderers take the clamped coordinates without the divide's round trip when there is no
// perspective; either way they equal the divide then the clamp.
TEST(RdpTexCoordDivide, TheSpanRenderersClampedCoordinatesAreTheDivideThenTheClamp) {
    RdpMachine m;
    std::mt19937 random(17);
    for (const bool perspective : {false, true}) {
        // The span functions take only the coordinates, so the divide has to be selected in the
        // walker before they are called.
        rdp_globals.walker.texcoord_divide_routine = TexCoordDivideTable[perspective];
        for (u32 k = 0; k < 0x10000; ++k) {
            // Every 16-bit s once, with random fractions, t and W.
            const u32 s = (k << 16) | (random() & 0xFFFF), t = static_cast<u32>(random());
            // s and t carry their integer part in the upper 16 bits. W is a full random word, so
            // negative values turn up as well as positive ones.
            const SpanCoords p{s, t, static_cast<u32>(random())};
            const TexCoord divided = rdp_span_divide(p), clamped = rdp_span_texel_coords(p);
            ASSERT_EQ(clamped.s, rdp_tex_coord_clamp16(divided.s)) << std::hex << s << " " << p.w;
            ASSERT_EQ(clamped.t, rdp_tex_coord_clamp16(divided.t)) << std::hex << t << " " << p.w;
        }
    }
}

TEST(RdpTexCoordWrapMirror, MirrorsOnTheMaskBitThenMasks) {
    struct Case {
        // The bit just above the mask decides the mirroring: if it is set, the coordinate is
        // inverted before masking. With mask 4, 0x13 has bit 4 set, so ~0x13 & 0xF = 0xC, while
        // 0x03 stays. Mask 12 acts as 10: bit 10 of 0x7FF is set, and inverting then masking
        // leaves 0. With mask 1, -1 inverts to 0 and 2 becomes 1.
        TileSetup setup;
        i32 in0, in1, out0, out1;
    };
    // clang-format off
    const Case cases[] = {
        {{.mirror_s = 1, .mask_s = 4},  0x13, 0x03, 0x0C, 0x03},
        {{.mirror_s = 0, .mask_s = 4},  0x13, 0x03, 0x03, 0x03},
        {{.mirror_s = 1, .mask_s = 12}, 0x7FF, 0x3FF, 0x000, 0x3FF},
        {{.mirror_s = 1, .mask_s = 0},  -5, 0x7FF, -5, 0x7FF},  // no mask: left alone
        {{.mirror_s = 1, .mask_s = 1},  -1, 2, 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        // The cases give only the s fields. Copying them to t lets one expected pair check both
        // axes.
        TileSetup setup = c.setup;
        setup.mask_t = setup.mask_s;
        setup.mirror_t = setup.mirror_s;
        m.run(RdpList().set_tile(6, setup));
        i32 s0 = c.in0, s1 = c.in1, t0 = c.in0, t1 = c.in1;
        // Each call takes the two neighbouring coordinates of both axes and rewrites them in
        // place, using the tile set up just above.
        rdp_tex_coord_wrap_mirror(&s0, &s1, &t0, &t1, 6);
        EXPECT_EQ(s0, c.out0) << c.setup.mask_s << " " << c.in0;
        EXPECT_EQ(s1, c.out1) << c.setup.mask_s << " " << c.in1;
        EXPECT_EQ(t0, c.out0);
        EXPECT_EQ(t1, c.out1);
    }
}

// A machine with one tile over texels placed by hand, and the pipeline's mode bits set directly.
struct SampleMachine : RdpMachine {
    // Bounds are in quarter texels, so the default 15 << 2 ends the tile at texel 15 and makes it
    // 16 x 16.
    explicit SampleMachine(const TileSetup& setup, u32 sl = 0, u32 tl = 0, u32 sh = 15 << 2, u32 th = 15 << 2) {
        run(RdpList().set_tile(0, setup).set_tile_size(0, sl, tl, sh, th));
    }
    // All five bits are written on each call, so an omitted argument switches its mode off instead
    // of keeping the previous case's value.
    static void modes(bool sample_2x2, bool bilerp0, bool bilerp1 = false, bool mid = false, bool convert_one = false) {
        RenderMode& mode = rdp_globals.mode;
        mode.sample_2x2 = sample_2x2;
        mode.bilerp_cycle0 = bilerp0;
        mode.bilerp_cycle1 = bilerp1;
        mode.mid_texel = mid;
        mode.convert_one = convert_one;
    }
    static TexelRegister texel0(i32 s, i32 t) {
        // The sampler writes into the global register. The -1 in each channel exposes one that it
        // leaves untouched.
        rdp_globals.texels.texel0 = {-1, -1, -1, -1};
        rdp_texture_sample_to_texel0(s, t, 0);
        return rdp_globals.texels.texel0;
    }
};

// An I8 tile with texel (x, y) of the 2 x 2 at TMEM bytes 0, 1 (row 0) and 12, 13 (row 1, swapped).
void put_i8_quad(u8 t0, u8 t1, u8 t2, u8 t3) {
    tmem_put_byte(0, t0);
    tmem_put_byte(1, t1);
    tmem_put_byte(8 ^ 4, t2);
    tmem_put_byte(9 ^ 4, t3);
}

TEST(RdpTextureSample, BilinearFiltersOverATriangleOrAveragesAtTheCentre) {
    struct Case {
        const char* name;
        u8 quad[4];
        i32 s, t;  // s.10.5
        bool mid;
        // Below a fraction sum of 32 the blend starts from T0: at (4, 12), 10 + ((4 * 10 + 12 * 20
        // + 16) >> 5) = 19. From 32 up it starts from T3 with the fractions taken from 32: at (20,
        // 24), 40 + ((12 * -10 + 8 * -20 + 16) >> 5) = 40 - 9 = 31. The mid-texel average of 255
        // and three zeros is (255 + 2) >> 2 = 64.
        i32 expected;
    };
    // clang-format off
    const Case cases[] = {
        {"upper triangle at the centre floors -254.5",  {0, 0, 0, 255},    16, 16, false, 0},
        {"mid-texel average at the centre",             {0, 0, 0, 255},    16, 16, true,  64},
        {"mid-texel needs both fractions at 16",        {0, 0, 0, 255},    16, 15, true,  0},
        {"fraction 0 gives T0 exactly",                 {77, 200, 9, 3},   0, 0, false,   77},
        {"lower triangle, s only",                      {0, 64, 0, 0},     8, 0, false,   16},
        {"lower triangle, rounding",                    {10, 20, 30, 40},  4, 12, false,  19},
        {"upper triangle, flooring -8.25",              {10, 20, 30, 40},  20, 24, false, 31},
    };
    // clang-format on
    for (const Case& c : cases) {
        SampleMachine m({.format = 4, .size = 1, .line = 1});
        put_i8_quad(c.quad[0], c.quad[1], c.quad[2], c.quad[3]);
        // bilerp_cycle0 must be on, because without it the filtered texel would go through the YUV
        // conversion instead.
        SampleMachine::modes(true, true, false, c.mid);
        const TexelRegister out = SampleMachine::texel0(c.s, c.t);
        // An I8 texel puts its intensity in all four channels, alpha included.
        EXPECT_EQ(out, (TexelRegister{c.expected, c.expected, c.expected, c.expected})) << c.name;
    }
}

TEST(RdpTextureSample, ClampsToTheTileAndDropsTheFractionThere) {
    // A 4 x 4 I8 tile (line 1, two rows of 8 bytes per two TMEM words) with texel (x, y) = 16 y + x.
    SampleMachine m({.format = 4, .size = 1, .line = 1, .clamp_t = 1, .clamp_s = 1}, 0, 0, 3 << 2, 3 << 2);
    // The texels written reach past the 4 x 4 tile, so a fetch beyond the bounds would return a
    // different value rather than pass by chance.
    for (u32 y = 0; y < 5; ++y)
        for (u32 x = 0; x < 8; ++x) tmem_put_byte((8 * y + x) ^ ((y & 1) << 2), static_cast<u8>(16 * y + x));
    SampleMachine::modes(true, true);
    struct Case {
        // Dropping the fraction is visible in the results. The low five bits of -40 are 24, and
        // keeping them would give (24 * 1 + 16) >> 5 = 1 instead of 0. Likewise t = -1 has a
        // fraction of 31, which must count as 0 to leave texel 1 of row 0.
        i32 s, t, expected;
    };
    // clang-format off
    const Case cases[] = {
        {-40, 0, 0},                  // left of the tile: texel 0, no fraction
        {(3 << 5) + 16, 0, 3},        // at or beyond sh: texel `width` (3), no fraction
        {(2 << 5) + 16, 0, 3},        // inside: texel 2 blended halfway to 3, (16 x 1 + 16) >> 5 = 1
        {0, 5 << 5, 16 * 3},          // below th: the height (3)
        {(1 << 5) + 8, -1, 1},        // above the tile
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(SampleMachine::texel0(c.s, c.t).r, c.expected) << c.s << ", " << c.t;
}

TEST(RdpTextureSample, TheTileShiftMovesCoordinatesBothWays) {
    SampleMachine m({.format = 4, .size = 1, .line = 4, .shift_t = 11, .shift_s = 2});
    for (u32 x = 0; x < 32; ++x) tmem_put_byte(x, static_cast<u8>(x));
    for (u32 x = 0; x < 32; ++x) tmem_put_byte((32 + x) ^ 4, static_cast<u8>(0x80 + x));
    SampleMachine::modes(false, true);
    // Texel 20 is 640 in s.10.5, and 640 >> 2 = 160 is texel 5.
    EXPECT_EQ(SampleMachine::texel0(20 << 5, 0).r, 5) << "shift 2 divides by 4";
    // Shifts above 10 go left by 16 minus the shift. Here 1 << 5 = 32, exactly one row down.
    EXPECT_EQ(SampleMachine::texel0(0, 1).r, 0x80) << "shift 11 multiplies by 32";
    // Only t's shift is replaced, directly in the descriptor. 16 << 1 = 32 again lands on row 1.
    rdp_globals.texture.tiles[0].shift_t = 15;
    EXPECT_EQ(SampleMachine::texel0(0, 16).r, 0x80) << "shift 15 doubles";
}

TEST(RdpTextureSample, YuvTilesPairTexelsTwoApart) {
    // YUV16: chroma halfwords in the lower half, luma bytes in the upper half.
    SampleMachine m({.format = 1, .size = 2, .line = 2});
    // A chroma byte of 0x80 is the neutral value and comes out as 0 in r and g, so only luma shows
    // in the result.
    tmem_put_halfword(0, 0x8080);
    tmem_put_halfword(1, 0x8080);
    // Luma rises by 10 a texel, which tells the pairings apart: blending with texel 1 instead of
    // texel 2 would give (8 * 10 + 16) >> 5 = 3, not 5.
    for (u32 x = 0; x < 8; ++x) tmem_put_byte(0x800 + x, static_cast<u8>(10 * x));
    SampleMachine::modes(true, true);
    // s0 = 0 and s1 = 2: a quarter of the way gives 0 + (8 x 20 + 16) >> 5 = 5.
    EXPECT_EQ(SampleMachine::texel0(8, 0), (TexelRegister{0, 0, 5, 5}));
}

TEST(RdpTextureSample, WithoutBilerpConvertsFromYuv) {
    RdpMachine m;
    m.run(RdpList()
              .set_tile(0, {.format = 1, .size = 2, .line = 1})
              .command(0x2C000000 | (0x0B3u << 13) | (0x1D4u << 4) | (0x1A5u >> 5), (0x1A5u << 27) | (0x0E2u << 18)));
    // Each 9-bit field is read as signed, then doubled with one added: 0x0B3 = 179 gives 359.
    // 0x1A5 is -91 and gives -181. That second field straddles the two command words, its upper
    // four bits ending the first and its lower five starting the second.
    ASSERT_EQ(rdp_globals.regs.convert.k0, 359);
    ASSERT_EQ(rdp_globals.regs.convert.k2, -181);
    tmem_put_halfword(0, 0x60B0);  // U 0x60, V 0xB0
    tmem_put_byte(0x800, 0x80);    // Y
    // At fraction 0 the 2 x 2 path and the point path must convert the same texel to the same
    // colour.
    for (bool sample_2x2 : {false, true}) {
        SampleMachine::modes(sample_2x2, false);
        // U is 0x60 - 0x80 = -32, V is 0xB0 - 0x80 = 48 and Y is 128. Red is 128 + ((359 * 48 +
        // 128) >> 8) = 128 + 67 = 195. Blue is 128 + ((453 * -32 + 128) >> 8) = 128 - 57 = 71.
        // Alpha takes Y.
        EXPECT_EQ(SampleMachine::texel0(0, 0), (TexelRegister{195, 105, 71, 128})) << sample_2x2;
    }
}

TEST(RdpTextureSample, PointSamplingWithoutBilerpConvertsAnyFormat) {
    SampleMachine m({.format = 0, .size = 2});
    // The 5-bit channels 9, 18 and 3 widen by repeating their top bits: 9 becomes 72 + 2 = 74 and
    // 18 becomes 144 + 4 = 148. The lowest bit is set, so alpha is 255.
    tmem_put_halfword(0, 0x4C87);  // R 74, G 148, B 24
    SampleMachine::modes(false, false);
    // With zero coefficients nothing is added to the base channel, which the conversion takes from
    // B.
    EXPECT_EQ(SampleMachine::texel0(0, 0), (TexelRegister{24, 24, 24, 24})) << "K 0: every channel is B";
    SampleMachine::modes(false, true);
    EXPECT_EQ(SampleMachine::texel0(0, 0), (TexelRegister{74, 148, 24, 255})) << "bilerp: the texel itself";
}

TEST(RdpTextureSample, FormatsFiveToSevenSampleAsZero) {
    SampleMachine m({.format = 5, .size = 2});
    // All bits are set, so a fetch that decoded the halfword as some other format would not give
    // zero.
    tmem_put_halfword(0, 0xFFFF);
    for (bool sample_2x2 : {false, true}) {
        for (bool bilerp : {false, true}) {
            // The register starts at 255 to prove that zeros are really written. The sampler is
            // called directly because the texel0 helper would overwrite this start value.
            rdp_globals.texels.texel0 = {255, 255, 255, 255};
            SampleMachine::modes(sample_2x2, bilerp);
            rdp_texture_sample_to_texel0(16, 16, 0);
            EXPECT_EQ(rdp_globals.texels.texel0, (TexelRegister{0, 0, 0, 0})) << sample_2x2 << bilerp;
        }
    }
}

TEST(RdpTextureSample, TheSecondCycleTakesWeightsOrItsTexelFromTheFirst) {
    SampleMachine m({.format = 4, .size = 1, .line = 1});
    put_i8_quad(10, 20, 30, 40);
    // With convert_one, r and g serve as blend weights out of 256 and b as the base. The first
    // case blends the differences T1 - T0 = 10 and T2 - T0 = 20: (640 + 2560 + 128) >> 8 = 13,
    // giving 20.
    const TexelRegister first = {64, 128, 7, 0};
    struct Case {
        const char* name;
        bool sample_2x2, bilerp1, convert_one;
        i32 expected;
    };
    // clang-format off
    const Case cases[] = {
        {"bilinear by the first texel's weights: 7 + (10 x 64 + 20 x 128 + 0x80) >> 8", true, true, true, 7 + 13},
        {"bilinear without convert_one uses bilerp_cycle1 and its own fractions",      true, true, false, 10},
        {"point with bilerp and convert_one: the first texel's B",                     false, true, true, 7},
    };
    // clang-format on
    for (const Case& c : cases) {
        // bilerp_cycle0 is off in these cases, so the filtered result in the second row can only
        // come from bilerp_cycle1.
        SampleMachine::modes(c.sample_2x2, false, c.bilerp1, false, c.convert_one);
        TexelRegister out = {-1, -1, -1, -1};
        // The coordinates have no fraction, so the cycle's own weights would give plain T0, which
        // is 10. Any other result comes from the first texel.
        rdp_texture_sample_cycle1(&out, &first, 0, 0, 0);
        EXPECT_EQ(out.r, c.expected) << c.name;
        EXPECT_EQ(out.a, c.expected) << c.name;
    }
    // The first cycle ignores convert_one and bilerp_cycle1.
    SampleMachine::modes(true, true, false, false, true);
    // bilerp_cycle1 is off and convert_one on at this point, yet the first cycle must still filter
    // and return T0.
    TexelRegister out = {-1, -1, -1, -1};
    rdp_texture_sample_cycle0(&out, 0, 0, 0);
    EXPECT_EQ(out, (TexelRegister{10, 10, 10, 10}));
}

}  // namespace

namespace {

// A plan, specialised or not, samples as the general pipeline: random texture memory, tiles, modes and
// coordinates.
TEST(RdpTextureSample, APlanSamplesAsTheGeneralPipeline) {
    RdpMachine m;
    std::mt19937 random(0x91A7);
    for (u16& h : rdp_globals.texture.tmem.halfwords) h = static_cast<u16>(random());
    // These count how often the plan picked something other than its fallback. They are checked at
    // the end, since comparing the general code with itself would prove nothing.
    u32 specialised = 0, runs = 0;
    for (u32 round = 0; round < 6000; ++round) {
        const u32 w1 = static_cast<u32>(random()) & 0x00FFFFFF;
        // Opcodes 0x35 and 0x32 set the tile and its size, and 2 << 24 addresses tile 2. The other
        // fields are random, so unusual formats, shifts and masks occur too.
        m.run(RdpList()
                  .command(0x35000000 | (static_cast<u32>(random()) & 0x00FFFFFF), (2u << 24) | w1)
                  .command(0x32000000 | (static_cast<u32>(random()) & 0x00FFFFFF), (2u << 24) | random() % 0x1000000));
        RenderMode& mode = rdp_globals.mode;
        const u32 bits = static_cast<u32>(random());
        mode.sample_2x2 = bits & 1;
        mode.bilerp_cycle0 = (bits >> 1) & 1 || (bits >> 8) & 1;  // mostly set, so the fast copies run
        mode.bilerp_cycle1 = (bits >> 2) & 1 || (bits >> 9) & 1;
        mode.mid_texel = (bits >> 3) & 1;
        mode.convert_one = (bits >> 4) & 1;
        mode.tlut_enable = ((bits >> 5) & 7) == 0;
        mode.tlut_type_ia = (bits >> 10) & 1;
        const i32 s = static_cast<i32>(random() & 0xFFFF), t = static_cast<i32>(random() & 0xFFFF);
        // Weights and base are 9 bits wide, so values with bit 8 set are covered as well.
        const TexelRegister other = {static_cast<i32>(random() & 0x1FF), static_cast<i32>(random() & 0x1FF),
                                     static_cast<i32>(random() & 0x1FF), 7};
        // Both results start equal and distinct per channel, so a channel written by one path
        // alone shows up unless it is given its start value.
        TexelRegister general = {1, 2, 3, 4}, planned = general;
        using rdp_sample::Variant;
        // The variant is a template argument, so each needs its own branch. The rounds take them
        // in turn, and only Cycle1 reads a previous texel, so the others pass nullptr.
        switch (round % 3) {
            case 0: {
                rdp_sample::texture_sample<Variant::ToTexel0>(&general, nullptr, s, t, 2);
                // The plan is built after this round's tile and modes are in place, as it is asked
                // for by tile number alone.
                const SamplePlan p = rdp_sample_plan<Variant::ToTexel0>(2);
                specialised += p.sample != rdp_plan::general<Variant::ToTexel0>;
                p.sample(p, &planned, nullptr, s, t);
                break;
            }
            case 1: {
                rdp_sample::texture_sample<Variant::Cycle0>(&general, nullptr, s, t, 2);
                const SamplePlan p = rdp_sample_plan<Variant::Cycle0>(2);
                specialised += p.sample != rdp_plan::general<Variant::Cycle0>;
                p.sample(p, &planned, nullptr, s, t);
                break;
            }
            default: {
                rdp_sample::texture_sample<Variant::Cycle1>(&general, &other, s, t, 2);
                const SamplePlan p = rdp_sample_plan<Variant::Cycle1>(2);
                specialised += p.sample != rdp_plan::general<Variant::Cycle1>;
                p.sample(p, &planned, &other, s, t);
                break;
            }
        }
        ASSERT_EQ(planned, general) << "round " << round << " tile fetch index "
                                    << rdp_globals.texture.tiles[2].fetch_index;

        // A run of 1 to 9 pixels samples each as the general pipeline, the coordinates near each other
        // as a line's are, across the tile's far bounds, or anywhere.
        const i32 n = 1 + static_cast<i32>(round % 9);
        // With at most 9 pixels in a run, the last three or more entries of the 12 are spare and
        // serve to catch writes past its end.
        alignas(16) i32 ss[12], ts[12];
        TexelRegister others[12], general_run[12], planned_run[12];
        const TileDescriptor& tile = rdp_globals.texture.tiles[2];
        for (i32 k = 0; k < 12; ++k) {
            switch ((bits >> 11) & 3) {
                case 0:
                    // A step is up to 255 in s.10.5, just under 8 texels a pixel, and the mask
                    // wraps the line within 16 bits.
                    ss[k] = (s + k * static_cast<i32>(bits >> 24)) & 0xFFFF;
                    ts[k] = (t + k * static_cast<i32>((bits >> 16) & 0x3F)) & 0xFFFF;
                    break;
                case 1:
                    // Multiplying by 8 turns quarter texels into s.10.5. On a tile without a
                    // shift, pixel 6 lands exactly on the bound and the others fall on either
                    // side.
                    ss[k] = (tile.sh * 8 - 6 + k) & 0xFFFF;
                    ts[k] = (tile.th * 8 - 6 + k) & 0xFFFF;
                    break;
                default:
                    ss[k] = static_cast<i32>(random() & 0xFFFF);
                    ts[k] = static_cast<i32>(random() & 0xFFFF);
                    break;
            }
            others[k] = {static_cast<i32>(random() & 0x1FF), static_cast<i32>(random() & 0x1FF),
                         static_cast<i32>(random() & 0x1FF), k};
            general_run[k] = planned_run[k] = {-1, -2, -3, -4};
        }
        const bool second = round % 3 == 2;
        const SamplePlan p = second ? rdp_sample_plan<Variant::Cycle1>(2) : rdp_sample_plan<Variant::Cycle0>(2);
        // A run that merely calls the single-pixel sampler in turn does not count as a fast one.
        runs += p.run != rdp_plan::one_by_one;
        p.run(p, planned_run, second ? others : nullptr, ss, ts, n);
        for (i32 k = 0; k < n; ++k) {
            if (second) {
                rdp_sample::texture_sample<Variant::Cycle1>(&general_run[k], &others[k], ss[k], ts[k], 2);
            } else {
                rdp_sample::texture_sample<Variant::Cycle0>(&general_run[k], nullptr, ss[k], ts[k], 2);
            }
        }
        // All 12 entries are compared. Those from n on still hold their start values in the
        // general run, so a planned run that overshoots fails here.
        for (i32 k = 0; k < 12; ++k) {
            ASSERT_EQ(planned_run[k], general_run[k])
                << "round " << round << " pixel " << k << " of " << n << " tile fetch index "
                << rdp_globals.texture.tiles[2].fetch_index;
        }
    }
    // Without these floors the test could pass while the fast copies were never chosen.
    EXPECT_GT(specialised, 1000u);
    EXPECT_GT(runs, 500u);
}

// Two-cycle mode's two texels of a run in one pass sample as the general pipeline: random tiles 2 and 3,
// the second often mapping coordinates as the first does from other rows of texture memory or from
// the same ones, or the same tile twice.
TEST(RdpTextureSample, APairOfPlansSamplesAsTheGeneralPipeline) {
    RdpMachine m;
    std::mt19937 random(0x5EC0);
    for (u16& h : rdp_globals.texture.tmem.halfwords) h = static_cast<u16>(random());
    u32 pairs = 0, shared = 0, once = 0;
    for (u32 round = 0; round < 3000; ++round) {
        const u32 bits = static_cast<u32>(random());
        // Tile 3 often tile 2 with one field changed (or none): its rows, palette, bounds, a shift or a mask.
        const bool alike = bits & 1;
        // 0 leaves the tiles identical, and 1 to 7 select the one field that differs: line,
        // texture address, palette, right bound, s shift, t shift and s mask.
        const u32 change = static_cast<u32>(random()) % 8;
        u32 tile_w0 = static_cast<u32>(random()) & 0x00FFFFFF;
        // The palette number only matters to 4-bit colour-indexed texels, so format and size are
        // forced when the palette is the changed field.
        if (alike && change == 3) tile_w0 = (tile_w0 & 0x7FFFF) | (2u << 21);  // CI 4-bit reads the palette
        const u32 tile_w1 = static_cast<u32>(random()) & 0x00FFFFFF;
        const u32 size_w0 = static_cast<u32>(random()) & 0x00FFFFFF, size_w1 = static_cast<u32>(random()) & 0x00FFFFFF;
        // The field of `mask` in word XORed with a nonzero value when it is the one to change.
        auto changed = [&](u32 word, u32 field_change, u32 mask) {
            // This isolates the lowest set bit of the mask, which is the field's unit: 0xF00000
            // gives 0x100000.
            const u32 low = mask & (0u - mask);
            // mask / low is the field's largest value, 15 for the palette, so the random factor
            // runs from 1 to 15. It is never zero, and the XOR therefore always alters the field
            // without touching its neighbours.
            return alike && change == field_change ? word ^ (1 + static_cast<u32>(random()) % (mask / low)) * low
                                                   : word;
        };
        const u32 other_w0 =
            alike ? changed(changed(tile_w0, 1, 0x3FE00), 2, 0x1FF) : static_cast<u32>(random()) & 0x00FFFFFF;
        const u32 other_w1 = alike
                                 ? changed(changed(changed(changed(tile_w1, 3, 0xF00000), 5, 0xF), 6, 0x3C00), 7, 0xF0)
                                 : static_cast<u32>(random()) & 0x00FFFFFF;
        const u32 other_size_w1 = alike ? changed(size_w1, 4, 0xFFF000) : static_cast<u32>(random()) & 0x00FFFFFF;
        // Changes 1 to 3 affect where texels or colours are read, not how coordinates map. From 4
        // on the mapping itself differs.
        const bool same_texels = alike && change == 0, same_coordinates = alike && change >= 1 && change <= 3;
        m.run(RdpList()
                  .command(0x35000000 | tile_w0, (2u << 24) | tile_w1)
                  .command(0x32000000 | size_w0, (2u << 24) | size_w1)
                  .command(0x35000000 | other_w0, (3u << 24) | other_w1)
                  .command(0x32000000 | (alike ? size_w0 : static_cast<u32>(random()) & 0x00FFFFFF),
                           (3u << 24) | other_size_w1));
        RenderMode& mode = rdp_globals.mode;
        // Testing three bits for nonzero sets the mode in seven rounds of eight, while the == 0
        // tests below set theirs in one of eight. Filtering is thus common but not constant.
        mode.sample_2x2 = ((bits >> 1) & 7) != 0;
        mode.bilerp_cycle0 = ((bits >> 4) & 7) != 0;
        mode.bilerp_cycle1 = ((bits >> 7) & 7) != 0;
        mode.mid_texel = (bits >> 10) & 1;
        mode.convert_one = ((bits >> 11) & 7) == 0;
        mode.tlut_enable = ((bits >> 14) & 7) == 0;
        // One round in eight samples tile 2 in both cycles.
        const i32 tile_b = ((bits >> 17) & 7) == 0 ? 2 : 3;

        const i32 n = 1 + static_cast<i32>(round % 12);
        const i32 s = static_cast<i32>(random() & 0xFFFF), t = static_cast<i32>(random() & 0xFFFF);
        const i32 ds = static_cast<i32>(bits >> 24), dt = static_cast<i32>((bits >> 20) & 0xF);
        alignas(16) i32 ss[12], ts[12];
        TexelRegister general_a[12], general_b[12], planned_a[12], planned_b[12];
        for (i32 k = 0; k < 12; ++k) {
            ss[k] = (s + k * ds) & 0xFFFF;
            ts[k] = (t + k * dt) & 0xFFFF;
            general_a[k] = general_b[k] = planned_a[k] = planned_b[k] = {-1, -2, -3, -4};
        }
        using rdp_sample::Variant;
        // New plan sets are made each round, after the commands and modes, because both have just
        // changed.
        SamplePlans<Variant::Cycle0> plans_a;
        SamplePlans<Variant::Cycle1> plans_b;
        const SamplePlan &pa = plans_a.plan(2), &pb = plans_b.plan(static_cast<u32>(tile_b));
        // A joint pass needs both plans to name the same pair function, and a null one means there
        // is none.
        if (pa.pair && pa.pair == pb.pair) {
            ++pairs;
            // The categories follow from how the tiles were built, not from what the plans report.
            // Identical tiles count under once, not here.
            shared += tile_b == 3 && same_coordinates;
            once += tile_b == 2 || same_texels;
        }
        // One call fills both cycles' texels, whether or not the plans agreed on a pair function,
        // so the rounds without one check the fallback.
        rdp_sample_run_pair(plans_a, plans_b, planned_a, planned_b, ss, ts, n, 2, tile_b);
        for (i32 k = 0; k < n; ++k) {
            rdp_sample::texture_sample<Variant::Cycle0>(&general_a[k], nullptr, ss[k], ts[k], 2);
            // The second cycle takes the first one's texel at the same pixel as its input, so the
            // two general calls must stay in this order.
            rdp_sample::texture_sample<Variant::Cycle1>(&general_b[k], &general_a[k], ss[k], ts[k], tile_b);
        }
        // Runs are up to 12 pixels long. Shorter ones leave start values at the end, which must
        // survive in both outputs.
        for (i32 k = 0; k < 12; ++k) {
            ASSERT_EQ(planned_a[k], general_a[k]) << "round " << round << " pixel " << k << " of " << n;
            ASSERT_EQ(planned_b[k], general_b[k]) << "round " << round << " pixel " << k << " of " << n;
        }
    }
    // These floors make sure that the joint pass, and both of its special situations, really
    // occurred among the 3000 rounds.
    EXPECT_GT(pairs, 300u);
    EXPECT_GT(shared, 60u) << pairs;
    EXPECT_GT(once, 60u) << pairs;
}

}  // namespace
