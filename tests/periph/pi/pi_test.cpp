/*
 * Checks PI registers, cartridge DMA and the ROM window through bus loads and stores on a
 * simulated machine. A length write normally only arms a transfer; clocking RCP events then runs
 * its countdown until the PI interrupt rises, so the tests clock the machine before they judge
 * RDRAM or the advanced addresses. Destination bytes are often preset to 0xEE so that copied and
 * untouched ranges can be told apart. The cases cover length rounding, clipping at the end of the
 * ROM and of RDRAM, acknowledgement, replaced transfers and the disk drive's address ranges.
 */
#include <cstring>

#include "periph/pi/pi_support.h"

using namespace pi_test;

// The register holds the byte count minus one, so 7 means p = 8 and 4 + 101 = 105 cycles. The
// halving truncates: 6 gives p = 7 and 104 cycles, and 0 gives p = 1 and just the fixed 101.
TEST(Pi, DmaCompletesHalfTheLengthPlus101CyclesAfterTheLengthWrite) {
    for (u32 length_register : {0u, 6u, 7u, 0x3Fu, 0xFFFu, 0x12345u}) {
        PiMachine m(0x20000);
        m.store(PI_DRAM_ADDR, 0x1000);
        m.store(PI_CART_ADDR, 0x10000000);
        m.store(PI_WR_LEN, length_register);
        // Bit 3 is already set while the transfer is pending, hence 0x9 and not 0x1; completion
        // drops bit 0 and leaves 0x8.
        EXPECT_EQ(m.load(PI_STATUS), 0x9u) << "busy while pending";
        const u32 p = length_register + 1;
        EXPECT_EQ(m.run_until_interrupt(), u64{(p >> 1) + 101}) << length_register;
        EXPECT_EQ(m.load(PI_STATUS), 0x8u);
        EXPECT_EQ(m.d->pi.dma_pending_length, 0u);
    }
}

// Two lengths are at work. A register value of 8 asks for 9 bytes: 16 are copied, but both address
// registers move on by 9, so a follow-up transfer would start inside the range already copied.
TEST(Pi, DmaLengthRoundsUpToEightBytesButTheAddressesAdvanceByTheWrittenLength) {
    struct Case {
        u32 length_register;
        u32 copied;
        u32 advance;
    };
    const Case cases[] = {{6, 8, 7}, {7, 8, 8}, {8, 16, 9}, {0, 8, 1}, {0x1F, 32, 32}};
    for (const Case& c : cases) {
        PiMachine m;
        // The 64 marked bytes exceed the largest copy here, 32, so the byte right after each copy
        // must still be 0xEE.
        std::memset(m.rdram() + 0x2000, 0xEE, 64);
        m.dma(0x2000, 0x10000040, c.length_register, false);
        EXPECT_EQ(std::memcmp(m.rdram() + 0x2000, m.rom.data() + 0x40, c.copied), 0) << c.length_register;
        EXPECT_EQ(m.rdram()[0x2000 + c.copied], 0xEE) << c.length_register;
        EXPECT_EQ(m.load(PI_DRAM_ADDR), 0x2000 + c.advance);
        EXPECT_EQ(m.load(PI_CART_ADDR), 0x10000040 + c.advance);
    }
}

// Each transfer asks for 16 bytes. Starting at size - 4, only 4 come from the ROM and the other 12
// keep their marker; starting at or past the end, none move, yet the DMA still completes.
TEST(Pi, RomDmaStopsAtTheEndOfTheImage) {
    struct Case {
        u32 cart_offset;
        u32 copied;
    };
    const u32 size = 0x2000;
    const Case cases[] = {{size - 4, 4}, {size, 0}, {size + 0x100, 0}, {size - 16, 16}};
    for (const Case& c : cases) {
        PiMachine m(size);
        std::memset(m.rdram() + 0x100, 0xEE, 32);
        m.dma(0x100, 0x10000000 + c.cart_offset, 15, false);
        for (u32 i = 0; i < 16; ++i) {
            const u8 expected = i < c.copied ? m.rom[c.cart_offset + i] : 0xEE;
            EXPECT_EQ(m.rdram()[0x100 + i], expected) << c.cart_offset << " byte " << i;
        }
        // dma() ends with a write of 0x2 to STATUS, which clears the 0x8 that completion left.
        EXPECT_EQ(m.load(PI_STATUS), 0x0u) << "acknowledged";
    }
}

