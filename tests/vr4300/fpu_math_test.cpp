/*
 * Checks the floating-point helper functions by calling them directly, without a processor around
 * them. Operands and results travel as raw bit patterns in u32 and u64, so the comparisons are
 * exact down to the sign of a zero and the payload of a NaN. The first tests pin single results
 * for arithmetic, NaN choice, conversions and comparison. The last one runs the functions over two
 * tables of special operands and folds the results into one printed digest, whose value depends on
 * the order of the calls. The tests share no state and can run in any order.
 */
#include "vr4300/fpu_math.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr u32 kOneHalfS = 0x3FC00000;  // 1.5f
// Sign bit set, biased exponent 1022, empty fraction: -(2^-1). It lies exactly halfway between -1
// and 0, which makes it a tie for the rounding cases.
constexpr u64 kMinusHalfD = 0xBFE0000000000000ull;

// FNV-1a over 64-bit values, the digest the level comparison prints.
struct Digest {
    // Starts at the FNV offset basis, so each new Digest gives the same value for the same
    // sequence of results.
    u64 h = 0xCBF29CE484222325ull;
    // Takes the value byte by byte from the low end using shifts, so the digest does not depend on
    // the byte order of the host. A 32-bit result is widened first and adds four zero bytes.
    void add(u64 v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            // The product wraps modulo 2^64, which the hash relies on. Multiplying after the XOR
            // is what makes this the 1a variant.
            h *= 0x100000001B3ull;
        }
    }
};

}  // namespace

TEST(FpuMath, ArithmeticResults) {
    EXPECT_EQ(vr4300_fpu_add_s(kOneHalfS, 0x40100000u), 0x40700000u);    // 1.5 + 2.25 = 3.75
    EXPECT_EQ(vr4300_fpu_sub_s(0x3F800000u, 0x3F800000u), 0x00000000u);  // 1 - 1 = +0
    // 2 x -3 = -6.
    EXPECT_EQ(vr4300_fpu_mul_d(0x4000000000000000ull, 0xC008000000000000ull), 0xC018000000000000ull);
    EXPECT_EQ(vr4300_fpu_div_s(0x3F800000u, 0x00000000u), 0x7F800000u);                 // 1 / +0 = +inf
    // An invalid operation on operands that are not NaN gives the default NaN, which has its sign
    // bit set here.
    EXPECT_EQ(vr4300_fpu_div_d(0x8000000000000000ull, 0x0ull), 0xFFF8000000000000ull);  // -0/0: default NaN
    EXPECT_EQ(vr4300_fpu_sqrt_d(0x4010000000000000ull), 0x4000000000000000ull);
    EXPECT_EQ(vr4300_fpu_sqrt_s(0x80000000u), 0x80000000u);  // sqrt(-0) = -0
    EXPECT_EQ(vr4300_fpu_sqrt_s(0xBF800000u), 0xFFC00000u);  // sqrt(-1): default NaN
    // Denormals are neither flushed as inputs nor as results.
    EXPECT_EQ(vr4300_fpu_add_s(0x00000001u, 0x00000001u), 0x00000002u);
    // 2^-1022, the smallest normal double, times 0.5 is 2^-1023, which a denormal holds exactly.
    EXPECT_EQ(vr4300_fpu_mul_d(0x0010000000000000ull, 0x3FE0000000000000ull), 0x0008000000000000ull);
    EXPECT_EQ(vr4300_fpu_neg_s(0x3F800000u), 0xBF800000u);
    EXPECT_EQ(vr4300_fpu_abs_d(0xFFF0000000000000ull), 0x7FF0000000000000ull);
}

