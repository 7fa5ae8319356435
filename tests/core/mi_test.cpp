#include "core/mi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/machine.h"
#include "support/threads.h"

namespace {

constexpr u32 MI_MODE = 0x04300000;
constexpr u32 MI_VERSION = 0x04300004;
constexpr u32 MI_INTR = 0x04300008;
constexpr u32 MI_INTR_MASK = 0x0430000C;

u32 load(Device* device, u32 address) { return bus_load(device, address); }

bool line(Device* device) { return (vr4300_cause(&device->vr4300) & kCauseMiLine) != 0; }

}  // namespace

TEST(Machine, StateRightAfterConstruction) {
    DevicePtr device = make_device();
    Device* d = device.get();
    EXPECT_EQ(load(d, MI_VERSION), 0x01010101u);
    EXPECT_EQ(load(d, MI_MODE), 0x00000080u);
    EXPECT_EQ(load(d, MI_INTR), 0u);
    EXPECT_EQ(load(d, MI_INTR_MASK), 0u);
    const u32 ri[] = {0x0000000E, 0x00000040, 0, 0x00000014, 0x00063634, 0, 0, 0};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(load(d, 0x04700000 + 4 * i), ri[i]) << i;
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(load(d, 0x03F00000 + 4 * i), 0u) << i;
    EXPECT_TRUE(rsp_halted(&d->rsp));
    EXPECT_EQ(d->vi.field_countdown, 1041667u);
    EXPECT_EQ(d->debugger_socket, 0);
    EXPECT_EQ(d->multithread, 0);
    // Every component record points back at the machine.
    EXPECT_EQ(d->vr4300.device, d);
    EXPECT_EQ(d->ai.device, d);
    EXPECT_EQ(d->dd.device, d);
    EXPECT_EQ(d->pi.device, d);
    EXPECT_EQ(d->ri.device, d);
    EXPECT_EQ(d->si.device, d);
    EXPECT_EQ(d->vi.device, d);
    EXPECT_EQ(d->rdp.device, d);
    EXPECT_EQ(d->rsp.device, d);
    EXPECT_EQ(d->bus.vr4300, &d->vr4300);
    EXPECT_EQ(d->bus.ri, &d->ri);
}

TEST(Mi, ModeWritesAreRebuiltFromTheWrittenWord) {
    struct Case {
        u32 written;
        u32 stored;
    };
    const Case cases[] = {
        {0x0000007F, 0x7F},  {0x00000180, 0x80},  {0x00000480, 0x80},  {0x00000280, 0x200},
        {0x00002000, 0x200}, {0x00003200, 0x000}, {0xFFFFF000, 0x000}, {0x00000000, 0x000},
    };
    DevicePtr device = make_device();
    for (const Case& c : cases) {
        bus_store_word(device.get(), MI_MODE, c.written);
        EXPECT_EQ(load(device.get(), MI_MODE), c.stored) << std::hex << c.written;
    }
}

TEST(Mi, ModeWriteIgnoresTheByteMask) {
    DevicePtr device = make_device();
    // A byte store to the lowest-addressed byte reaches the handler already masked: nothing of 0x80 survives.
    bus_store_word_masked(device.get(), MI_MODE, 0x00000080, 0xFF000000);
    EXPECT_EQ(load(device.get(), MI_MODE), 0u);
    bus_store_word_masked(device.get(), MI_MODE, 0x00000080, 0x000000FF);
    EXPECT_EQ(load(device.get(), MI_MODE), 0x80u);
}

TEST(Mi, ModeWriteAcknowledgesTheDpInterrupt) {
    DevicePtr device = make_device();
    Device* d = device.get();
    bus_store_word(d, MI_INTR_MASK, 0x800);  // set DP
    mi_raise_interrupt(&d->vr4300, MiInterruptBit::DP);
    EXPECT_TRUE(line(d));
    bus_store_word(d, MI_MODE, 0x800);
    EXPECT_EQ(load(d, MI_INTR), 0u);
    EXPECT_FALSE(line(d));
}

TEST(Mi, MaskWritesApplySetAndClearPairsWithClearWinning) {
    struct Case {
        u32 written;
        u32 mask_after;
    };
    // Applied one after the other, starting from 0.
    const Case cases[] = {
        {0x002, 0x01}, {0x003, 0x00}, {0xAAA, 0x3F}, {0x003, 0x3E}, {0x555, 0x00},
        {0x020, 0x04}, {0xFFF, 0x00}, {0x808, 0x22}, {0x400, 0x02},
    };
    DevicePtr device = make_device();
    for (const Case& c : cases) {
        bus_store_word(device.get(), MI_INTR_MASK, c.written);
        EXPECT_EQ(load(device.get(), MI_INTR_MASK), c.mask_after) << std::hex << c.written;
    }
}

