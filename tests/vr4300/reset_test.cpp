// Cold reset, the exception flush and the first uncached fetches from the boot ROM.
#include <gtest/gtest.h>

#include "support/vr4300_harness.h"

namespace {

TEST(Vr4300Reset, CountReadsPinTheResetEntryAndUncachedFetches) {
    Vr4300Harness h = Vr4300Harness::boot_rom("vr4300/programs/count_at_reset");
    h.run(10'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.reg(8), 22u) << h.dump();
    EXPECT_EQ(h.reg(9), 42u);
    EXPECT_EQ(h.reg(10), 62u);
    EXPECT_EQ(h.reg(11), 82u);
}

TEST(Vr4300Reset, ResetStateAndVector) {
    Vr4300Harness h = Vr4300Harness::boot_rom("vr4300/programs/count_at_reset");
    h.step(1);
    Vr4300Device* vr = h.vr();
    EXPECT_EQ(vr->signals & kSignalColdReset, 0u);
    EXPECT_EQ(h.cp0(Cp0::Status), 0x00400006u);  // BEV, ERL, EXL
    EXPECT_EQ(h.cp0(Cp0::Random), 31u);
    EXPECT_EQ(h.cp0(Cp0::Config), 0x7006E460u);
    EXPECT_EQ(vr->next_fetch_pc, 0xFFFFFFFFBFC00000u);
    EXPECT_EQ(vr->stall_count, 2u);
    EXPECT_EQ(vr->flush, 1u);
    for (u32 fault :
         {vr->writeback.common.fault, vr->result.common.fault, vr->decode.common.fault, vr->fetch.common.fault})
        EXPECT_EQ(fault, kFaultColdReset);
}

// After the entry's two stall cycles the fault-aware WB entry runs for exactly five passes; the fifth
// clears the flush flag.
TEST(Vr4300Reset, FlushDrainsInExactlyFiveFaultAwarePasses) {
    Vr4300Harness h = Vr4300Harness::boot_rom("vr4300/programs/count_at_reset");
    h.step(1);
    std::vector<u64> pass_cycles;
    u32 passes = h.vr()->flush_passes;
    for (u64 cycle = 2; cycle < 400 && h.vr()->flush; ++cycle) {
        h.step(1);
        if (h.vr()->flush_passes != passes) {
            pass_cycles.push_back(cycle);
            passes = h.vr()->flush_passes;
        }
    }
    EXPECT_EQ(h.vr()->flush, 0u);
    // Passes at 4 and 5 (after the two stall cycles), then one per uncached fetch of 40 cycles.
    EXPECT_EQ(pass_cycles, (std::vector<u64>{4, 5, 45, 85, 125}));
    h.step(200);
    EXPECT_EQ(h.vr()->flush_passes, 5u);
}

}  // namespace
