// One-cycle drawing end to end: command lists through DP START and END on the bus, read back as the
// pixels, depth words and extra bits they leave in RDRAM.
#include <gtest/gtest.h>

#include "rdp_encode.h"

namespace {

// Builds command lists, runs them on a constructed machine and compares the memory they leave with
// values worked out by hand. Frame owns the machine and prefills its images, so a pixel that was
// not drawn still shows the fill; its setup returns the opening commands, to which a case adds
// colours and a primitive. run_cases does this for tables of cases, while tests that need depth,
// rasteriser state or several lists drive a machine themselves. The reference g names state the
// whole process shares, so read it before another machine is constructed.
RdpGlobals& g = rdp_globals;

constexpr u32 kColor = 0x100000, kDepth = 0x200000, kWidth = 320;
constexpr u32 kUntouched16 = 0x5A5A, kUntouched32 = 0x5A5A5A5A;

// The third value is bytes per pixel, 2 or 4. Frame and Case use the command's size code instead,
// where 2 is 16-bit and 3 is 32-bit, so the two must not be mixed.
constexpr RdpImage image16{kColor, kWidth, 2};
constexpr RdpImage image32{kColor, kWidth, 4};
constexpr RdpImage depth_image{kDepth, kWidth, 2};

// The encoder gives the words the command tables spell out.
TEST(RdpEncoder, PinnedByRawWords) {
    const CombineMode add_prim = combine_add(Cc::kPrimitive, Cc::kPrimitive);
    EXPECT_EQ(add_prim.w0(), 0x3C8FFF1Fu);
    EXPECT_EQ(add_prim.w1(), 0x88FFFEFBu);
    // Each field is traced to its bits: in w0 the cycle type gives 0x100000, key enable 0x100 and
    // the two dither selects 0x80 and 0x10; in w1 the blend selects give 0x40000000 and 0x200000,
    // force blend 0x4000, z mode 0xC00 and z compare 0x10.
    const OtherModes modes{.cycle_type = 1,
                           .key_enable = 1,
                           .rgb_dither_select = 2,
                           .alpha_dither_select = 1,
                           .blend_p_0 = 1,
                           .blend_m_1 = 2,
                           .force_blend = 1,
                           .z_mode = 3,
                           .z_compare_enable = 1};
    EXPECT_EQ(modes.w0(), 0x2F100190u);
    EXPECT_EQ(modes.w1(), 0x40204C10u);
}

// The colour image (filled with `fill`) and the depth image (filled with 0xFFFF) over their first 64
// lines, a 320 x 240 scissor.
struct Frame {
    RdpMachine m;
    u32 size;

