// Textured drawing end to end: command lists through the bus in one-cycle and two-cycle modes, and the
// pixels they leave. Unless a case says otherwise: a 320-wide image, the scissor (0, 0)-(320.0, 240.0),
// dither off, blender 0; a texture rectangle (0, 0)-(4.0, 4.0) from S = T = 0 with DsDx = DtDy = 1.0 over
// a 4 x 4 RGBA16 texture load-tiled into tile 0; point sampling with both bilerp flags; add = texel 0.
// Untextured two-cycle cases add the primitive colour in cycle 0 and the combined colour in cycle 1.
#include <gtest/gtest.h>

#include <functional>

#include "rdp/combiner_ahead.h"
#include "rdp/span_2cycle.h"
#include "rdp/span_texture.h"
#include "rdp_encode.h"
#include "support/boot_machine.h"
#include "support/cart_builder.h"
#include "support/frame_reader.h"
#include "support/vr4300_harness.h"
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

// One-cycle: the add term alone; two-cycle: the adds of cycle 0 and cycle 1.
CombineMode add_1cycle(u32 rgb, u32 alpha) { return combine_add(rgb, alpha); }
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

// An I8 2 x 2 texture [0, 0; 0, 255] in tile 0.
void load_i8_quad(Draw& d) {
    const u8 quad[2][2] = {{0, 0}, {0, 255}};
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 2; ++x) d.m.rdram()[kTexture + 0x200 + 8 * y + x] = quad[y][x];
    d.list.set_texture_image(1, 8, kTexture + 0x200)
        .set_tile(0, {.format = 4, .size = 1, .line = 1})
        .load_tile(0, 0, 0, 7 << 2, 1 << 2)
        .set_tile_size(0, 0, 0, 1 << 2, 1 << 2);
}

// Sixteen palette entries at TMEM word 0x100 and the colour-index nibbles 3 A F 0 1 2 7 C, loaded as
// bytes through an 8-bit tile, drawn through a 4-bit colour-index tile 0.
u16 palette_entry(u32 k) { return static_cast<u16>(0x2108 + 0x0842 * k); }
constexpr u8 kNibbles[8] = {0x3, 0xA, 0xF, 0x0, 0x1, 0x2, 0x7, 0xC};
void load_palette_texture(Draw& d) {
    for (u32 k = 0; k < 16; ++k) store_be16(d.m.rdram() + kTexture + 0x400 + 2 * k, palette_entry(k));
    for (u32 i = 0; i < 4; ++i)
        d.m.rdram()[kTexture + 0x440 + i] = static_cast<u8>((kNibbles[2 * i] << 4) | kNibbles[2 * i + 1]);
    d.list.set_texture_image(2, 16, kTexture + 0x400)
        .set_tile(7, {.size = 0, .tmem_address = 0x100})
        .load_tlut(7, 0, 0, 15 << 2, 0)
        .set_texture_image(1, 4, kTexture + 0x440)
        .set_tile(6, {.size = 1, .line = 1})
        .load_tile(6, 0, 0, 3 << 2, 0)
        .set_tile(0, {.format = 2, .size = 0, .line = 1})
        .set_tile_size(0, 0, 0, 7 << 2, 0);
}

