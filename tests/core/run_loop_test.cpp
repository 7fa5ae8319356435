/*
 * Drives the single-thread loop and the bare RCP cycle on a fresh device and checks their timing.
 * The order of work is read from a log with one letter per unit, V for a VR4300 cycle and S for an
 * RSP step. Countdowns are set by hand and then stepped one RCP cycle at a time, and the last
 * tests cover the quit flag and the SIMD control word around the field event.
 */
#include "core/run_loop.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <string>

#include "support/machine.h"
#include "support/null_host.h"
#include "support/run_recorder.h"

namespace {

// The real machine's RCP side with a VR4300 that only counts its cycles.
struct CountingVr4300 : MachineComponents {
    // Static and not reset by any run, so a further test that counts with it must zero it first.
    static inline int cycles = 0;
    static void vr4300_cycle(Device*) { ++cycles; }
};

std::string run_recorded(Device* d, int rcp_cycles) {
    RunRecorder::start(rcp_cycles);
    EXPECT_EQ(machine_run_single_thread_with<RunRecorder>(d), 1);
    return RunRecorder::log;
}

}  // namespace

TEST(RunLoop, ClocksThreeVr4300CyclesToTwoRcpCycles) {
    DevicePtr device = make_device();
    device->rsp.regs[kRspRegSp + SpReg::STATUS] = 0;  // running
    // The loop repeats V R V R V, so the second pair's V follows the first pair's last V directly:
    // four RCP cycles take five V.
    EXPECT_EQ(run_recorded(device.get(), 4), "VSAPIVSAPIVVSAPIVSAPI");
}

TEST(RunLoop, SkipsTheRspStepWhileHalted) {
    DevicePtr device = make_device();
    EXPECT_EQ(run_recorded(device.get(), 4), "VAPIVAPIVVAPIVAPI");
}

TEST(RunLoop, OverOneFieldPeriodTheVr4300Advances1562502Cycles) {
    DevicePtr device = make_device();
    // Stop at the first RCP cycle of the second period and count the VR4300 cycles since the first.
    run_recorded(device.get(), 1041668 + 1);
    size_t vr4300 = 0;
    for (char c : RunRecorder::log) vr4300 += c == 'V';
    EXPECT_EQ(RunRecorder::log.substr(0, 2), "VA");
    // 1041669 RCP cycles are 520834 pairs and one more: 3 * 520834 + 1 = 1562503 V, less the one
    // before the first RCP cycle.
    EXPECT_EQ(vr4300 - 1, 1562502u);
}

TEST(RunLoop, ACountdownArmedWithNFiresOnRcpCycleNPlusOne) {
    DevicePtr device = make_device();
    Device* d = device.get();
    d->vi.field_countdown = 10;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        machine_rcp_cycle(d);
        EXPECT_EQ(d->vr4300.mi.intr & MiInterruptBit::VI, 0u) << cycle;
    }
    machine_rcp_cycle(d);
    EXPECT_EQ(d->vr4300.mi.intr & MiInterruptBit::VI, MiInterruptBit::VI);
    EXPECT_EQ(d->vi.field_countdown, kViFieldCountdown);  // re-armed
}

TEST(RunLoop, ACountdownThatFindsNothingToDoWraps) {
    DevicePtr device = make_device();
    Device* d = device.get();
    d->ai.countdown = 0;
    d->pi.dma_countdown = 0;
    machine_rcp_cycle(d);
    EXPECT_EQ(d->ai.countdown, ~u64{0});
    EXPECT_EQ(d->pi.dma_countdown, ~u64{0});
    // The wrapped value just counts down again, so the event is not due on each following cycle.
    machine_rcp_cycle(d);
    EXPECT_EQ(d->ai.countdown, ~u64{0} - 1);
}

TEST(RunLoop, TheQuitFlagEndsTheLoopAtTheNextFieldWithNoFurtherCycle) {
    HostWindow window;
    window.quit = true;
    DevicePtr device = make_device(windowed_config(&window));
    Device* d = device.get();
    // Zero makes the first RCP cycle end the field.
    d->vi.field_countdown = 0;

    EXPECT_EQ(machine_run_single_thread_with<CountingVr4300>(d), 1);
    EXPECT_EQ(CountingVr4300::cycles, 1);  // V, then the RCP cycle whose field event quits
    EXPECT_EQ(d->vr4300.mi.intr, 0u);      // the field's interrupt is never raised
}

TEST(RunLoop, TheFieldEventKeepsTheSimdControlWord) {
    DevicePtr device = make_device();
    const u32 entry = _mm_getcsr();
    for (u32 mode : {0x1F80u, 0x9FC0u, 0x7F80u}) {
        _mm_setcsr(mode);
        vi_field_work(&device->vi);
        // The mask drops the low six bits, the sticky exception flags, which arithmetic may set.
        EXPECT_EQ(_mm_getcsr() & 0xFFC0, mode & 0xFFC0) << std::hex << mode;
    }
    _mm_setcsr(entry);
}
