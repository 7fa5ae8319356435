// Textured drawing end to end: command lists through the bus in one-cycle and two-cycle modes, and the
// pixels they leave. Unless a case says otherwise: a 320-wide image, the scissor (0, 0)-(320.0, 240.0),
// dither off, blender 0; a texture rectangle (0, 0)-(4.0, 4.0) from S = T = 0 with DsDx = DtDy = 1.0 over
// a 4 x 4 RGBA16 texture load-tiled into tile 0; point sampling with both bilerp flags; add = texel 0.
// Untextured two-cycle cases add the primitive colour in cycle 0 and the combined colour in cycle 1.
#include <gtest/gtest.h>

#include <functional>

#include "rdp_encode.h"
#include "texture_fixture.h"

namespace {

constexpr u32 kImage = 0x100000;
constexpr u32 kDepth = 0x180000;
constexpr u32 kTexture = 0x200000;
constexpr u32 kWidth = 320;

// Texel (x, y) of the 4 x 4 texture: fields (4x + 3, 4y + 5, x + y + 9), bit 0 clear.
u16 texel(u32 x, u32 y) { return static_cast<u16>(((4 * x + 3) << 11) | ((4 * y + 5) << 6) | ((x + y + 9) << 1)); }

// A 16 x 2 texture for the line-end cases: fields (x + 1, 2y + 3, 31 - x).
u16 wide_texel(u32 x, u32 y) { return static_cast<u16>(((x + 1) << 11) | ((2 * y + 3) << 6) | ((31 - x) << 1)); }

struct Draw {
    RdpMachine& m;
    RdpList list;

    // The image, scissor and the texture (4 x 4, or 16 x 2 when `wide`) in tile 0.
    Draw(RdpMachine& machine, u32 size, bool wide = false)
        : m(machine),
          list(RdpList().set_color_image(0, size, kWidth, kImage).set_scissor(0, 0, kWidth << 2, 240 << 2)) {
        const u32 w = wide ? 16 : 4, h = wide ? 2 : 4;
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                store_be16(m.rdram() + kTexture + 2 * (y * w + x), wide ? wide_texel(x, y) : texel(x, y));
        list.set_texture_image(2, w, kTexture)
            .set_tile(0, {.line = w / 4})
            .load_tile(0, 0, 0, (w - 1) << 2, (h - 1) << 2);
    }
    Draw& modes(OtherModes o) {
        o.bilerp_cycle0 = o.bilerp_cycle1 = 1;
        set_modes(list, o);
        return *this;
    }
    Draw& combine(const CombineMode& c) {
        set_combine(list, c);
        return *this;
    }
    // A texture rectangle from (0, 0) to (x1, y1) in 10.2 pixels.
    Draw& rectangle(u32 x1 = 4 << 2, u32 y1 = 4 << 2, u32 s = 0, u32 t = 0, u32 dsdx = 0x400) {
        list.texture_rectangle(0, 0, 0, x1, y1, s, t, dsdx, 0x400);
        return *this;
    }
};

// Two-cycle combiner adds of cycle 0 and cycle 1.
CombineMode add_2cycle(u32 rgb0, u32 alpha0, u32 rgb1, u32 alpha1) {
    CombineMode c;
    c.rgb_add_0 = rgb0;
    c.alpha_add_0 = alpha0;
    c.rgb_add_1 = rgb1;
    c.alpha_add_1 = alpha1;
    return c;
}
const OtherModes kOneCycle{.cycle_type = 0};
const OtherModes kTwoCycle{.cycle_type = 1};

// One red texel in tile 0 and one green texel in tile 1.
void load_red_and_green(Draw& d) {
    store_be16(d.m.rdram() + kTexture + 0x100, 0xF801);
    store_be16(d.m.rdram() + kTexture + 0x102, 0x07C1);
    d.list.set_texture_image(2, 1, kTexture + 0x100)
        .set_tile(0, {.line = 1})
        .load_tile(0, 0, 0, 0, 0)
        .set_texture_image(2, 1, kTexture + 0x102)
        .set_tile(1, {.line = 1, .tmem_address = 1})
        .load_tile(1, 0, 0, 0, 0);
}

// The 32-bit image row 0 pre-filled with 0x102030E0 + 0x01010100 x.
void fill_memory_row(const RdpMachine& m) {
    for (u32 x = 0; x < 8; ++x) store_be32(m.rdram() + kImage + 4 * x, 0x102030E0 + 0x01010100 * x);
}

struct Pixel {
    u32 x, y, value;
};

struct Case {
    const char* name;
    u32 size;   // of the colour image: 2 (16-bit) or 3 (32-bit)
    bool wide;  // the 16 x 2 texture
    std::function<void(Draw&)> build;
    std::vector<Pixel> expected;
};

std::vector<Pixel> every(u32 w, u32 h, const std::function<u32(u32, u32)>& value) {
    std::vector<Pixel> out;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) out.push_back({x, y, value(x, y)});
    return out;
}

