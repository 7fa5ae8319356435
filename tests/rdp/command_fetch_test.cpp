// The DP registers and the command fetch: STATUS requests, the END write's range, commands split over
// lists and over chunks, the buffer's room, address wrapping in RDRAM and DMEM, and the stop flag.
#include <gtest/gtest.h>

#include "rdp_fixture.h"

namespace {

constexpr u32 kImage = 0x00100000;

// A 16-bit image 64 pixels wide, a scissor over its first 32 lines, fill mode.
RdpList fill_setup(u32 color = 0xAAAAAAAA) {
    return RdpList()
        .set_color_image(0, 2, 64, kImage)
        .set_scissor(0, 0, 64 << 2, 32 << 2)
        .fill_mode()
        .set_fill_color(color);
}

// A right triangle: lines 2-9, each from x 4 to x 4 + (y - 2).
RdpList small_triangle() {
    RdpEdges e;
    e.yh = q4(2);
    e.ym = e.yl = q4(10);
    e.xh = s16(4);
    e.xm = e.xl = s16(4);
    e.dxmdy = s16(1);
    return RdpList().triangle(e);
}

u16 pixel(const RdpMachine& m, u32 x, u32 y) { return m.halfword(kImage + 2 * (y * 64 + x)); }

// What `list` leaves in the image when sent alone to a fresh machine.
std::vector<u8> image_alone(const RdpList& list) {
    RdpMachine m;
    m.run(list);
    return std::vector<u8>(m.rdram() + kImage, m.rdram() + kImage + 64 * 32 * 2);
}

std::vector<u8> image_of(const RdpMachine& m) {
    return std::vector<u8>(m.rdram() + kImage, m.rdram() + kImage + 64 * 32 * 2);
}

}  // namespace

TEST(DpRegisters, StatusWritesAreRequestsAndOtherRegistersStoreByLane) {
    RdpMachine m;
    struct Case {
        u32 request, status;
    };
    for (const Case c : {Case{0x2, 1}, Case{0x20, 5}, Case{0x3, 4}, Case{0x30, 0}, Case{0x22, 5}, Case{0x4, 5},
                         Case{0x48, 5}, Case{0x11, 0}}) {
        m.store(kDpRegionStart + 4 * DpReg::STATUS, c.request);
        EXPECT_EQ(m.dp_reg(DpReg::STATUS), c.status) << "after request " << c.request;
    }
    bus_store_word_masked(m.d, kDpRegionStart + 4 * DpReg::CURRENT, 0x11223344, 0xFFFFFFFF);
    bus_store_word_masked(m.d, kDpRegionStart + 4 * DpReg::CURRENT, 0x0000AA00, 0x0000FF00);
    EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x1122AA44u);
    bus_store_word_masked(m.d, kDpRegionStart + 0x1C, 0xCAFEF00D, 0xFFFF0000);
    EXPECT_EQ(m.dp_reg(7), 0xCAFE0000u);
    EXPECT_EQ(m.d->rdp.regs[7], 0xCAFE0000u) << "the registers the signal processor reads";
    m.store(kDpRegionStart + 4 * DpReg::START, 0x1230);
    EXPECT_EQ(m.dp_reg(DpReg::START), 0x1230u);
    EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x1230u) << "START moves CURRENT";
}

TEST(DpCommandFetch, AnEndNotBeyondCurrentFetchesNothing) {
    RdpMachine m;
    m.write_words(0x2000, {0x37000000, 0x11111111});
    for (u32 end : {0x2000u, 0x2007u, 0x1FF8u}) {
        m.announce(0x2000, end);
        EXPECT_EQ(m.dp_reg(DpReg::END), end);
        EXPECT_EQ(m.dp_reg(DpReg::START), 0x2000u);
        EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x2000u);
        EXPECT_EQ(rdp_globals.regs.fill_color, 0u);
    }
}

