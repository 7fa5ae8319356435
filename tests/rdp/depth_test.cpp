// The depth stage: the four compare modes over stored words and delta codes, the overflow and blend
// flags, the blender shifts, and the depth write.
#include "rdp/depth.h"

#include <gtest/gtest.h>

#include "rdp_encode.h"

namespace {

// Calls the depth stage directly, without drawing a primitive. A case programs the mode words,
// places one stored depth in RDRAM with its extra bits, and passes a pixel's z, delta, delta code
// and coverage to rdp_depth_stage. Results come back by three routes: the returned outcome, the
// coverage changed in place, and the shifts and previous code left in g.depth. Modes and memory
// are global state, so both must be set before the call that depends on them.
RdpGlobals& g = rdp_globals;
// The depth routines and RdramExtraBits take this index as it is, while byte-addressed access
// through the machine needs it doubled.
constexpr u32 kDepthIndex = 0x80000;  // halfword index: byte address 0x100000

// The mode change runs after the command so that it works from the new mode words; a case that
// switches modes halfway has to repeat both steps.
void set_modes(const OtherModes& modes) {
    rdp_cmd_set_render_mode(modes.w0(), modes.w1(), 0x2F, 2);
    rdp_mode_change();
}

// A stored delta code is split in two: its upper two bits are bits 1-0 of the word, its lower two
// the extra bits. Word 0x0802 with extra 1 is therefore code (2 << 2) | 1 = 9. The word's other
// bits hold the compressed depth, and 0x0800 stands for z 0x8000.
void store_depth(const RdpMachine& m, u16 word, u8 extra) {
    store_be16(m.rdram() + kDepthIndex * 2, word);
    g.RdramExtraBits[kDepthIndex] = extra;
}

}  // namespace

// The code is the position of the highest set bit, with 0 for a delta of 0: 0x0300 has bit 9 on
// top and gives 9, and 0x8000 and 0xFFFF both give 15.
TEST(RdpDepth, DeltaCode) {
    const struct {
        u32 delta, code;
    } cases[] = {{0x0300, 9}, {3, 1}, {1, 0}, {0x20, 5}, {0, 0}, {0x8000, 15}, {0xFFFF, 15}, {0x0100, 8}};
    for (const auto& c : cases) EXPECT_EQ(dz_code(c.delta), c.code) << std::hex << c.delta;
}

