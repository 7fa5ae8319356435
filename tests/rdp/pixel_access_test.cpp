// The pixel routines of each pixel size: the stored formats, the extra bits beside each halfword, the
// coverage destination modes and where a pixel index lands in RDRAM.
#include <gtest/gtest.h>

#include "rdp_fixture.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;
constexpr u32 kImage = 0x00100000;

void color_image(const RdpMachine& m, u32 format, u32 size, u32 address = kImage) {
    m.run(RdpList().set_color_image(format, size, 64, address));
}

// Modes word 1 with a coverage destination and image read.
void modes(const RdpMachine& m, u32 coverage_destination, bool image_read) {
    m.run(RdpList().set_other_modes(0, (coverage_destination << 8) | (image_read ? 0x40 : 0)));
}

}  // namespace

TEST(RdpPixelAccess, A16BitRgbaPixelRoundTrips) {
    RdpMachine m;
    color_image(m, 0, 2);
    modes(m, 2, true);  // full coverage
    rdp_pixel_write_16(5, 255, 128, 8, 0, 3, 0);
    EXPECT_EQ(m.halfword(kImage + 10), 0xFC03);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 10), 3);
    u32 coverage = 0;
    rdp_pixel_read_16_1cycle(5, &coverage);
    const RdpColor& c = g.pixel.memory_color;
    EXPECT_EQ((std::vector<i32>{c.r, c.g, c.b, c.a}), (std::vector<i32>{248, 128, 8, 0xE0}));
    EXPECT_EQ(coverage, 7u);

    // Without image read the coverage is 7 whatever the pixel holds.
    store_be16(m.rdram() + kImage + 12, 0x0000);
    rdp_pixel_read_16_2cycle(6, &coverage);
    EXPECT_EQ(coverage, 3u) << "bit 0 clear, extra bits 3 from start-up";
    modes(m, 2, false);
    rdp_pixel_read_16_2cycle(6, &coverage);
    EXPECT_EQ(coverage, 7u);
    EXPECT_EQ(g.pixel.memory_color_2cycle.a, 0xE0);
    EXPECT_EQ(g.pixel.memory_color.r, 248) << "the two-cycle reader leaves the one-cycle register";
}

TEST(RdpPixelAccess, CoverageDestinationModes) {
    struct Case {
        u32 destination;
        i32 blend;
        u32 coverage, memory, stored;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 8, 5, 7}, {0, 0, 3, 5, 2}, {0, 0, 0, 5, 7},  // clamp, not blended: coverage - 1
        {0, 1, 3, 2, 5}, {0, 1, 5, 4, 7},                   // clamp, blended: the sum, at most 7
        {1, 0, 5, 6, 3}, {1, 1, 2, 1, 3},                   // wrap
        {2, 0, 0, 0, 7}, {2, 1, 1, 2, 7},                   // full
        {3, 0, 8, 2, 2}, {3, 1, 0, 6, 6},                   // keep
    };
    // clang-format on
    RdpMachine m;
    for (u32 size : {2u, 3u}) {
        color_image(m, 0, size);
        for (const Case& c : cases) {
            modes(m, c.destination, true);
            PixelAccessTable[size].write(1, 0x40, 0x41, 0x42, c.blend, c.coverage, c.memory);
            u32 coverage = 99;
            PixelAccessTable[size].read_1cycle(1, &coverage);
            EXPECT_EQ(coverage, c.stored) << "size " << size << ", mode " << c.destination << ", coverage "
                                          << c.coverage << ", memory " << c.memory << ", blend " << c.blend;
        }
    }
}