TEST(DpCommandFetch, EndIsRoundedDownToEightBytesAndBecomesStartAndCurrent) {
    RdpMachine m;
    m.write_words(0x2000, {0x37000000, 0x11111111, 0x37000000, 0x22222222});
    m.announce(0x2000, 0x200C);
    EXPECT_EQ(rdp_globals.regs.fill_color, 0x11111111u);
    EXPECT_EQ(rdp_globals.fetch.buffer.command_write_index, 0u) << "the word at 0x2008 was not fetched";
    EXPECT_EQ(m.dp_reg(DpReg::START), 0x200Cu);
    EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x200Cu);
}

// A list that ends inside a command keeps it; the next list completes it, also after a START write has
// moved the fetch elsewhere.
TEST(DpCommandFetch, ACommandSplitOverTwoListsRunsWhenItsLastWordsArrive) {
    const RdpList setup = fill_setup();
    const RdpList triangle = small_triangle();
    const std::vector<u32>& t = triangle.data();
    const std::vector<u8> expected = image_alone(RdpList().append(setup).append(triangle));

    for (bool move_start : {false, true}) {
        RdpMachine m;
        m.run(setup);
        m.write_words(0x3000, {t.begin(), t.begin() + 4});
        m.announce(0x3000, 0x3010);
        EXPECT_EQ(pixel(m, 4, 2), 0) << "16 of its 32 bytes: not drawn";
        EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x3010u);
        std::vector<u32> rest(t.begin() + 4, t.end());
        rest.insert(rest.end(), {0x29000000, 0});  // sync full
        const u32 at = move_start ? 0x5000 : 0x3010;
        m.write_words(at, rest);
        if (move_start) m.store(kDpRegionStart + 4 * DpReg::START, at);
        m.announce(m.dp_reg(DpReg::START), at + 4 * static_cast<u32>(rest.size()));
        EXPECT_EQ(image_of(m), expected) << (move_start ? "after a START write" : "appended");
        EXPECT_EQ(pixel(m, 4, 2), 0xAAAA);
        EXPECT_EQ(pixel(m, 11, 9), 0xAAAA);
        EXPECT_TRUE(m.raised(MiInterruptBit::DP));
    }
}

// 70000 words: a chunk of 65536 and one of 4468, for the triangle at word 65532 is cut by the first
// chunk's end and fetched again whole with the second.
TEST(DpCommandFetch, ALongListIsFetchedInChunksAndACutCommandRunsWhole) {
    const RdpList setup = fill_setup();
    const RdpList triangle = small_triangle();
    std::vector<u32> list = setup.data();
    list.resize(65532, 0);  // no-ops
    list.insert(list.end(), triangle.data().begin(), triangle.data().end());
    list.resize(69998, 0);
    list.insert(list.end(), {0x29000000, 0});  // sync full
    ASSERT_EQ(list.size(), 70000u);

    RdpMachine m;
    m.write_words(0x200000, list);
    m.announce(0x200000, 0x200000 + 4 * 70000);
    EXPECT_EQ(image_of(m), image_alone(RdpList().append(setup).append(triangle)));
    EXPECT_TRUE(m.raised(MiInterruptBit::DP));
    EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x200000u + 4 * 70000);
    EXPECT_EQ(rdp_globals.fetch.buffer.command_write_index, 0u);
}

// A list ending four words into a triangle at word 65530 leaves read index 65530 and write index 65534;
// the next list's six words complete it and add a full sync. They fit because the unparsed words move to
// the front of the buffer first: nothing is written past its last word.
TEST(DpCommandFetch, WordsLeftFromAnEarlyListAreMovedToTheFrontToMakeRoom) {
    const RdpList setup = fill_setup();
    const RdpList triangle = small_triangle();
    const std::vector<u32>& t = triangle.data();
    std::vector<u32> first = setup.data();
    first.resize(65530, 0);
    first.insert(first.end(), t.begin(), t.begin() + 4);
    std::vector<u32> second(t.begin() + 4, t.end());
    second.insert(second.end(), {0x29000000, 0});
    ASSERT_EQ(second.size(), 6u);

    RdpMachine m;
    m.write_words(0x200000, first);
    m.announce(0x200000, 0x200000 + 4 * 65534);
    const DpCommandBuffer& buffer = rdp_globals.fetch.buffer;
    ASSERT_EQ(buffer.command_read_index, 65530u);
    ASSERT_EQ(buffer.command_write_index, 65534u);
    m.write_words(0x200000 + 4 * 65534, second);
    m.announce(m.dp_reg(DpReg::START), 0x200000 + 4 * 65540);
    EXPECT_EQ(image_of(m), image_alone(RdpList().append(setup).append(triangle)));
    EXPECT_TRUE(m.raised(MiInterruptBit::DP));
    EXPECT_EQ(buffer.command_read_index, 0u);
    EXPECT_EQ(buffer.command_write_index, 0u);
}

