// Whole machines in two-thread mode. The mode promises exact work per batch and that a batch's effects
// reach the other thread's next batch, not identity with the single-thread loop: the cycle at which the
// processor sees an RCP-side interrupt or halt may differ. So programs end as they end single-threaded,
// and where the two halves act at once on the same state (IMEM, the DP registers), every outcome is
// one the machine could reach one thread at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "rdp/rdp_fixture.h"
#include "rsp/rsp_program.h"
#include "support/frame_reader.h"
#include "support/threads.h"
#include "support/vr4300_harness.h"

using namespace rspasm;

// The tenth field's interrupt comes at the end of the run: single-threaded the loop stops before the
// processor can take it, two-threaded the VR4300 thread may still take it in its last batch.
TEST(TwoThreadMachine, AVideoInterruptHandlerCountsTheFields) {
    for (RunThreads threads : {RunThreads::One, RunThreads::Two}) {
        Vr4300Harness h = Vr4300Harness::rdram("machine/programs/vi_count");
        run_within(std::chrono::seconds(300), [&] { run_fields(h.device(), 10, threads); });
        const u64 counted = h.reg(16);
        if (threads == RunThreads::One) {
            EXPECT_EQ(counted, 9u);
        } else {
            EXPECT_TRUE(counted == 9 || counted == 10) << counted;
        }
    }
}

// The processor loads microcode by DMA, starts the RSP and polls MI_INTR for its break.
TEST(TwoThreadMachine, MicrocodeStartedByTheProcessorEndsAsSingleThreaded) {
    for (RunThreads threads : {RunThreads::One, RunThreads::Two}) {
        Vr4300Harness h = Vr4300Harness::rdram("rsp/programs/start_microcode");
        Device* d = h.device();
        run_within(std::chrono::seconds(300), [&] { run_fields(d, 3, threads); });
        ASSERT_TRUE(h.idle()) << h.dump();
        EXPECT_EQ(static_cast<u32>(h.reg(16)), 0x13355779u) << h.dump();  // s0: the microcode's sum
        EXPECT_EQ(static_cast<u32>(h.reg(17)), 0x12345678u);              // s1: the vector store's copy
        EXPECT_EQ(static_cast<u32>(h.reg(18)), 0x43u);                    // s2: halted, broke, interrupt on break
        EXPECT_EQ(d->vr4300.mi.intr & MiInterruptBit::SP, MiInterruptBit::SP);
        EXPECT_TRUE(rsp_halted(&d->rsp));
    }
}

namespace {

constexpr u32 kImemWord0 = kSpMemRegionStart + 0x1000;
constexpr u32 kFlips = 100000;
const u32 kVadd = vop(16, 3, 3, 2, 0);  // VADD v3, v3, v2
const u32 kAddiu = addiu(1, 1, 1);      // ADDIU r1, r1, 1

// The processor's side rewrites IMEM word 0 on every cycle, between the two instructions.
struct ImemFlipper {
    static inline std::atomic<u32> flips{0};
    static void vr4300_cycle(Device* d) {
        const u32 n = flips.load(std::memory_order_relaxed);
        if (n == kFlips) return;
        bus_store_word(d, kImemWord0, n % 2 ? kAddiu : kVadd);
        flips.store(n + 1, std::memory_order_relaxed);
    }
    static void ai_event(Device*) {}
    static void pi_event(Device*) {}
};

// The real RSP on the RCP side, until the flipping is over.
struct RspUntilFlipped : MachineComponents {
    static void vi_event(Device*) {
        if (ImemFlipper::flips.load(std::memory_order_relaxed) == kFlips) throw RunLoopQuit{};
    }
};

}  // namespace

