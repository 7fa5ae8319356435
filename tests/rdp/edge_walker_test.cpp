// The edge walker: the span lines a primitive leaves (bounds, quarter-line flags, attribute starts), the
// steps it writes, and the y limits of the scissor and the span table.
#include <gtest/gtest.h>

#include "rdp_fixture.h"

namespace {

constexpr u32 kImage = 0x00100000;
constexpr u32 kWidth = 64;

// A 16-bit image 64 wide with a scissor over 64 x 64 pixels, in the given cycle type.
RdpList setup(u32 cycle_type = 3) {
    return RdpList()
        .set_color_image(0, 2, kWidth, kImage)
        .set_scissor(0, 0, kWidth << 2, 64 << 2)
        .set_other_modes(cycle_type << 20, 0)
        .set_fill_color(0xFFFFFFFF);
}

u16 pixel(const RdpMachine& m, u32 x, u32 y) { return m.halfword(kImage + 2 * (y * kWidth + x)); }

// The shaded triangle of the attribute cases: lines 10-13, R 100.0 stepping 8.0 per line.
RdpEdges shade_edges(double xh, double dxhdy) {
    RdpEdges e;
    e.yh = q4(10);
    e.ym = e.yl = q4(14);
    e.xh = s16(xh);
    e.dxhdy = s16(dxhdy);
    e.xm = e.xl = s16(30);
    return e;
}

}  // namespace

// A major edge leaning away from the minor side (left major, negative slope) samples each line at its
// last quarter line and moves the start by 3/4 of (De - Dy); otherwise the first quarter line is sampled
// and the start moved back to the pixel by the x step times the edge's fraction. Copy mode does not.
TEST(RdpEdgeWalker, LineAttributesStartAtTheSamplingQuarterLine) {
    struct Case {
        const char* what;
        double xh, dxhdy, drdx;
        u32 cycle_type;
        i32 line10, line11;
    };
    const Case cases[] = {
        {"3/4 correction", 20.0, -1.0, 0.0, 3, 0x006A0000, 0x00720000},
        {"no correction", 20.0, 1.0, 0.0, 3, 0x00640000, 0x006C0000},
        {"x fraction", 20.5, 0.0, 2.0, 3, 0x00630000, 0x006B0000},
        {"x fraction in copy mode", 20.5, 0.0, 2.0, 2, 0x00640000, 0x006C0000},
    };
    for (const Case& c : cases) {
        RdpMachine m;
        RdpShade shade;
        shade.value[0] = s16(100);
        shade.de[0] = s16(8);
        shade.dx[0] = s16(c.drdx);
        m.run(RdpList().append(setup(c.cycle_type)).triangle(shade_edges(c.xh, c.dxhdy), 0x0C, rdp_shade_words(shade)));
        EXPECT_EQ(m.line(10).r, c.line10) << c.what;
        EXPECT_EQ(m.line(11).r, c.line11) << c.what;
        EXPECT_EQ(m.line(10).g | m.line(10).s | m.line(10).z, 0) << c.what;
    }
}

// Edges that cross inside a line invalidate those quarter lines; a line with every quarter line invalid
// is not drawn.
TEST(RdpEdgeWalker, CrossingEdgesInvalidateTheirQuarterLines) {
    RdpMachine m;
    RdpEdges e;
    e.yh = q4(10);
    e.ym = e.yl = q4(14);
    e.xh = s16(10);
    e.dxhdy = s16(2);
    e.xm = e.xl = s16(12);
    m.run(RdpList().append(setup()).triangle(e));
    const SpanLine& l10 = m.line(10);
    const SpanLine& l11 = m.line(11);
    EXPECT_EQ(l10.valid, 1);
    EXPECT_EQ(l10.rx, 10);
    EXPECT_EQ(l10.lx, 12);
    EXPECT_EQ(l10.major_x[1], 10 * 8 + 4) << "eighths of a pixel";
    EXPECT_EQ(l11.valid, 1);
    EXPECT_EQ((std::vector<i32>{l11.invalid[0], l11.invalid[1], l11.invalid[2], l11.invalid[3]}),
              (std::vector<i32>{0, 1, 1, 1}));
    EXPECT_EQ(l11.rx, 12);
    EXPECT_EQ(l11.lx, 12);
    EXPECT_EQ(m.line(12).valid, 0);
    EXPECT_EQ(m.line(13).valid, 0);
    for (u32 x = 8; x < 16; ++x) {
        EXPECT_EQ(pixel(m, x, 10), x >= 10 && x <= 12 ? 0xFFFF : 0) << "line 10, x " << x;
        EXPECT_EQ(pixel(m, x, 11), x == 12 ? 0xFFFF : 0) << "line 11, x " << x;
        EXPECT_EQ(pixel(m, x, 12), 0) << "line 12, x " << x;
    }
}