// A textured triangle (0x0A) shaped as a 16 x 8 rectangle, two mip levels, S stepping `dsdx` texels a
// pixel.
void lod_rectangle(Draw& d, double dsdx) {
    RdpEdges e = rectangle_edges(0, 16, 0, 8);
    e.level = 1;
    RdpShade texture;
    texture.dx[0] = s16(dsdx * 32);
    texture.dy[1] = texture.de[1] = s16(dsdx * 32);
    d.list.triangle(e, 0x0A, rdp_shade_words(texture));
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

// An 80 x 2 texture rectangle (right edge 80.0) stepping about a third of a texel a pixel over the 4 x 4
// texture repeating every 4 texels in s, through a renderer that fetches each next pixel's texels ahead
// and shows the pixel's own texel 0: texel(floor(x DsDx) mod 4, y) all along the line.
constexpr u32 kThirdStep = 0x155;
std::vector<Pixel> along_repeating_line() {
    return every(80, 2, [](u32 x, u32 y) { return texel(((x * kThirdStep) >> 10) & 3, y) | 1u; });
}

// An RGBA16 texel as a fully covered 32-bit pixel.
u32 as_32bit(u16 t) {
    auto expand = [](u32 v) { return (v << 3) | (v >> 2); };
    return (expand(t >> 11) << 24) | (expand((t >> 6) & 31) << 16) | (expand((t >> 1) & 31) << 8) | 0xE0;
}

const Case kCases[] = {
    {"one-cycle, add = texel 0: every texel", 2, false,
     [](Draw& d) { d.modes(kOneCycle).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle(); },
     every(4, 4, [](u32 x, u32 y) { return texel(x, y) | 1u; })},
    {"one-cycle, add = texel 1: the next pixel's texel", 2, false,
     [](Draw& d) { d.modes(kOneCycle).combine(add_1cycle(Cc::kTexel1, Cc::kTexel1)).rectangle(); },
     every(4, 4, [](u32 x, u32 y) { return texel(min3(x + 1), y) | 1u; })},
    {"one-cycle, add = texel 1, 16 x 2, right edge 15.75: a long line ends on the next line's start",
     2,
     true,
     [](Draw& d) { d.modes(kOneCycle).combine(add_1cycle(Cc::kTexel1, Cc::kTexel1)).rectangle(63, 2 << 2); },
     {{14, 0, wide_texel(15, 0) | 1u}, {15, 0, wide_texel(0, 1) | 1u}, {15, 1, wide_texel(15, 1) | 1u}}},
    {"one-cycle, a 4-bit colour-index tile through the palette", 2, false,
     [](Draw& d) {
         load_palette_texture(d);
         OtherModes m = kOneCycle;
         m.tlut_enable = 1;
         d.modes(m).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle(8 << 2, 1 << 2);
     },
     every(8, 1, [](u32 x, u32) { return palette_entry(kNibbles[x]) | 1u; })},
    {"one-cycle, the I8 quad at its centre: the upper triangle floors -254.5",
     3,
     false,
     [](Draw& d) {
         load_i8_quad(d);
         d.modes({.sample_2x2 = 1}).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle(4 << 2, 4 << 2, 16, 16);
     },
     {{0, 0, 0x000000E0}}},
    {"one-cycle, the I8 quad at its centre with mid_texel: the average",
     3,
     false,
     [](Draw& d) {
         load_i8_quad(d);
         d.modes({.sample_2x2 = 1, .mid_texel = 1})
             .combine(add_1cycle(Cc::kTexel0, Cc::kTexel0))
             .rectangle(4 << 2, 4 << 2, 16, 16);
     },
     {{0, 0, 0x404040E0}}},
    {"one-cycle, point-sampled RGBA16 without bilerp: the YUV conversion with K = 0 keeps B", 2, false,
     [](Draw& d) {
         store_be16(d.m.rdram() + kTexture + 0x500, 0x4C87);
         d.list.set_texture_image(2, 1, kTexture + 0x500).set_tile(0, {.line = 1}).load_tile(0, 0, 0, 0, 0);
         set_modes(d.list, kOneCycle);
         d.combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle();
     },
     every(4, 4, [](u32, u32) { return 0x18C7u; })},
    {"one-cycle, a format-5 tile after an opaque texel: zero, point-sampled",
     3,
     false,
     [](Draw& d) {
         d.modes(kOneCycle).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle(1 << 2, 1 << 2);
         d.list.set_tile(0, {.format = 5, .line = 1});
         d.list.texture_rectangle(0, 4, 0, 4 << 2, 4 << 2, 0, 0, 0x400, 0x400);
     },
     {{0, 0, as_32bit(texel(0, 0))}, {1, 0, 0x000000E0}, {3, 3, 0x000000E0}}},
    {"one-cycle, a format-5 tile after an opaque texel: zero, bilinear",
     3,
     false,
     [](Draw& d) {
         d.modes({.sample_2x2 = 1}).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle(1 << 2, 1 << 2);
         d.list.set_tile(0, {.format = 5, .line = 1});
         d.list.texture_rectangle(0, 4, 0, 4 << 2, 4 << 2, 8, 8, 0x400, 0x400);
     },
     {{1, 0, 0x000000E0}, {3, 3, 0x000000E0}}},
    {"one-cycle, bilinear, a load between two rectangles: the second samples the new texel",
     3,
     false,
     [](Draw& d) {
         d.modes({.sample_2x2 = 1}).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0)).rectangle(1 << 2, 1 << 2);
         store_be16(d.m.rdram() + kTexture + 0x600, 0xF800);
         d.list.set_texture_image(2, 1, kTexture + 0x600).set_tile(0, {.line = 1}).load_tile(0, 0, 0, 0, 0);
         d.list.texture_rectangle(0, 4, 0, 2 << 2, 1 << 2, 0, 0, 0x400, 0x400);
     },
     {{0, 0, as_32bit(texel(0, 0))}, {1, 0, as_32bit(0xF800)}}},
    {"one-cycle LOD, 2 texels a pixel: level 1, tile 1", 3, false,
     [](Draw& d) {
         load_red_and_green(d);
         d.modes({.lod_enable = 1}).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0));
         lod_rectangle(d, 2.0);
     },
     every(16, 8, [](u32, u32) { return 0x00FF00E0u; })},
    {"one-cycle LOD, half a texel a pixel: magnified, tile 0", 3, false,
     [](Draw& d) {
         load_red_and_green(d);
         d.modes({.lod_enable = 1}).combine(add_1cycle(Cc::kTexel0, Cc::kTexel0));
         lod_rectangle(d, 0.5);
     },
     every(16, 8, [](u32, u32) { return 0xFF0000E0u; })},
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
    {"two-cycle, memory hand-over from a primitive whose blender reads no memory: its last read goes on",
     3,
     false,
     [](Draw& d) {
         fill_memory_row(d.m);
         d.modes({.cycle_type = 1, .image_read_enable = 1})
             .combine(add_2cycle(Cc::kPrimitive, Cc::kPrimitive, Cc::kCombined, Cc::kCombined));
         d.list.fill_rectangle(7 << 2, 1 << 2, 0, 0);  // pixels 0-6 drawn; 7 read, its coverage empty
         d.modes(
             {.cycle_type = 1, .blend_p_0 = 0, .blend_a_0 = 3, .blend_m_0 = 1, .blend_b_0 = 2, .image_read_enable = 1});
         d.list.fill_rectangle(1 << 2, 3 << 2, 0, 2 << 2);
     },
     {{0, 0, 0x000000E0}, {6, 0, 0x000000E0}, {7, 0, 0x172737E0}, {0, 2, 0x172737E0}}},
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
    {"one-cycle next texel, 80 x 2, a third of a texel a pixel, repeating: texel 0 is the last texel 1", 2, false,
     [](Draw& d) {
         d.list.set_tile(0, {.line = 1, .mask_s = 2});
         d.modes(kOneCycle).combine(add_1cycle(Cc::kTexel0, Cc::kTexel1)).rectangle(80 << 2, 2 << 2, 0, 0, kThirdStep);
     },
     along_repeating_line()},
    {"two-cycle next texel, the same: texel 0 is the last pixel's next texel", 2, false,
     [](Draw& d) {
         d.list.set_tile(0, {.line = 1, .mask_s = 2});
         d.modes(kTwoCycle)
             .combine(add_2cycle(Cc::kTexel0, Cc::kTexel0, Cc::kCombined, Cc::kTexel1))
             .rectangle(80 << 2, 2 << 2, 0, 0, kThirdStep);
     },
     along_repeating_line()},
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

