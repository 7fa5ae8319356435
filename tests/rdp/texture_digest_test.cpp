// A fixed pseudo-random soak of textured drawing: every load kind into tiles of every format (5-7
// included), wrapped lengths and SL at or above 2048, random tiles, modes and combiner settings, and
// textured rectangles and triangles with perspective and level of detail in one-cycle, two-cycle and copy
// modes, over 8-, 16- and 32-bit images within a 64 x 64 scissor. The colour and depth images (all of
// RDRAM), the extra bits and texture memory are printed as one digest line, which CI compares across the
// instruction-set levels; the sanitizer build runs the same list.
#include <gtest/gtest.h>

#include <cstdio>

#include "rdp_encode.h"
#include "rdp_soak.h"

namespace {

constexpr u32 kImage = 0x100000;
constexpr u32 kDepth = 0x140000;
constexpr u32 kTextures = 0x200000;  // 1 MB of random texels
constexpr u32 kWidth = 128;

class TextureSoak : public SoakRandom {
public:
    using SoakRandom::SoakRandom;

    void add_command(RdpList& list) {
        switch (below(16)) {
            case 0: set_texture_image(list); break;
            case 1:
            case 2: list.command(0x35000000 | (word() & 0x00FFFFFF), word() & 0x07FFFFFF); break;  // set tile
            case 3: list.command(0x32000000 | (word() & 0x00FFFFFF), word() & 0x07FFFFFF); break;  // set tile size
            case 4: load(list); break;
            case 5: set_modes(list); break;
            case 6: list.command(0x3C000000 | (word() & 0x00FFFFFF), word()); break;           // set combine
            case 7: list.command((0x38 + below(4)) << 24 | (word() & 0x1FFF), word()); break;  // colours
            case 8: list.command(0x2C000000 | (word() & 0x00FFFFFF), word()); break;           // set convert
            case 9: list.command(0x2E000000, word()); break;                                   // primitive depth
            case 10: set_color_image(list); break;
            case 11:
            case 12: texture_rectangle(list); break;
            default: textured_triangle(list); break;
        }
    }

    // The first commands: images, scissor, a texture in every tile.
    void start(RdpList& list) {
        list.set_color_image(0, 2, kWidth, kImage).set_depth_image(kDepth).set_scissor(0, 0, 64 << 2, 64 << 2);
        for (u32 tile = 0; tile < 8; ++tile) {
            list.set_texture_image(2, 64, kTextures + 0x1000 * tile);
            list.set_tile(tile,
                          {.format = 0, .size = 2, .line = 8, .tmem_address = 64 * tile, .mask_t = 3, .mask_s = 5});
            list.load_tile(tile, 0, 0, 31 << 2, 7 << 2);
            list.set_tile_size(tile, 0, 0, 31 << 2, 7 << 2);
        }
        OtherModes modes;
        modes.bilerp_cycle0 = modes.bilerp_cycle1 = 1;
        set_modes_word(list, modes);
        set_combine(list, combine_add(Cc::kTexel0, Cc::kTexel0));
    }

private:
    void set_modes_word(RdpList& list, const OtherModes& modes) {
        cycle_type_ = modes.cycle_type;
        ::set_modes(list, modes);
    }

    // Images of 8, 16 and 32 bits; copy mode cannot draw into 32-bit ones, so none is set while it is on.
    void set_color_image(RdpList& list) {
        u32 size = 1 + below(3);
        if (cycle_type_ == 2 && size == 3) size = 2;
        image_size_ = size;
        list.set_color_image(below(8), size, kWidth, kImage + 4 * below(64));
    }

    // Any size but 4-bit (which stops every load), any width, anywhere in RDRAM now and then.
    void set_texture_image(RdpList& list) {
        const u32 address = one_in(8) ? word() & 0xFFFFFF : kTextures + below(0x100000);
        list.set_texture_image(1 + below(3), 1 + below(1024), address);
    }