// Quieting sets the top fraction bit and leaves sign and payload alone: 0x7F800123 becomes
// 0x7FC00123. With two NaNs the operand order decides, not which of them is signaling.
TEST(FpuMath, NanOperandsGiveTheFirstNanQuieted) {
    // The two NaNs differ in sign and payload, so a result shows which operand it came from.
    const u32 snan_a = 0x7F800123u, qnan_b = 0xFFC00456u, one = 0x3F800000u;
    EXPECT_EQ(vr4300_fpu_add_s(snan_a, qnan_b), 0x7FC00123u);
    EXPECT_EQ(vr4300_fpu_add_s(qnan_b, snan_a), 0xFFC00456u);
    EXPECT_EQ(vr4300_fpu_mul_s(one, snan_a), 0x7FC00123u);
    EXPECT_EQ(vr4300_fpu_sub_s(snan_a, one), 0x7FC00123u);
    const u64 snan_d = 0x7FF0000000000ABCull, qnan_d = 0xFFF800000000DEF0ull;
    EXPECT_EQ(vr4300_fpu_div_d(qnan_d, snan_d), qnan_d);
    EXPECT_EQ(vr4300_fpu_div_d(snan_d, qnan_d), 0x7FF8000000000ABCull);
    EXPECT_EQ(vr4300_fpu_sqrt_d(snan_d), 0x7FF8000000000ABCull);
    // Narrowing and widening keep the sign and the top of the payload.
    EXPECT_EQ(vr4300_fpu_s_from_d(0xFFF0000020000000ull), 0xFFC00001u);
    // The payload moves up by 29 bits, the difference between 52 and 23 fraction bits: 1 becomes
    // 0x20000000, and the quiet bit is added.
    EXPECT_EQ(vr4300_fpu_d_from_s(0x7F800001u), 0x7FF8000020000000ull);
}

// The range check applies to the rounded value: 2^31 - 0.5 fits W when rounded toward zero, but
// not when rounded up.
TEST(FpuMath, IntegerConversionsByRoundingDirection) {
    using R = FpuRounding;
    // One double with its expected result in both integer widths. The widths need separate columns
    // because a value can be out of range for W and still fit L.
    struct Case {
        u64 value;  // double
        R rounding;
        u32 w;
        u64 l;
    };
    // Out-of-range values, infinities and NaN give 0x80000000 in W and kFpuIndefinite64 in L. The
    // valid minimums -2^31 and -2^63 have those same patterns, so the result alone does not tell
    // the cases apart.
    const Case cases[] = {
        {0x4004000000000000ull, R::Nearest, 2, 2},                               // 2.5 -> 2 (ties to even)
        {0x400C000000000000ull, R::Nearest, 4, 4},                               // 3.5 -> 4
        {0x3FF8000000000000ull, R::Nearest, 2, 2},                               // 1.5 -> 2 (implicit one is odd)
        {kMinusHalfD, R::Nearest, 0, 0},                                         // -0.5 -> -0
        {0xBFE0000000000001ull, R::Nearest, 0xFFFFFFFF, ~0ull},                  // just below -0.5 -> -1
        {kMinusHalfD, R::Up, 0, 0},                                              // CEIL -0.5 -> 0
        {kMinusHalfD, R::Down, 0xFFFFFFFF, ~0ull},                               // FLOOR -0.5 -> -1
        {0x3FB999999999999Aull, R::Up, 1, 1},                                    // CEIL 0.1 -> 1
        {0xBFFB333333333333ull, R::Zero, 0xFFFFFFFF, ~0ull},                     // TRUNC -1.7 -> -1
        {0xBFFB333333333333ull, R::Down, 0xFFFFFFFE, ~1ull},                     // FLOOR -1.7 -> -2
        {0x4330000000000001ull, R::Up, 0x80000000, 0x0010000000000001ull},       // 2^52 + 1 already integral
        {0x432FFFFFFFFFFFFFull, R::Nearest, 0x80000000, 0x0010000000000000ull},  // 2^52 - 0.5 -> 2^52
        {0x41DFFFFFFFC00000ull, R::Zero, 0x7FFFFFFF, 0x7FFFFFFF},                // 2^31 - 1
        {0x41DFFFFFFFE00000ull, R::Up, 0x80000000, 0x80000000},                  // 2^31 - 0.5 up: out of W range
        {0x41DFFFFFFFE00000ull, R::Zero, 0x7FFFFFFF, 0x7FFFFFFF},
        {0xC1E0000000000000ull, R::Nearest, 0x80000000, 0xFFFFFFFF80000000ull},  // -2^31 fits W
        {0xC1E0000000100000ull, R::Up, 0x80000000, 0xFFFFFFFF80000000ull},       // -2^31 - 0.5 up
        {0xC1E0000000100000ull, R::Down, 0x80000000, 0xFFFFFFFF7FFFFFFFull},     // down: out of W range
        {0x43E0000000000000ull, R::Nearest, 0x80000000, kFpuIndefinite64},       // 2^63
        {0xC3E0000000000000ull, R::Nearest, 0x80000000, kFpuIndefinite64},       // -2^63 fits L
        {0x4415AF1D78B58C40ull, R::Nearest, 0x80000000, kFpuIndefinite64},       // 1e20
        {0x7FF0000000000000ull, R::Up, 0x80000000, kFpuIndefinite64},            // +inf
        {0x7FF8000000000001ull, R::Down, 0x80000000, kFpuIndefinite64},          // NaN
        {0x0000000000000001ull, R::Up, 1, 1},                                    // smallest denormal
        {0x8000000000000001ull, R::Up, 0, 0},
        {0x8000000000000001ull, R::Down, 0xFFFFFFFF, ~0ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vr4300_fpu_w_from_d(c.value, c.rounding), c.w) << std::hex << c.value;
        EXPECT_EQ(vr4300_fpu_l_from_d(c.value, c.rounding), c.l) << std::hex << c.value;
    }
    EXPECT_EQ(vr4300_fpu_w_from_s(0x40200000u, R::Nearest), 2u);             // CVT.W.S 2.5
    // Together with 2.5 -> 2 above, this tie going up to 4 shows rounding to even.
    EXPECT_EQ(vr4300_fpu_w_from_s(0x40600000u, R::Nearest), 4u);             // ROUND.W.S 3.5
    EXPECT_EQ(vr4300_fpu_w_from_s(0xBFD9999Au, R::Zero), 0xFFFFFFFFu);       // TRUNC.W.S -1.7
    EXPECT_EQ(vr4300_fpu_l_from_s(0x5F000000u, R::Zero), kFpuIndefinite64);  // 2^63 as single
    EXPECT_EQ(vr4300_fpu_l_from_s(0xDF000000u, R::Zero), kFpuIndefinite64);  // -2^63 fits
}