    explicit Frame(u32 pixel_size, u32 fill = kUntouched32) : size(pixel_size) {
        // The loop writes 320 x 64 words, which is 64 lines of a 32-bit image but 128 of a 16-bit
        // one. At 0x14000 bytes it ends well below the depth image. Depth 0xFFFF is the farthest
        // value, so the first primitive passes its depth compare.
        for (u32 i = 0; i < kWidth * 64; ++i) {
            store_be32(m.rdram() + kColor + 4 * i, fill);
            store_be16(m.rdram() + kDepth + 2 * i, 0xFFFF);
        }
    }
    // The list's set-up: images, scissor, and the modes and combiner the case asks for.
    RdpList setup(const OtherModes& modes, const CombineMode* combine = nullptr) const {
        // Only builds the list; nothing is drawn until the caller runs it on this frame's machine.
        // The scissor is in quarter pixels, hence the shifts by 2.
        RdpList list;
        list.set_color_image(0, size, kWidth, kColor).set_depth_image(kDepth).set_scissor(0, 0, 320 << 2, 240 << 2);
        set_modes(list, modes);
        // With no combiner given no command is sent, so the combiner keeps its start-up inputs;
        // one case relies on that.
        if (combine) set_combine(list, *combine);
        return list;
    }
    u32 pixel(u32 x, u32 y) const { return size == 2 ? m.halfword(image16.at(x, y)) : m.word(image32.at(x, y)); }
    u32 pixel_extra(u32 x, u32 y) const {
        return RdpMachine::extra_bits(size == 2 ? image16.at(x, y) : image32.at(x, y));
    }
    u16 depth(u32 x, u32 y) const { return m.halfword(depth_image.at(x, y)); }
    u32 depth_extra(u32 x, u32 y) const { return RdpMachine::extra_bits(depth_image.at(x, y)); }
};

// At namespace scope so that the case lambdas can use them without a capture, which a plain
// function pointer such as Case::build needs.
const CombineMode kAddPrim = combine_add(Cc::kPrimitive, Cc::kPrimitive);
const CombineMode kAddShade = combine_add(Cc::kShade, Cc::kShade);

// "Rect" is a fill rectangle (0, 0)-(4.0, 4.0), drawn in one-cycle mode as a primitive.
RdpList& rect(RdpList& list, u32 xh_quarters = 0) { return list.fill_rectangle(4 << 2, 4 << 2, xh_quarters, 0); }

struct Expect {
    u32 x, y, value;
    // Signed so that -1 can mark the skip; run_cases converts it to u32 only after testing for
    // that.
    i32 extra;  // -1: not checked
};

struct Case {
    const char* what;
    u32 size;
    u32 fill;
    // Receives an empty list and normally replaces it with f.setup(...) before adding its own
    // commands. The frame is const here: run_cases does the drawing.
    void (*build)(const Frame& f, RdpList& list);
    std::vector<Expect> expect;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A new frame for each case, so no pixel, mode or colour carries over and the cases can be
        // reordered freely.
        Frame f(c.size, c.fill);
        RdpList list;
        c.build(f, list);
        f.m.run(list);
        for (const Expect& e : c.expect) {
            EXPECT_EQ(f.pixel(e.x, e.y), e.value) << c.what << " at (" << e.x << ", " << e.y << ")";
            if (e.extra >= 0) {
                EXPECT_EQ(f.pixel_extra(e.x, e.y), static_cast<u32>(e.extra))
                    << c.what << ": extra bits at (" << e.x << ", " << e.y << ")";
            }
        }
    }
}

}  // namespace

TEST(RdpOneCycle, RectanglesThroughThePipeline) {
    run_cases({
        {"rect, prim 0xFF8008FF, 16-bit",
         2,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{}, &kAddPrim);
             // In 16 bits the channels keep 5 bits each: 0xFF gives 31, 0x80 gives 16, 0x08 gives
             // 1, so 0xF800 + 0x0400 + 0x0002. Full coverage is stored as 7: its top bit is the
             // pixel's bit 0, making 0xFC03, and its low two bits are the extra bits, 3.
             set_color(l, 0x3A, 0xFF8008FF);
             rect(l);
         },
         {{0, 0, 0xFC03, 3}, {3, 3, 0xFC03, 3}, {3, 0, 0xFC03, 3}, {4, 0, kUntouched16, -1}, {0, 4, kUntouched16, -1}}},
        {"rect, prim 0xFF8008FF, 32-bit",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{}, &kAddPrim);
             // A 32-bit pixel keeps coverage in the top three bits of its alpha byte, so full
             // coverage reads 7 << 5 = 0xE0 and the primitive's alpha 0xFF is not what lands
             // there.
             set_color(l, 0x3A, 0xFF8008FF);
             rect(l);
         },
         {{0, 0, 0xFF8008E0, 0}, {3, 3, 0xFF8008E0, -1}, {4, 3, kUntouched32, -1}, {3, 4, kUntouched32, -1}}},
        {"no set combine since reset: opaque white",
         2,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             // Every combiner input starts at one, so each channel is (1 - 1) x 1 + 1 = 1, full
             // white.
             l = f.setup(OtherModes{});
             rect(l);
         },
         {{0, 0, 0xFFFF, 3}, {3, 3, 0xFFFF, 3}}},
        {"XH 0.5 antialiased: the left pixel covers 4 samples",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{.antialias_enable = 1}, &kAddPrim);
             set_color(l, 0x3A, 0xFF8008FF);
             // XH 2 is in quarters, so half of pixel 0 is covered. Its 4 samples of 8 are stored
             // as 4 - 1 = 3, and 3 << 5 = 0x60; pixel 1 is whole and stores 0xE0.
             rect(l, 2);
         },
         {{0, 0, 0xFF800860, -1}, {0, 3, 0xFF800860, -1}, {1, 0, 0xFF8008E0, -1}}},
        {"XH 0.5 without antialiasing: the centre sample is not covered",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{}, &kAddPrim);
             set_color(l, 0x3A, 0xFF8008FF);
             rect(l, 2);
         },
         {{0, 0, kUntouched32, -1}, {0, 3, kUntouched32, -1}, {1, 0, 0xFF8008E0, -1}}},
        {"RGB dither matrix 0",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{.rgb_dither_select = 0}, &kAddPrim);
             // The low three bits of the channels are 1, 2 and 7. A channel goes up to the next
             // multiple of 8 when those bits exceed the matrix value, so pixel 0 raises all three,
             // pixel 1 only blue, pixel 2 green and blue, and pixel 3 none.
             set_color(l, 0x3A, 0x111217FF);
             rect(l);
         },
         {{0, 0, 0x181818E0, -1},
          {1, 0, 0x111218E0, -1},
          {2, 0, 0x111818E0, -1},
          {3, 0, 0x111217E0, -1},
          {0, 3, 0x111217E0, -1}}},
        {"RGB dither matrix 1",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{.rgb_dither_select = 1}, &kAddPrim);
             // The same colour as for matrix 0, so the two matrices differ only by position: (1,
             // 1) raises all three channels and (1, 2) none.
             set_color(l, 0x3A, 0x111217FF);
             rect(l);
         },
         {{1, 1, 0x181818E0, -1}, {1, 2, 0x111217E0, -1}}},
        {"alpha compare against 0x80: alpha 0x7F draws nothing",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{.alpha_compare_enable = 1}, &kAddPrim);
             // The threshold is the alpha of the blend colour. The compare is inclusive: 0x7F is
             // rejected here and 0x80 passes in the next case.
             set_color(l, 0x39, 0x00000080);
             set_color(l, 0x3A, 0x0000FF7F);
             rect(l);
         },
         {{0, 0, kUntouched32, -1}, {3, 3, kUntouched32, -1}}},
        {"alpha compare against 0x80: alpha 0x80 is written",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{.alpha_compare_enable = 1}, &kAddPrim);
             set_color(l, 0x39, 0x00000080);
             set_color(l, 0x3A, 0x0000FF80);
             rect(l);
         },
         {{0, 0, 0x0000FFE0, -1}, {3, 3, 0x0000FFE0, -1}}},
    });
}