// With the major edge on the right the line runs from rx down to lx.
TEST(RdpEdgeWalker, ARightMajorTriangleFillsFromTheMajorEdgeLeftwards) {
    RdpMachine m;
    RdpEdges e;
    e.left_major = 0;
    e.yh = q4(2);
    e.ym = e.yl = q4(8);
    e.xh = s16(20);
    e.xm = e.xl = s16(20);
    e.dxmdy = s16(-1);
    m.run(RdpList().append(setup()).triangle(e));
    for (u32 y = 0; y < 10; ++y) {
        for (u32 x = 10; x < 24; ++x) {
            const bool inside = y >= 2 && y <= 7 && x + y >= 21 && x <= 20;  // the minor edge's leftmost quarter line
            EXPECT_EQ(pixel(m, x, y), inside ? 0xFFFF : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(m.line(5).rx, 20);
    EXPECT_EQ(m.line(5).lx, 16);
}

TEST(RdpEdgeWalker, AnInterlacedScissorKeepsLinesOfOneParity) {
    for (u32 keep_odd : {0u, 1u}) {
        RdpMachine m;
        m.run(RdpList()
                  .append(setup())
                  .set_scissor(0, 0, kWidth << 2, 64 << 2, 1, keep_odd)
                  .fill_rectangle(7 << 2, 7 << 2, 0, 0));
        for (u32 y = 0; y < 8; ++y) {
            EXPECT_EQ(m.line(y).valid, (y & 1) == keep_odd) << "line " << y << ", keep odd " << keep_odd;
            EXPECT_EQ(pixel(m, 3, y), (y & 1) == keep_odd ? 0xFFFF : 0) << "line " << y;
        }
    }
}

// A primitive left or right of the scissor is under or over on every quarter line: nothing is drawn.
TEST(RdpEdgeWalker, APrimitiveOutsideTheScissorDrawsNothing) {
    for (const u32 xh : {2u, 40u}) {
        RdpMachine m;
        m.run(RdpList()
                  .append(setup())
                  .set_scissor(16 << 2, 0, 32 << 2, 64 << 2)
                  .fill_rectangle((xh + 8) << 2, 4 << 2, xh << 2, 0));
        for (u32 y = 0; y <= 4; ++y) EXPECT_EQ(m.line(y).valid, 0) << "x from " << xh << ", line " << y;
        u32 drawn = 0;
        for (u32 x = 0; x < kWidth; ++x) drawn += pixel(m, x, 2) != 0;
        EXPECT_EQ(drawn, 0u) << "x from " << xh;
    }
}

// In copy and fill modes a rectangle covers its last line whole; in one-cycle mode it stops before it.
TEST(RdpEdgeWalker, RectanglesInCopyAndFillModesIncludeTheirLastLine) {
    struct Case {
        u32 cycle_type;
        i32 line4_valid;
    };
    for (const Case c : {Case{3, 1}, Case{2, 1}, Case{0, 0}}) {
        RdpMachine m;
        m.run(RdpList().append(setup(c.cycle_type)).fill_rectangle(8 << 2, 0x010, 0, 0));
        EXPECT_EQ(m.line(3).valid, 1) << "cycle type " << c.cycle_type;
        EXPECT_EQ(m.line(4).valid, c.line4_valid) << "cycle type " << c.cycle_type;
        EXPECT_EQ(m.line(5).valid, 0) << "cycle type " << c.cycle_type;
    }
}

// The y limits: a YL with bit 12 set gives way to the scissor's; a negative YL walks no line at all;
// before the first set scissor nothing is drawn.
TEST(RdpEdgeWalker, YLimitsComeFromThePrimitiveAndTheScissor) {
    RdpMachine m;
    RdpEdges e;
    e.yh = 0;
    e.ym = e.yl = 0x1000;
    e.xh = s16(2);
    e.xm = e.xl = s16(5);
    m.run(RdpList().append(setup()).set_scissor(0, 0, kWidth << 2, 8 << 2).triangle(e));
    for (u32 y = 0; y < 8; ++y) EXPECT_EQ(m.line(y).valid, 1) << "line " << y;
    EXPECT_EQ(m.line(8).valid, 0);
    EXPECT_EQ(m.line(9).valid, 0) << "walked one line past the bottom, never valid";
    EXPECT_EQ(pixel(m, 3, 7), 0xFFFF);
    EXPECT_EQ(pixel(m, 3, 8), 0);

    const SpanLine before = m.line(3);
    e.yl = e.ym = -4;
    e.xh = s16(20);
    m.run(RdpList().triangle(e));
    EXPECT_EQ(m.line(3).rx, before.rx) << "a negative YL leaves the lines alone";
    EXPECT_EQ(pixel(m, 25, 0), 0);

    RdpMachine fresh;
    fresh.run(RdpList()
                  .set_color_image(0, 2, kWidth, kImage)
                  .fill_mode()
                  .set_fill_color(0xFFFFFFFF)
                  .fill_rectangle(8 << 2, 8 << 2, 0, 0));
    u32 drawn = 0;
    for (u32 i = 0; i < kWidth * 16; ++i) drawn += fresh.halfword(kImage + 2 * i) != 0;
    EXPECT_EQ(drawn, 0u) << "before any set scissor";
}

// With the scissor at its last line a primitive reaching 1024.0 walks line 1024, whose quarter lines
// all lie below the scissor: lines 0-1023 are drawn and line 1024 is never valid.
TEST(RdpEdgeWalker, APrimitivePastTheLastLineDrawsLinesUpTo1023Only) {
    RdpMachine m;
    RdpEdges e;
    e.yh = 0;
    e.ym = e.yl = 0x1000;
    e.xh = s16(0);
    e.xm = e.xl = s16(3);
    m.run(RdpList()
              .set_color_image(0, 2, 8, kImage)
              .set_scissor(0, 0, 8 << 2, 0xFFF)
              .fill_mode()
              .set_fill_color(0xFFFFFFFF)
              .triangle(e));
    u32 valid = 0;
    for (u32 y = 0; y < 1024; ++y) valid += m.line(y).valid;
    EXPECT_EQ(valid, 1024u);
    EXPECT_EQ(rdp_globals.span_table.lines[1024].valid, 0);
    EXPECT_EQ(rdp_globals.span_table.lines[1024].invalid[0], 1);
    EXPECT_EQ(m.halfword(kImage + 2 * (1023 * 8 + 3)), 0xFFFF);
    EXPECT_EQ(m.halfword(kImage + 2 * (1024 * 8)), 0) << "nothing below line 1023";
}

// A triangle without shade, texture or depth words has them all 0.
TEST(RdpEdgeWalker, ATriangleWithOnlyEdgeWordsHasZeroAttributes) {
    RdpMachine m;
    RdpShade shade;
    for (i32& v : shade.value) v = s16(50);
    m.run(RdpList().append(setup()).triangle(shade_edges(20, 1), 0x0C, rdp_shade_words(shade)));
    ASSERT_EQ(m.line(11).g, s16(50));
    m.run(RdpList().triangle(shade_edges(20, 1)));
    const SpanLine& l = m.line(11);
    EXPECT_EQ(l.r | l.g | l.b | l.a | l.s | l.t | l.w | l.z, 0);
}

TEST(RdpSpanSteps, DepthSlopePerPixelIsAPowerOfTwo) {
    struct Case {
        u32 dzdx_upper, dzdy_upper;
        i32 per_pixel;
    };
    for (const Case c :
         {Case{0x0007, 0, 8}, Case{0x0003, 0x0004, 8}, Case{0, 0x4000, 0x8000}, Case{0x2000, 0x2000, 0x8000},
          Case{0, 0, 1}, Case{1, 0, 3}, Case{0, 0xFFF8, 8}, Case{0xFFFF, 0xFFFF, 1}, Case{0x0100, 0x00FF, 0x200}}) {
        RdpMachine m;
        RdpEdges e = shade_edges(20, 0);
        m.run(RdpList().append(setup()).triangle(e, 0x09, {0, c.dzdx_upper << 16 | 0xFFFF, 0, c.dzdy_upper << 16}));
        EXPECT_EQ(rdp_globals.walker.steps.dz_per_pixel, c.per_pixel) << c.dzdx_upper << " " << c.dzdy_upper;
    }
}

// 5.10 steps per pixel become s.16 steps: 1.0 texel per pixel is 32 units of 1/32 texel.
TEST(RdpSpanSteps, TextureRectangleStepsScaleToTriangleUnits) {
    RdpMachine m;
    const u32 rect_w0 = 0x24000000 | (16 << 14) | (4 << 2);  // XL 16.0, YL 4.0
    const u32 rect_w1 = 0;                                   // XH 0, YH 0
    m.run(RdpList().append(setup(0)).words({rect_w0, rect_w1, 0x00400080, 0x0400FC00}));
    const SpanSteps& s = rdp_globals.walker.steps;
    EXPECT_EQ(s.ds_dx, 0x00200000);
    EXPECT_EQ(s.dt_dy, -0x200000);
    EXPECT_EQ(s.dt_dx, 0);
    EXPECT_EQ(s.ds_dy, 0);
    EXPECT_EQ(m.line(0).s, 0x00400000) << "S from the third word";
    EXPECT_EQ(m.line(0).t, 0x00800000);
    EXPECT_EQ(m.line(1).t, 0x00800000 - 0x200000) << "t steps by DtDy down the rectangle";

    // Flipped: s advances down the rectangle and t across it.
    m.run(RdpList().words({0x25000000 | (16 << 14) | (4 << 2), 0, 0x00400080, 0x04000200}));
    EXPECT_EQ(s.ds_dx, 0);
    EXPECT_EQ(s.dt_dx, 0x00100000);
    EXPECT_EQ(s.ds_dy, 0x00200000);
    EXPECT_EQ(s.dt_dy, 0);
    EXPECT_EQ(m.line(1).s - m.line(0).s, 0x00200000);
    EXPECT_EQ(m.line(1).t, m.line(0).t);
}

TEST(RdpSpanSteps, StepsTakeTheirBitsFromThePrimitive) {
    RdpMachine m;
    RdpShade shade;
    shade.dx[0] = static_cast<i32>(0x7FFFC03F);  // DrDx
    shade.dx[3] = 0x00012345;                    // DaDx
    shade.dy[0] = 0x00004000;                    // DrDy
    shade.dy[2] = static_cast<i32>(0xFFFE0000);  // DbDy
    std::vector<u32> rest = rdp_shade_words(shade);
    std::vector<u32> texture(16, 0);
    texture[2] = 0x00050000;   // DsDx integer
    texture[6] = 0x003F0000;   // DsDx fraction
    texture[10] = 0x1234FFFF;  // DsDy, DtDy integers
    texture[14] = 0xABCD8001;  // their fractions
    rest.insert(rest.end(), texture.begin(), texture.end());
    rest.insert(rest.end(), {0, 0x80000400, 0, 0xFFFFFC00});  // Z, DzDx, DzDe, DzDy
    m.run(RdpList().append(setup()).triangle(shade_edges(20, 0), 0x0F, rest));
    const SpanSteps& s = rdp_globals.walker.steps;
    EXPECT_EQ(static_cast<u32>(s.dr_dx), 0x7FFFC020u);
    EXPECT_EQ(s.dr_dx_coarse, -1);
    EXPECT_EQ(s.da_dx, 0x00012340);
    EXPECT_EQ(s.da_dx_coarse, 4);
    EXPECT_EQ(s.dr_dy_coarse, 1);
    EXPECT_EQ(s.db_dy_coarse, -8);
    EXPECT_EQ(s.ds_dx, 0x00050020);
    EXPECT_EQ(s.ds_dy, 0x12348000);
    EXPECT_EQ(static_cast<u32>(s.dt_dy), 0xFFFF8000u);
    EXPECT_EQ(static_cast<u32>(s.dz_dx), 0x80000400u);
    EXPECT_EQ(s.dz_dx_coarse, -0x1FFFFF);
    EXPECT_EQ(s.dz_dy_coarse, -1);
}

// Attribute starts, the 3/4 difference and the x-fraction correction all wrap at 32 bits, as the
// hardware's adders do.
TEST(RdpEdgeWalker, AttributeArithmeticWrapsAt32Bits) {
    struct Case {
        const char* what;
        i32 xh, dxhdy, r, drdx, drde, drdy;
        u32 line10, line11;
    };
    const Case cases[] = {
        {"start plus De", s16(20), s16(1), 0x7FFF0000, 0, 0x7FFF0000, 0, 0x7FFF0000, 0xFFFE0000},
        {"3/4 of De - Dy", s16(20), s16(-1), 0, 0, 0x7FFF0000, static_cast<i32>(0x80010000), 0xFFFE8000, 0x7FFD8000},
        {"x fraction times the x step", 0x0014FF00, 0, 0x7FFF0000, static_cast<i32>(0x80000000), 0, 0, 0xFF7F0000,
         0xFF7F0000},
    };
    for (const Case& c : cases) {
        RdpMachine m;
        RdpShade shade;
        shade.value[0] = c.r;
        shade.dx[0] = c.drdx;
        shade.de[0] = c.drde;
        shade.dy[0] = c.drdy;
        RdpEdges e = shade_edges(0, 0);
        e.xh = c.xh;
        e.dxhdy = c.dxhdy;
        m.run(RdpList().append(setup()).triangle(e, 0x0C, rdp_shade_words(shade)));
        EXPECT_EQ(static_cast<u32>(m.line(10).r), c.line10) << c.what;
        EXPECT_EQ(static_cast<u32>(m.line(11).r), c.line11) << c.what;
    }
}