namespace {

// The image and depth bytes of the first 24 lines and their extra bits, as one CRC.
u32 drawing_crc(const RdpMachine& m, u32 bytes_per_pixel) {
    std::vector<u8> bytes(m.rdram() + kImage, m.rdram() + kImage + kWidth * 24 * bytes_per_pixel);
    bytes.insert(bytes.end(), m.rdram() + kDepth, m.rdram() + kDepth + kWidth * 24 * 2);
    const u8* extra = rdp_globals.RdramExtraBits;
    bytes.insert(bytes.end(), extra + kImage / 2, extra + kImage / 2 + kWidth * 24 * bytes_per_pixel / 2);
    bytes.insert(bytes.end(), extra + kDepth / 2, extra + kDepth / 2 + kWidth * 24);
    return cart_crc32(bytes.data(), bytes.size());
}

// Two overlapping sloped triangles, shaded, z-buffered and (when `textured`) textured, the second a few
// pixels to the right and a little nearer, so that antialiased edges and the overlap blend. `texture`:
// S, T and W and their steps in place of the ones below, with mip levels `level` + 1.
void sloped_triangles(Draw& d, bool textured, const RdpShade* texture = nullptr, u32 level = 0) {
    for (u32 i = 0; i < kWidth * 24; ++i) store_be16(d.m.rdram() + kDepth + 2 * i, 0xFFFF);
    d.list.set_depth_image(kDepth);
    for (u32 k = 0; k < 2; ++k) {
        RdpEdges e;
        e.yh = q4(2.25);
        e.ym = q4(11.5);
        e.yl = q4(19.75);
        e.xh = e.xm = s16(4.3 + 3 * k);
        e.dxhdy = s16(0.2);
        e.dxmdy = s16(1.6);
        e.xl = s16(4.3 + 3 * k + 1.6 * 9.25);
        e.dxldy = s16(-1.3);
        RdpShade shade;
        const double start[4] = {200, 60, 30, 140 - 40.0 * k}, dx[4] = {-6.5, 3.25, 9.0, 4.5},
                     dy[4] = {2.5, 7.0, -1.0, -3.0};
        for (u32 c = 0; c < 4; ++c) {
            shade.value[c] = s16(start[c]);
            shade.dx[c] = s16(dx[c]);
            shade.de[c] = shade.dy[c] = s16(dy[c] + 0.2 * dx[c]);
        }
        std::vector<u32> rest = rdp_shade_words(shade);
        if (textured) {
            RdpShade plain;
            plain.value[0] = s16(8);
            plain.value[1] = s16(4);
            plain.dx[0] = s16(9.5);
            plain.de[1] = plain.dy[1] = s16(7.25);
            const std::vector<u32> t = rdp_shade_words(texture ? *texture : plain);
            rest.insert(rest.end(), t.begin(), t.end());
        }
        e.level = level;
        const u32 z = static_cast<u32>(0x20000 - 0x40 * k) << 13;
        rest.insert(rest.end(), {z, 0x80 << 13, 0x100 << 13, 0x100 << 13});
        d.list.triangle(e, textured ? 0x0F : 0x0D, rest);
    }
}

// The one-cycle combiner set as cycle 0 of a two-cycle pass, and as the one cycle.
CombineMode shaded(bool textured, bool two_cycle) {
    CombineMode c;
    const u32 sub_a = textured ? Cc::kTexel0 : Cc::kShade, mul = textured ? Cc::kShade : Cc::kMulZero;
    const u32 alpha_sub_a = textured ? Cc::kTexel0 : Cc::kAlphaZero;
    if (two_cycle) {
        c.rgb_sub_a_0 = sub_a;
        c.rgb_mul_0 = mul;
        c.rgb_add_0 = textured ? Cc::kAddZero : Cc::kShade;
        c.alpha_sub_a_0 = alpha_sub_a;
        c.alpha_mul_0 = Cc::kShade;
        c.alpha_add_0 = textured ? Cc::kAlphaZero : Cc::kShade;
        c.rgb_add_1 = Cc::kCombined;  // the second cycle passes the first through
        c.alpha_add_1 = Cc::kCombined;
    } else {
        c.rgb_sub_a_1 = sub_a;
        c.rgb_mul_1 = mul;
        c.rgb_add_1 = textured ? Cc::kAddZero : Cc::kShade;
        c.alpha_sub_a_1 = alpha_sub_a;
        c.alpha_mul_1 = Cc::kShade;
        c.alpha_add_1 = textured ? Cc::kAlphaZero : Cc::kShade;
    }
    return c;
}

// A two-cycle pass whose first blender cycle passes the pixel through (P = pixel, A = 0, M = pixel,
// B = 255) and whose second blends as the one-cycle set with P = the first cycle's result draws exactly
// what one-cycle mode draws.
TEST(RdpTexturedDraw, ATwoCyclePassThroughDrawsAsOneCycle) {
    for (bool textured : {false, true}) {
        u32 crc[2];
        for (u32 cycle : {0u, 1u}) {
            RdpMachine m;
            Draw d(m, 2);
            OtherModes modes{.cycle_type = cycle,
                             .sample_2x2 = textured,
                             .rgb_dither_select = 0,
                             .alpha_dither_select = 2,
                             .blend_m_1 = 1,
                             .image_read_enable = 1,
                             .z_update_enable = 1,
                             .z_compare_enable = 1,
                             .antialias_enable = 1};
            if (cycle == 0) {
                modes.blend_m_0 = 1;  // alpha over: pixel, pixel alpha, memory, 1 - A
            } else {
                modes.blend_a_0 = 3;  // pixel, 0, pixel, 255
                modes.blend_b_0 = 2;
            }
            d.modes(modes).combine(shaded(textured, cycle == 1));
            sloped_triangles(d, textured);
            m.run(d.list);
            crc[cycle] = drawing_crc(m, 2);
            u32 drawn = 0;
            for (u32 x = 0; x < 40; ++x) drawn += m.halfword(kImage + 2 * (12 * kWidth + x)) != 0;
            EXPECT_GT(drawn, 15u) << "textured " << textured << " cycle type " << cycle;
        }
        EXPECT_EQ(crc[0], crc[1]) << "textured " << textured;
    }
}

// A renderer's general instance: every mode as set, the pixels through the slots.
template <class Pipeline, class TextureWork>
void drawn_as_set(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    Pipeline::template draw<TextureWork, kPixelModesAsSet, SpanPixelSlots<Pipeline::kReader>>(first_line, last_line,
                                                                                              tile, left_major);
}
SpanRendererFn general_instance(SpanRendererFn renderer) {
    using OneTexel = OneCycleTexture<OneCycleTexels::Texel0>;
    using NextTexel = OneCycleTexture<OneCycleTexels::NextTexel>;
    const std::pair<SpanRendererFn, SpanRendererFn> instances[] = {
        {rdp_draw_spans_1cycle_untextured, drawn_as_set<OneCyclePipeline, SpanNoTexture>},
        {rdp_draw_spans_1cycle_one_texel, drawn_as_set<OneCyclePipeline, OneTexel>},
        {rdp_draw_spans_1cycle_next_texel, drawn_as_set<OneCyclePipeline, NextTexel>},
        {rdp_draw_spans_2cycle_untextured, drawn_as_set<TwoCyclePipeline, SpanNoTexture>},
        {rdp_draw_spans_2cycle_one_texel, drawn_as_set<TwoCyclePipeline, TwoCycleTexture<TwoCycleTexels::OneTexel>>},
        {rdp_draw_spans_2cycle_two_texels, drawn_as_set<TwoCyclePipeline, TwoCycleTexture<TwoCycleTexels::TwoTexels>>},
        {rdp_draw_spans_2cycle_next_texel, drawn_as_set<TwoCyclePipeline, TwoCycleTexture<TwoCycleTexels::NextTexel>>},
    };
    for (const auto& [chosen, general] : instances)
        if (chosen == renderer) return general;
    return nullptr;
}

// The pixel loops built for fixed modes (plain with and without the depth compare, with it and without
// image read, where the plain compare decides, antialiased with it) and for 16- and 32-bit pixels inline
// draw what the general instance draws, in both cycle types,
// untextured and textured. The blender reads memory and its alpha (in two-cycle mode in the first
// cycle, the second blending over the first's result).
TEST(RdpTexturedDraw, TheFixedModePixelLoopsDrawAsTheGeneralOne) {
    struct Case {
        const char* name;
        OtherModes modes;
    };
    const Case cases[] = {
        {"plain z", {.rgb_dither_select = 0, .image_read_enable = 1, .z_update_enable = 1, .z_compare_enable = 1}},
        {"plain z without image read", {.rgb_dither_select = 0, .z_update_enable = 1, .z_compare_enable = 1}},
        {"plain", {.rgb_dither_select = 1, .image_read_enable = 1}},
        {"antialiased z",
         {.rgb_dither_select = 0,
          .alpha_dither_select = 1,
          .alpha_from_coverage = 1,
          .image_read_enable = 1,
          .z_update_enable = 1,
          .z_compare_enable = 1,
          .antialias_enable = 1}},
    };
    for (const Case& c : cases) {
        for (u32 cycle : {0u, 1u}) {
            for (bool textured : {false, true}) {
                for (u32 size : {2u, 3u}) {
                    u32 crc[2];
                    for (bool general : {false, true}) {
                        RdpMachine m;
                        Draw d(m, size);
                        OtherModes modes = c.modes;
                        modes.cycle_type = cycle;
                        modes.sample_2x2 = textured;
                        modes.blend_m_0 = modes.blend_b_0 = 1;  // memory, memory alpha
                        if (cycle == 1) {
                            modes.blend_a_0 = 2;  // shade alpha
                            modes.blend_m_1 = 1;  // the first cycle's result over memory, alpha over
                        }
                        d.modes(modes).combine(shaded(textured, cycle == 1));
                        m.run(d.list);
                        rdp_mode_change();
                        SpanRendererFn& renderer =
                            cycle ? rdp_globals.walker.span_renderer_2cycle : rdp_globals.walker.span_renderer_1cycle;
                        if (general) renderer = general_instance(renderer);
                        ASSERT_NE(renderer, nullptr);
                        d.list = RdpList();
                        sloped_triangles(d, textured);
                        m.run(d.list);
                        crc[general] = drawing_crc(m, size == 3 ? 4 : 2);
                        u32 drawn = 0;
                        for (u32 x = 0; x < 40; ++x)
                            drawn += (size == 3 ? m.word(kImage + 4 * (12 * kWidth + x))
                                                : m.halfword(kImage + 2 * (12 * kWidth + x))) != 0;
                        EXPECT_GE(drawn, 15u) << c.name;
                    }
                    EXPECT_EQ(crc[0], crc[1])
                        << c.name << ", cycle type " << cycle << ", textured " << textured << ", size " << size;
                }
            }
        }
    }
}

// A two-cycle renderer whose loop evaluates cycle 0 itself, as where the run cannot.
template <class Work>
struct FirstCycleInTheLoop : Work {
    using Work::Work;
    const __m128i* first_cycle_of(i32) const { return nullptr; }
};

// Cycle 0 worked out ahead with the texture work's runs draws what the loop's own evaluation draws, in the
// three textured two-cycle renderers: the image, depth and extra bits, and the texel registers, LOD
// fraction and combined colour the primitive leaves. Two tiles by the level of detail, which varies
// from pixel to pixel with perspective; cycle 0 reads texels, the LOD fractions, registers and
// constants, its alpha also for the alpha compare and the chroma key.
TEST(RdpTexturedDraw, TheFirstCycleWorkedOutAheadDrawsAsTheLoopsOwn) {
    using TwoTexels = TwoCycleTexture<TwoCycleTexels::TwoTexels>;
    using OneTexel = TwoCycleTexture<TwoCycleTexels::OneTexel>;
    using NextTexel = TwoCycleTexture<TwoCycleTexels::NextTexel>;
    struct Case {
        const char* name;
        CombineMode combine;
        u32 compare;  // 1: the alpha compare, 2: with the chroma key
        SpanRendererFn renderer, ahead, in_loop;
        bool second_texel;
    };
    const CombineMode lerp{.rgb_sub_a_0 = Cc::kTexel1,
                           .rgb_mul_0 = Cc::kLodFraction,
                           .alpha_sub_a_0 = Cc::kTexel1,
                           .alpha_mul_0 = Cc::kAlphaMulLod,
                           .rgb_sub_a_1 = Cc::kCombined,
                           .rgb_mul_1 = Cc::kShade,
                           .rgb_sub_b_0 = Cc::kTexel0,
                           .alpha_sub_a_1 = Cc::kCombined,
                           .alpha_mul_1 = Cc::kShade,
                           .rgb_add_0 = Cc::kTexel0,
                           .alpha_sub_b_0 = Cc::kTexel0,
                           .alpha_add_0 = Cc::kTexel0};
    const CombineMode next{.rgb_sub_a_0 = Cc::kTexel0,
                           .rgb_mul_0 = Cc::kPrimitiveAlpha,
                           .alpha_sub_a_0 = Cc::kTexel1,
                           .alpha_mul_0 = Cc::kAlphaMulPrimitiveLod,
                           .rgb_sub_a_1 = Cc::kTexel1,
                           .rgb_mul_1 = Cc::kShadeAlpha,
                           .rgb_sub_b_0 = Cc::kEnvironment,
                           .rgb_sub_b_1 = Cc::kCombined,
                           .alpha_sub_a_1 = Cc::kCombined,
                           .alpha_mul_1 = Cc::kShade,
                           .rgb_add_0 = Cc::kTexel1,
                           .alpha_sub_b_0 = Cc::kTexel0,
                           .alpha_add_0 = Cc::kPrimitive,
                           .rgb_add_1 = Cc::kCombined};
    const CombineMode one{.rgb_sub_a_0 = Cc::kTexel0,
                          .rgb_mul_0 = Cc::kTexel0Alpha,
                          .alpha_sub_a_0 = Cc::kTexel0,
                          .alpha_mul_0 = Cc::kAlphaMulLod,
                          .rgb_sub_a_1 = Cc::kCombined,
                          .rgb_mul_1 = Cc::kShade,
                          .rgb_sub_b_0 = Cc::kK4,
                          .alpha_sub_a_1 = Cc::kCombined,
                          .alpha_mul_1 = Cc::kShade,
                          .rgb_add_0 = Cc::kAddOne,
                          .alpha_sub_b_0 = Cc::kPrimitive,
                          .alpha_add_0 = Cc::kEnvironment};
    // clang-format off
    const Case cases[] = {
        {"lerp by the LOD fraction", lerp, 0, rdp_draw_spans_2cycle_two_texels,
         drawn_as_set<TwoCyclePipeline, TwoTexels>, drawn_as_set<TwoCyclePipeline, FirstCycleInTheLoop<TwoTexels>>, true},
        {"lerp, alpha compare and key", lerp, 2, rdp_draw_spans_2cycle_two_texels,
         drawn_as_set<TwoCyclePipeline, TwoTexels>, drawn_as_set<TwoCyclePipeline, FirstCycleInTheLoop<TwoTexels>>, true},
        {"texel 1 in cycle 1", next, 0, rdp_draw_spans_2cycle_next_texel,
         drawn_as_set<TwoCyclePipeline, NextTexel>, drawn_as_set<TwoCyclePipeline, FirstCycleInTheLoop<NextTexel>>, true},
        {"one texel, K4 and the constant one, alpha compare", one, 1, rdp_draw_spans_2cycle_one_texel,
         drawn_as_set<TwoCyclePipeline, OneTexel>, drawn_as_set<TwoCyclePipeline, FirstCycleInTheLoop<OneTexel>>, false},
    };
    // clang-format on
    RdpShade texture;
    texture.value[0] = s16(8);
    texture.value[1] = s16(4);
    texture.dx[0] = s16(40);  // 1.25 texels a pixel
    texture.de[1] = texture.dy[1] = s16(48);
    texture.value[2] = s16(0x7FFF);
    texture.dx[2] = s16(-0x180);
    texture.de[2] = texture.dy[2] = s16(-0x100);
    for (const Case& c : cases) {
        for (u32 perspective : {0u, 1u}) {
            u32 crc[2];
            RdpTexelState texels[2];
            RdpColor combined[2];
            i32 fraction[2];
            for (bool in_loop : {false, true}) {
                RdpMachine m;
                Draw d(m, 2);
                d.list.set_tile(1, {.line = 1, .mirror_s = 1, .mask_s = 2}).set_tile_size(1, 0, 0, 3 << 2, 3 << 2);
                d.list.command(0x3A00005C, 0x80604020).command(0x3B000000, 0x30507090);  // primitive, environment
                d.list.command(0x39000000, 0x00000060);                                  // blend alpha: the compare
                d.list.command(0x2A000000 | 0xF00 << 12 | 0xFFF, 0x40205030).command(0x2B000000, 0x0F00B010);  // key
                d.list.command(0x27000000, 0x0B3 << 13 | 0x1D4 << 4 | 0x1A5 >> 5);  // convert: K4, K5
                d.modes({.cycle_type = 1,
                         .perspective_enable = perspective,
                         .lod_enable = 1,
                         .key_enable = c.compare == 2,
                         .rgb_dither_select = 0,
                         .image_read_enable = 1,
                         .z_update_enable = 1,
                         .z_compare_enable = 1,
                         .alpha_compare_enable = c.compare != 0})
                    .combine(c.combine);
                m.run(d.list);
                rdp_mode_change();
                SpanRendererFn& renderer = rdp_globals.walker.span_renderer_2cycle;
                ASSERT_EQ(renderer, c.renderer) << c.name;
                ASSERT_TRUE(FirstCycleAhead(c.second_texel).on()) << c.name;
                renderer = in_loop ? c.in_loop : c.ahead;
                d.list = RdpList();
                sloped_triangles(d, true, &texture, 1);
                m.run(d.list);
                crc[in_loop] = drawing_crc(m, 2);
                texels[in_loop] = rdp_globals.texels;
                combined[in_loop] = rdp_globals.combiner.combined_color;
                fraction[in_loop] = rdp_globals.span.lod_fraction;
                u32 drawn = 0;
                for (u32 x = 0; x < 40; ++x) drawn += m.halfword(kImage + 2 * (12 * kWidth + x)) != 0;
                EXPECT_GE(drawn, 8u) << c.name;
            }
            const std::string what = std::string(c.name) + (perspective ? ", perspective" : "");
            EXPECT_EQ(crc[0], crc[1]) << what;
            for (auto [got, expected] : {std::pair{texels[0].texel0, texels[1].texel0},
                                         {texels[0].texel1, texels[1].texel1},
                                         {texels[0].next_texel, texels[1].next_texel},
                                         {combined[0], combined[1]}}) {
                EXPECT_EQ(got.r, expected.r) << what;
                EXPECT_EQ(got.a, expected.a) << what;
            }
            EXPECT_EQ(fraction[0], fraction[1]) << what;
        }
    }
}

// W = 0x7FFF divides by one: perspective changes nothing, whose work ahead goes pixel by pixel while
// the one without works four pixels at a time. With the level of detail, x steps whose integer parts
// repeat every four pixels (the four-pixel work takes the four before's lods over) or do not, across
// levels 0 and 1 (lod 64).
TEST(RdpTexturedDraw, PerspectiveWithAConstantWOf0x7FFFDrawsAsWithout) {
    CombineMode lerp = add_2cycle(Cc::kTexel0, Cc::kTexel0, Cc::kCombined, Cc::kCombined);
    lerp.rgb_sub_a_0 = Cc::kTexel1;
    lerp.rgb_sub_b_0 = Cc::kTexel0;
    lerp.rgb_mul_0 = Cc::kLodFraction;
    lerp.alpha_sub_a_0 = Cc::kTexel1;
    lerp.alpha_sub_b_0 = Cc::kTexel0;
    lerp.alpha_mul_0 = Cc::kAlphaMulLod;
    struct Case {
        const char* name;
        u32 cycle;
        bool lod;
        double s, ds_dx, dt_dy;  // in 10.5 texel units (a pixel)
    };
    // clang-format off
    const Case cases[] = {
        {"one-cycle",                               0, false, -20.0,  5.5,    6.25},
        {"two-cycle",                               1, false, -20.0,  5.5,    6.25},
        {"LOD, steps repeating every four pixels",  1, true,  -20.0,  63.75,  40.0},
        {"LOD, steps repeating every three",        1, true,  -20.0,  63.7,   40.0},
        {"LOD, one step in eight the larger",       1, true,  -20.0,  63.875, 40.0},
        {"LOD, one step in eight the smaller",      1, true,  -20.0,  63.125, 40.0},
        {"LOD, one in eight the smaller, later",    1, true,  -19.75, 63.125, 40.0},
        {"LOD, t steps the larger on some lines",   1, true,  -20.0,  40.5,   63.9},
    };
    // clang-format on
    for (const Case& c : cases) {
        u32 crc[2];
        for (u32 perspective : {0u, 1u}) {
            RdpMachine m;
            Draw d(m, 2);
            d.list.set_tile(1, {.line = 1, .mirror_s = 1, .mask_s = 2}).set_tile_size(1, 0, 0, 3 << 2, 3 << 2);
            d.list.set_tile(2, {.line = 1, .mask_t = 1}).set_tile_size(2, 0, 0, 3 << 2, 3 << 2);
            d.modes({.cycle_type = c.cycle, .perspective_enable = perspective, .lod_enable = c.lod, .sample_2x2 = 1})
                .combine(c.lod     ? lerp
                         : c.cycle ? add_2cycle(Cc::kTexel0, Cc::kTexel0, Cc::kCombined, Cc::kCombined)
                                   : add_1cycle(Cc::kTexel0, Cc::kTexel0));
            RdpEdges e = rectangle_edges(0, 24, 0, 12);
            e.level = c.lod ? 2 : 0;
            RdpShade texture;
            texture.value[0] = s16(c.s);
            texture.value[1] = s16(3);
            texture.value[2] = s16(0x7FFF);
            texture.dx[0] = s16(c.ds_dx);
            texture.dx[1] = s16(0.75);
            texture.de[1] = texture.dy[1] = s16(c.dt_dy);
            d.list.triangle(e, 0x0A, rdp_shade_words(texture));
            m.run(d.list);
            crc[perspective] = drawing_crc(m, 2);
            EXPECT_NE(m.halfword(kImage + 2 * (5 * kWidth + 10)), 0) << c.name << ": drawn";
        }
        EXPECT_EQ(crc[0], crc[1]) << c.name;
    }
}

}  // namespace

