// The coprocessor-unusable exception.
#include <gtest/gtest.h>

#include "support/vr4300_harness.h"

namespace {
constexpr u32 kResults = 0x200000;
}  // namespace

TEST(Exception, FloatingPointInstructionWithCu1ClearIsCoprocessorUnusable) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/exception_cop_unusable");
    h.run(100'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    const u64 cause = h.rdram_doubleword(kResults);
    EXPECT_EQ(cause & 0x3000007C, 0x1000002Cu) << std::hex << cause;  // ExcCode 11, CE 1
    EXPECT_EQ(cause & 0x80000000, 0u) << "not in a delay slot";
    EXPECT_EQ(h.rdram_doubleword(kResults + 8), h.rdram_doubleword(kResults + 0x10)) << "EPC = the add.s";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x18), 0x12345678u) << "the add.s did not execute";
}

// The load in the last word of a mapped page misses the TLB in DC during the flush after the fetch of
// the next word raised its own TLB exception. The older load wins with its own EPC and refill vector,
// and after both handlers have run the load's value arrives.
TEST(Exception, OlderDataTlbExceptionOvertakesAFetchTlbException) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/exception_overtakes_fetch");
    h.set_rdram_word(0x100000, 0xCAFEF00D);
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    ASSERT_EQ(h.rdram_doubleword(0x210008), 2u) << h.dump_memory(kResults, 0x60);
    struct Record {
        u64 vector, epc, bad_vaddr, exc_code;
    };
    const Record expected[] = {
        {1, 0x0FFC, 0x400000, 2},  // the load: refill vector, EPC = the load
        {3, 0x1000, 0x1000, 2},    // then the fetch: invalid page, general vector
    };
    for (u32 n = 0; n < 2; ++n) {
        const u32 at = kResults + 32 * n;
        EXPECT_EQ(h.rdram_doubleword(at), expected[n].vector) << n;
        EXPECT_EQ(h.rdram_doubleword(at + 8), expected[n].epc) << n;
        EXPECT_EQ(h.rdram_doubleword(at + 16), expected[n].bad_vaddr) << n;
        EXPECT_EQ((h.rdram_doubleword(at + 24) >> 2) & 31, expected[n].exc_code) << n;
    }
    EXPECT_EQ(h.rdram_word(0x210000), 0xCAFEF00Du) << "the load was not lost";
}

TEST(Exception, EretLeavesErrorLevelFirstThenExceptionLevel) {
    Vr4300Harness h = Vr4300Harness::boot_rom("vr4300/programs/exception_eret_erl");
    h.run(100'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.rdram_doubleword(0x210000), 0x00400002u) << "ERL cleared, EXL kept";
    EXPECT_EQ(h.rdram_doubleword(0x210008), 0x00400000u) << "EXL cleared";
    EXPECT_EQ(h.rdram_doubleword(0x210010), 0u) << "a word after ERET ran";
}

TEST(Exception, WatchTrapsTheSelectedAccessKindOnTheWatchedDoubleword) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/exception_watch");
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    ASSERT_EQ(h.rdram_doubleword(0x210018), 2u) << h.dump_memory(kResults, 0x40);
    for (u32 n = 0; n < 2; ++n) {
        EXPECT_EQ(h.rdram_doubleword(kResults + 16 * n), h.rdram_doubleword(0x210008 + 8 * n)) << "EPC " << n;
        EXPECT_EQ((h.rdram_doubleword(kResults + 16 * n + 8) >> 2) & 31, 23u) << "ExcCode " << n;
    }
    EXPECT_EQ(h.rdram_doubleword(0x210000), 0x11112222u) << "the watched load ran again";
    EXPECT_EQ(h.rdram_word(0x300000), 0x11112222u) << "the watched store ran again";
}

TEST(Exception, DelaySlotExceptionsReportTheBranch) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/exception_delay_slot");
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    struct Case {
        u64 vector;
        u32 branch_slot;
        u32 exc_code;
    };
    const Case cases[] = {{3, 0, 11}, {1, 8, 2}};  // coprocessor unusable, TLB refill on a load
    for (u32 n = 0; n < 2; ++n) {
        const u32 at = kResults + 24 * n;
        EXPECT_EQ(h.rdram_doubleword(at), cases[n].vector) << n;
        EXPECT_EQ(h.rdram_doubleword(at + 8), h.rdram_doubleword(0x210000 + cases[n].branch_slot)) << "EPC " << n;
        const u64 cause = h.rdram_doubleword(at + 16);
        EXPECT_EQ(cause & 0x8000007C, 0x80000000u | (cases[n].exc_code << 2)) << "BD and ExcCode " << n;
    }
}