// P the pixel, A fog alpha 0x80, M memory, B one minus A: half of each.
TEST(RdpOneCycle, BlendingWithMemory) {
    // Static, so that the captureless lambdas below can name it. A case that needs another mode
    // changes a copy, which leaves force blend off for the case that depends on it.
    static const OtherModes kFogOverMemory{
        .blend_p_0 = 0, .blend_a_0 = 1, .blend_m_0 = 1, .blend_b_0 = 0, .image_read_enable = 1};
    run_cases({
        {"memory 0x00FF00E0, force blend",
         3,
         0x00FF00E0,
         [](const Frame& f, RdpList& l) {
             OtherModes modes = kFogOverMemory;
             modes.force_blend = 1;
             l = f.setup(modes, &kAddPrim);
             set_color(l, 0x38, 0x00000080);
             // Red is 255 from the pixel and 0 from memory, green the reverse; half of 255 rounds
             // down to 0x7F in both.
             set_color(l, 0x3A, 0xFF0000FF);
             rect(l);
         },
         {{0, 0, 0x7F7F00E0, -1}, {3, 3, 0x7F7F00E0, -1}}},
        {"memory 0x00FF00E0, no force: full coverage overflows, P unblended",
         3,
         0x00FF00E0,
         [](const Frame& f, RdpList& l) {
             // Memory alpha 0xE0 means 8 samples, and the pixel brings 8 more. The sum passes 8,
             // which without force blend turns blending off.
             l = f.setup(kFogOverMemory, &kAddPrim);
             set_color(l, 0x38, 0x00000080);
             set_color(l, 0x3A, 0xFF0000FF);
             rect(l);
         },
         {{0, 0, 0xFF0000E0, -1}}},
        {"memory 0x00FF0000, antialiased, XH 0.5: the edge pixel blends",
         3,
         0x00FF0000,
         [](const Frame& f, RdpList& l) {
             OtherModes modes = kFogOverMemory;
             modes.antialias_enable = 1;
             l = f.setup(modes, &kAddPrim);
             set_color(l, 0x38, 0x00000080);
             set_color(l, 0x3A, 0xFF0000FF);
             // Memory coverage 0 stands for one sample. Pixel 0 adds 4, making 5, which does not
             // overflow, so it blends and stores 5 - 1 = 4 as 0x80. Pixel 1 adds 8, overflows and
             // stays pure red.
             rect(l, 2);
         },
         {{0, 0, 0x7F7F0080, -1}, {1, 0, 0xFF0000E0, -1}}},
    });
}