// The RSP loops over IMEM 0 while the processor flips the word: each time the RSP runs it, it runs one
// whole instruction, so only r1 and v3 ever change, and every lane of v3 alike.
TEST(TwoThreadMachine, AnImemWordRewrittenWhileTheRspRunsItRunsAsOneInstructionOrTheOther) {
    DevicePtr device = make_device();
    Device* d = device.get();
    RspDevice* rsp = &d->rsp;
    rsp_load_imem(d, 0, {kAddiu, (2u << 26) | 0, nop()});  // X; J 0; NOP
    std::fill(std::begin(rsp->vu.vr[2]), std::end(rsp->vu.vr[2]), u16{1});
    rsp_start(d);
    ImemFlipper::flips = 0;
    run_within(std::chrono::seconds(300), [&] { EXPECT_EQ((run_two_threads<RspUntilFlipped, ImemFlipper>(d)), 0); });
    EXPECT_EQ(ImemFlipper::flips, kFlips);
    // Which of the two the RSP met, and how often, depends on how the threads were scheduled (and v3 may
    // wrap): only that it ran the word at all is certain.
    EXPECT_TRUE(rsp->regs[1] != 0 || rsp->vu.vr[3][0] != 0) << "the RSP ran the word";
    for (u32 r = 2; r < 32; ++r) EXPECT_EQ(rsp->regs[r], 0u) << "r" << r;
    for (u32 v = 0; v < 32; ++v) {
        if (v == 2 || v == 3) continue;
        for (u32 lane = 0; lane < 8; ++lane) EXPECT_EQ(rsp->vu.vr[v][lane], 0u) << "v" << v << " lane " << lane;
    }
    for (u32 lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(rsp->vu.vr[2][lane], 1u);
        EXPECT_EQ(rsp->vu.vr[3][lane], rsp->vu.vr[3][0]) << lane;
    }
    EXPECT_LE(rsp_result_pc(rsp->wb.result), 8u);
}

namespace {

constexpr u32 kListA = 0x1000, kListB = 0x1008;  // one fill rectangle each, side by side
constexpr u32 kFrame = 0x10000, kFrameWidth = 32;
constexpr int kEndWrites = 1000;

// The processor's side announces list B through the bus every 16 cycles, 1000 times.
struct ProcessorEnds {
    static inline std::atomic<int> left{0};
    static inline u64 cycles = 0;
    static void vr4300_cycle(Device* d) {
        if (++cycles % 16 != 0 || left.load(std::memory_order_relaxed) == 0) return;
        bus_store_word(d, kDpRegionStart + 4 * DpReg::START, kListB);
        bus_store_word(d, kDpRegionStart + 4 * DpReg::END, kListB + 8);
        left.fetch_sub(1, std::memory_order_relaxed);
    }
    static void ai_event(Device*) {}
    static void pi_event(Device*) {}
};

// The RSP announces list A 1000 times by MTC0 and breaks; the run ends when both sides are done.
struct RspEnds : MachineComponents {
    static void vi_event(Device* d) {
        if (::rsp_halted(&d->rsp) && ProcessorEnds::left.load(std::memory_order_relaxed) == 0) throw RunLoopQuit{};
    }
};

}  // namespace

// Whatever order the two threads' START and END writes take, each END processes whole commands of the
// two lists one END at a time: both rectangles are drawn and nothing else.
TEST(TwoThreadMachine, DpEndWrittenFromBothThreadsProcessesOneListAtATime) {
    RdpMachine m;
    m.run(RdpList()
              .set_color_image(0, 2, kFrameWidth, kFrame)
              .set_scissor(0, 0, kFrameWidth << 2, 8 << 2)
              .fill_mode()
              .set_fill_color(0xF801F801));
    m.write_words(kListA, RdpList().fill_rectangle(7 << 2, 3 << 2, 0, 0).data());         // x 0-7, y 0-3
    m.write_words(kListB, RdpList().fill_rectangle(31 << 2, 3 << 2, 16 << 2, 0).data());  // x 16-31
    rsp_load_imem(m.d, 0,
                  {ori(1, 0, kEndWrites), ori(2, 0, kListA), ori(3, 0, kListA + 8), mtc0(2, 8), mtc0(3, 9),
                   addiu(1, 1, 0xFFFF), bne(1, 0, 0xFFFC), nop(), brk(), nop()});
    rsp_start(m.d);
    ProcessorEnds::left = kEndWrites;
    run_within(std::chrono::seconds(300), [&] { EXPECT_EQ((run_two_threads<RspEnds, ProcessorEnds>(m.d)), 0); });
    EXPECT_EQ(m.d->rsp.regs[1], 0u) << "the RSP made all its writes";
    EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 0);
    EXPECT_EQ(rdp_globals.fetch.buffer.command_write_index, 0u) << "every list ended on a command boundary";
    u32 wrong = 0;
    for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < kFrameWidth; ++x) {
            const bool drawn = y <= 3 && (x <= 7 || x >= 16);
            wrong += load_be16(m.rdram() + kFrame + 2 * (y * kFrameWidth + x)) != (drawn ? 0xF801 : 0);
        }
    }
    EXPECT_EQ(wrong, 0u);
}
