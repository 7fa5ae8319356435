// The level of detail: the measured step, level, fraction and flags, and the one- and two-tile rules.
#include "rdp/texture_lod.h"

#include <gtest/gtest.h>

#include <random>

#include "rdp/rdp.h"
#include "rdp_fixture.h"

namespace {

// The defaults make a plain minifying setup with levels 0 to 3, so a case names only the fields it
// changes. Designated initialisers have to follow the declaration order.
struct LodModes {
    bool sharpen = false, detail = false, lod_enable = true;
    // The two limits use different units. min_level is compared with the lod itself (64 lifts a
    // lod of 16 to 64), while max_level counts tile levels.
    i32 min_level = 0, max_level = 3;
};

// All five fields are written on each call, so a case that leaves a flag at its default also
// clears what an earlier case set.
void set_modes(const LodModes& m) {
    rdp_globals.mode.sharpen_texture_enable = m.sharpen;
    rdp_globals.mode.detail_texture_enable = m.detail;
    rdp_globals.mode.lod_enable = m.lod_enable;
    rdp_globals.regs.primitive_min_level = m.min_level;
    rdp_globals.walker.primitive_max_level = m.max_level;
}

TEST(RdpTextureLod, LevelFractionAndTilesFollowTheStepBetweenNeighbours) {
    struct Case {
        const char* name;
        TexCoord a, b;
        LodModes modes;
        // The minified rows fit level = log2(lod >> 5) and fraction = (lod * 8 >> level) & 0xFF.
        // For lod 96, 96 >> 5 is 3, so the level is 1, and 768 >> 1 = 384 leaves 128. For lod 127
        // the same steps give level 1 and 508 & 0xFF = 0xFC.
        i32 lod, level, fraction;
        bool magnify, distant;
        // The tile is the argument plus the level, held to max_level, plus one with detail when
        // not magnified. Level 3 with max_level 2 gives 1 + 2 = 3, or 4 with detail. With
        // max_level 7 the sum 8 wraps to tile 0.
        i32 one_tile, first_tile, second_tile;  // from tile argument 1
    };
    // clang-format off
    const Case cases[] = {
        {"magnified: fraction 0, both tiles the level's",
         {0, 0}, {16, 0}, {}, 16, 0, 0, true, false, 1, 1, 1},
        {"magnified and sharpened: bit 8, the next tile second",
         {0, 0}, {16, 0}, {.sharpen = true}, 16, 0, 0x180, true, false, 1, 1, 2},
        {"magnified with detail: the level's tile and the next",
         {0, 0}, {0, 16}, {.detail = true}, 16, 0, 128, true, false, 1, 1, 2},
        {"minified three texels a pixel: level 1",
         {0, 0}, {0x60, 0x20}, {}, 96, 1, 128, false, false, 2, 2, 3},
        {"minified with detail: one level further",
         {0, 0}, {0x60, 0x20}, {.detail = true}, 96, 1, 128, false, false, 3, 3, 4},
        {"past the last level: distant, fraction 0xFF, the last level's tile",
         {0, 0}, {0x100, 0}, {.max_level = 2}, 256, 3, 0xFF, false, true, 3, 3, 3},
        {"distant with detail",
         {0, 0}, {0x100, 0}, {.detail = true, .max_level = 2}, 256, 3, 0, false, true, 4, 4, 4},
        {"an overflow code forces the largest lod",
         {0x20000, 0}, {0, 0}, {.max_level = 5}, 0x7FFF, 7, 0xFF, false, true, 6, 6, 6},
        {"a step at bit 14 forces the largest lod",
         {0, 0}, {0, 0x4000}, {.max_level = 7}, 0x7FFF, 7, 0xFF, false, true, 0, 0, 0},
        {"a step backwards counts one short",
         {0x100, 0}, {0x80, 0}, {}, 127, 1, 0xFC, false, false, 2, 2, 3},
        {"the coordinates are 17-bit: -1 to 1 is 2",
         {0x1FFFF, 0}, {1, 0}, {}, 2, 0, 0, true, false, 1, 1, 1},
        {"the minimum level raises the lod",
         {0, 0}, {16, 0}, {.min_level = 64}, 64, 1, 0, false, false, 2, 2, 3},
        {"without lod_enable the tiles stay",
         {0, 0}, {0x100, 0}, {.lod_enable = false}, 256, 3, 0xFF, false, true, 5, 5, 6},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_modes(c.modes);
        const TextureLod lod = rdp_lod_of_pair(c.a, c.b);
        EXPECT_EQ(lod.lod, c.lod) << c.name;
        EXPECT_EQ(lod.level, c.level) << c.name;
        EXPECT_EQ(lod.fraction, c.fraction) << c.name;
        EXPECT_EQ(lod.magnify, c.magnify) << c.name;
        EXPECT_EQ(lod.distant, c.distant) << c.name;
        // 5 is the current tile, which comes back only when lod_enable is off. No other row
        // expects 5 here, so the two outcomes can't be confused.
        EXPECT_EQ(rdp_lod_one_tile(lod, 1, 5), c.one_tile) << c.name;
        // Both are in-out: they go in as the current tiles and must still be 5 and 6 afterwards
        // when lod_enable is off.
        i32 first = 5, second = 6;
        rdp_lod_two_tiles(lod, 1, &first, &second);
        EXPECT_EQ(first, c.first_tile) << c.name;
        EXPECT_EQ(second, c.second_tile) << c.name;
    }
}

TEST(RdpTextureLod, TwoCycleModeTakesTheLargerOfTheXAndYSteps) {
    RdpMachine m;
    set_modes({});
    EXPECT_EQ(rdp_lod_of_neighbours({0, 0}, {40, 0}, {0, 100}).lod, 100);
    // The roles are swapped: x now moves t and y moves s. The y neighbour's s is -100 held in 17
    // bits, so it must be sign-extended before the step is measured, or it would dwarf 140.
    EXPECT_EQ(rdp_lod_of_neighbours({0, 0}, {0, 140}, {-100 & 0x1FFFF, 0}).lod, 140);
    EXPECT_EQ(rdp_lod_of_neighbours({0, 0}, {40, 0}, {0, 0x40000}).lod, 0x7FFF) << "an overflow in Y";
    // 0x5000 has bit 14 set, so the x step alone forces the largest lod although the y step is
    // zero.
    EXPECT_EQ(rdp_lod_of_neighbours({0, 0}, {0x5000, 0}, {0, 0}).lod, 0x7FFF) << "the x step saturates first";
}

// Without perspective the divide sign-extends the 16-bit integer parts; the shortcuts that take those
// directly, one pixel or four on the lanes of a vector, measure what the general rule measures on the
// divided values, near and far apart, and choose the same tiles.
TEST(RdpTextureLod, TheNeighboursWithoutPerspectiveMeasureAsTheDividedOnes) {
    RdpMachine m;
    // The fixed seed gives the same sequence on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(0x10D);
    for (u32 round = 0; round < 20000; ++round) {
        const u32 bits = static_cast<u32>(random());
        // The fields come from separate bits of one draw. lod_enable stays at its default of true,
        // so the tiles are chosen by level in all rounds.
        set_modes({.sharpen = (bits & 1) != 0,
                   .detail = (bits & 2) != 0,
                   .min_level = static_cast<i32>(bits >> 2) & 31,
                   .max_level = static_cast<i32>(bits >> 7) & 7});
        // The narrow spread moves a neighbour by -511 to 512, the wide one by -32767 to 32768,
        // which reaches across the whole 16-bit range.
        const i32 spread = (bits >> 10) & 1 ? 0xFFFF : 0x3FF;
        const i32 tile_argument = static_cast<i32>(bits >> 11) & 7;
        // The rows are s and t of the pixel, then of its x neighbour, then of its y neighbour, and
        // the columns are the lanes. Each row loads as one vector, and the aligned load needs the
        // 16-byte alignment.
        alignas(16) i32 v[6][4];
        for (i32 lane = 0; lane < 4; ++lane) {
            const i32 ps = static_cast<i16>(random()), pt = static_cast<i16>(random());
            auto near = [&](i32 c) {
                // The cast back to 16 bits wraps a neighbour that leaves the range, so 32767 + 1
                // becomes -32768 and steps across the wrap are measured too.
                return static_cast<i32>(static_cast<i16>(c + (static_cast<i32>(random()) & spread) - spread / 2));
            };
            const i32 lane_values[6] = {ps, pt, near(ps), near(pt), near(ps), near(pt)};
            for (i32 c = 0; c < 6; ++c) v[c][lane] = lane_values[c];
        }
        auto load = [&](i32 c) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v[c])); };
        // This comes after set_modes because no lane function is handed the modes.
        const LodLaneConstants constants = rdp_lod_lane_constants(tile_argument);
        const TextureLodLanes lanes = rdp_lod_lanes_from_measure(
            constants, rdp_lod_lanes_measure_affine(load(0), load(1), load(2), load(3), load(4), load(5)));
        __m128i first_lanes, second_lanes;
        rdp_lod_lanes_two_tiles(lanes, constants, &first_lanes, &second_lanes);
        const __m128i one_lanes = rdp_lod_lanes_one_tile(lanes, constants);
        alignas(16) i32 out[8][4];
        const __m128i outs[8] = {lanes.lod,     lanes.level, lanes.fraction, lanes.magnify,
                                 lanes.distant, first_lanes, second_lanes,   one_lanes};
        for (i32 c = 0; c < 8; ++c) _mm_store_si128(reinterpret_cast<__m128i*>(out[c]), outs[c]);
        // The general rule works on divided coordinates, while the shortcuts take the raw integer
        // parts. Only the general side goes through this.
        auto divided = [](i32 s, i32 t) { return TexCoord{rdp_tex_coord_affine(s), rdp_tex_coord_affine(t)}; };
        for (i32 lane = 0; lane < 4; ++lane) {
            const TextureLod general = rdp_lod_of_neighbours(
                divided(v[0][lane], v[1][lane]), divided(v[2][lane], v[3][lane]), divided(v[4][lane], v[5][lane]));
            const TextureLod affine =
                rdp_lod_of_neighbours_affine(v[0][lane], v[1][lane], v[2][lane], v[3][lane], v[4][lane], v[5][lane]);
            // The scalar shortcut and this lane of the vector go through the same checks. A
            // nonzero lane counts as true for magnify and distant.
            for (const TextureLod& l :
                 {affine, TextureLod{out[0][lane], out[1][lane], out[2][lane], out[3][lane] != 0, out[4][lane] != 0}}) {
                ASSERT_EQ(l.lod, general.lod) << round;
                ASSERT_EQ(l.level, general.level) << round;
                ASSERT_EQ(l.fraction, general.fraction) << round;
                ASSERT_EQ(l.magnify, general.magnify) << round;
                ASSERT_EQ(l.distant, general.distant) << round;
            }
            // -1 is not a tile number, so a current tile wrongly kept would show up against the
            // lanes.
            i32 first = -1, second = -1;
            rdp_lod_two_tiles(general, tile_argument, &first, &second);
            ASSERT_EQ(out[5][lane], first) << round;
            ASSERT_EQ(out[6][lane], second) << round;
            ASSERT_EQ(out[7][lane], rdp_lod_one_tile(general, tile_argument, -1)) << round;
        }
    }
}

TEST(RdpTextureLod, TileNumbersWrapModuloEight) {
    RdpMachine m;
    // Detail adds one to the tile, and max_level 7 leaves the forced level of 7 unreduced, so the
    // sum is as large as it can get.
    set_modes({.detail = true, .max_level = 7});
    const TextureLod lod = rdp_lod_of_pair({0x20000, 0}, {0, 0});
    EXPECT_EQ(rdp_lod_one_tile(lod, 6, 0), (6 + 7 + 1) & 7);
    // The sum 14 wraps to 6. Starting from 0 shows that both were written, and since the lod is
    // distant the second tile equals the first.
    i32 first = 0, second = 0;
    rdp_lod_two_tiles(lod, 6, &first, &second);
    EXPECT_EQ(first, (6 + 7 + 1) & 7);
    EXPECT_EQ(second, (6 + 7 + 1) & 7);
}

}  // namespace