    // Every load kind; lengths that wrap, SL at or above 2048, DXT anywhere. A palette stays on one line.
    void load(RdpList& list) {
        const u32 tile = below(8);
        switch (below(4)) {
            case 0: {
                const u32 sl = one_in(4) ? 2048 + below(2048) : below(64);
                const u32 sh = one_in(6) ? (sl - 1 - below(3)) & 0xFFF : sl + below(512);
                list.load_block(tile, sl, below(64), sh & 0xFFF, below(0x1000));
                break;
            }
            case 1: {
                const u32 tlt = below(64 << 2);
                const u32 sl = below(64 << 2);
                const u32 sh = one_in(6) ? (sl - 8 - below(8)) & 0xFFF : sl + below(64 << 2);
                list.load_tile(tile, sl, tlt, sh & 0xFFF, tlt + below(16 << 2));
                break;
            }
            default: {
                const u32 t = below(64 << 2);
                list.load_tlut(tile, below(64 << 2), t, below(0x1000), (t & ~3u) | below(4));
                break;
            }
        }
    }

    // One-cycle, two-cycle or copy mode with random texture, blender and depth bits.
    void set_modes(RdpList& list) {
        OtherModes m;
        m.cycle_type = below(3);
        if (m.cycle_type == 2 && image_size_ == 3) m.cycle_type = 1;
        const u32 w0 = word();
        m.perspective_enable = (w0 >> 0) & 1;
        m.detail_texture_enable = one_in(4);
        m.sharpen_texture_enable = one_in(4);
        m.lod_enable = (w0 >> 1) & 1;
        m.tlut_enable = one_in(4);
        m.tlut_type_ia = (w0 >> 2) & 1;
        m.sample_2x2 = (w0 >> 3) & 1;
        m.mid_texel = (w0 >> 4) & 1;
        m.bilerp_cycle0 = !one_in(4);
        m.bilerp_cycle1 = !one_in(4);
        m.convert_one = one_in(4);
        m.key_enable = one_in(8);
        m.rgb_dither_select = below(4);
        m.alpha_dither_select = below(4);
        const u32 w1 = word();
        m.blend_p_0 = w1 & 3;
        m.blend_p_1 = (w1 >> 2) & 3;
        m.blend_a_0 = (w1 >> 4) & 3;
        m.blend_a_1 = (w1 >> 6) & 3;
        m.blend_m_0 = (w1 >> 8) & 3;
        m.blend_m_1 = (w1 >> 10) & 3;
        m.blend_b_0 = (w1 >> 12) & 3;
        m.blend_b_1 = (w1 >> 14) & 3;
        m.force_blend = (w1 >> 16) & 1;
        m.z_mode = (w1 >> 17) & 3;
        m.coverage_destination = (w1 >> 19) & 3;
        m.image_read_enable = (w1 >> 21) & 1;
        m.z_update_enable = (w1 >> 22) & 1;
        m.z_compare_enable = (w1 >> 23) & 1;
        m.antialias_enable = (w1 >> 24) & 1;
        m.z_source_primitive = one_in(6);
        m.alpha_compare_enable = one_in(4);
        m.alpha_dither_enable = one_in(4);
        m.color_on_coverage = one_in(6);
        m.alpha_from_coverage = one_in(6);
        m.coverage_times_alpha = one_in(6);
        set_modes_word(list, m);
    }

    // Corners inside or just beyond the scissor; steps from a fraction of a texel to several.
    void texture_rectangle(RdpList& list) {
        const u32 xh = below(72 << 2), yh = below(72 << 2);
        const u32 xl = xh + below(40 << 2), yl = yh + below(24 << 2);
        const u32 step = [this] {
            switch (below(4)) {
                case 0: return 0x400u;            // 1.0
                case 1: return 0x1000u;           // 4.0, the copy step
                case 2: return below(0x2000);     // up to 8.0
                default: return word() & 0xFFFF;  // anything, negative too
            }
        }();
        list.texture_rectangle(below(8), xh, yh, xl & 0xFFF, yl & 0xFFF, word() & 0xFFFF, word() & 0xFFFF, step,
                               one_in(3) ? step : word() & 0xFFFF, 0x24 + below(2));
    }

