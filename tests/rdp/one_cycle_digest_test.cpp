// A fixed pseudo-random soak of one-cycle drawing in a 64 x 64 scissor: random modes (one-cycle, every
// other bit random), combiners that name no texel or LOD input, random colours, key and conversion
// registers, 16- and 32-bit colour images over random contents, and shaded z-buffered triangles and
// rectangles with random edges and attributes. Nothing outside the two images may change; the images,
// their extra bits and the generator are printed as one digest line, which CI compares across the
// instruction-set levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rdp_encode.h"
#include "rdp_soak.h"

namespace {

constexpr u32 kColor = 0x100000, kDepth = 0x110000, kSide = 64;
constexpr u32 kColorBytes = kSide * kSide * 4, kDepthBytes = kSide * kSide * 2;

class Soak : public SoakRandom {
public:
    using SoakRandom::SoakRandom;

    template <size_t N>
    u32 pick(const u32 (&values)[N]) {
        return values[below(N)];
    }

    void add_command(RdpList& list) {
        switch (below(12)) {
            case 0: list.set_color_image(one_in(4) ? pick(kFormats) : 0, 2 + below(2), kSide, kColor); break;
            case 1: list.set_other_modes(word() & ~(3u << 20), word()); break;  // one-cycle
            case 2: set_combine(list, combine()); break;
            case 3: set_color(list, 0x38 + below(4), word()); break;  // fog, blend, primitive, environment
            case 4:
                list.command(0x2A000000 | (word() & 0xFFFFFF), word());  // key G, B
                list.command(0x2B000000, word());                        // key R
                break;
            case 5: list.command(0x2C000000 | (word() & 0x3FFFFF), word()); break;  // convert: K4, K5
            case 6: set_prim_depth(list, word() & 0x7FFF, word()); break;
            case 7: list.fill_rectangle(below(72 << 2), below(72 << 2), below(72 << 2), below(72 << 2)); break;
            default: add_triangle(list); break;
        }
    }

private:
    static constexpr u32 kFormats[] = {0, 2, 3, 4};
    // Selectors without texel 0, texel 1 or the LOD fraction, which would choose a textured renderer.
    static constexpr u32 kSubA[] = {0, 3, 4, 5, 6, 7, 8, 15};
    static constexpr u32 kSubB[] = {0, 3, 4, 5, 6, 7, 8, 15};
    static constexpr u32 kMul[] = {0, 3, 4, 5, 6, 7, 10, 11, 12, 14, 15, 16, 31};
    static constexpr u32 kAdd[] = {0, 3, 4, 5, 6, 7};
    static constexpr u32 kAlpha[] = {0, 3, 4, 5, 6, 7};
    static constexpr u32 kAlphaMul[] = {3, 4, 5, 6, 7};

    CombineMode combine() {
        CombineMode c;
        c.rgb_sub_a_0 = pick(kSubA);
        c.rgb_mul_0 = pick(kMul);
        c.alpha_sub_a_0 = pick(kAlpha);
        c.alpha_mul_0 = pick(kAlphaMul);
        c.rgb_sub_a_1 = pick(kSubA);
        c.rgb_mul_1 = pick(kMul);
        c.rgb_sub_b_0 = pick(kSubB);
        c.rgb_sub_b_1 = pick(kSubB);
        c.alpha_sub_a_1 = pick(kAlpha);
        c.alpha_mul_1 = pick(kAlphaMul);
        c.rgb_add_0 = pick(kAdd);
        c.alpha_sub_b_0 = pick(kAlpha);
        c.alpha_add_0 = pick(kAlpha);
        c.rgb_add_1 = pick(kAdd);
        c.alpha_sub_b_1 = pick(kAlpha);
        c.alpha_add_1 = pick(kAlpha);
        return c;
    }

