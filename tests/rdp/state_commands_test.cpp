// The state commands: the fields each one stores, and the full sync's interrupt.
#include <gtest/gtest.h>

#include "core/mi.h"
#include "rdp_fixture.h"

namespace {

// One row per mode field. The pointer to member lets a single loop both build the command and read
// the result back, so a new i32 field is covered by adding its row to the table.
struct ModeField {
    const char* name;
    i32 RenderMode::*field;
    // word selects the command word (0 or 1), low_bit is the field's lowest bit there, and width
    // is its length in bits. The initialisers are positional, so this order must match the table's
    // columns.
    u32 word, low_bit, width;
};

// clang-format off
constexpr ModeField kModeFields[] = {
    {"cycle_type",             &RenderMode::cycle_type,             0, 20, 2},
    {"perspective_enable",     &RenderMode::perspective_enable,     0, 19, 1},
    {"detail_texture_enable",  &RenderMode::detail_texture_enable,  0, 18, 1},
    {"sharpen_texture_enable", &RenderMode::sharpen_texture_enable, 0, 17, 1},
    {"lod_enable",             &RenderMode::lod_enable,             0, 16, 1},
    {"tlut_enable",            &RenderMode::tlut_enable,            0, 15, 1},
    {"tlut_type_ia",           &RenderMode::tlut_type_ia,           0, 14, 1},
    {"sample_2x2",             &RenderMode::sample_2x2,             0, 13, 1},
    {"mid_texel",              &RenderMode::mid_texel,              0, 12, 1},
    {"bilerp_cycle0",          &RenderMode::bilerp_cycle0,          0, 11, 1},
    {"bilerp_cycle1",          &RenderMode::bilerp_cycle1,          0, 10, 1},
    {"convert_one",            &RenderMode::convert_one,            0,  9, 1},
    {"key_enable",             &RenderMode::key_enable,             0,  8, 1},
    {"rgb_dither_select",      &RenderMode::rgb_dither_select,      0,  6, 2},
    {"alpha_dither_select",    &RenderMode::alpha_dither_select,    0,  4, 2},
    {"blend_p_0",              &RenderMode::blend_p_0,              1, 30, 2},
    {"blend_p_1",              &RenderMode::blend_p_1,              1, 28, 2},
    {"blend_a_0",              &RenderMode::blend_a_0,              1, 26, 2},
    {"blend_a_1",              &RenderMode::blend_a_1,              1, 24, 2},
    {"blend_m_0",              &RenderMode::blend_m_0,              1, 22, 2},
    {"blend_m_1",              &RenderMode::blend_m_1,              1, 20, 2},
    {"blend_b_0",              &RenderMode::blend_b_0,              1, 18, 2},
    {"blend_b_1",              &RenderMode::blend_b_1,              1, 16, 2},
    {"force_blend",            &RenderMode::force_blend,            1, 14, 1},
    {"alpha_from_coverage",    &RenderMode::alpha_from_coverage,    1, 13, 1},
    {"coverage_times_alpha",   &RenderMode::coverage_times_alpha,   1, 12, 1},
    {"z_mode",                 &RenderMode::z_mode,                 1, 10, 2},
    {"coverage_destination",   &RenderMode::coverage_destination,   1,  8, 2},
    {"color_on_coverage",      &RenderMode::color_on_coverage,      1,  7, 1},
    {"image_read_enable",      &RenderMode::image_read_enable,      1,  6, 1},
    {"z_update_enable",        &RenderMode::z_update_enable,        1,  5, 1},
    {"z_compare_enable",       &RenderMode::z_compare_enable,       1,  4, 1},
    {"antialias_enable",       &RenderMode::antialias_enable,       1,  3, 1},
    {"z_source_primitive",     &RenderMode::z_source_primitive,     1,  2, 1},
    {"alpha_dither_enable",    &RenderMode::alpha_dither_enable,    1,  1, 1},
    {"alpha_compare_enable",   &RenderMode::alpha_compare_enable,   1,  0, 1},
};
// clang-format on

void expect_only(const ModeField* set, i32 value, const char* note) {
    // The field under test is recognised by address, so set must point into kModeFields itself and
    // not to a copy. With nullptr no row matches, and each field is expected to be 0.
    for (const ModeField& f : kModeFields) {
        EXPECT_EQ(rdp_globals.mode.*f.field, &f == set ? value : 0) << f.name << " " << note;
    }
}

}  // namespace