TEST(FpuMath, FormatConversions) {
    // Narrowing drops 29 bits, so 0x10000000 is half a step of the single format. The next case is
    // one and a half steps and goes up to two.
    EXPECT_EQ(vr4300_fpu_s_from_d(0x3FF0000010000000ull), 0x3F800000u);  // halfway: to even (down)
    EXPECT_EQ(vr4300_fpu_s_from_d(0x3FF0000030000000ull), 0x3F800002u);  // halfway: to even (up)
    EXPECT_EQ(vr4300_fpu_s_from_d(0x47F0000000000000ull), 0x7F800000u);  // overflow to +inf
    EXPECT_EQ(vr4300_fpu_s_from_d(0x36A0000000000000ull), 0x00000001u);  // 2^-149: smallest denormal
    // Singles near 2^24 are 2 apart, so 2^24 + 1 is a tie and goes to 2^24.
    EXPECT_EQ(vr4300_fpu_s_from_w(0x01000001u), 0x4B800000u);            // 2^24 + 1 rounds to even
    EXPECT_EQ(vr4300_fpu_s_from_w(0x80000000u), 0xCF000000u);
    EXPECT_EQ(vr4300_fpu_s_from_l(0x8000000000000000ull), 0xDF000000u);
    // 2^63 - 1 needs 63 significant bits and a double has 53, so it rounds up to 2^63.
    EXPECT_EQ(vr4300_fpu_d_from_l(0x7FFFFFFFFFFFFFFFull), 0x43E0000000000000ull);
    EXPECT_EQ(vr4300_fpu_d_from_l(0x0020000000000001ull), 0x4340000000000000ull);
    EXPECT_EQ(vr4300_fpu_d_from_w(0xFFFFFFFFu), 0xBFF0000000000000ull);
    // A denormal single becomes a normal double: 2^-149 has the biased exponent 1023 - 149 = 874,
    // or 0x36A.
    EXPECT_EQ(vr4300_fpu_d_from_s(0x00000001u), 0x36A0000000000000ull);
}

