// The processor drives the RSP: microcode written to RDRAM, copied into IMEM by SP DMA, started
// through SP_STATUS, waited for on MI_INTR, results read from DMEM, all on the production schedule of
// three processor cycles to two co-processor cycles.
#include <gtest/gtest.h>

#include "core/run_loop.h"
#include "support/vr4300_harness.h"

TEST(RspFromProcessor, MicrocodeLoadedByDmaRunsAndReportsThroughMiIntr) {
    Vr4300Harness h = Vr4300Harness::rdram("rsp/programs/start_microcode");
    Device* d = h.device();
    u64 cycles = 0;
    while (!h.idle() && cycles < 3'000'000) {
        vr4300_advance_cycle(&d->vr4300);
        machine_rcp_cycle_with<MachineComponents>(d);
        vr4300_advance_cycle(&d->vr4300);
        machine_rcp_cycle_with<MachineComponents>(d);
        vr4300_advance_cycle(&d->vr4300);
        cycles += 3;
    }
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(static_cast<u32>(h.reg(16)), 0x13355779u) << h.dump();  // s0
    EXPECT_EQ(static_cast<u32>(h.reg(17)), 0x12345678u);              // s1
    EXPECT_EQ(static_cast<u32>(h.reg(18)), 0x43u);                    // s2: halted, broke, interrupt on break
    EXPECT_EQ(d->vr4300.mi.intr & MiInterruptBit::SP, MiInterruptBit::SP);
    EXPECT_TRUE(rsp_halted(&d->rsp));
}
