// The processor drives the drive: the seek's interrupt taken through Cause IP3, a block read by PI DMA on
// the production schedule of three processor cycles to two co-processor cycles, and a routine run from
// the IPL ROM window.
#include "core/run_loop.h"
#include "periph/dd/dd_fixture.h"
#include "support/vr4300_harness.h"

using namespace dd_test;

TEST(DdFromProcessor, SeekInterruptBlockReadAndIplRoutine) {
    const FullDisk disk;
    const std::vector<u8> ipl = load_program("periph/dd/programs/ipl");
    ASSERT_EQ(ipl.size(), 0x1000u);
    MachineConfig config = headless_config();
    config.dd_ipl = ipl.data();
    config.dd_ipl_size = ipl.size();
    config.dd_disk = disk.bytes().data();
    config.dd_disk_size = disk.bytes().size();
    Vr4300Harness h = Vr4300Harness::rdram("periph/dd/programs/read_block", config);
    Device* d = h.device();
    for (u64 cycles = 0; !h.idle() && cycles < 6'000'000; cycles += 3) {
        vr4300_advance_cycle(&d->vr4300);
        machine_rcp_cycle(d);
        vr4300_advance_cycle(&d->vr4300);
        machine_rcp_cycle(d);
        vr4300_advance_cycle(&d->vr4300);
    }
    ASSERT_TRUE(h.idle()) << h.dump();

    constexpr u32 kResults = 0x200000;
    EXPECT_EQ(h.rdram_doubleword(kResults), 1u) << "interrupts taken";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x8) & 0xFF7C, 0x800u) << "Cause in the handler: IP3, ExcCode 0";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x10) & kCauseDdLine, 0u) << "the acknowledge lowered the line";
    EXPECT_EQ(h.rdram_word(kResults + 0x20), 0x1D1E0A5Eu) << "the IPL routine's marker";
    const std::vector<u8> block(d->ri.rdram + 0x300000, d->ri.rdram + 0x300000 + kBlockBytes158);
    EXPECT_EQ(block, disk_bytes(kTrack158, kBlockBytes158));
    EXPECT_EQ(d->dd.regs[DdReg::SECTOR_COUNTER], 86u);
}