// After a primitive the memory colour is its last pixel's as read before that pixel's write, also where
// nothing read the pixels before it (P the pixel, no image read). The rectangle (0, 0)-(4.75, 4.0) ends
// its lines with pixel 4, whose centre it covers.
TEST(RdpOneCycle, TheMemoryColourIsTheLastPixelBeforeItsWrite) {
    struct MemoryCase {
        const char* what;
        // The value last is planted at pixel (4, 3) before drawing, and expect is that same value
        // unpacked. Without an image read the coverage is taken as full, 0xE0.
        u32 size, image_read, last;
        RdpColor expect;
    };
    const MemoryCase cases[] = {
        {"16-bit", 2, 0, 0xF83F, {0xF8, 0x00, 0xF8, 0xE0}},
        {"16-bit, image read: coverage 4 + 1", 2, 1, 0xF83F, {0xF8, 0x00, 0xF8, 0xA0}},
        {"32-bit", 3, 0, 0x11223344, {0x11, 0x22, 0x33, 0xE0}},
        {"32-bit, image read", 3, 1, 0x11223344, {0x11, 0x22, 0x33, 0x40}},
    };
    for (const MemoryCase& c : cases) {
        Frame f(c.size);
        if (c.size == 2) {
            store_be16(f.m.rdram() + image16.at(4, 3), static_cast<u16>(c.last));
            // The extra bits have one entry per halfword, hence the shift by 1. Bit 0 of 0xF83F
            // gives coverage 4 and the 1 stored here adds to it: 5 << 5 = 0xA0.
            g.RdramExtraBits[image16.at(4, 3) >> 1] = 1;
        } else {
            store_be32(f.m.rdram() + image32.at(4, 3), c.last);
        }
        RdpList list = f.setup(OtherModes{.image_read_enable = c.image_read}, &kAddPrim);
        set_color(list, 0x3A, 0x0000FFFF);
        // 19 quarters is 4.75.
        list.fill_rectangle(19, 4 << 2, 0, 0);
        f.m.run(list);
        const RdpColor& m = g.pixel.memory_color;
        EXPECT_EQ(m.r, c.expect.r) << c.what;
        EXPECT_EQ(m.g, c.expect.g) << c.what;
        EXPECT_EQ(m.b, c.expect.b) << c.what;
        EXPECT_EQ(m.a, c.expect.a) << c.what;
        // Shows that the planted value was overwritten, so the memory colour above can only come
        // from a read before the write. The check after it shows that pixel 5 was not drawn, so
        // pixel 4 is the last.
        EXPECT_NE(f.pixel(4, 3), c.last) << c.what << ": the pixel is written";
        EXPECT_EQ(f.pixel(5, 3), c.size == 2 ? kUntouched16 : kUntouched32) << c.what;
    }
}

namespace {

// A rectangle-shaped shaded triangle over x 0-8.0, y 0-4.0: red 16 at x 0, +16 per pixel.
RdpEdges shade_row_edges(u32 left_major) {
    RdpEdges e = rectangle_edges(0, 8, 0, 4);
    // For a right-major triangle XH is the right edge, and both minor edges must move to the left:
    // XM bounds the lines above YM and XL those below it.
    if (!left_major) {
        e.left_major = 0;
        e.xh = s16(8);
        e.xm = e.xl = 0;
    }
    return e;
}
// The argument is red at the major edge, not at x 0: 16 for the left-major row, but 16 + 8 x 16 =
// 144 for the right-major one, whose pixel 7 is then 144 - 16 = 0x80.
RdpShade red_ramp(double red) {
    RdpShade s;
    s.value[0] = s16(red);
    s.dx[0] = s16(16);
    return s;
}

}  // namespace