// A ROM size of 0 makes the fixture pass a null ROM pointer. The interrupt must still rise, which
// dma() asserts, and the ROM window must read 0.
TEST(Pi, DmaWithoutACartridgeCompletesWithoutCopying) {
    PiMachine m(0);
    std::memset(m.rdram(), 0xEE, 64);
    m.dma(0, 0x10000000, 63, false);
    for (u32 i = 0; i < 64; ++i) EXPECT_EQ(m.rdram()[i], 0xEE);
    EXPECT_EQ(m.load(0x10000000), 0u);
}

// From 0x7FFFF8 only 8 bytes remain before RDRAM ends at 0x800000, while 0x10000 are requested.
// The ROM is 0x20000 bytes long, so the clipping comes from the RDRAM side and not from the end of
// the image.
TEST(Pi, DmaIntoTheEndOfRdramIsClippedAndLeavesTheRestOfTheMachineAlone) {
    PiMachine m(0x20000);
    const std::vector<u8> before = after_rdram(m.d);
    m.dma(0x7FFFF8, 0x10000000, 0xFFFF, false);
    EXPECT_EQ(std::memcmp(m.rdram() + 0x7FFFF8, m.rom.data(), 8), 0);
    EXPECT_EQ(after_rdram(m.d), before);
}

// The data is dropped but the transfer otherwise runs as usual: it completes and the DRAM address
// advances by the 64 bytes written.
TEST(Pi, DmaFromRdramToTheRomChangesNothing) {
    PiMachine m;
    const std::vector<u8> rom = m.rom;
    std::memset(m.rdram(), 0x55, 64);
    m.dma(0, 0x10000000, 63, true);
    EXPECT_EQ(m.rom, rom);
    EXPECT_EQ(m.load(PI_DRAM_ADDR), 64u);
}

TEST(Pi, StatusWritesResetAndAcknowledge) {
    struct Case {
        u32 written;
        u32 status_after;
        bool interrupt_after;
    };
    // Status 0x9 and a pending interrupt before each write. Bit 0 resets STATUS, bit 1 acknowledges;
    // 0x09 resets without acknowledging, so the interrupt stays pending.
    const Case cases[] = {{0x0, 0x9, true},  {0x1, 0x0, true}, {0x2, 0x1, false},
                          {0x3, 0x0, false}, {0x9, 0x0, true}, {0xFFFFFFFC, 0x9, true}};
    for (const Case& c : cases) {
        PiMachine m;
        // Raised by hand because the DMA's own interrupt is not due yet; without it the
        // acknowledge bit would have nothing to clear.
        mi_raise_interrupt(&m.d->vr4300, MiInterruptBit::PI);
        m.store(PI_DRAM_ADDR, 0);
        m.store(PI_CART_ADDR, 0x10000000);
        m.store(PI_WR_LEN, 7);
        m.store(PI_STATUS, c.written);
        EXPECT_EQ(m.load(PI_STATUS), c.status_after) << c.written;
        EXPECT_EQ(m.pi_interrupt(), c.interrupt_after) << c.written;
        // The pending DMA completes whatever the write did.
        m.store(PI_STATUS, 0x2);
        // The acknowledge just before is needed: a leftover interrupt would end the loop at cycle
        // 1. No event was clocked earlier, so the full countdown for 8 bytes, 4 + 101, is still
        // ahead.
        EXPECT_EQ(m.run_until_interrupt(), 4u + 101u) << c.written;
        EXPECT_EQ(m.load(PI_STATUS), 0x8u);
        EXPECT_EQ(std::memcmp(m.rdram(), m.rom.data(), 8), 0);
    }
}