TEST(DpCommandFetch, RdramAddressesWrapWithin8MB) {
    {
        RdpMachine m;
        m.write_words(0x7FFFF8, {0x39000000, 0x11223344});  // set blend colour
        m.write_words(0x000000, {0x38000000, 0x55667788});  // set fog colour
        m.announce(0x7FFFF8, 0x800008);
        EXPECT_EQ(rdp_globals.regs.blend_color.r, 0x11);
        EXPECT_EQ(rdp_globals.regs.fog_color.a, 0x88) << "the word after 8 MB is word 0";
        EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x800008u);
    }
    {
        RdpMachine m;
        m.write_words(0x7FFFF0, {0x37000000, 0x99999999});
        m.announce(0xFFFFFFF0, 0xFFFFFFF8);
        EXPECT_EQ(rdp_globals.regs.fill_color, 0x99999999u);
    }
}

TEST(DpCommandFetch, ADmemListWrapsWithinDmem) {
    RdpMachine m;
    u8* dmem = m.d->rsp.dmem;
    store_be32(dmem + 0xFF0, 0x37000000);  // set fill colour
    store_be32(dmem + 0xFF4, 0x12345678);
    store_be32(dmem + 0xFF8, 0x39000000);  // set blend colour
    store_be32(dmem + 0xFFC, 0xAABBCCDD);
    store_be32(dmem + 0x000, 0x38000000);  // set fog colour
    store_be32(dmem + 0x004, 0x01020304);
    m.store(kDpRegionStart + 4 * DpReg::STATUS, 0x2);  // commands from DMEM
    m.announce(0xFF0, 0x1008);
    EXPECT_EQ(rdp_globals.regs.fill_color, 0x12345678u);
    EXPECT_EQ(rdp_globals.regs.blend_color.a, 0xDD);
    EXPECT_EQ(rdp_globals.regs.fog_color.r, 0x01) << "DMEM word 0 follows its last word";
    EXPECT_EQ(m.dp_reg(DpReg::STATUS), 1u);
}

// Once stopped, the rasteriser drops every word it fetches, yet each END still completes.
TEST(DpCommandFetch, AfterAStopCommandsAreDroppedButEndStillCompletes) {
    RdpMachine m;
    m.run(RdpList()
              .set_color_image(0, 0, 64, kImage)
              .set_scissor(0, 0, 64 << 2, 32 << 2)
              .fill_mode()
              .fill_rectangle(8, 8, 0, 0));
    ASSERT_EQ(rdp_globals.fetch.rdp_stop_flag, 1) << "a 4-bit fill stops";
    m.run(RdpList().set_fill_color(0x12345678).sync_full(), 0x4000);
    EXPECT_FALSE(m.raised(MiInterruptBit::DP));
    EXPECT_EQ(rdp_globals.regs.fill_color, 0u);
    EXPECT_EQ(m.dp_reg(DpReg::START), 0x4010u);
    EXPECT_EQ(m.dp_reg(DpReg::CURRENT), 0x4010u);
    EXPECT_EQ(m.dp_reg(DpReg::END), 0x4010u);
}

TEST(DpCommandFetch, UnassignedCommandNumbersAreEightByteNoOps) {
    RdpMachine m;
    RdpList list;
    for (u32 number : {0x01u, 0x07u, 0x10u, 0x23u, 0x31u}) list.command(number << 24, 0xFFFFFFFF);
    list.set_fill_color(0x5A5A5A5A);
    m.run(list);
    EXPECT_EQ(rdp_globals.regs.fill_color, 0x5A5A5A5Au);
    EXPECT_EQ(rdp_globals.fetch.buffer.command_write_index, 0u);
}
