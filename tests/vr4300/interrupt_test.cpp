// Interrupts: the timer from an idle loop, an MI interrupt enabled by an MTC0 of Status, Cause writes,
// and Cause updates racing with a line driven from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/mi.h"
#include "support/vr4300_harness.h"

namespace {

constexpr u32 kResults = 0x200000;

u64 cause_now(Vr4300Device* vr) { return std::atomic_ref<u64>(vr4300_cause(vr)).load(); }

}  // namespace

TEST(Interrupt, CompareMatchWakesTheIdleLoop) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/interrupt_compare_idle");
    h.run(100'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    ASSERT_EQ(h.rdram_doubleword(kResults), 0u) << "no interrupt yet";
    h.step(200);  // Compare = Count + 40: the match comes within 80 cycles
    h.run(100'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.rdram_doubleword(kResults), 0xFFFFFFFF80008000ull) << h.dump();  // BD, IP7, ExcCode 0
    EXPECT_EQ(h.cp0(Cp0::Cause) & 0xFFFFFFFF, 0x80008000u);
    EXPECT_EQ(h.rdram_doubleword(kResults + 8), h.rdram_doubleword(kResults + 0x10)) << "EPC = the idle branch";
    EXPECT_EQ(h.cp0(Cp0::Status) & kStatusEXL, kStatusEXL);
}

// The Cause write of 0 must leave the MI line up, and the enabling MTC0 is itself interrupted when it
// reaches DC: EPC points at it, and it runs again after ERET (IE and IM2 set once more).
TEST(Interrupt, MtcOfStatusEnablingAPendingInterruptIsInterruptedAndRunsAgain) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/interrupt_mtc0_enable");
    mi_raise_interrupt(h.vr(), MiInterruptBit::SP);
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x20), 1u) << "interrupts taken" << h.dump();
    EXPECT_EQ(h.rdram_doubleword(kResults), h.rdram_doubleword(kResults + 0x10)) << "EPC = the enabling MTC0";
    EXPECT_EQ(h.rdram_doubleword(kResults + 8) & 0xB000FFFF, 0x400u) << "Cause: IP2, ExcCode 0, no BD";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x18), 0x401u) << "Status after ERET: the MTC0 ran again";
    EXPECT_EQ(cause_now(h.vr()) & kCauseMiLine, 0u) << "the handler masked the source";
}

// A host thread toggles the 64DD line while the processor takes exception after exception and writes
// Cause in its handler. Every change the thread makes must stay as it left it.
TEST(Interrupt, CauseLineToggledFromAnotherThreadIsNeverLost) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/interrupt_cause_race");
    Vr4300Device* vr = h.vr();
    h.step(20'000);  // into the exception loop
    std::atomic<bool> stop{false};
    std::atomic<u64> lost{0};
    std::atomic<u64> toggles{0};
    std::thread host([&] {
        for (u64 i = 0; !stop.load(); ++i) {
            const bool set = (i & 1) == 0;
            if (set) {
                cause_set_bits(vr, kCauseDdLine);
            } else {
                cause_clear_bits(vr, kCauseDdLine);
            }
            for (int k = 0; k < 20; ++k) {
                if (((cause_now(vr) & kCauseDdLine) != 0) != set) lost.fetch_add(1);
            }
            toggles.fetch_add(1);
        }
    });
    // Run until both sides have done plenty, whatever the scheduling (within a generous time limit).
    const u64 before = h.rdram_doubleword(kResults);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((h.rdram_doubleword(kResults) < before + 50'000 || toggles.load() < 200'000) &&
           std::chrono::steady_clock::now() < limit) {
        h.step(1000);
    }
    stop.store(true);
    host.join();
    EXPECT_EQ(lost.load(), 0u);
    EXPECT_GE(toggles.load(), 200'000u);
    EXPECT_GE(h.rdram_doubleword(kResults), before + 50'000) << "exceptions taken meanwhile" << h.dump();
}

// Software writes only IP0 and IP1 of Cause. So an MTC0 of 0 keeps a pending Compare match (a handler's
// read-modify-write of Cause cannot lose a timer interrupt that came meanwhile), IP0 and IP1 raise an
// interrupt once enabled, and BD, CE, ExcCode and IP2-IP7 never take a written value.
TEST(Interrupt, CauseWritesChangeOnlyTheSoftwareBits) {
    constexpr u64 kMatchSoon = 200, kMatchNever = static_cast<u64>(-2);
    struct Case {
        const char* name;
        u64 first, second, compare_offset;
        u64 after_first, after_second;  // Cause as MFC0 reads it
        bool interrupt;
    };
    const Case cases[] = {
        {"0 with Compare matched", 0, 0, kMatchSoon, 0x8000, 0x8000, true},
        {"0x300", 0x300, 0x300, kMatchNever, 0x300, 0x300, true},
        {"0x300 then 0", 0x300, 0, kMatchNever, 0x300, 0, false},
        {"all ones", 0xFFFFFFFF, 0xFFFFFFFF, kMatchNever, 0x300, 0x300, true},
        {"all ones, then all but IP0-IP1, Compare matched", 0xFFFFFFFF, 0xFFFFFCFF, kMatchSoon, 0x8300, 0x8000, true},
    };
    for (const Case& c : cases) {
        Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/interrupt_cause_writes");
        h.set_rdram_doubleword(0x1000, c.first);
        h.set_rdram_doubleword(0x1008, c.second);
        h.set_rdram_doubleword(0x1010, c.compare_offset);
        h.run(100'000);
        ASSERT_TRUE(h.idle()) << c.name << "\n" << h.dump();
        const u64 before = c.compare_offset == kMatchSoon ? kCauseCompareLine : 0;
        EXPECT_EQ(h.rdram_doubleword(kResults), before) << c.name;
        EXPECT_EQ(h.rdram_doubleword(kResults + 8), c.after_first) << c.name;
        EXPECT_EQ(h.rdram_doubleword(kResults + 0x10), c.after_second) << c.name;
        EXPECT_EQ(h.rdram_doubleword(kResults + 0x18), c.interrupt ? 1u : 2u) << c.name << "\n" << h.dump();
        if (c.interrupt) {
            EXPECT_EQ(h.rdram_doubleword(kResults + 0x20), c.after_second) << c.name << ": IP bits, ExcCode 0, no BD";
            EXPECT_EQ(h.rdram_doubleword(kResults + 0x28), h.rdram_doubleword(kResults + 0x30))
                << c.name << ": EPC = the enabling MTC0";
        }
    }
}

TEST(Interrupt, PendingWhileExlIsTakenAtTheFirstInstructionAfterEret) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/interrupt_after_eret");
    mi_raise_interrupt(h.vr(), MiInterruptBit::SP);
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x10), 1u) << "interrupts taken";
    EXPECT_EQ(h.rdram_doubleword(kResults), h.rdram_doubleword(kResults + 8)) << "EPC = the first instruction";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x18), 7u);
}
