// The line coverage builder: the masks a span's edges give its pixels, quarter line by quarter line.
#include <gtest/gtest.h>

#include "rdp_fixture.h"

namespace {

RdpGlobals& g = rdp_globals;

// A left-major line from pixel rx to lx whose quarter lines all have the edges a (major, left) and b
// (minor, right), in eighths of a pixel.
SpanLine line_with_edges(i32 rx, i32 lx, i32 a, i32 b) {
    SpanLine line{};
    line.rx = rx;
    line.lx = lx;
    line.valid = 1;
    for (int q = 0; q < 4; ++q) {
        line.major_x[q] = a;
        line.minor_x[q] = b;
    }
    return line;
}

}  // namespace

TEST(RdpCoverage, LineMasks) {
    struct Case {
        SpanLine line;
        i32 left_major;
        u8 masks[4];  // pixels rx-or-lx (the left end) and on
        const char* what;
    };
    SpanLine invalid_quarter = line_with_edges(0, 3, 0, 24);
    invalid_quarter.invalid[1] = 1;
    SpanLine right_major = line_with_edges(3, 0, 24, 0);  // major (right) at 3.0, minor (left) at 0
    SpanLine sloped = line_with_edges(0, 2, 4, 16);
    sloped.major_x[2] = sloped.major_x[3] = 8;
    // clang-format off
    const Case cases[] = {
        {line_with_edges(0, 3, 0, 24),  1, {0xFF, 0xFF, 0xFF, 0x00}, "edges on pixel boundaries: L = f, R = 0"},
        {line_with_edges(0, 3, 4, 28),  1, {0x33, 0xFF, 0xFF, 0xCC}, "edges at 0.5 and 3.5"},
        {line_with_edges(0, 3, 7, 31),  1, {0x00, 0xFF, 0xFF, 0xFF}, "e & 7 = 7: L = 0, R = f"},
        {line_with_edges(1, 1, 10, 14), 1, {0x66, 0, 0, 0},          "both edges in one pixel: L AND R"},
        {line_with_edges(1, 1, 14, 10), 1, {0x00, 0, 0, 0},          "crossed edges in one pixel: nothing"},
        {line_with_edges(0, 2, 20, 4),  1, {0x00, 0x00, 0x00, 0},    "crossed across pixels: nothing"},
        {invalid_quarter,               1, {0xAF, 0xAF, 0xAF, 0x00}, "an invalid quarter line clears its bits"},
        {right_major,                   0, {0xFF, 0xFF, 0xFF, 0x00}, "right-major: the minor edge on the left"},
        {sloped,                        1, {0x30, 0xFF, 0x00, 0},    "per quarter line: 0.5 above, 1.0 below"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RdpMachine m;
        rdp_build_line_coverage(c.line, c.left_major);
        const i32 left = c.left_major ? c.line.rx : c.line.lx;
        const i32 right = c.left_major ? c.line.lx : c.line.rx;
        for (i32 x = left; x <= right; ++x)
            EXPECT_EQ(g.coverage.CoverageBuffer[x], c.masks[x - left]) << c.what << ", pixel " << x;
    }
}

TEST(RdpCoverage, EdgeMasksAndTheirInfo) {
    RdpMachine m;
    rdp_build_line_coverage(line_with_edges(0, 2, 4, 24), 1);
    const u8 left = g.coverage.CoverageBuffer[0];
    EXPECT_EQ(left, 0x33) << "a left edge at 0.5";
    const u8* info = g.tables.CoverageInfoTable[left];
    EXPECT_EQ(info[0], 4) << "count";
    EXPECT_EQ(info[1], 0) << "centre sample";
    EXPECT_EQ(info[2], 2) << "x offset";
    EXPECT_EQ(info[3], 0) << "y offset";
    rdp_build_line_coverage(line_with_edges(14, 15, 112, 126), 1);
    EXPECT_EQ(g.coverage.CoverageBuffer[15], 0xEE) << "a right edge at 15.75";
    EXPECT_EQ(g.coverage.CoverageBuffer[14], 0xFF);
}