// Delta 1 (code 0) throughout; the pixel's coverage and the memory coverage make the overflow.
TEST(RdpDepth, CompareModes) {
    // Against stored z 0x8000 the tolerance is 8 x 16 = 0x80 although the pixel's delta is 1, so
    // 0x7F80 and 0x8080 fall inside it and 0x7F7F and 0x8081 outside. The interpenetrating rows
    // scale coverage by the distance in steps: the maximum is 7 steps of 0x8000 and the pixel 1,
    // which makes 8 x 6 / 8 = 6.
    struct Case {
        u16 word;
        u8 extra;
        u32 z, memory_coverage, coverage, z_mode;
        bool pass;
        u32 coverage_after;
        const char* what;
    };
    constexpr u32 kOpaque = 0, kInterpenetrating = 1, kTransparent = 2, kDecal = 3;
    // clang-format off
    const Case cases[] = {
        {0xFFFF, 3, 0x8000, 7, 8, kOpaque,           true,  8, "the maximum passes opaque"},
        {0xFFFF, 3, 0x8000, 7, 8, kTransparent,      true,  8, "and transparent"},
        {0xFFFF, 3, 0x8000, 7, 8, kInterpenetrating, true,  6, "and interpenetrating, scaling 8 to 6"},
        {0xFFFF, 3, 0x8000, 7, 8, kDecal,            false, 8, "and fails decal"},
        {0x0800, 0, 0x8000, 7, 8, kOpaque,           false, 8, "equal with overflow is not in front"},
        {0x0800, 0, 0x8000, 3, 4, kOpaque,           true,  4, "equal without overflow is nearer"},
        {0x0800, 0, 0x8000, 3, 4, kDecal,            true,  4, "and within the deltas for decal"},
        {0x0803, 3, 0x9000, 3, 4, kOpaque,           true,  4, "coplanar: nearer although behind"},
        {0x0803, 3, 0x9000, 3, 4, kDecal,            true,  4, "coplanar: farther and nearer"},
        {0x0803, 3, 0x9000, 3, 4, kTransparent,      false, 4, "coplanar is not in front"},
        {0x0800, 0, 0x7FC0, 7, 8, kInterpenetrating, true,  4, "in front by 4 steps of 16: count 8 x 4 / 8"},
        {0x0800, 0, 0x7FC0, 3, 4, kInterpenetrating, true,  4, "without overflow: as opaque, unscaled"},
        {0x0800, 0, 0x7F80, 3, 4, kDecal,            true,  4, "8 x 16 below: still farther"},
        {0x0800, 0, 0x7F7F, 3, 4, kDecal,            false, 4, "one more is too near for decal"},
        {0x0000, 0, 0x0000, 3, 4, kOpaque,           true,  4, "z - 8 x delta below zero is nearer (signed)"},
        {0x0800, 0, 0x8081, 3, 4, kOpaque,           false, 4, "beyond the deltas behind"},
        {0x0800, 0, 0x8080, 3, 4, kOpaque,           true,  4, "just within the deltas behind"},
        {0x0800, 0, 0x7FFF, 7, 8, kOpaque,           true,  8, "strictly in front with overflow"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_modes(OtherModes{.z_mode = c.z_mode, .z_compare_enable = 1});
        store_depth(m, c.word, c.extra);
        // The stage may rewrite the coverage through this pointer, so it gets a copy; the overflow
        // check below needs the count from before any scaling.
        u32 coverage = c.coverage;
        const DepthOutcome d = rdp_depth_stage(c.z, 1, dz_code(1), kDepthIndex, c.memory_coverage, &coverage);
        EXPECT_EQ(d.pass, c.pass) << c.what;
        EXPECT_EQ(coverage, c.coverage_after) << c.what;
        // Overflow is bit 3 of the sum: 7 + 8 = 15 sets it, 3 + 4 = 7 does not.
        EXPECT_EQ(d.overflow, ((c.memory_coverage + c.coverage) & 8) != 0) << c.what;
        EXPECT_EQ(g.depth.previous_memory_dz_code, ((c.word & 3) << 2) | c.extra) << c.what;
    }
}

// The stored depth is z 0x8000 with code 0, so a pixel at 0x7000 is 0x1000 in front, far beyond
// the 0x80 tolerance. Antialiasing then asks for no blend, whereas force blend still does.
TEST(RdpDepth, BlendFlag) {
    struct Case {
        OtherModes modes;
        u32 z, memory_coverage, coverage;
        i32 blend;
        const char* what;
    };
    const OtherModes aa{.antialias_enable = 1};
    const OtherModes aa_compare{.z_compare_enable = 1, .antialias_enable = 1};
    const OtherModes force{.force_blend = 1, .z_compare_enable = 1};
    // clang-format off
    const Case cases[] = {
        {aa,         0x8000, 3, 4, 1, "antialiased without compare"},
        {aa,         0x8000, 7, 4, 0, "overflow"},
        {OtherModes{}, 0x8000, 3, 4, 0, "no antialiasing"},
        {aa_compare, 0x8000, 3, 4, 1, "farther: within the deltas"},
        {aa_compare, 0x7000, 3, 4, 0, "in front by more than the deltas"},
        {force,      0x7000, 7, 8, 1, "force blend wins over overflow"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        set_modes(c.modes);
        store_depth(m, 0x0800, 0);
        u32 coverage = c.coverage;
        EXPECT_EQ(rdp_depth_stage(c.z, 1, 0, kDepthIndex, c.memory_coverage, &coverage).blend, c.blend) << c.what;
    }
}

// The calls share one machine and their order matters, because the last check relies on shifts
// left by the call before it.
TEST(RdpDepth, BlenderShiftsAndPreviousMemoryCode) {
    RdpMachine m;
    u32 coverage = 8;
    // Without the compare: the shifts a stored code of 15 gives, whatever memory holds.
    set_modes(OtherModes{.blend_b_0 = 1});
    // Code 5 lies 10 below 15, and the shift is limited to 4.
    rdp_depth_stage(0x8000, 0x20, dz_code(0x20), kDepthIndex, 0, &coverage);
    EXPECT_EQ(g.depth.blender_shift_a, 0);
    EXPECT_EQ(g.depth.blender_shift_b, 4);
    EXPECT_EQ(g.depth.previous_memory_dz_code, 15);
    // Memory alpha is not selected here, yet the shift still changes: that condition applies only
    // when the compare is on.
    set_modes(OtherModes{});
    rdp_depth_stage(0x8000, 0x4000, dz_code(0x4000), kDepthIndex, 0, &coverage);
    EXPECT_EQ(g.depth.blender_shift_b, 1) << "15 - 14";

    // With it, by the difference of the codes, only where the blender reads memory alpha.
    set_modes(OtherModes{.blend_b_0 = 1, .z_compare_enable = 1});
    store_depth(m, 0x0802, 1);  // code 9
    rdp_depth_stage(0x8000, 0x4000, 14, kDepthIndex, 0, &coverage);
    EXPECT_EQ(g.depth.blender_shift_a, 4) << "14 - 9, limited";
    EXPECT_EQ(g.depth.blender_shift_b, 0);
    EXPECT_EQ(g.depth.previous_memory_dz_code, 9);
    rdp_depth_stage(0x8000, 0x80, 7, kDepthIndex, 0, &coverage);
    EXPECT_EQ(g.depth.blender_shift_a, 0);
    EXPECT_EQ(g.depth.blender_shift_b, 2) << "9 - 7";
    set_modes(OtherModes{.z_compare_enable = 1});
    // This pixel gave shifts 4 and 0 when memory alpha was read, so finding 0 and 2 shows that the
    // previous call's values were left in place.
    rdp_depth_stage(0x8000, 0x4000, 14, kDepthIndex, 0, &coverage);
    EXPECT_EQ(g.depth.blender_shift_a, 0) << "kept: the blender does not read memory alpha";
    EXPECT_EQ(g.depth.blender_shift_b, 2);
}

// Depth 0x8000 compresses to 0x0800. Code 5 is binary 0101, whose upper half 01 goes into the
// word, giving 0x0801, and whose lower half 01 goes into the extra bits.
TEST(RdpDepth, WriteStoresCompressedDepthAndCode) {
    RdpMachine m;
    rdp_depth_write(kDepthIndex, 0x8000, 5);
    EXPECT_EQ(m.halfword(kDepthIndex * 2), 0x0801);
    EXPECT_EQ(RdpMachine::extra_bits(kDepthIndex * 2), 1);
    // 0x400000 halfwords are 8 MiB, so this write lands on the same halfword as the first and
    // replaces it.
    rdp_depth_write(kDepthIndex + 0x400000, 0x3FFFF, 15);  // the index wraps within RDRAM
    EXPECT_EQ(m.halfword(kDepthIndex * 2), 0xFFFF);
    EXPECT_EQ(RdpMachine::extra_bits(kDepthIndex * 2), 3);
}
