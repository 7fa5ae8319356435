// The single-thread loop and the VR4300 thread's loop do stalled groups and quiet RCP cycles at once.
// Run so, a program must leave the machine exactly as the same loop run one unit of work at a time
// leaves it: every register, every countdown, every interrupt line and every byte of RDRAM, also where
// it reads the countdowns from the VI, PI and MI registers while the quiet runs pass.
#include <gtest/gtest.h>

#include <cstring>

#include "core/run_loop.h"
#include "core/two_thread.h"
#include "support/boot_machine.h"
#include "support/vr4300_harness.h"

namespace {

constexpr u32 kFields = 3;

// Ends the run at the end of the kFields-th field.
template <class Units>
struct UntilFields : Units {
    static inline u32 fields_left = 0;
    static void vi_event(Device* d) {
        const bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (field_ends && --fields_left == 0) throw RunLoopQuit{};
    }
};

// The real machine's units, called one cycle at a time: no quiet runs.
struct OneByOne {
    static void vr4300_cycle(Device* d) { MachineComponents::vr4300_cycle(d); }
    static bool rsp_halted(Device* d) { return MachineComponents::rsp_halted(d); }
    static void rsp_step(Device* d) { MachineComponents::rsp_step(d); }
    static void ai_event(Device* d) { MachineComponents::ai_event(d); }
    static void pi_event(Device* d) { MachineComponents::pi_event(d); }
};

// The VR4300 thread's loop alone, deterministic: the RCP thread's batch is done at each of its meetings.
template <class C>
struct RcpBatchAtMeetings : C {
    static Meeting rendezvous(Device* d) {
        try {
            for (u32 tick = 0; tick < kBatchRcpCycles; ++tick) {
                if (!C::rsp_halted(d)) C::rsp_step(d);
                C::vi_event(d);
            }
        } catch (const RunLoopQuit&) {
            return Meeting::Left;
        }
        return Meeting::WentOn;
    }
};

enum class Loop { SingleThread, Vr4300Thread };
constexpr Loop kLoops[] = {Loop::SingleThread, Loop::Vr4300Thread};

template <class C>
void run_fields(Device* d, Loop loop) {
    C::fields_left = kFields;
    if (loop == Loop::Vr4300Thread) {
        machine_run_vr4300_thread_with<RcpBatchAtMeetings<C>>(d);  // sets the emulation's mode itself
        return;
    }
    HostFpState host;
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    machine_run_single_thread_with<C>(d);
    machine_fp_state_restore(&host);
}

void expect_same_machine(const Device* quiet, const Device* one_by_one) {
    const Vr4300Device& a = quiet->vr4300;
    const Vr4300Device& b = one_by_one->vr4300;
    for (u32 r = 0; r < kRegFileSize; ++r) EXPECT_EQ(a.regs[r], b.regs[r]) << "register-file entry " << r;
    EXPECT_EQ(a.stall_count, b.stall_count);
    EXPECT_EQ(a.mi.intr, b.mi.intr);
    EXPECT_EQ(a.fetch.common.pc, b.fetch.common.pc);
    EXPECT_EQ(quiet->ai.countdown, one_by_one->ai.countdown);
    EXPECT_EQ(quiet->pi.dma_countdown, one_by_one->pi.dma_countdown);
    EXPECT_EQ(quiet->vi.field_countdown, one_by_one->vi.field_countdown);
    EXPECT_EQ(quiet->pi.registers[PiReg::STATUS], one_by_one->pi.registers[PiReg::STATUS]);
    EXPECT_EQ(quiet->rcp_quiet.granted, 0u);  // the loop left nothing uncounted
    EXPECT_EQ(std::memcmp(quiet->ri.rdram, one_by_one->ri.rdram, kRdramSize), 0);
    for (u32 i = 0; i < 512; ++i) {
        EXPECT_EQ(a.dcache[i].tag, b.dcache[i].tag) << "data-cache line " << i;
        EXPECT_EQ(a.dcache[i].data[0], b.dcache[i].data[0]) << "data-cache line " << i;
        EXPECT_EQ(a.dcache[i].data[1], b.dcache[i].data[1]) << "data-cache line " << i;
    }
}

}  // namespace

TEST(QuietRuns, ReadingTheCountdownsWhileStallsPassGivesWhatCycleByCycleGives) {
    for (const Loop loop : kLoops) {
        SCOPED_TRACE(loop == Loop::SingleThread ? "single-thread loop" : "VR4300 thread's loop");
        Vr4300Harness quiet = Vr4300Harness::rdram("core/programs/quiet_runs");
        Vr4300Harness one_by_one = Vr4300Harness::rdram("core/programs/quiet_runs");
        run_fields<UntilFields<MachineComponents>>(quiet.device(), loop);
        run_fields<UntilFields<OneByOne>>(one_by_one.device(), loop);
        ASSERT_TRUE(one_by_one.idle()) << "the program did not finish its rounds";
        // The program saw the line advance, a DMA busy and done, and IP7.
        EXPECT_NE(one_by_one.rdram_word(0x300000), one_by_one.rdram_word(0x300000 + 95 * 16));
        EXPECT_EQ(one_by_one.rdram_word(0x300004) & PiStatus::DMA_BUSY, PiStatus::DMA_BUSY);
        EXPECT_EQ(one_by_one.rdram_word(0x300000 + 95 * 16 + 8) & MiInterruptBit::PI, MiInterruptBit::PI);
        EXPECT_EQ(one_by_one.rdram_word(0x300000 + 95 * 16 + 12) & kCauseCompareLine, kCauseCompareLine);
        expect_same_machine(quiet.device(), one_by_one.device());
    }
}

TEST(QuietRuns, TheBenchmarkCartridgeLeavesTheMachineAsCycleByCycle) {
    if (std::string(ORVEX_BENCH_CART).empty()) GTEST_SKIP() << "the benchmark cartridge was not built";
    for (const Loop loop : kLoops) {
        SCOPED_TRACE(loop == Loop::SingleThread ? "single-thread loop" : "VR4300 thread's loop");
        BootImages quiet(read_file(ORVEX_BENCH_CART));
        BootImages one_by_one(read_file(ORVEX_BENCH_CART));
        ASSERT_FALSE(quiet.cart.empty()) << ORVEX_BENCH_CART << " is missing";
        DevicePtr a = make_device(quiet.config(headless_config()));
        DevicePtr b = make_device(one_by_one.config(headless_config()));
        run_fields<UntilFields<MachineComponents>>(a.get(), loop);
        run_fields<UntilFields<OneByOne>>(b.get(), loop);
        expect_same_machine(a.get(), b.get());
    }
}
