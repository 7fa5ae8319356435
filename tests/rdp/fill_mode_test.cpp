// Fill mode: the pixels a rectangle fills, the three cases that stop the rasteriser, and filling across
// the end of RDRAM.
#include <gtest/gtest.h>

#include <cstring>

#include "rdp_fixture.h"

namespace {

constexpr u32 kImage = 0x00100000;
constexpr u32 kWidth = 32;

RdpList fill_setup(u32 size = 2, u32 modes_w1 = 0) {
    return RdpList()
        .set_color_image(0, size, kWidth, kImage)
        .set_scissor(0, 0, kWidth << 2, 32 << 2)
        .fill_mode(modes_w1)
        .set_fill_color(0x8001F00E);
}

u16 pixel(const RdpMachine& m, u32 x, u32 y) { return m.halfword(kImage + 2 * (y * kWidth + x)); }

u32 lines_drawn(const RdpMachine& m) {
    u32 lines = 0;
    for (u32 y = 0; y < 32; ++y) lines += pixel(m, 5, y) != 0;
    return lines;
}

}  // namespace

TEST(RdpFillMode, ARectangleFillsEveryPixelFromRxToLx) {
    RdpMachine m;
    m.run(RdpList().append(fill_setup()).fill_rectangle(9 << 2, 6 << 2, 3 << 2, 2 << 2));
    for (u32 y = 0; y < 10; ++y) {
        for (u32 x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x <= 9 && y >= 2 && y <= 6;
            // Even halfwords take the fill value's high half, odd ones its low half; the extra bits copy
            // each halfword's bit 0.
            EXPECT_EQ(pixel(m, x, y), inside ? (x & 1 ? 0xF00E : 0x8001) : 0) << x << "," << y;
            EXPECT_EQ(RdpMachine::extra_bits(kImage + 2 * (y * kWidth + x)), inside && (x & 1) ? 0 : 3)
                << x << "," << y;
        }
    }
    EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 0);
}

// Fill mode cannot read the image or the depth buffer: with either, or with a depth update of its own,
// the rasteriser stops for good. A 4-bit image stops it before anything is drawn and reports nothing.
TEST(RdpFillMode, UnsupportedCasesStopTheRasteriser) {
    struct Case {
        const char* what;
        u32 size, modes_w1, lines, status;
        u32 stopped;
    };
    const Case cases[] = {
        {"depth compare", 2, 0x10, 0, 1, 1},
        {"image read", 2, 0x40, 0, 1, 1},
        {"depth update alone", 2, 0x20, 1, 1, 1},
        {"depth update from the primitive depth", 2, 0x24, 5, 0, 0},
        {"depth update with image read", 2, 0x60, 0, 1, 1},
        {"a 4-bit image", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        RdpMachine m;
        m.run(RdpList()
                  .append(fill_setup(c.size, c.modes_w1))
                  .fill_rectangle(9 << 2, 6 << 2, 3 << 2, 2 << 2)
                  .fill_rectangle(9 << 2, 20 << 2, 3 << 2, 10 << 2));
        EXPECT_EQ(lines_drawn(m), c.lines + (c.stopped ? 0 : 11)) << c.what;
        EXPECT_EQ(rdp_globals.copy_fill.rdp_status_words[3], c.status) << c.what;
        EXPECT_EQ(static_cast<u32>(rdp_globals.fetch.rdp_stop_flag), c.stopped) << c.what;
        // A full sync after a stop raises nothing, and the registers still advance.
        m.run(RdpList().sync_full(), 0x4000);
        EXPECT_EQ(m.raised(MiInterruptBit::DP), !c.stopped) << c.what;
        EXPECT_EQ(m.dp_reg(DpReg::START), 0x4008u);
        EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x4008u);
        EXPECT_EQ(m.dp_reg(DpReg::END), 0x4008u);
    }
}

// A colour image at the last 8 bytes of RDRAM: two lines of 8 pixels wrap to address 0 and stop exactly
// where they end; the record behind RDRAM in the machine is untouched.
TEST(RdpFillMode, PixelsPastTheEndOfRdramWrapToItsStart) {
    struct Case {
        u32 size, bytes_after_wrap;
    };
    for (const Case c : {Case{2, 0x18}, Case{3, 0x38}, Case{1, 0x8}}) {
        RdpMachine m;
        std::vector<u8> neighbour(sizeof(SiDevice));
        std::memcpy(neighbour.data(), &m.d->si, sizeof(SiDevice));
        m.run(RdpList()
                  .set_color_image(0, c.size, 8, 0xFFFFF8)
                  .set_scissor(0, 0, 64 << 2, 64 << 2)
                  .fill_mode()
                  .set_fill_color(0x12345678)
                  .fill_rectangle(7 << 2, 1 << 2, 0, 0));
        auto expected = [&](u32 address) -> u8 {
            switch (c.size) {
                case 2: return ((address >> 1) & 1) ? (address & 1 ? 0x78 : 0x56) : (address & 1 ? 0x34 : 0x12);
                default: return static_cast<u8>(0x12345678 >> (24 - 8 * (address & 3)));
            }
        };
        for (u32 a = 0x7FFFF8; a <= 0x7FFFFF; ++a)
            EXPECT_EQ(m.byte(a), expected(a)) << "size " << c.size << " at " << a;
        for (u32 a = 0; a < c.bytes_after_wrap; ++a)
            EXPECT_EQ(m.byte(a), expected(a)) << "size " << c.size << " at " << a;
        EXPECT_EQ(m.byte(c.bytes_after_wrap), 0) << "size " << c.size;
        EXPECT_EQ(m.byte(0x7FFFF7), 0) << "size " << c.size;
        EXPECT_EQ(std::memcmp(neighbour.data(), &m.d->si, sizeof(SiDevice)), 0) << "size " << c.size;
    }
}