    // A textured triangle (with or without shade and depth), S, T and W with random steps; W mostly
    // positive and near 1.0 so that the perspective divide spreads the texels out.
    void textured_triangle(RdpList& list) {
        auto y = [&] { return static_cast<i32>(below(80 << 2)) - (8 << 2); };
        auto x = [&] { return static_cast<i32>(below(80 << 16)) - (8 << 16); };
        auto slope = [&] { return static_cast<i32>(below(6 << 16)) - (3 << 16); };
        i32 ys[3] = {y(), y(), y()};
        std::sort(ys, ys + 3);
        RdpEdges e{below(2), ys[2], ys[1], ys[0], x(), slope(), x(), slope(), x(), slope(), below(8), below(8)};
        RdpShade texture;
        auto value = [&](i32 scale) { return static_cast<i32>(word() % static_cast<u32>(2 * scale + 1)) - scale; };
        texture.value[0] = value(64 << 21);
        texture.value[1] = value(64 << 21);
        texture.value[2] = one_in(8) ? static_cast<i32>(word()) : 0x7FFF0000 - static_cast<i32>(below(0x40000000));
        for (i32* steps : {texture.dx, texture.de, texture.dy}) {
            steps[0] = value(4 << 21);
            steps[1] = value(4 << 21);
            steps[2] = value(1 << 24);
        }
        const u32 number = 0x0A + (below(2) ? 4 : 0) + below(2);  // 0x0A, 0x0B, 0x0E, 0x0F
        std::vector<u32> rest;
        if (number & 4) {
            RdpShade shade;
            for (i32& v : shade.value) v = static_cast<i32>(below(256 << 16));
            for (i32* steps : {shade.dx, shade.de, shade.dy})
                for (u32 c = 0; c < 4; ++c) steps[c] = value(8 << 16);
            rest = rdp_shade_words(shade);
        }
        const std::vector<u32> tex = rdp_shade_words(texture);
        rest.insert(rest.end(), tex.begin(), tex.end());
        if (number & 1) rest.insert(rest.end(), {word() & 0x7FFFFFFF, word() >> 8, word() >> 8, word() >> 8});
        list.triangle(e, number, rest);
    }

    u32 cycle_type_ = 0;
    u32 image_size_ = 2;
};

}  // namespace

TEST(RdpTextureSoak, DigestOfRandomTexturedDrawing) {
    RdpMachine m;
    std::mt19937 texels(0x7E57);
    for (u32 i = 0; i < 0x100000; i += 4) store_be32(m.rdram() + kTextures + i, static_cast<u32>(texels()));
    TextureSoak soak(0x7E47E4ED);

    RdpList start;
    soak.start(start);
    m.run(start);
    for (u32 round = 0; round < 600; ++round) {
        RdpList list;
        const u32 commands = 1 + soak.below(8);
        for (u32 c = 0; c < commands; ++c) soak.add_command(list);
        m.run(list, (round & 1) ? 0x700000 : 0x708000);
        ASSERT_EQ(rdp_globals.fetch.rdp_stop_flag, 0) << "round " << round;
    }

    u64 h = kRdpDigestStart;
    h = rdp_digest(h, m.rdram(), kRdramSize);
    h = rdp_digest(h, rdp_globals.RdramExtraBits, sizeof rdp_globals.RdramExtraBits);
    u8 tmem[4096];
    for (u32 b = 0; b < 4096; ++b) tmem[b] = rdp_globals.texture.tmem.byte(b);
    h = rdp_digest(h, tmem, sizeof tmem);
    std::printf("digest rdp textured %016llx\n", static_cast<unsigned long long>(h));
}