u32 min3(u32 x) { return x < 3 ? x : 3; }

const Case kCases[] = {
    {"two-cycle, memory hand-over: the first blender cycle sees the previous pixel's read",
     3,
     false,
     [](Draw& d) {
         fill_memory_row(d.m);
         d.modes(
              {.cycle_type = 1, .blend_p_0 = 0, .blend_a_0 = 3, .blend_m_0 = 1, .blend_b_0 = 2, .image_read_enable = 1})
             .combine(add_2cycle(Cc::kPrimitive, Cc::kPrimitive, Cc::kCombined, Cc::kCombined));
         d.list.fill_rectangle(8 << 2, 1 << 2, 0, 0);
     },
     {{0, 0, 0x000000E0}, {1, 0, 0x102030E0}, {5, 0, 0x142434E0}, {7, 0, 0x162636E0}}},
    {"two-cycle, memory hand-over past a pixel the depth test rejects",
     3,
     false,
     [](Draw& d) {
         fill_memory_row(d.m);
         for (u32 x = 0; x < 8; ++x) store_be16(d.m.rdram() + kDepth + 2 * x, x == 3 ? 0 : 0xFFFF);
         d.list.set_depth_image(kDepth);
         set_prim_depth(d.list, 0x1000, 0);
         d.modes({.cycle_type = 1,
                  .blend_p_0 = 0,
                  .blend_a_0 = 3,
                  .blend_m_0 = 1,
                  .blend_b_0 = 2,
                  .image_read_enable = 1,
                  .z_compare_enable = 1,
                  .z_source_primitive = 1})
             .combine(add_2cycle(Cc::kPrimitive, Cc::kPrimitive, Cc::kCombined, Cc::kCombined));
         d.list.fill_rectangle(8 << 2, 1 << 2, 0, 0);
     },
     {{2, 0, 0x112131E0}, {3, 0, 0x132333E0}, {4, 0, 0x132333E0}, {5, 0, 0x142434E0}}},
    {"two-cycle alpha compare tests the first cycle's alpha: prim alpha 0x40", 3, false,
     [](Draw& d) {
         set_color(d.list, 0x39, 0x00000080);
         set_color(d.list, 0x3A, 0xFFFFFF40);
         d.modes({.cycle_type = 1, .alpha_compare_enable = 1})
             .combine(add_2cycle(Cc::kPrimitive, Cc::kPrimitive, Cc::kCombined, Cc::kAlphaOne));
         d.list.fill_rectangle(4 << 2, 4 << 2, 0, 0);
     },
     every(4, 4, [](u32, u32) { return 0u; })},
    {"two-cycle alpha compare tests the first cycle's alpha: prim alpha 0x80", 3, false,
     [](Draw& d) {
         set_color(d.list, 0x39, 0x00000080);
         set_color(d.list, 0x3A, 0xFFFFFF80);
         d.modes({.cycle_type = 1, .alpha_compare_enable = 1})
             .combine(add_2cycle(Cc::kPrimitive, Cc::kPrimitive, Cc::kCombined, Cc::kAlphaOne));
         d.list.fill_rectangle(4 << 2, 4 << 2, 0, 0);
     },
     every(4, 4, [](u32, u32) { return 0xFFFFFFE0u; })},
    {"two-cycle, antialiased edge: the first blender cycle by >> 5, the second through the table",
     3,
     false,
     [](Draw& d) {
         for (u32 x = 0; x < 8; ++x) store_be32(d.m.rdram() + kImage + 4 * x, 0x00FF0000);
         set_color(d.list, 0x38, 0x00000080);
         set_color(d.list, 0x3A, 0xC80000FF);
         d.modes({.cycle_type = 1,
                  .blend_p_0 = 0,
                  .blend_p_1 = 0,
                  .blend_a_0 = 1,
                  .blend_a_1 = 1,
                  .blend_m_0 = 1,
                  .blend_m_1 = 1,
                  .blend_b_0 = 0,
                  .blend_b_1 = 0,
                  .image_read_enable = 1,
                  .antialias_enable = 1})
             .combine(add_2cycle(Cc::kPrimitive, Cc::kPrimitive, Cc::kCombined, Cc::kCombined));
         d.list.fill_rectangle(4 << 2, 1 << 2, 2, 0);
     },
     {{0, 0, 0x327F0080}, {1, 0, 0x647F00E0}}},
    {"two-cycle, add = texel 0 in both cycles: the second cycle's texel is the second tile's", 3, false,
     [](Draw& d) {
         load_red_and_green(d);
         d.modes(kTwoCycle).combine(add_2cycle(Cc::kTexel0, Cc::kTexel0, Cc::kTexel0, Cc::kTexel0)).rectangle();
     },
     every(4, 4, [](u32, u32) { return 0x00FF00E0u; })},
    {"two-cycle, cycle 1 add = texel 1: the next pixel's texel, one step past the line's end", 2, false,
     [](Draw& d) {
         d.modes(kTwoCycle).combine(add_2cycle(Cc::kTexel0, Cc::kTexel0, Cc::kTexel1, Cc::kTexel1)).rectangle();
     },
     every(4, 4, [](u32 x, u32 y) { return texel(min3(x + 1), y) | 1u; })},
    {"two-cycle next texel, 16 x 2: the last pixel of the first line does not look into the next",
     2,
     true,
     [](Draw& d) {
         d.modes(kTwoCycle)
             .combine(add_2cycle(Cc::kTexel0, Cc::kTexel0, Cc::kTexel1, Cc::kTexel1))
             .rectangle(63, 2 << 2);
     },
     {{15, 0, wide_texel(15, 0) | 1u}, {14, 0, wide_texel(15, 0) | 1u}, {15, 1, wide_texel(15, 1) | 1u}}},
    {"two-cycle, I8 200: cycle 0 texel x prim, cycle 1 (combined - env) x prim + env", 3, false,
     [](Draw& d) {
         d.m.rdram()[kTexture + 0x300] = 200;
         d.list.set_texture_image(1, 1, kTexture + 0x300)
             .set_tile(0, {.format = 4, .size = 1, .line = 1})
             .load_tile(0, 0, 0, 0, 0);
         set_color(d.list, 0x3A, 0x80808080);
         set_color(d.list, 0x3B, 0x28282828);
         CombineMode c;
         c.rgb_sub_a_0 = Cc::kTexel0;
         c.rgb_mul_0 = Cc::kPrimitive;
         c.rgb_sub_a_1 = Cc::kCombined;
         c.rgb_sub_b_1 = Cc::kEnvironment;
         c.rgb_mul_1 = Cc::kPrimitive;
         c.rgb_add_1 = Cc::kEnvironment;
         d.modes(kTwoCycle).combine(c).rectangle();
     },
     every(4, 4, [](u32, u32) { return 0x464646E0u; })},
};

TEST(RdpTexturedDraw, CaseTable) {
    for (const Case& c : kCases) {
        RdpMachine m;
        Draw d(m, c.size, c.wide);
        c.build(d);
        m.run(d.list);
        EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 0) << c.name;
        for (const Pixel& p : c.expected) {
            const u32 at = kImage + (p.y * kWidth + p.x) * (c.size == 3 ? 4 : 2);
            const u32 value = c.size == 3 ? m.word(at) : m.halfword(at);
            EXPECT_EQ(value, p.value) << c.name << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

}  // namespace
