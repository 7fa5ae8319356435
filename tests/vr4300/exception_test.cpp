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