// Here the length write itself finishes the transfer: the interrupt is up before any event is
// clocked, no length stays pending, and neither address register advances.
TEST(Pi, DramAddressAllOnesCompletesAtOnceWithoutCopying) {
    PiMachine m;
    m.store(PI_DRAM_ADDR, 0xFFFFFFFF);
    m.store(PI_CART_ADDR, 0x10000000);
    m.store(PI_STATUS, 0);
    m.store(PI_WR_LEN, 0xFF);
    EXPECT_TRUE(m.pi_interrupt());
    EXPECT_EQ(m.load(PI_STATUS), 0x8u);
    EXPECT_EQ(m.d->pi.dma_pending_length, 0u);
    EXPECT_EQ(m.load(PI_DRAM_ADDR), 0xFFFFFFFFu);
    EXPECT_EQ(m.load(PI_CART_ADDR), 0x10000000u);
    for (u32 i = 0; i < 0x100; ++i) ASSERT_EQ(m.rdram()[i], 0) << i;
}

// The first transfer would need 0x800 + 101 = 2149 cycles, so 50 events leave it unfinished. The
// second length write starts a fresh countdown of 8 + 101 rather than adding to the old one.
TEST(Pi, ANewLengthWriteReplacesThePendingDma) {
    PiMachine m;
    m.store(PI_DRAM_ADDR, 0);
    m.store(PI_CART_ADDR, 0x10000000);
    m.store(PI_WR_LEN, 0xFFF);
    for (int i = 0; i < 50; ++i) pi_dma_event(&m.d->pi);
    m.store(PI_WR_LEN, 15);
    EXPECT_EQ(m.run_until_interrupt(), 8u + 101u);
    EXPECT_EQ(m.load(PI_DRAM_ADDR), 16u);
    // ROM byte 16 is 16 * 7 + 3 = 115, so a zero here shows that the replaced, longer transfer
    // copied nothing. The DRAM address of 16 likewise counts only the second length.
    EXPECT_EQ(m.rdram()[16], 0);
}

TEST(Pi, RegistersReadBackAndTheRestOfTheRegionIsOpen) {
    PiMachine m;
    // The two length registers and STATUS are left out because storing to them starts a transfer
    // or acknowledges instead of keeping the value.
    const u32 writable[] = {0x04600000, 0x04600004, 0x04600014, 0x04600018, 0x0460001C,
                            0x04600020, 0x04600024, 0x04600028, 0x0460002C, 0x04600030};
    for (u32 address : writable) {
        m.store(address, 0x12345678 ^ address);
        EXPECT_EQ(m.load(address), 0x12345678 ^ address) << std::hex << address;
    }
    // A byte-lane write merges into the stored word.
    bus_store_word_masked(m.d, 0x04600014, 0x0000AB00, 0x0000FF00);
    // The stored word is 0x1654566C; replacing only the lane 0x0000FF00 with 0xAB gives
    // 0x1654AB6C.
    EXPECT_EQ(m.load(0x04600014), ((0x12345678u ^ 0x04600014u) & 0xFFFF00FFu) | 0x0000AB00u);
    // This snapshot catches an out-of-range store that lands in some PI field even though the load
    // at that address returns 0.
    const PiDevice before = m.d->pi;
    for (u32 address : {0x04600034u, 0x04600100u, 0x046FFFFCu}) {
        m.store(address, 0xFFFFFFFF);
        EXPECT_EQ(m.load(address), 0u) << std::hex << address;
    }
    EXPECT_EQ(std::memcmp(&before, &m.d->pi, sizeof(PiDevice)), 0);
}