// A relation is Less, Equal or Unordered; greater has no flag of its own and comes back as 0.
TEST(FpuMath, CompareRelations) {
    using namespace FpuRelation;
    const u32 nan = 0x7FC00000u, one = 0x3F800000u, two = 0x40000000u;
    EXPECT_EQ(vr4300_fpu_relation_s(one, two), Less);
    EXPECT_EQ(vr4300_fpu_relation_s(two, one), 0u);
    EXPECT_EQ(vr4300_fpu_relation_s(0x80000000u, 0u), Equal);  // -0 == +0
    EXPECT_EQ(vr4300_fpu_relation_s(nan, one), Unordered);
    EXPECT_EQ(vr4300_fpu_relation_s(one, 0x7F800001u), Unordered);
    // Among negative numbers the larger bit pattern is the smaller value, so comparing the raw
    // bits as unsigned would get this wrong.
    EXPECT_EQ(vr4300_fpu_relation_d(0xFFF0000000000000ull, 0x8000000000000001ull), Less);
    // Identical bits are still unordered when they are a NaN, so equality cannot be decided by
    // comparing patterns first.
    EXPECT_EQ(vr4300_fpu_relation_d(0x7FF0000000000001ull, 0x7FF0000000000001ull), Unordered);
}

// Every operation over a set of special operands; the digest must be the same at every level.
TEST(FpuMath, SpecialOperandsDigest) {
    const u64 doubles[] = {
        0x0000000000000000ull, 0x8000000000000000ull, 0x0000000000000001ull, 0x800FFFFFFFFFFFFFull,
        0x0010000000000000ull, 0x3FF0000000000000ull, 0xBFF8000000000000ull, 0x4004000000000000ull,
        0xC00C000000000000ull, 0x41E0000000000000ull, 0xC1E0000000000000ull, 0x43E0000000000000ull,
        0xC3E0000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
        0x7FF0000000000ABCull, 0xFFF8000000012345ull, 0x3FE0000000000000ull, 0x3FF0000010000000ull,
    };
    const u32 singles[] = {
        0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u, 0x3F800000u, 0xBFC00000u,
        0x40200000u, 0xC0600000u, 0x4F000000u, 0xCF000000u, 0x5F000000u, 0xDF000000u, 0x7F7FFFFFu,
        0x7F800000u, 0xFF800000u, 0x7F800ABCu, 0xFFC12345u, 0x3F000000u, 0x3F800001u,
    };
    // Passed just to the conversions to integer; the other functions take no rounding argument.
    const FpuRounding modes[] = {FpuRounding::Nearest, FpuRounding::Zero, FpuRounding::Up, FpuRounding::Down};
    Digest d;
    for (u64 a : doubles) {
        // Covers both (a, b) and (b, a), which matters for subtraction, division and the choice
        // between two NaNs.
        for (u64 b : doubles) {
            d.add(vr4300_fpu_add_d(a, b));
            d.add(vr4300_fpu_sub_d(a, b));
            d.add(vr4300_fpu_mul_d(a, b));
            d.add(vr4300_fpu_div_d(a, b));
            d.add(vr4300_fpu_relation_d(a, b));
        }
        d.add(vr4300_fpu_sqrt_d(a));
        d.add(vr4300_fpu_s_from_d(a));
        // The bits of the double are reused here as a 64-bit integer, so 1.0 enters as
        // 0x3FF0000000000000.
        d.add(vr4300_fpu_d_from_l(a));
        d.add(vr4300_fpu_s_from_l(a));
        for (FpuRounding m : modes) {
            d.add(vr4300_fpu_w_from_d(a, m));
            d.add(vr4300_fpu_l_from_d(a, m));
        }
    }
    for (u32 a : singles) {
        for (u32 b : singles) {
            d.add(vr4300_fpu_add_s(a, b));
            d.add(vr4300_fpu_sub_s(a, b));
            d.add(vr4300_fpu_mul_s(a, b));
            d.add(vr4300_fpu_div_s(a, b));
            d.add(vr4300_fpu_relation_s(a, b));
        }
        d.add(vr4300_fpu_sqrt_s(a));
        d.add(vr4300_fpu_d_from_s(a));
        d.add(vr4300_fpu_s_from_w(a));
        d.add(vr4300_fpu_d_from_w(a));
        for (FpuRounding m : modes) {
            d.add(vr4300_fpu_w_from_s(a, m));
            d.add(vr4300_fpu_l_from_s(a, m));
        }
    }
    // Printed and not asserted, so a changed digest does not fail this test; it has to be compared
    // between runs.
    std::printf("digest fpu-math %016llx\n", static_cast<unsigned long long>(d.h));
    // One known value keeps the digest from silently drifting together on all levels.
    EXPECT_EQ(vr4300_fpu_mul_s(0x7F7FFFFFu, 0x40000000u), 0x7F800000u);
}