TEST(RdpOneCycle, ShadedRows) {
    // Pixel x holds red 16 (x + 1). The last two entries pin the right and bottom limits, which
    // are exclusive.
    const std::vector<Expect> ramp = {{0, 0, 0x100000E0, -1}, {1, 0, 0x200000E0, -1},   {7, 0, 0x800000E0, -1},
                                      {7, 3, 0x800000E0, -1}, {8, 0, kUntouched32, -1}, {0, 4, kUntouched32, -1}};
    run_cases({
        {"left-major", 3, kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{}, &kAddShade);
             l.triangle(shade_row_edges(1), 0x0C, rdp_shade_words(red_ramp(16)));
         },
         ramp},
        {"right-major twin: drawn from x 8 down, the steps negated", 3, kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{}, &kAddShade);
             l.triangle(shade_row_edges(0), 0x0C, rdp_shade_words(red_ramp(144)));
         },
         ramp},
        {"XH 0.5 antialiased: the edge pixel shaded at its first covered sample",
         3,
         kUntouched32,
         [](const Frame& f, RdpList& l) {
             l = f.setup(OtherModes{.antialias_enable = 1}, &kAddShade);
             RdpEdges e = shade_row_edges(1);
             // Red 16 now belongs to x 0.5. Pixel 1 is half a step on, 16 + 8 = 0x18, while pixel
             // 0 would extrapolate to 8 at its corner and is shaded at x 0.5 instead, 0x10.
             e.xh = s16(0.5);
             l.triangle(e, 0x0C, rdp_shade_words(red_ramp(16)));
         },
         {{0, 0, 0x10000060, -1}, {1, 0, 0x180000E0, -1}}},
    });
}

TEST(RdpOneCycle, ShadedRowWithDepth) {
    Frame f(3);
    RdpList list = f.setup(OtherModes{.z_update_enable = 1, .z_compare_enable = 1}, &kAddShade);
    // Depth 0x1000 is 0x8000 at 18 bits and compresses to 0x8000 >> 4 = 0x0800; the step 0x10
    // becomes 8 the same way. Delta code 5 is binary 0101: its top two bits make the word 0x0801
    // and its low two go to the extra bits.
    shade_z_triangle(list, shade_row_edges(1), red_ramp(16), 0x10000000, 0x00100000, 0, 0);
    f.m.run(list);
    for (u32 x = 0; x < 8; ++x) {
        EXPECT_EQ(f.pixel(x, 1), 0x100000E0u + 0x10000000u * x) << x;
        EXPECT_EQ(f.depth(x, 1), 0x0801 + 8 * x) << x;
        EXPECT_EQ(f.depth_extra(x, 1), 1u) << "delta 0x20: code 5, low bits 1";
    }
    EXPECT_EQ(f.depth(8, 1), 0xFFFF) << "not covered: not written";
}

// With the primitive's depth each rectangle has one z: red at 0x1000, then green behind it, then blue
// in front.
TEST(RdpOneCycle, PrimitiveDepth) {
    // One frame serves all the steps, since each must be compared with the depth the previous ones
    // left. Their order matters.
    Frame f(2);
    const OtherModes modes{.z_update_enable = 1, .z_compare_enable = 1, .z_source_primitive = 1};
    struct Step {
        u32 z, color;
        u16 pixel, depth;
    };
    // The stored depth is half the primitive's: 0x1000 gives 0x0800 and 0x0E00 gives 0x0700. A
    // rejected step must leave both pixel and depth as they were.
    const Step steps[] = {
        {0x1000, 0xFF0000FF, 0xF801, 0x0800},
        {0x1200, 0x00FF00FF, 0xF801, 0x0800},  // behind: rejected
        {0x0E00, 0x0000FFFF, 0x003F, 0x0700},
    };
    for (const Step& s : steps) {
        RdpList list = f.setup(modes, &kAddPrim);
        set_prim_depth(list, s.z, 0);
        set_color(list, 0x3A, s.color);
        rect(list);
        f.m.run(list);
        EXPECT_EQ(f.pixel(2, 1), s.pixel) << std::hex << s.z;
        EXPECT_EQ(f.depth(2, 1), s.depth) << std::hex << s.z;
    }
    EXPECT_EQ(g.walker.steps.dz_dx_coarse, 0) << "the primitive's depth has no steps";
    EXPECT_EQ(g.walker.steps.dz_dy_coarse, 0);
}