TEST(RdpPixelAccess, OtherFormatsAndSizesStoreTheirOwnBits) {
    RdpMachine m;
    modes(m, 2, true);
    u32 coverage = 0;

    color_image(m, 4, 2);  // 16-bit, not RGBA: red and the coverage
    rdp_pixel_write_16(0, 0x9A, 0x11, 0x22, 0, 0, 0);
    EXPECT_EQ(m.halfword(kImage), 0x9AE0);
    EXPECT_EQ(RdpMachine::extra_bits(kImage), 0);
    rdp_pixel_read_16_1cycle(0, &coverage);
    EXPECT_EQ(g.pixel.memory_color.g, 0x9A);
    EXPECT_EQ(coverage, 7u);

    color_image(m, 0, 3);  // 32-bit: an odd green sets the first halfword's extra bits
    rdp_pixel_write_32(1, 0x12, 0x35, 0x56, 0, 0, 0);
    EXPECT_EQ(m.word(kImage + 4), 0x123556E0u);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 4), 3);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 6), 0);
    store_be32(m.rdram() + kImage + 8, 0xA1B2C3A0);
    rdp_pixel_read_32_1cycle(2, &coverage);
    const RdpColor& c = g.pixel.memory_color;
    EXPECT_EQ((std::vector<i32>{c.r, c.g, c.b, c.a}), (std::vector<i32>{0xA1, 0xB2, 0xC3, 0xA0}));
    EXPECT_EQ(coverage, 5u);

    color_image(m, 0, 1);  // 8-bit: red alone; extra bits at odd bytes only
    rdp_pixel_write_8(6, 0x45, 0, 0, 0, 0, 0);
    rdp_pixel_write_8(7, 0x44, 0, 0, 0, 0, 0);
    EXPECT_EQ(m.halfword(kImage + 6), 0x4544);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 6), 0);
    rdp_pixel_read_8_2cycle(6, &coverage);
    EXPECT_EQ(g.pixel.memory_color_2cycle.b, 0x45);
    EXPECT_EQ(g.pixel.memory_color_2cycle.a, 0xE0);
    EXPECT_EQ(coverage, 7u);

    color_image(m, 0, 0);  // 4-bit: zero bytes, reads as zero
    store_be16(m.rdram() + kImage + 2, 0xFFFF);
    rdp_pixel_write_4(3, 0xFF, 0xFF, 0xFF, 1, 8, 7);
    EXPECT_EQ(m.halfword(kImage + 2), 0xFF00);
    rdp_pixel_read_4_1cycle(2, &coverage);
    EXPECT_EQ(g.pixel.memory_color.r, 0);
    EXPECT_EQ(g.pixel.memory_color.a, 0xE0);
    EXPECT_EQ(coverage, 7u);
    EXPECT_EQ(g.fetch.rdp_stop_flag, 0);
    rdp_pixel_fill_4(0);
    EXPECT_EQ(g.fetch.rdp_stop_flag, 1) << "a 4-bit image cannot be filled";
    EXPECT_EQ(m.halfword(kImage), 0x9AE0) << "and nothing is written";
}

// The fill value's halves and bytes go by the RDRAM position, not by the pixel index.
TEST(RdpPixelAccess, FillWritersPlaceTheFillValueByPosition) {
    RdpMachine m;
    m.run(RdpList().set_fill_color(0x12345679));

    color_image(m, 0, 2, kImage + 2);  // an odd halfword first
    rdp_pixel_fill_16(0);
    rdp_pixel_fill_16(1);
    EXPECT_EQ(m.halfword(kImage + 2), 0x5679);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 2), 3);
    EXPECT_EQ(m.halfword(kImage + 4), 0x1234);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 4), 0);

    color_image(m, 0, 1, kImage + 0x100);
    rdp_pixel_fill_8(6);
    EXPECT_EQ(m.byte(kImage + 0x106), 0x56);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 0x106), 3) << "an even byte leaves the extra bits";
    rdp_pixel_fill_8(7);
    EXPECT_EQ(m.byte(kImage + 0x107), 0x79);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 0x106), 3);
    m.run(RdpList().set_fill_color(0x12345678));
    rdp_pixel_fill_8(7);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 0x106), 0) << "the odd byte's bit 0";

    color_image(m, 0, 3, kImage + 0x200);
    m.run(RdpList().set_fill_color(0x00010000));
    rdp_pixel_fill_32(1);
    EXPECT_EQ(m.word(kImage + 0x204), 0x00010000u);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 0x204), 3);
    EXPECT_EQ(RdpMachine::extra_bits(kImage + 0x206), 0);
}

// A position beyond the RDRAM limit is not written and reads as a zero pixel with zero extra bits.
TEST(RdpPixelAccess, PositionsBeyondTheRdramLimitAreNotReached) {
    RdpMachine m;
    modes(m, 2, true);
    color_image(m, 0, 2);
    g.pixel.rdram_halfword_limit = (kImage >> 1) - 1;
    store_be16(m.rdram() + kImage, 0xFFFF);
    rdp_pixel_fill_16(0);
    rdp_pixel_write_16(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m.halfword(kImage), 0xFFFF);
    u32 coverage = 99;
    rdp_pixel_read_16_1cycle(0, &coverage);
    EXPECT_EQ(g.pixel.memory_color.r, 0);
    EXPECT_EQ(coverage, 0u);
}