namespace {

// A processor program sends the palette and mid-texel lists through DP START and END, waits for each
// full sync's interrupt and reads the pixels back uncached (tests/rdp/programs/texture_lists.s).
TEST(RdpTexturedDraw, SentByTheProcessorTheListsDrawAndSignalTheirEnd) {
    Vr4300Harness h = Vr4300Harness::rdram("rdp/programs/texture_lists");
    h.run();
    ASSERT_TRUE(h.idle()) << h.dump();
    constexpr u32 kResults = 0x200000;
    for (u32 half = 0; half < 2; ++half) {
        u64 expected = 0;
        for (u32 x = 4 * half; x < 4 * half + 4; ++x) expected = (expected << 16) | (palette_entry(kNibbles[x]) | 1u);
        EXPECT_EQ(h.rdram_doubleword(kResults + 8 * half), expected) << "palette line, pixels " << 4 * half << "-";
    }
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x10), 0x404040E0u) << "the mid-texel pixel";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x18) & 0x20, 0u) << "MI_INTR after the last acknowledgement";
}

}  // namespace

namespace {

// A cartridge writes a 32 x 32 texture, copies it 1:1 to (0, 0) in copy mode and draws it twice as large
// at (64, 0) in one-cycle mode (tests/rdp/programs/texture_picture_cart.s); the window shows both. A frame
// that differs is written to the build folder.
TEST(RdpTexturedDraw, ACartridgeShowsTheTextureCopiedAndScaled) {
    BootImages images(cart_build(load_program("rdp/programs/texture_picture_cart"), 0x80000400, "RDP TEXTURE"));
    FrameReader reader;
    DevicePtr device = make_device(reader.with_window(images.config(headless_config())));
    const ::Frame frame = reader.run(device.get(), 6);
    ASSERT_EQ(frame.width, 320u);
    ASSERT_EQ(frame.height, 237u);
    auto expand = [](u32 v) { return static_cast<u8>((v << 3) | (v >> 2)); };
    // The texel (s, t) shows fields (s, t, (s + t) & 31).
    auto shows_texel = [&](u32 x, u32 y, u32 s, u32 t) {
        const u8* rgb = &frame.rgb[(y * frame.width + x) * 3];
        return rgb[0] == expand(s) && rgb[1] == expand(t) && rgb[2] == expand((s + t) & 31);
    };
    u32 wrong = 0;
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x) wrong += !shows_texel(x, y, x, y);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x) wrong += !shows_texel(64 + x, y, x >> 1, y >> 1);
    EXPECT_EQ(wrong, 0u) << "pixels that differ";
    if (wrong) {
        const char* level = std::getenv("ORVEX_LEVEL");
        frame_write_ppm(
            std::string(ORVEX_BINARY_DIR) + "/rdp_texture_picture." + (level ? level : "sse2") + ".actual.ppm", frame);
    }
}

}  // namespace