// One machine serves all iterations, so each command also has to clear the field set by the one
// before; a command that merely ORed its bits in would fail at the second field.
TEST(RdpSetOtherModes, EachFieldComesFromItsOwnBitsAlone) {
    RdpMachine m;
    for (const ModeField& f : kModeFields) {
        // Starts at 1 because 0 would look the same as a field that was not stored. A 2-bit field
        // runs through 1, 2 and 3, which catches a mask that is too narrow or a swapped pair of
        // bits.
        for (u32 value = 1; value < (1u << f.width); ++value) {
            // For z_mode (word 1, low bit 10) the value 2 gives 0x800, sent in the second word
            // while the first stays 0.
            const u32 bits = value << f.low_bit;
            m.run(RdpList().set_other_modes(f.word == 0 ? bits : 0, f.word == 1 ? bits : 0));
            expect_only(&f, static_cast<i32>(value), "set alone");
            EXPECT_EQ(rdp_globals.mode.modes_changed, 1);
        }
    }
    // The bits no field holds.
    m.run(RdpList().set_other_modes(0x00C0000F, 0x00008000));
    // The table leaves bits 23, 22 and 3..0 of word 0 and bit 15 of word 1 uncovered. The loop
    // ended with alpha_compare_enable at 1, so this also shows that the field goes back to 0.
    expect_only(nullptr, 0, "with only unstored bits");
}

TEST(RdpStateCommands, StoreTheirFields) {
    RdpMachine m;
    // A reference to the global registers, so the checks below see what the list has stored by the
    // time run returns.
    const RdpStateRegisters& r = rdp_globals.regs;
    m.run(RdpList()
              .command(0x2A000000 | (0xABC << 12) | 0x123, 0x11223344)  // set key GB
              .command(0x2B000000, 0xF0DE5566)                          // set key R: bits 31..28 ignored
              .command(0x2E000000, 0xFFFFFFFF)                          // set prim depth
              .command(0x3A001F80 | 0xFF00, 0xA1B2C3D4)                 // set prim colour
              .command(0x3B000000, 0x01020304)                          // set env colour
              .command(0x38000000, 0x05060708)                          // set fog colour
              .command(0x39000000, 0x090A0B0C)                          // set blend colour
              .set_depth_image(0xFF123456)
              .set_scissor(0x123, 0x456, 0x789, 0xABC, 1, 1));
    // The first word holds two 12-bit widths, green in bits 23..12 and blue in bits 11..0. The
    // second word holds centre and scale bytes, green before blue.
    EXPECT_EQ(r.key.width_g, 0xABC);
    EXPECT_EQ(r.key.width_b, 0x123);
    EXPECT_EQ(r.key.center_g, 0x11);
    EXPECT_EQ(r.key.scale_g, 0x22);
    EXPECT_EQ(r.key.center_b, 0x33);
    EXPECT_EQ(r.key.scale_b, 0x44);
    // Bits 27..16 of 0xF0DE5566 are 0x0DE; the top nibble F must not leak into the width.
    EXPECT_EQ(r.key.width_r, 0x0DE);
    EXPECT_EQ(r.key.center_r, 0x55);
    EXPECT_EQ(r.key.scale_r, 0x66);
    // The depth stays in the upper halfword with bit 31 cleared, so all ones become 0x7FFF0000.
    // The low halfword is kept as an unsigned 0xFFFF, not as -1.
    EXPECT_EQ(r.primitive_depth.z, 0x7FFF0000u);
    EXPECT_EQ(r.primitive_depth.dz, 0xFFFF);
    // The first word is 0x3A00FF80 after the OR. The level is five bits wide, so bits 15..13 are
    // dropped and 0xFF becomes 0x1F; the fraction is the low byte, 0x80.
    EXPECT_EQ(r.primitive_min_level, 0x1F);
    EXPECT_EQ(r.primitive_lod_fraction, 0x80);
    EXPECT_EQ(r.primitive_color.r, 0xA1);
    EXPECT_EQ(r.primitive_color.g, 0xB2);
    EXPECT_EQ(r.primitive_color.b, 0xC3);
    EXPECT_EQ(r.primitive_color.a, 0xD4);
    // The env, fog and blend words use twelve different bytes, so a value that lands in the wrong
    // colour or the wrong channel shows up even though few channels are checked.
    EXPECT_EQ(r.env_color.r, 1);
    EXPECT_EQ(r.env_color.a, 4);
    EXPECT_EQ(r.fog_color.g, 6);
    EXPECT_EQ(r.blend_color.b, 0xB);
    // Only the low 24 bits of the address are kept, so the leading 0xFF disappears.
    EXPECT_EQ(r.depth_image_address, 0x123456u);
    // Four different 12-bit values expose swapped corners, and 0xABC, with its top bit set, shows
    // that the coordinates are not sign-extended.
    EXPECT_EQ(r.scissor.xh, 0x123);
    EXPECT_EQ(r.scissor.yh, 0x456);
    EXPECT_EQ(r.scissor.xl, 0x789);
    EXPECT_EQ(r.scissor.yl, 0xABC);
    EXPECT_EQ(r.scissor.field, 1);
    EXPECT_EQ(r.scissor.keep_odd, 1);
}