TEST(Pi, RomWindowReadsBigEndianWordsAndIgnoresWrites) {
    PiMachine m(0x1002);  // a size that is not a multiple of 4
    EXPECT_EQ(m.load(0x10000000), load_be32(m.rom.data()));
    EXPECT_EQ(m.load(0x10000FFC), load_be32(m.rom.data() + 0xFFC));
    EXPECT_EQ(m.load(0x10000FFE), load_be32(m.rom.data() + 0xFFC)) << "word-aligned";
    EXPECT_EQ(m.load(0x10001000), 0u) << "a partial last word reads 0";
    // This is the last word below the PIF ROM at 0x1FC00000, far past the image.
    EXPECT_EQ(m.load(0x1FBFFFFC), 0u);
    const std::vector<u8> rom = m.rom;
    m.store(0x10000000, 0xFFFFFFFF);
    EXPECT_EQ(m.rom, rom);
    EXPECT_EQ(m.load(0x10000000), load_be32(m.rom.data()));
}

TEST(Pi, DiskDriveAddressesServeTheIplRomAndTheC2Area) {
    std::vector<u8> ipl(kDdIplSize);
    // The low byte of i alone repeats every 256 bytes. Mixing in i >> 9 makes neighbouring
    // 512-byte blocks differ, so a copy from the wrong block shows.
    for (u32 i = 0; i < kDdIplSize; ++i) ipl[i] = static_cast<u8>(i ^ (i >> 9));
    struct Case {
        u32 cart_addr;
        u32 length_register;
        std::vector<u8> expected;  // the first bytes RDRAM holds afterwards; 0xEE is untouched
    };
    // 0x063FFFF8 lies 8 bytes before the end of the image, so a 16-byte transfer delivers these 8
    // and leaves the next 8 at 0xEE.
    const std::vector<u8> ipl_tail(ipl.end() - 8, ipl.end());
    std::vector<u8> tail_then_untouched = ipl_tail;
    tail_then_untouched.resize(16, 0xEE);
    const Case cases[] = {
        {0x063FFFF8, 15, tail_then_untouched},                      // the rest of the 4 MB image
        {0x06000010, 7, {ipl.begin() + 0x10, ipl.begin() + 0x18}},  // from inside the image
        {0x05000000, 15, std::vector<u8>(16, 0x00)},                // the C2 area reads as zeros
        {0x05000100, 15, std::vector<u8>(16, 0xEE)},                // nothing else in the drive moves
    };
    for (const Case& c : cases) {
        PiMachine m(0x2000, nullptr, nullptr, ipl);
        std::memset(m.rdram(), 0xEE, 64);
        m.dma(0, c.cart_addr, c.length_register, false);
        EXPECT_EQ(std::vector<u8>(m.rdram(), m.rdram() + c.expected.size()), c.expected) << std::hex << c.cart_addr;
    }
    // Without an IPL ROM the drive's ROM addresses move nothing.
    PiMachine m;
    std::memset(m.rdram(), 0xEE, 16);
    m.dma(0, 0x06000000, 7, false);
    EXPECT_EQ(m.rdram()[0], 0xEE);
}

// The cart address store alone does the acknowledging; no length is written. The match is exact:
// 0x05000000 and 0x05000400 clear the line, 0x05000404 does not.
TEST(Pi, CartAddressOfTheDriveBuffersAcknowledgesTheDriveLineWhenADiskIsPresent) {
    const u8 disk[1] = {};
    struct Case {
        bool disk;
        u32 cart_addr;
        bool line_after;
    };
    // clang-format off
    const Case cases[] = {{true, 0x05000400, false}, {true, 0x05000000, false}, {true, 0x05000404, true},
                          {true, 0x10000000, true},  {false, 0x05000400, true}};
    // clang-format on
    for (const Case& c : cases) {
        // The fixture turns an empty span into a null disk pointer, and one byte is enough to
        // count as a disk since its contents are not used here.
        PiMachine m(0x2000, nullptr, nullptr, {}, c.disk ? std::span<const u8>(disk) : std::span<const u8>());
        cause_set_bits(&m.d->vr4300, kCauseDdLine);
        m.store(PI_CART_ADDR, c.cart_addr);
        EXPECT_EQ((vr4300_cause(&m.d->vr4300) & kCauseDdLine) != 0, c.line_after) << std::hex << c.cart_addr;
    }
}