// The scissor's catch-up multiplies the step by 1000 and wraps at 32 bits: 0x0123 x 1000 = 0x470B8,
// so red reads 0x70B8 & 0x1FF = 0xB8 at x 1000, and 0x1DB (negative, 0) at x 1001.
TEST(RdpOneCycle, ScissorCatchUpWraps) {
    RdpMachine m;
    constexpr u32 kWide = 1024;
    RdpList list;
    list.set_color_image(0, 3, kWide, kColor).set_scissor(1000 << 2, 0, 0xFFF, 4 << 2);
    set_modes(list, OtherModes{});
    set_combine(list, kAddShade);
    RdpShade shade;
    // The step 0x0123 sits in the integer half of a 16.16 value, so the product's bits above
    // 0xFFFF are the ones lost.
    shade.dx[0] = 0x01230000;
    list.triangle(rectangle_edges(0, 1010, 0, 1), 0x0C, rdp_shade_words(shade));
    m.run(list);
    EXPECT_EQ(m.word(kColor + 4 * 1000) >> 24, 0xB8u);
    EXPECT_EQ(m.word(kColor + 4 * 1001) >> 24, 0u);
}

// Cutting a primitive on its major-edge side changes nothing to the right of the cut: the catch-up
// starts every attribute where drawing from the edge would have had it.
TEST(RdpOneCycle, ScissorInvariance) {
    auto draw = [](u32 scissor_xh, std::vector<u32>& pixels, std::vector<u16>& depths) {
        // Filled with 0, so that a non-zero pixel counts as drawn. Each call builds its own
        // machine, which gives both drawings the same start.
        Frame f(3, 0);
        RdpList list;
        list.set_color_image(0, 3, kWidth, kColor)
            .set_depth_image(kDepth)
            .set_scissor(scissor_xh, 0, 100 << 2, 40 << 2);
        set_modes(
            list,
            OtherModes{.rgb_dither_select = 0, .z_update_enable = 1, .z_compare_enable = 1, .antialias_enable = 1});
        set_combine(list, kAddShade);
        // The major edge moves right from 5.3 by 1.4 a line, so the upper lines start left of the
        // cut at 16 and need the catch-up, while lower ones start beyond it. The minor edge
        // reaches about 72.9 by YM, where XL takes over at 73.1.
        RdpEdges e;
        e.yh = q4(1.25);
        e.ym = q4(14.5);
        e.yl = q4(30.75);
        e.xh = s16(5.3);
        e.dxhdy = s16(1.4);
        e.xm = s16(5.3);
        e.dxmdy = s16(5.1);
        e.xl = s16(73.1);
        e.dxldy = s16(-1.7);
        RdpShade s;
        s.value[0] = s16(20.5);
        s.value[1] = s16(200.25);
        s.value[2] = s16(7);
        s.dx[0] = s16(2.375);
        s.dx[1] = s16(-1.5);
        s.dx[2] = s16(0.8);
        s.de[0] = s16(3.1);
        s.de[1] = s16(-2.1);
        s.dy[0] = s16(-0.2);
        s.dy[1] = s16(0.1);
        shade_z_triangle(list, e, s, 0x20000000, 0x00031000, 0x00120000, 0x0008F000);
        f.m.run(list);
        for (u32 y = 0; y < 40; ++y)
            for (u32 x = 17; x < 100; ++x) {
                pixels.push_back(f.pixel(x, y));
                depths.push_back(f.depth(x, y));
            }
    };
    std::vector<u32> cut_pixels, whole_pixels;
    std::vector<u16> cut_depths, whole_depths;
    draw(16 << 2, cut_pixels, cut_depths);
    draw(0, whole_pixels, whole_depths);
    u32 differing = 0, drawn = 0;
    for (size_t i = 0; i < cut_pixels.size(); ++i) {
        differing += cut_pixels[i] != whole_pixels[i] || cut_depths[i] != whole_depths[i];
        drawn += whole_pixels[i] != 0;
    }
    EXPECT_EQ(differing, 0u);
    // Guards against an empty comparison: two blank drawings would also show no difference.
    EXPECT_GT(drawn, 400u) << "the triangle reaches past the cut";
}
