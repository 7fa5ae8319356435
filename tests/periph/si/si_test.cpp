/*
 * Checks the SI registers, the 64-byte DMA between RDRAM and PIF RAM, and processor access to the
 * PIF ROM and RAM. A DMA finishes inside the store that starts it, so status, interrupt and data
 * are examined straight afterwards with nothing clocked. Commands are kept twice: a DMA write
 * fills both PIF RAM and command_copy, while a processor store changes PIF RAM alone. The walk
 * reads its commands from the copy, so the two can differ on purpose.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "periph/si/pif_fixture.h"

using namespace pif_test;

namespace {

bool si_pending(Device* device) { return (load(device, MI_INTR) & MiInterruptBit::SI) != 0; }

}  // namespace

// The two DMA address registers act as triggers and read back 0, whereas the DRAM address and the
// reserved words keep what was stored.
TEST(Si, DmaRegistersReadZeroAndStatusWritesAcknowledge) {
    DevicePtr device = make_device();
    Device* d = device.get();
    bus_store_word(d, SI_DRAM_ADDR, 0x00123450);
    EXPECT_EQ(load(d, SI_DRAM_ADDR), 0x00123450u);
    bus_store_word_masked(d, SI_DRAM_ADDR, 0xAB000000, 0xFF000000);
    EXPECT_EQ(load(d, SI_DRAM_ADDR), 0xAB123450u);
    bus_store_word(d, 0x04800008, 0x11111111);  // reserved words are plain storage
    EXPECT_EQ(load(d, 0x04800008), 0x11111111u);

    bus_store_word(d, SI_DRAM_ADDR, kCommandsAt);
    bus_store_word(d, SI_PIF_ADDR_WR64B, 0x1FC007C0);
    EXPECT_EQ(load(d, SI_PIF_ADDR_WR64B), 0u);
    EXPECT_EQ(load(d, SI_STATUS), 0x1000u);
    EXPECT_TRUE(si_pending(d));
    // The write itself acknowledges, whatever its value: even 0 clears both the status bit and the
    // MI interrupt.
    bus_store_word(d, SI_STATUS, 0);
    EXPECT_EQ(load(d, SI_STATUS), 0u);
    EXPECT_FALSE(si_pending(d));

    bus_store_word(d, SI_PIF_ADDR_RD64B, 0x1FC007C0);
    EXPECT_EQ(load(d, SI_PIF_ADDR_RD64B), 0u);
    EXPECT_EQ(load(d, SI_STATUS), 0x1000u);
    EXPECT_TRUE(si_pending(d));
}

TEST(Si, DmaUsesTheLow29BitsOfTheDramAddressAndKeepsByteOrder) {
    DevicePtr device = make_device();
    Device* d = device.get();
    for (u32 k = 0; k < 64; ++k) d->ri.rdram[0x3000 + k] = static_cast<u8>(k + 1);
    d->ri.rdram[0x3000 + 63] = 0x00;  // no commands: a plain copy each way
    // Masking with 0x1FFFFFFF turns 0xA0003000 into 0x3000, and 0x80004000 further down into
    // 0x4000.
    bus_store_word(d, SI_DRAM_ADDR, 0xA0003000);
    bus_store_word(d, SI_PIF_ADDR_WR64B, 0);
    EXPECT_EQ(load(d, 0x1FC007C0), 0x01020304u);
    // Offset 0x38 holds bytes 57 to 60, which is 0x39 to 0x3C, most significant first.
    EXPECT_EQ(load(d, 0x1FC007F8), 0x393A3B3Cu);
    EXPECT_EQ(std::memcmp(d->si.command_copy, d->ri.rdram + 0x3000, 64), 0);
    bus_store_word(d, SI_DRAM_ADDR, 0x80004000);
    bus_store_word(d, SI_PIF_ADDR_RD64B, 0);
    EXPECT_EQ(std::memcmp(d->ri.rdram + 0x4000, d->ri.rdram + 0x3000, 64), 0);
}

TEST(Si, TransfersReachingPastRdramStopAtItsEnd) {
    DevicePtr device = make_device();
    Device* d = device.get();
    // SiDevice follows RDRAM in the machine record: bytes past the end would land in its first fields.
    const size_t guarded = offsetof(SiDevice, regs);
    // The snapshot stops before regs because the stores below change the registers legitimately.
    std::vector<u8> before(reinterpret_cast<u8*>(&d->si), reinterpret_cast<u8*>(&d->si) + guarded);

    // These leave room for 32 bytes, 4 bytes and none; the last address is the highest 64-byte
    // block that 29 bits can reach.
    for (u32 address : {0x007FFFE0u, 0x007FFFFCu, 0x00800000u, 0x1FFFFFC0u}) {
        bus_store_word(d, SI_DRAM_ADDR, address);
        bus_store_word(d, SI_PIF_ADDR_RD64B, 0);
        EXPECT_EQ(std::memcmp(before.data(), &d->si, guarded), 0) << std::hex << address;
    }

    // In the other direction only 32 source bytes exist, so the second half of PIF RAM has to keep
    // its 0x5A.
    std::memset(d->si.pif_ram, 0x5A, 64);
    std::memset(d->ri.rdram + 0x7FFFE0, 0x11, 32);
    bus_store_word(d, SI_DRAM_ADDR, 0x007FFFE0);
    bus_store_word(d, SI_PIF_ADDR_WR64B, 0);
    for (u32 k = 0; k < 64; ++k) EXPECT_EQ(d->si.pif_ram[k], k < 32 ? 0x11 : 0x5A) << k;
}

TEST(Pif, RomWindowReadsTheImageBigEndianAndZerosPastItsEnd) {
    std::vector<u8> rom(0x100);
    for (size_t k = 0; k < rom.size(); ++k) rom[k] = static_cast<u8>(k ^ 0xA5);
    MappedFile file{rom.data(), rom.size(), nullptr, -1};
    MachineConfig config = headless_config();
    config.pif_rom = &file;
    DevicePtr device = make_device(config);
    Device* d = device.get();
    EXPECT_EQ(load(d, 0x1FC00000), 0xA5A4A7A6u);
    EXPECT_EQ(load(d, 0x1FC000FC), 0x59585B5Au);
    EXPECT_EQ(load(d, 0x1FC00100), 0u);
    // This is the last word before PIF RAM begins at 0x1FC007C0.
    EXPECT_EQ(load(d, 0x1FC007BC), 0u);
    // Writes to the ROM are dropped without an interrupt.
    bus_store_word(d, 0x1FC00000, 0x12345678);
    EXPECT_EQ(load(d, 0x1FC00000), 0xA5A4A7A6u);
    EXPECT_FALSE(si_pending(d));
}

TEST(Pif, SeedWordReadSetsTheStatusWordThatOffset3CShows) {
    DevicePtr device = make_device();
    Device* d = device.get();
    pif_ram_store_seed(&d->si, 0x12063F);
    // The filler lets the next load tell the two sources apart: 0x77777777 would mean that it came
    // from RAM.
    std::memset(d->si.pif_ram + 0x3C, 0x77, 4);
    EXPECT_EQ(load(d, 0x1FC007FC), 0u);  // the status word, not the RAM bytes
    EXPECT_EQ(load(d, 0x1FC007E4), 0x0012063Fu);
    // The load of the seed word just before this is what changed the status from 0 to 0x80, so
    // these loads cannot be reordered.
    EXPECT_EQ(load(d, 0x1FC007FC), 0x80u);
    EXPECT_EQ(load(d, 0x1FC007F8), 0x00000000u);
}

TEST(Pif, ProcessorStoresInterruptAtOnceAndNeverFeedTheCommandWalk) {
    DevicePtr device = make_device();
    Device* d = device.get();
    si_write_block(d, pif_block({0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}));
    // Clears the interrupt left by the DMA, so the one seen below comes from the processor store.
    bus_store_word(d, SI_STATUS, 0);
    std::vector<u8> copy(d->si.command_copy, d->si.command_copy + 64);

    bus_store_word_masked(d, 0x1FC007C0, 0x00AB0000, 0x00FF0000);
    EXPECT_TRUE(si_pending(d));
    EXPECT_EQ(load(d, SI_STATUS), 0x1000u);
    // The mask selects byte 1 only, so 01 03 00 FF becomes 01 AB 00 FF.
    EXPECT_EQ(load(d, 0x1FC007C0), 0x01AB00FFu);
    EXPECT_EQ(std::memcmp(copy.data(), d->si.command_copy, 64), 0);

    // The walk answers the copy, not the stored word.
    PifBlock answer = si_read_block(d);
    // The walk used the rx count 3 from the copy and wrote only the three reply bytes, which is
    // why 0xAB is still in place beside a valid status answer.
    EXPECT_EQ(bytes_at(answer, 0, 6), (std::vector<u8>{0x01, 0xAB, 0x00, 0x05, 0x00, 0x00}));
}