// K0-K3 are 2 x (signed 9-bit field) + 1; K2's field spans the two words; K4 and K5 are unsigned.
TEST(RdpStateCommands, SetConvertSignsFourFactorsAndNotTheLastTwo) {
    RdpMachine m;
    const ConvertFactors& k = rdp_globals.regs.convert;
    // K0 is 0x100, which is -256 in nine signed bits, and 2 x -256 + 1 = -511. K2 joins the 0xF
    // that ends the first word to the 0x1F that starts the second: 0xF << 5 | 0x1F = 0x1FF, or -1,
    // and 2 x -1 + 1 = -1.
    m.run(RdpList().command(0x2C000000 | (0x100u << 13) | (0x0FFu << 4) | 0xF,
                            (0x1Fu << 27) | (0x001u << 18) | (0x1FFu << 9) | 0x1FF));
    EXPECT_EQ(k.k0, -511);
    EXPECT_EQ(k.k1, 511);
    EXPECT_EQ(k.k2, -1);  // 0x1FF
    EXPECT_EQ(k.k3, 3);
    EXPECT_EQ(k.k4, 0x1FF);
    EXPECT_EQ(k.k5, 0x1FF);
}

TEST(RdpStateCommands, SetColorImageInstallsThePixelRoutinesOfItsSize) {
    RdpMachine m;
    const RdpGlobals& g = rdp_globals;
    struct Case {
        u32 size;
        // The routines are compared by address, so the test shows which ones are installed and not
        // what they draw.
        PixelFillFn fill;
        PixelReadFn read_1cycle, read_2cycle;
        PixelWriteFn write;
    };
    // The cases share one machine, so each size has to replace the routines left by the size
    // before it.
    for (const Case c :
         {Case{2, rdp_pixel_fill_16, rdp_pixel_read_16_1cycle, rdp_pixel_read_16_2cycle, rdp_pixel_write_16},
          Case{3, rdp_pixel_fill_32, rdp_pixel_read_32_1cycle, rdp_pixel_read_32_2cycle, rdp_pixel_write_32},
          Case{1, rdp_pixel_fill_8, rdp_pixel_read_8_1cycle, rdp_pixel_read_8_2cycle, rdp_pixel_write_8},
          Case{0, rdp_pixel_fill_4, rdp_pixel_read_4_1cycle, rdp_pixel_read_4_2cycle, rdp_pixel_write_4}}) {
        // The width field holds the width less one, so 0x3FF gives 1024. The address keeps 24
        // bits, which drops the 0xAB.
        m.run(RdpList().command(0x3F000000 | (5u << 21) | (c.size << 19) | 0x3FF, 0xAB123456));
        EXPECT_EQ(g.regs.color_image.format, 5);
        EXPECT_EQ(g.regs.color_image.size, static_cast<i32>(c.size));
        EXPECT_EQ(g.regs.color_image.width, 1024);
        EXPECT_EQ(g.regs.color_image.address, 0x123456u);
        EXPECT_EQ(g.pixel.pixel_fill_routine, c.fill) << "size " << c.size;
        EXPECT_EQ(g.pixel.pixel_read_1cycle_routine, c.read_1cycle) << "size " << c.size;
        EXPECT_EQ(g.pixel.pixel_read_2cycle_routine, c.read_2cycle) << "size " << c.size;
        EXPECT_EQ(g.pixel.pixel_write_routine, c.write) << "size " << c.size;
    }
}

TEST(RdpStateCommands, SyncFullRaisesTheDpInterruptThroughTheMask) {
    // Each pass builds its own machine, and the mask is written only in the second, so the first
    // shows the masked case.
    for (bool enabled : {false, true}) {
        RdpMachine m;
        if (enabled) m.store(kMiRegionStart + 0xC, 0x800);  // MI_INTR_MASK: set DP
        m.run(RdpList().sync_full());
        // The interrupt is pending in both passes. The mask decides only whether it reaches the
        // processor, which the next check reads from the cause register.
        EXPECT_TRUE(m.raised(MiInterruptBit::DP));
        EXPECT_EQ((vr4300_cause(&m.d->vr4300) & kCauseMiLine) != 0, enabled) << "processor line";
    }
}