    // Edges around the scissor with gentle slopes; attributes anywhere, their steps mostly small.
    void add_triangle(RdpList& list) {
        auto y = [&] { return static_cast<i32>(below(80 << 2)) - (8 << 2); };
        auto x = [&] { return static_cast<i32>(below(80 << 16)) - (8 << 16); };
        auto slope = [&] { return static_cast<i32>(below(6 << 16)) - (3 << 16); };
        auto step = [&] {
            return one_in(8) ? static_cast<i32>(word()) : static_cast<i32>(below(16 << 16)) - (8 << 16);
        };
        i32 ys[3] = {y(), y(), y()};
        std::sort(ys, ys + 3);
        RdpEdges e;
        e.left_major = below(2);
        e.yl = ys[2];
        e.ym = ys[1];
        e.yh = ys[0];
        e.xl = x();
        e.dxldy = slope();
        e.xh = x();
        e.dxhdy = slope();
        e.xm = x();
        e.dxmdy = slope();
        RdpShade s;
        for (int c = 0; c < 4; ++c) {
            s.value[c] = static_cast<i32>(word() & 0x01FFFFFF);
            s.dx[c] = step();
            s.de[c] = step();
            s.dy[c] = step();
        }
        const u32 z = word() & 0x7FFFFFFF;
        const u32 dzdx = static_cast<u32>(step()) << 4, dzde = static_cast<u32>(step()) << 4;
        switch (below(3)) {
            case 0: list.triangle(e, 0x08); break;                      // flat: shade and depth 0
            case 1: list.triangle(e, 0x0C, rdp_shade_words(s)); break;  // shaded
            default: shade_z_triangle(list, e, s, z, dzdx, dzde, static_cast<u32>(step()) << 4); break;
        }
    }
};

}  // namespace

TEST(RdpOneCycleSoak, DigestOfRandomOneCycleDrawing) {
    RdpMachine m;
    Soak soak(0x1C7C1E5);
    for (u32 i = 0; i < kColorBytes; ++i) m.rdram()[kColor + i] = static_cast<u8>(soak.word());
    for (u32 i = 0; i < kDepthBytes; ++i) m.rdram()[kDepth + i] = static_cast<u8>(soak.word());
    const std::vector<u8> before(m.rdram(), m.rdram() + kRdramSize);

    RdpList start;
    start.set_color_image(0, 2, kSide, kColor).set_depth_image(kDepth).set_scissor(0, 0, kSide << 2, kSide << 2);
    m.run(start);
    for (u32 round = 0; round < 1500; ++round) {
        RdpList list;
        for (u32 c = 0; c < 10; ++c) soak.add_command(list);
        m.run(list);
        ASSERT_EQ(rdp_globals.fetch.rdp_stop_flag, 0) << "round " << round;
    }

    // Only the images changed, and both were drawn into.
    const u8* after = m.rdram();
    u32 outside = 0, color_changed = 0, depth_changed = 0;
    for (u32 a = 0; a < kRdramSize; ++a) {
        if (after[a] == before[a]) continue;
        if (a >= kColor && a < kColor + kColorBytes) {
            ++color_changed;
        } else if (a >= kDepth && a < kDepth + kDepthBytes) {
            ++depth_changed;
        } else if (a < kRdpListAddress || a >= kRdpListAddress + 0x10000) {
            ++outside;
        }
    }
    EXPECT_EQ(outside, 0u) << "bytes changed outside the images and the lists";
    EXPECT_GT(color_changed, kColorBytes / 2);
    EXPECT_GT(depth_changed, kDepthBytes / 2);

    u64 h = kRdpDigestStart;
    h = rdp_digest(h, after + kColor, kColorBytes);
    h = rdp_digest(h, after + kDepth, kDepthBytes);
    h = rdp_digest(h, rdp_globals.RdramExtraBits + kColor / 2, kColorBytes / 2);
    h = rdp_digest(h, rdp_globals.RdramExtraBits + kDepth / 2, kDepthBytes / 2);
    h = rdp_digest(h, &rdp_globals.dither.rdp_noise_seed, sizeof rdp_globals.dither.rdp_noise_seed);
    std::printf("digest rdp one-cycle %016llx\n", static_cast<unsigned long long>(h));
}
