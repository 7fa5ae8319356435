// The floating-point unit through the pipeline: edge results at FR = 1 and FR = 0, the extra cycles,
// and every operation over special operands (compared across the instruction-set levels).
#include <gtest/gtest.h>

#include <cstdio>

#include "support/vr4300_harness.h"

namespace {

constexpr u32 kResults = 0x200000;

}  // namespace

TEST(Fpu, EdgeResultsWithFrSetAndClear) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/fpu_edges");
    h.run(500'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    const ResultDoubleword cases[] = {
        {0x00, 0x0000000040700000ull, "ADD.S 1.5 + 2.25"},
        {0x08, 0x00000000BF800000ull, "NEG.S 1.0"},
        {0x10, 2, "CVT.W.S 2.5"},
        {0x18, 4, "ROUND.W.S 3.5"},
        {0x20, 0, "CEIL.W.D -0.5"},
        {0x28, 0xFFFFFFFFFFFFFFFFull, "FLOOR.L.D -0.5"},
        {0x30, 0x00000000FFFFFFFFull, "TRUNC.W.S -1.7"},
        {0x38, 0x0000000080000000ull, "CVT.W.D 1e20"},
        {0x40, 0, "C.LT.S NaN clears the condition"},
        {0x48, 0x00800000, "C.ULT.S NaN sets the condition"},
        {0x50, 0x1111222233334444ull, "ADD.W writes nothing"},
        {0x58, 0x00800000, "ADD.W leaves FCR31"},
        {0x60, 0x3FF8000000000000ull, "CVT.D.S 1.5"},
        {0x68, 0x7FF0000000000000ull, "DIV.D 1 / 0"},
        {0x70, 0x000000003FC00000ull, "SQRT.S 2.25"},
        {0x78, 0xC018000000000000ull, "MUL.D -2 x 3"},
    };
    expect_doublewords(h, kResults, cases, " (FR = 1)");
    expect_doublewords(h, kResults + 0x100, cases, " (FR = 0)");
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x180), 0x2468ACE0u) << "MFC1 f1 with FR = 0";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x188), 0x2468ACE013579BDFull) << "f1 is the upper half of f0";
}

// Count ticks once per two cycles; eight copies of an operation against eight NOPs give its extra cycles
// to within two cycles in eight, so a miscount of even one cycle per operation shows.
TEST(Fpu, ExtraCyclesOfTheOperations) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/fpu_timing");
    h.run(500'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    const i64 nop_cycles = 2 * static_cast<i64>(h.rdram_doubleword(kResults));
    struct Case {
        u32 offset;
        i64 extra;
        const char* what;
    };
    const Case cases[] = {{0x08, 3, "ADD.S"},   {0x10, 8, "MUL.D"},   {0x18, 58, "DIV.D"},
                          {0x20, 29, "SQRT.S"}, {0x28, 2, "CVT.S.D"}, {0x30, 0, "NEG.S"}};
    for (const Case& c : cases) {
        const i64 cycles = 2 * static_cast<i64>(h.rdram_doubleword(kResults + c.offset)) - nop_cycles;
        EXPECT_NEAR(static_cast<double>(cycles), static_cast<double>(8 * c.extra), 2.0) << c.what;
    }
}

TEST(Fpu, SpecialOperandsProgramDigest) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/fpu_special_digest");
    h.run(50'000'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    const u64 words = h.rdram_doubleword(kResults - 8);
    ASSERT_EQ(words, 16u * 16u * 9u + 16u * 34u);
    u64 d = 0xCBF29CE484222325ull;
    for (u32 i = 0; i < words; ++i) d = (d ^ h.rdram_doubleword(kResults + 8 * i)) * 0x100000001B3ull;
    std::printf("digest fpu-special-operands %016llx\n", static_cast<unsigned long long>(d));
    // Per operand i: 16 pairs (i, j) of 9 results (ADD.D SUB.D MUL.D DIV.D, the same in S, compare bits),
    // then 34 results of the unary operations.
    auto at = [&h](u32 i, u32 j, u32 k) { return h.rdram_doubleword(kResults + 8 * (i * (16 * 9 + 34) + j * 9 + k)); };
    EXPECT_EQ(at(1, 1, 1), 0u) << "-0 - -0 = +0";
    EXPECT_EQ(at(1, 0, 0), 0u) << "-0 + +0 = +0";
    EXPECT_EQ(at(14, 15, 0), 0x7FF8000000000ABCull) << "two NaNs: the first, quieted";
    EXPECT_EQ(at(15, 14, 0), 0xFFF8000000012345ull);
    EXPECT_EQ(at(14, 15, 4), 0x7FC00ABCull) << "singles: the first NaN, quieted";
    EXPECT_EQ(at(5, 2, 3), 0x7FF0000000000000ull) << "1 / smallest denormal = +inf";
}

TEST(Fpu, ControlRegisterForwardingAndBranches) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/fpu_moves");
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    const ResultDoubleword cases[] = {
        {0x00, 0, "BC1T right after CTC1 sees the new condition"},
        {0x08, 0, "CFC1 of FCR0 after CTC1"},
        {0x10, 0x00800F03, "C.EQ.D after CTC1 keeps the other bits"},
        {0x18, 1, "BC1FL not taken nullifies its delay slot"},
        {0x20, 2, "BC1TL taken runs its delay slot"},
        {0x28, 0x00000F03, "C.F.S clears only the condition"},
    };
    expect_doublewords(h, 0x210000, cases);
}
