/*
 * Checks how the PIF answers controller, EEPROM and clock commands packed into a 64-byte block. A
 * frame is a tx count, an rx count, the tx bytes (command first) and room for the reply, and each
 * frame moves the walk to the next channel. The SI write stores the block and the SI read runs the
 * walk, so answers show up only in the block read back. A refused command leaves its reply bytes
 * alone and gets bit 7 set in the byte at frame start plus tx count. The last byte of the block is
 * the control byte that enables the walk.
 */
#include <gtest/gtest.h>

#include <string>

#include "periph/si/pif_fixture.h"
#include "support/null_host.h"

using namespace pif_test;

namespace {

// Controller 3 (channel 2) is plugged in with a memory pak; ports 2 and 4 are empty.
MachineConfig config_with_port3() {
    MachineConfig config = headless_config();
    config.ports[2].present = 1;
    config.ports[2].pak_type = PakType::MemoryPak;
    return config;
}

// Gives the RTC test a repeatable time, Monday 21 December 2026, 23:59:07. std::tm counts years
// from 1900 and months from 0, hence the subtraction and the 11.
std::tm fixed_clock() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 21;
    t.tm_wday = 1;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 7;
    return t;
}

}  // namespace

// The expected blocks are whole 64-byte images, so a stray change anywhere in the block fails, not
// just a wrong reply.
TEST(PifCommands, WalkOverFrames) {
    struct Case {
        const char* name;
        PifBlock in;
        PifBlock out;
    };
    // The second case traced: byte 0 skips channel 0, and the frame at byte 1 asks channel 1 for
    // buttons. That port is empty, so 0x04 becomes 0x84 and the walk resumes at byte 4, in the
    // unused reply area. The 0xFF bytes there do not consume a channel, so the frame at byte 8 is
    // channel 2, whose answer 05 00 01 reports the memory pak.
    const Case cases[] = {
        {"status on four channels: port 1 always present, absent ports answer zeros",
         pif_block({0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0x01,
                    0x03, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}),
         pif_block({0x01, 0x03, 0x00, 0x05, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01,
                    0x03, 0x00, 0x05, 0x00, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFE})},
        {"buttons on channel 1 flag the rx byte; the walk goes on at the reply area, padding keeps the channel",
         pif_block({0x00, 0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
         pif_block({0x00, 0x01, 0x84, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0xFF, 0x05, 0x00, 0x01, 0xFE})},
        {"zero tx bytes and bit-6 bytes skip a channel each; channel 4 is the cartridge",
         pif_block({0x00, 0x40, 0x7F, 0x00, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}),
         pif_block({0x00, 0x40, 0x7F, 0x00, 0x01, 0x03, 0x00, 0x00, 0x80, 0x00, 0xFE})},
        {"status beyond channel 4 and an unknown command are errors",
         pif_block({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x08, 0xFF, 0xFE}),
         pif_block({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x83, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x81, 0x08, 0xFF, 0xFE})},
        {"0xFE as tx byte ends the walk", pif_block({0xFE, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF}),
         pif_block({0xFE, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF})},
        {"0xFE as rx byte ends the walk", pif_block({0x01, 0xFE, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00}),
         pif_block({0x01, 0xFE, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00})},
        {"padding up to the control byte ends the walk", pif_block({}, 0x01, 0xFF), pif_block({}, 0x01, 0xFF)},
        {"a control byte other than 0x01 runs nothing and keeps its bit 7",
         pif_block({0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}, 0x80),
         pif_block({0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}, 0x80)},
    };
    // One machine serves every case, which works because each exchange overwrites all 64 bytes,
    // control byte included.
    DevicePtr device = make_device(config_with_port3());
    for (const Case& c : cases) EXPECT_EQ(pif_exchange(device.get(), c.in), c.out) << c.name;
}

// A frame whose data or reply would leave the block must change nothing: the block reads back as
// sent, and the SI registers differ only by the effects of the DMA itself.
TEST(PifCommands, FramesThatDoNotFitStayInsidePifRam) {
    struct Case {
        const char* name;
        u32 at;
        std::initializer_list<u8> frame;
    };
    // The first frame starts at 58, so its command is byte 60 and its 4 reply bytes would be 61 to
    // 64, one too many. With an rx count of 0x40 the reply would span 3 to 66. A tx count of 0x3F
    // at byte 40 puts data up to byte 104. At byte 62 the rx count would be the control byte.
    const Case cases[] = {
        {"reply reaching past byte 63", 58, {0x01, 0x04, 0x00}},
        {"rx length 0x40", 0, {0x01, 0x40, 0x00}},
        {"tx data reaching past byte 63", 40, {0x3F, 0x01, 0x00}},
        {"frame starting at byte 62", 62, {0x01}},
    };
    DevicePtr device = make_device();
    Device* d = device.get();
    for (const Case& c : cases) {
        // The 0xFF fill is padding that the walk passes over, so it reaches a frame placed late in
        // the block while still on the first channel.
        PifBlock in = pif_block({}, 0x01, 0xFF);
        std::copy(c.frame.begin(), c.frame.end(), in.begin() + c.at);
        in[63] = 0x01;
        si_write_block(d, in);
        u32 regs_before[kSiRegisterCount];
        std::memcpy(regs_before, d->si.regs, sizeof regs_before);
        // The read is spelled out here instead of using si_read_block() because the register
        // snapshot has to fall between the write and the read.
        bus_store_word(d, SI_DRAM_ADDR, kAnswerAt);
        regs_before[SiReg::DRAM_ADDR] = kAnswerAt;
        bus_store_word(d, SI_PIF_ADDR_RD64B, 0);
        EXPECT_EQ(std::memcmp(d->ri.rdram + kAnswerAt, in.data(), 64), 0) << c.name;
        // The DRAM address and this status bit are the two changes allowed. The bit is already set
        // by the write DMA, so the OR keeps the expectation right either way.
        regs_before[SiReg::STATUS] |= kSiStatusInterrupt;
        EXPECT_EQ(std::memcmp(regs_before, d->si.regs, sizeof regs_before), 0) << c.name;
    }
}

TEST(PifCommands, WalkClearsBit7OfTheControlByteInPifRamOnly) {
    DevicePtr device = make_device();
    Device* d = device.get();
    si_write_block(d, pif_block({0xFE}));
    // The masked store puts 0x81 into byte 63 of PIF RAM without touching the command copy, which
    // still holds 0x01. The read therefore runs the walk and clears bit 7, turning 0x81 into 0x01
    // in RAM.
    bus_store_word_masked(d, 0x1FC007FC, 0x00000081, 0x000000FF);
    EXPECT_EQ(si_read_block(d)[63], 0x01);
    EXPECT_EQ(d->si.command_copy[63], 0x01);
}

TEST(PifCommands, ButtonsComeFromControllerOneUnderTheWindowOrAreZero) {
    const PifBlock request = pif_block({0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    {
        DevicePtr device = make_device();
        // Input is set even though the machine has no window, so the zeros in the answer come from
        // the missing window and not from idle controls.
        device->si.input = {0x80, 0x20, 5, -3};
        EXPECT_EQ(bytes_at(pif_exchange(device.get(), request), 3, 4), (std::vector<u8>{0, 0, 0, 0}));
    }
    // Declared before the device, so it is destroyed after the machine that was configured with
    // its address.
    HostWindow window;
    DevicePtr device = make_device(windowed_config(&window));
    device->si.input = {0x80, 0x20, 5, -3};
    // The stick axes are signed bytes, so -3 is sent as 0xFD.
    EXPECT_EQ(bytes_at(pif_exchange(device.get(), request), 3, 4), (std::vector<u8>{0x80, 0x20, 0x05, 0xFD}));
}

// A block is 8 bytes, so 0x200 bytes hold blocks 0 to 63 and 0x800 bytes hold 0 to 255, which
// covers any one-byte block number. The larger size has no refused case for that reason.
TEST(PifCommands, EepromBlocksAndStatusBySize) {
    struct Case {
        const char* name;
        u32 size;  // 0: no EEPROM
        u8 block;
        bool served;
    };
    const Case cases[] = {
        {"4 kbit, first block", 0x200, 0, true},  {"4 kbit, block 63", 0x200, 63, true},
        {"4 kbit, block 64", 0x200, 64, false},   {"16 kbit, block 64", 0x800, 64, true},
        {"16 kbit, block 255", 0x800, 255, true}, {"no EEPROM", 0, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> eeprom(c.size);
        for (size_t k = 0; k < eeprom.size(); ++k) eeprom[k] = static_cast<u8>(k * 7);
        MachineConfig config = headless_config();
        config.eeprom = c.size ? eeprom.data() : nullptr;
        config.eeprom_size = c.size;
        DevicePtr device = make_device(config);
        Device* d = device.get();
        const std::vector<u8> before = eeprom;

        // Channel 4: status, then an EEPROM read of the block.
        PifBlock answer =
            pif_exchange(d, pif_block({0x00, 0x00,    0x00, 0x00, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0x02, 0x08,
                                       0x04, c.block, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFE}));
        // The middle byte tells the sizes apart: 0xC0 for 0x800 bytes, 0x80 for 0x200. A machine
        // without EEPROM also answers 0x80, so status alone does not show that one exists.
        EXPECT_EQ(bytes_at(answer, 7, 3), (std::vector<u8>{0x00, static_cast<u8>(c.size == 0x800 ? 0xC0 : 0x80), 0x00}))
            << c.name;
        if (c.served) {
            EXPECT_EQ(bytes_at(answer, 12, 1)[0], 0x04) << c.name;
            EXPECT_EQ(bytes_at(answer, 14, 8),
                      std::vector<u8>(eeprom.begin() + c.block * 8, eeprom.begin() + c.block * 8 + 8))
                << c.name;
        } else {
            EXPECT_EQ(answer[12], 0x84) << c.name;  // bit 7 of byte i + tx
            EXPECT_EQ(bytes_at(answer, 14, 8), std::vector<u8>(8, 0xEE)) << c.name;
        }

        // An EEPROM write of the same block.
        answer = pif_exchange(
            d, pif_block({0x00, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, c.block, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xFE}));
        std::vector<u8> expected = before;
        if (c.served) {
            for (u32 k = 0; k < 8; ++k) expected[c.block * 8u + k] = static_cast<u8>(k + 1);
            EXPECT_EQ(answer[16], 0x00) << c.name;
        } else {
            // The write frame starts at byte 4 with a tx count of 10, so the error flag lands on
            // byte 14. That is the seventh data byte, holding 7, which becomes 0x87.
            EXPECT_EQ(answer[14], 7 | 0x80) << c.name;
            EXPECT_EQ(answer[16], 0xEE) << c.name;
        }
        // The machine works directly on this vector, so comparing all of it also shows that
        // neighbouring blocks were not written.
        EXPECT_EQ(eeprom, expected) << c.name;
    }
}

// Only the status frame sits on channel 4. The clock reads come after it on higher channels and
// are still handled, whereas a status command there would be refused.
TEST(PifCommands, RtcStatusControlBlockAndClock) {
    DevicePtr device = make_device();
    device->si.rtc_clock = fixed_clock;
    PifBlock in = pif_block({0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x06, 0xFF, 0xFF, 0xFF},  //
                            0x01, 0xFF);
    const u8 read_block[3][4] = {{0x02, 0x09, 0x07, 0x02}, {0x02, 0x09, 0x07, 0x00}, {0x02, 0x09, 0x07, 0x01}};
    // Each read frame takes 13 bytes: two counts, two tx bytes and nine reply bytes. The three
    // start at 10, 23 and 36, which puts the end marker at 49.
    for (u32 n = 0; n < 3; ++n) std::memcpy(in.data() + 10 + 13 * n, read_block[n], 4);
    in[49] = 0xFE;
    PifBlock out = pif_exchange(device.get(), in);
    EXPECT_EQ(bytes_at(out, 7, 3), (std::vector<u8>{0x00, 0x10, 0x00}));
    // In order: second, minute, hour with 0x80 added (0x23 becomes 0xA3), day, weekday, month,
    // year, century and a zero. Monday is 0 here although tm_wday gives 1.
    EXPECT_EQ(bytes_at(out, 14, 9), (std::vector<u8>{0x07, 0x59, 0xA3, 0x21, 0x00, 0x12, 0x26, 0x20, 0x00}));
    EXPECT_EQ(bytes_at(out, 27, 9), (std::vector<u8>{0x02, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(out[38], 0x87);  // block 1 is refused: the command byte carries the flag
    EXPECT_EQ(bytes_at(out, 40, 9), std::vector<u8>(9, 0xFF));
}

// Each decimal pair becomes one byte, so 1999 is split into 0x99 and 0x19. Weekdays count from
// Monday: tm_wday 0, a Sunday, turns into 6, and 6 turns into 5.
TEST(PifCommands, RtcClockBytesAreBcd) {
    struct Case {
        int year, month, day, weekday, hour, minute, second;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {1999, 12, 31, 5, 0, 0, 0, {0x00, 0x00, 0x80, 0x31, 0x04, 0x12, 0x99, 0x19, 0x00}},
        {2000, 1, 2, 0, 12, 34, 56, {0x56, 0x34, 0x92, 0x02, 0x06, 0x01, 0x00, 0x20, 0x00}},  // Sunday
        {2024, 6, 15, 6, 9, 5, 59, {0x59, 0x05, 0x89, 0x15, 0x05, 0x06, 0x24, 0x20, 0x00}},   // Saturday
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_wday = c.weekday;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        u8 out[9];
        pif_rtc_clock_bytes(t, out);
        EXPECT_EQ(std::vector<u8>(out, out + 9), c.bytes) << c.year << "-" << c.month << "-" << c.day;
    }
}