TEST(Mi, ProcessorLineFollowsIntrAndMask) {
    DevicePtr device = make_device();
    Device* d = device.get();
    Vr4300Device* vr = &d->vr4300;

    bus_store_word(d, MI_INTR_MASK, 0x080);  // enable VI
    mi_raise_interrupt(vr, MiInterruptBit::VI);
    EXPECT_EQ(load(d, MI_INTR), 0x08u);
    EXPECT_TRUE(line(d));
    mi_clear_interrupt(vr, MiInterruptBit::VI);
    EXPECT_EQ(load(d, MI_INTR), 0u);
    EXPECT_FALSE(line(d));

    mi_raise_interrupt(vr, MiInterruptBit::AI);  // not enabled
    EXPECT_EQ(load(d, MI_INTR), 0x04u);
    EXPECT_FALSE(line(d));
    bus_store_word(d, MI_INTR_MASK, 0x020);  // enable AI: the line rises at once
    EXPECT_TRUE(line(d));
    bus_store_word(d, MI_INTR_MASK, 0x010);  // disable AI: it falls
    EXPECT_FALSE(line(d));

    // Other Cause bits are untouched by the line.
    vr4300_cause(vr) = 0x8000 | kCauseDdLine;
    bus_store_word(d, MI_INTR_MASK, 0x020);
    EXPECT_EQ(vr4300_cause(vr), 0x8000 | kCauseDdLine | kCauseMiLine);
}

TEST(Mi, AProcessorStoreToIntrDoesNotRecomputeTheLine) {
    DevicePtr device = make_device();
    Device* d = device.get();
    bus_store_word(d, MI_INTR_MASK, 0x002);  // enable SP
    bus_store_word(d, MI_INTR, 0x01);
    EXPECT_EQ(load(d, MI_INTR), 0x01u);
    EXPECT_FALSE(line(d));
    mi_raise_interrupt(&d->vr4300, MiInterruptBit::SP);
    EXPECT_TRUE(line(d));
    bus_store_word(d, MI_INTR, 0x00);
    EXPECT_EQ(load(d, MI_INTR), 0u);
    EXPECT_TRUE(line(d));
}

TEST(Mi, VersionIsAPlainRegister) {
    DevicePtr device = make_device();
    bus_store_word_masked(device.get(), MI_VERSION, 0x00AB0000, 0x00FF0000);
    EXPECT_EQ(load(device.get(), MI_VERSION), 0x01AB0101u);
}

TEST(Ri, RegistersStoreMaskedBytes) {
    DevicePtr device = make_device();
    Device* d = device.get();
    bus_store_word_masked(d, 0x0470000C, 0x12000000, 0xFF000000);  // byte store to RI_SELECT
    EXPECT_EQ(load(d, 0x0470000C), 0x12000014u);
    bus_store_word(d, 0x03F00024, 0xFFFFFFFF);  // the tenth RDRAM register
    EXPECT_EQ(load(d, 0x03F00024), 0xFFFFFFFFu);
    EXPECT_EQ(load(d, 0x04700000), 0x0000000Eu);  // RI_MODE unchanged
}

namespace {

// Two threads pass it together, the last to arrive running `check` first while the other waits.
class PairBarrier {
public:
    template <class Check>
    void pass(Check check) {
        const u32 phase = phase_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) == 1) {
            check();
            arrived_.store(0, std::memory_order_relaxed);
            phase_.store(phase + 1, std::memory_order_release);
            return;
        }
        while (phase_.load(std::memory_order_acquire) == phase) std::this_thread::yield();
    }

private:
    std::atomic<u32> arrived_{0}, phase_{0};
};

}  // namespace

// Two-thread mode: the RCP thread raises and clears the VI interrupt while the processor's thread
// enables and disables it and acknowledges it, a million updates in all. The two start each round
// together, so that a raise meets an enabling mask write, each computing the line from a word the other
// is changing; once both are done the line must be as MI_INTR & MI_INTR_MASK say. A bit each thread
// raises only at the end is never lost to the other's updates.
TEST(Mi, UpdatesFromTwoThreadsLoseNoBitAndLeaveTheLineAsIntrAndMaskSay) {
    DevicePtr device = make_device();
    Device* d = device.get();
    Vr4300Device* vr = &d->vr4300;
    constexpr int kRounds = 200000;
    PairBarrier barrier;
    int wrong_lines = 0;
    const auto nothing = [] {};
    const auto check = [&] { wrong_lines += line(d) != ((vr->mi.intr & vr->mi.intr_mask) != 0); };
    run_within(std::chrono::seconds(300), [&] {
        std::thread rcp([&] {
            for (int round = 0; round < kRounds; ++round) {
                barrier.pass(nothing);
                mi_raise_interrupt(vr, MiInterruptBit::VI);
                barrier.pass(check);
                mi_clear_interrupt(vr, MiInterruptBit::VI);
                mi_raise_interrupt(vr, MiInterruptBit::VI);
            }
            mi_raise_interrupt(vr, MiInterruptBit::AI);
        });
        std::thread processor([&] {
            for (int round = 0; round < kRounds; ++round) {
                barrier.pass(nothing);
                bus_store_word(d, MI_INTR_MASK, 0x080);  // set VI
                barrier.pass(check);
                bus_store_word(d, MI_INTR_MASK, 0x040);  // clear VI
                bus_store_word(d, 0x04400010, 0);        // VI_V_CURRENT: acknowledge
            }
            bus_store_word(d, MI_INTR_MASK, 0x080);
            mi_raise_interrupt(vr, MiInterruptBit::SI);
        });
        rcp.join();
        processor.join();
    });
    EXPECT_EQ(wrong_lines, 0) << "of " << kRounds << " rounds";
    const u32 intr = load(d, MI_INTR);
    EXPECT_EQ(intr & ~MiInterruptBit::VI, MiInterruptBit::AI | MiInterruptBit::SI);
    EXPECT_EQ(load(d, MI_INTR_MASK), MiInterruptBit::VI);
    EXPECT_EQ(line(d), (intr & MiInterruptBit::VI) != 0);
}
