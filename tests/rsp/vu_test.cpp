// The vector unit against the scalar model in vu_reference.cpp: every funct, every element field,
// random and special operands, whole-state comparison; the known values of the hardware's arithmetic;
// and a digest that the four instruction-set levels must print identically.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/emulation_thread.h"
#include "rsp/rsp.h"
#include "rsp/vu_reference.h"
#include "support/machine.h"
#include "support/null_host.h"

namespace {

// Xorshift generator with a fixed seed per test, so a failure repeats. The state must not be zero,
// as zero maps to itself forever.
struct Rng {
    u64 state;
    u64 next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // n must be nonzero; the result lies in 0 to n - 1.
    u32 below(u32 n) { return static_cast<u32>(next() % n); }
};

// Values at or near the signed limits and around zero, where clamping, carries and sign handling
// change their outcome.
constexpr u16 kSpecialLanes[] = {0x0000, 0x0001, 0xFFFF, 0x7FFF, 0x8000, 0x7FFE,
                                 0x8001, 0x0002, 0xFFFE, 0x4000, 0xC000, 0x00FF};

// Half the lanes come from the special list, because uniform 16-bit values would seldom reach the
// limits.
u16 operand_lane(Rng& rng) {
    return rng.below(2) ? kSpecialLanes[rng.below(std::size(kSpecialLanes))] : static_cast<u16>(rng.next());
}
// Flags are whole-lane masks, the only two values that vu_reference_diff accepts.
u16 flag_lane(Rng& rng) { return rng.below(2) ? 0xFFFF : 0; }

// Fills the state that the model tracks. Adding or reordering a draw changes the operands of
// everything generated after it from the same Rng.
void randomise(RspVectorState& vu, Rng& rng) {
    for (auto& reg : vu.vr)
        for (u16& lane : reg) lane = operand_lane(rng);
    for (int k = 0; k < 8; ++k) {
        vu.acc_high[k] = operand_lane(rng);
        vu.acc_mid[k] = operand_lane(rng);
        vu.acc_low[k] = operand_lane(rng);
        vu.vco_ne[k] = flag_lane(rng);
        vu.vco_carry[k] = flag_lane(rng);
        vu.vcc_clip[k] = flag_lane(rng);
        vu.vcc_compare[k] = flag_lane(rng);
        vu.vce[k] = flag_lane(rng);
        // Kept at zero because the model has no such plane and its diff reports any other value.
        vu.vce_high[k] = 0;
    }
    vu.div_in = operand_lane(rng);
    vu.div_out = operand_lane(rng);
    vu.double_precision = static_cast<u8>(rng.below(2));
}

// The EX stage's handling of a vector computational instruction.
void execute(RspDevice* rsp, u32 iw) {
    // vt is permuted before the call and vs is passed as it stands. The handler returns the new
    // VR[vd] and reaches the flags, accumulator and divide state through rsp.
    RspVectorState& vu = rsp->vu;
    // The aligned load requires each vector register to start on a 16-byte boundary.
    const __m128i vt =
        rsp_element_shuffle(_mm_load_si128(reinterpret_cast<const __m128i*>(vu.vr[(iw >> 16) & 31])), (iw >> 21) & 15);
    const __m128i vs = _mm_load_si128(reinterpret_cast<const __m128i*>(vu.vr[(iw >> 11) & 31]));
    const __m128i result = RspVectorOpTable[kVuOpIdByFunct[iw & 63]](rsp, iw, vt, vs, _mm_setzero_si128());
    // The result is stored for every funct, so an operation that changes one lane has to return
    // the other seven lanes of the old VR[vd].
    _mm_store_si128(reinterpret_cast<__m128i*>(vu.vr[(iw >> 6) & 31]), result);
}

// make_unique value-initialises the device. The golden cases depend on this for flags they do not
// set, such as VCE, which they expect to be zero afterwards.
std::unique_ptr<RspDevice> make_rsp() { return std::make_unique<RspDevice>(); }

// Runs one instruction in both and returns their differences.
std::string run_both(RspDevice* rsp, VuReference& ref, u32 iw) {
    // Both sides must hold the same state on entry. Each advances its own copy, so repeated calls
    // form a chain.
    vu_reference_execute(ref, iw);
    execute(rsp, iw);
    return vu_reference_diff(ref, rsp->vu);
}

u32 random_instruction(Rng& rng, u32 funct, u32 element) {
    // Registers collide often enough to exercise vd = vs = vt.
    const u32 pool = rng.below(4) == 0 ? 2 : 32;
    // With a pool of two, vd coincides with at least one source in three of four cases, which
    // shows whether operands are read before the result is written.
    return vu_instruction(funct, element, rng.below(pool), rng.below(pool), rng.below(pool));
}

// Up to 64 * 16 * 48 = 49152 single instructions, each from a fresh random state, so failures do
// not carry over from one trial to the next.
TEST(RspVectorUnit, EveryFunctAndElementMatchesTheReference) {
    auto rsp = make_rsp();
    Rng rng{0x9E3779B97F4A7C15ull};
    int failures = 0;
    for (u32 funct = 0; funct < 64; ++funct) {
        for (u32 element = 0; element < 16; ++element) {
            // The failure count is part of the loop condition: after five reports no further trial
            // runs, which keeps the output readable when a whole group of functs breaks.
            for (int trial = 0; trial < 48 && failures < 5; ++trial) {
                randomise(rsp->vu, rng);
                // The model is copied after randomising and before either side executes, so any
                // difference belongs to this one instruction.
                VuReference ref = vu_reference_from(rsp->vu);
                const u32 iw = random_instruction(rng, funct, element);
                const std::string diff = run_both(rsp.get(), ref, iw);
                if (!diff.empty()) {
                    ++failures;
                    ADD_FAILURE() << "funct " << funct << " element " << element << " iw " << std::hex << iw << ":\n"
                                  << diff;
                }
            }
        }
    }
}

// Long chains keep the flags, accumulator and divide state that one instruction leaves for the next
// (VSUBC then a compare, VCH then VCL, VRCPH then VRCPL, VMUDx then VMADx).
TEST(RspVectorUnit, InstructionChainsMatchTheReference) {
    // The functs that simply write zero are left out, since they would keep wiping registers whose
    // values the chain is carrying.
    constexpr u32 kChained[] = {0,  1,  4,  5,  6,  7,  8,  9,  12, 13, 14, 15, 16, 17, 19, 20, 21, 29, 32,
                                33, 34, 35, 36, 37, 38, 39, 40, 43, 44, 48, 49, 50, 51, 52, 53, 54, 55};
    auto rsp = make_rsp();
    Rng rng{12345};
    for (int chain = 0; chain < 200; ++chain) {
        randomise(rsp->vu, rng);
        // Taken once per chain and not per step, so both sides live with the state their own
        // earlier instructions left.
        VuReference ref = vu_reference_from(rsp->vu);
        for (int step = 0; step < 200; ++step) {
            const u32 iw = random_instruction(rng, kChained[rng.below(std::size(kChained))], rng.below(16));
            const std::string diff = run_both(rsp.get(), ref, iw);
            // Stops at the first mismatch, because later steps would start from states that
            // already differ.
            ASSERT_EQ(diff, "") << "chain " << chain << " step " << step << " iw " << std::hex << iw;
        }
    }
}

// The tests' funct-to-id list and the processor's decode were written apart; they must agree, and every
// vector computational word must carry the vector flag.
TEST(RspVectorUnit, DecodeSendsEachFunctToItsFunction) {
    for (u32 funct = 0; funct < 64; ++funct) {
        // The element and register fields are fixed at four different values, so only the funct
        // varies between the decoded words.
        const DecodedOp op = rsp_decode_word(vu_instruction(funct, 3, 4, 5, 6));
        EXPECT_EQ(op.op_id, kVuOpIdByFunct[funct]) << "funct " << funct;
        EXPECT_TRUE(op.flags & RspDecodeFlag::Vector) << "funct " << funct;
    }
}

// Checks rsp_element_shuffle by itself, against a table written out here, so a wrong permutation
// is told apart from a wrong operation.
TEST(RspVectorUnit, ElementShuffleFollowsTheTable) {
    constexpr u16 kSource[16][8] = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 2, 2, 4, 4, 6, 6}, {1, 1, 3, 3, 5, 5, 7, 7},
        {0, 0, 0, 0, 4, 4, 4, 4}, {1, 1, 1, 1, 5, 5, 5, 5}, {2, 2, 2, 2, 6, 6, 6, 6}, {3, 3, 3, 3, 7, 7, 7, 7},
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3},
        {4, 4, 4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
    };
    // _mm_setr_epi16 takes lane 0 first. Within each byte position the eight values are all
    // different, so swapping or mixing bytes between lanes cannot go unnoticed.
    const __m128i lanes =
        _mm_setr_epi16(0x1100, 0x2211, 0x3322, 0x4433, 0x5544, 0x6655, 0x7766, static_cast<short>(0x8877));
    // _mm_store_si128 needs 16-byte aligned targets, which a plain u16 array does not promise.
    alignas(16) u16 in[8], out[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(in), lanes);
    for (u32 e = 0; e < 16; ++e) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), rsp_element_shuffle(lanes, e));
        for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], in[kSource[e][k]]) << "element " << e << " lane " << k;
    }
}

// The machine's table is first held to a few literal values, then compared entry by entry with the
// formula, so the literals also guard against a formula that is wrong in the same way.
TEST(RspVectorUnit, ReciprocalTableMatchesItsDefinition) {
    const struct {
        u32 index;
        // The last four cover the square-root half, where neighbouring entries alternate between
        // two operand ranges: 512 is 0x6A09 but 513 is 0xFFFF.
        u16 value;
    } kKnown[] = {{0, 0xFFFF},   {1, 0xFF00},   {2, 0xFE01},   {3, 0xFD04},
                  {512, 0x6A09}, {513, 0xFFFF}, {514, 0x6955}, {515, 0xFF00}};
    for (const auto& known : kKnown) EXPECT_EQ(RspReciprocalTable[known.index], known.value) << known.index;
    for (u32 i = 0; i < 1024; ++i) ASSERT_EQ(RspReciprocalTable[i], vu_reference_table_entry(i)) << "entry " << i;
}

// Known results, each checked on the machine and on the reference model from the same start.
struct GoldenCase {
    const char* name;
    std::vector<u32> functs;  // run in order, all with vd = 2, vs = 0, vt = 1, element 0 unless set below
    u16 s, t;                 // lane 0 of VR0 and VR1 (and every other lane)
    u16 carry;                // VCO carry before the first instruction
    u64 acc;                  // accumulator of every lane before the first instruction
    u16 result;
    u64 acc_after;
    int check_acc;    // 0: only the result
    u16 vce_after{};  // VCE of every lane afterwards
};

// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class RspVectorGolden : public ::testing::TestWithParam<GoldenCase> {};

// Loads the same operands into all eight lanes, runs the listed functs on both sides, then checks
// the whole state against the model and the machine against the literal numbers. The literals
// catch an error that both implementations share.
TEST_P(RspVectorGolden, ResultAndAccumulator) {
    const GoldenCase& c = GetParam();
    auto rsp = make_rsp();
    RspVectorState& vu = rsp->vu;
    for (int k = 0; k < 8; ++k) {
        vu.vr[0][k] = c.s;
        vu.vr[1][k] = c.t;
        vu.vco_carry[k] = c.carry;
        // The 48-bit start value is cut into three 16-bit planes: 0x123456789ABC becomes 0x1234,
        // 0x5678 and 0x9ABC.
        vu.acc_high[k] = static_cast<u16>(c.acc >> 32);
        vu.acc_mid[k] = static_cast<u16>(c.acc >> 16);
        vu.acc_low[k] = static_cast<u16>(c.acc);
    }
    // Must follow the setup above, or the model would start without the operands.
    VuReference ref = vu_reference_from(vu);
    for (u32 funct : c.functs) {
        // The operands in VR0 and VR1 are never overwritten, as vd is 2, so in a multi-step case
        // each funct sees the same s and t and only accumulator and flags move on.
        const u32 iw = vu_instruction(funct, 0, 1, 0, 2);
        vu_reference_execute(ref, iw);
        execute(rsp.get(), iw);
    }
    EXPECT_EQ(vu_reference_diff(ref, vu), "");
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(vu.vr[2][k], c.result) << "lane " << k;
        if (c.check_acc) {
            // Joins the planes back into one number so that a case can state its accumulator as a
            // single 48-bit literal.
            const u64 acc = (u64{vu.acc_high[k]} << 32) | (u64{vu.acc_mid[k]} << 16) | vu.acc_low[k];
            EXPECT_EQ(acc, c.acc_after) << "lane " << k;
        }
        EXPECT_EQ(vu.vce[k], c.vce_after) << "lane " << k;
    }
}

constexpr u32 VMULF = 0, VMULU = 1, VMACF = 8, VMACU = 9, VMADL = 12, VMADN = 14, VMUDH = 7, VMADH = 15, VADD = 16,
              VSUB = 17, VABS = 19, VADDC = 20, VSUBC = 21, VCL = 36, VCH = 37, VCR = 38;

// Values run s, t, carry, start accumulator, result, final accumulator, check_acc. In the wrap
// case, three products of 0x3FFF00010000 add up to 0xBFFD00030000; bit 47 is then set, so the sum
// reads as negative and clamps to 0x8000. Each name becomes part of the test name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Known, RspVectorGolden,
    ::testing::Values(
        GoldenCase{"VmulfMinSquared", {VMULF}, 0x8000, 0x8000, 0, 0, 0x7FFF, 0x000080008000, 1},
        GoldenCase{"VmuluMinSquared", {VMULU}, 0x8000, 0x8000, 0, 0, 0xFFFF, 0x000080008000, 1},
        GoldenCase{"VmuluNegative", {VMULU}, 0x8000, 0x4000, 0, 0, 0x0000, 0xFFFFC0008000, 1},
        GoldenCase{"VmudhMaxSquaredClamps", {VMUDH}, 0x7FFF, 0x7FFF, 0, 0, 0x7FFF, 0x3FFF00010000, 1},
        GoldenCase{"VmadhWrapsAt48Bits", {VMUDH, VMADH, VMADH}, 0x7FFF, 0x7FFF, 0, 0, 0x8000, 0xBFFD00030000, 1},
        GoldenCase{"VmacfAddsTwiceTheProduct", {VMACF}, 0x4000, 0x4000, 0, 0x000000001234, 0x2000, 0x000020001234, 1},
        GoldenCase{"VmacuNegativeGivesZero", {VMACU}, 0xFFFF, 0x0001, 0, 0, 0x0000, 0xFFFFFFFFFFFE, 1},
        GoldenCase{"VmacuAboveMidGivesFfff", {VMACU}, 0, 0, 0, 0x000080000000, 0xFFFF, 0x000080000000, 1},
        GoldenCase{"VmadnHighOutOfRangeGivesZero", {VMADN}, 0, 0, 0, 0x000100001234, 0x0000, 0x000100001234, 1},
        GoldenCase{"VmadnLowOutOfRangeGivesZero", {VMADN}, 0, 0, 0, 0xFFFEFFFF1234, 0x0000, 0xFFFEFFFF1234, 1},
        GoldenCase{"VmadnInRangeGivesLow", {VMADN}, 0, 0, 0, 0xFFFFFFFF1234, 0x1234, 0xFFFFFFFF1234, 1},
        GoldenCase{"VmadlHighOutOfRangeGivesZero", {VMADL}, 0, 0, 0, 0x7FFF80001234, 0x0000, 0x7FFF80001234, 1},
        GoldenCase{"VmadlLowOutOfRangeGivesZero", {VMADL}, 0, 0, 0, 0x80000000ABCD, 0x0000, 0x80000000ABCD, 1},
        GoldenCase{"VaddCarryInClamps", {VADD}, 0x7FFF, 0x0000, 0xFFFF, 0, 0x7FFF, 0x000000008000, 1},
        GoldenCase{"VaddCarryInAtTheBottom", {VADD}, 0x8000, 0xFFFF, 0xFFFF, 0, 0x8000, 0x000000008000, 1},
        GoldenCase{"VsubBorrowInClamps", {VSUB}, 0x8000, 0x0000, 0xFFFF, 0, 0x8000, 0x000000007FFF, 1},
        GoldenCase{"VabsOfMinimumClamps", {VABS}, 0xFFFF, 0x8000, 0, 0, 0x7FFF, 0x000000008000, 1},
        GoldenCase{"VabsOfZeroSign", {VABS}, 0x0000, 0x1234, 0, 0, 0x0000, 0x000000000000, 1},
        GoldenCase{"VsubcBorrow", {VSUBC}, 5, 7, 0, 0, 0xFFFE, 0x00000000FFFE, 1},
        GoldenCase{"VaddcCarry", {VADDC}, 0xFFFF, 0x0002, 0, 0, 0x0001, 0x000000000001, 1},
        // The clip tests leave the lane they pick in ACC low and the mid and high planes as they were.
        GoldenCase{"VchSignsDifferPicksMinusT", {VCH}, 0xFFFB, 0x0003, 0, 0x123456789ABC, 0xFFFD, 0x12345678FFFD, 1},
        GoldenCase{
            "VchOneBelowMinusTSetsVce", {VCH}, 0x0003, 0xFFFC, 0, 0x123456789ABC, 0x0004, 0x123456780004, 1, 0xFFFF},
        GoldenCase{"VchKeepsSWithinT", {VCH}, 0x0002, 0x0003, 0, 0x123456789ABC, 0x0002, 0x123456780002, 1},
        GoldenCase{"VclComparesUnsigned", {VCL}, 0x8000, 0x7FFF, 0, 0x123456789ABC, 0x7FFF, 0x123456787FFF, 1},
        GoldenCase{"VchThenVcl", {VCH, VCL}, 0x0003, 0xFFFC, 0, 0x123456789ABC, 0x0004, 0x123456780004, 1},
        GoldenCase{"VcrPicksOnesComplement", {VCR}, 0xFFFB, 0x0003, 0, 0x123456789ABC, 0xFFFC, 0x12345678FFFC, 1}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// VADD takes the carry in and must leave both halves of VCO clear, or the next add or compare
// would use it again. Only the flags are checked here; the sums are covered by the golden cases.
TEST(RspVectorUnit, AddWithCarryConsumesVco) {
    auto rsp = make_rsp();
    RspVectorState& vu = rsp->vu;
    vu.vr[0][0] = 0x7FFF;
    // Not-equal is set as well, although VADD does not add it, to show that it is cleared together
    // with the carry.
    for (int k = 0; k < 8; ++k) vu.vco_carry[k] = vu.vco_ne[k] = 0xFFFF;
    execute(rsp.get(), vu_instruction(VADD, 0, 1, 0, 2));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vu.vco_carry[k] | vu.vco_ne[k], 0) << k;
}

// The borrow comes from an unsigned comparison. In the last case 0x0001 - 0xFFFF gives 2, which
// looks like 1 - (-1) in signed terms, yet the carry must be set because 1 is below 65535.
TEST(RspVectorUnit, VsubcSetsCarryAndNotEqual) {
    const struct {
        u16 s, t, result, carry, ne;
    } kCases[] = {
        {5, 7, 0xFFFE, 0xFFFF, 0xFFFF}, {7, 7, 0, 0, 0}, {7, 5, 2, 0, 0xFFFF}, {0x0001, 0xFFFF, 2, 0xFFFF, 0xFFFF}};
    for (const auto& c : kCases) {
        auto rsp = make_rsp();
        RspVectorState& vu = rsp->vu;
        vu.vr[0][3] = c.s;
        vu.vr[1][3] = c.t;
        execute(rsp.get(), vu_instruction(VSUBC, 0, 1, 0, 2));
        EXPECT_EQ(vu.vr[2][3], c.result) << c.s << " - " << c.t;
        EXPECT_EQ(vu.vco_carry[3], c.carry) << c.s << " - " << c.t;
        EXPECT_EQ(vu.vco_ne[3], c.ne) << c.s << " - " << c.t;
    }
}

// The divide unit: the 32-bit result is DIV_OUT:lane de.
TEST(RspVectorUnit, DivideResults) {
    // Each case may send an upper half first and then the divide itself. For the input 0x0001:0000
    // there are 15 leading zeros, so the reciprocal is 0x7FFFC000 >> 16 = 0x00007FFF and the
    // inverse square root 0x7FFFC000 >> 8 = 0x007FFFC0.
    constexpr u32 VRCP = 48, VRCPL = 49, VRCPH = 50, VRSQ = 52, VRSQL = 53, VRSQH = 54;
    const struct {
        const char* name;
        // 0 can mean none because funct 0 is VMULF, which is never used to load an upper half.
        u32 high_funct;  // 0: no high half
        u16 high, low;
        u32 funct;
        u32 result;
    } kCases[] = {
        {"VRCP 0", 0, 0, 0x0000, VRCP, 0x7FFFFFFF},
        {"VRCP -32768", 0, 0, 0x8000, VRCP, 0xFFFF0000},
        {"VRCP 1", 0, 0, 0x0001, VRCP, 0x7FFFC000},
        {"VRCP 2", 0, 0, 0x0002, VRCP, 0x3FFFE000},
        {"VRCP 3", 0, 0, 0x0003, VRCP, 0x2AAAA000},
        {"VRCP -1", 0, 0, 0xFFFF, VRCP, 0x80003FFF},
        {"VRSQ 2", 0, 0, 0x0002, VRSQ, 0x5A824000},
        {"VRSQ 4", 0, 0, 0x0004, VRSQ, 0x3FFFE000},
        {"VRCPL alone is 16-bit", 0, 0, 0x0002, VRCPL, 0x3FFFE000},
        {"VRCPH VRCPL 0x0001:0000", VRCPH, 0x0001, 0x0000, VRCPL, 0x00007FFF},
        {"VRSQH VRSQL 0x0001:0000", VRSQH, 0x0001, 0x0000, VRSQL, 0x007FFFC0},
        {"VRCPH VRCP ignores the high half", VRCPH, 0x0001, 0x0002, VRCP, 0x3FFFE000},
    };
    for (const auto& c : kCases) {
        auto rsp = make_rsp();
        RspVectorState& vu = rsp->vu;
        vu.vr[1][3] = c.high;
        vu.vr[1][5] = c.low;
        vu.div_in = 0x5555;  // a high half left by nothing: only VRCPH/VRSQH may make it count
        VuReference ref = vu_reference_from(vu);
        if (c.high_funct) {
            // Element 8 + 3 selects source lane 3, and the zero vs field sends the old DIV_OUT to
            // lane 0, away from lane 6 that is checked below.
            const u32 iw = vu_instruction(c.high_funct, 8 + 3, 1, 0, 2);
            vu_reference_execute(ref, iw);
            execute(rsp.get(), iw);
        }
        const u32 iw = vu_instruction(c.funct, 8 + 5, 1, 6, 2);  // source lane 5, destination lane 6
        vu_reference_execute(ref, iw);
        execute(rsp.get(), iw);
        // The result is split: its lower half goes to the destination lane and its upper half
        // waits in DIV_OUT.
        EXPECT_EQ(vu.vr[2][6], c.result & 0xFFFF) << c.name;
        EXPECT_EQ(vu.div_out, c.result >> 16) << c.name;
        // Any of these divides must drop the pending state, including a plain VRCP that ignored
        // the upper half.
        EXPECT_EQ(vu.double_precision, 0) << c.name;
        EXPECT_EQ(vu_reference_diff(ref, vu), "") << c.name;
    }
}

// Every source and destination lane starts with its own value, so a write to a wrong lane or a
// read from a wrong one shows in the comparison.
TEST(RspVectorUnit, SingleElementWritesOneLaneAndLoadsAccumulatorWithVt) {
    constexpr u32 VMOV = 51, VRCPH = 50;
    auto rsp = make_rsp();
    RspVectorState& vu = rsp->vu;
    for (int k = 0; k < 8; ++k) {
        vu.vr[1][k] = static_cast<u16>(0x1000 + k);
        vu.vr[2][k] = static_cast<u16>(0xA000 + k);
    }
    // Seeded by hand so that the VRCPH below has a recognisable value to deliver without a divide
    // before it.
    vu.div_out = 0xBEEF;
    execute(rsp.get(), vu_instruction(VMOV, 8 + 6, 1, 3, 2));  // VR2[3] = VR1[6]
    execute(rsp.get(), vu_instruction(VRCPH, 2, 1, 5, 2));     // VR2[5] = DIV_OUT, DIV_IN = VR1[2 & 7]
    const u16 kExpected[8] = {0xA000, 0xA001, 0xA002, 0x1006, 0xA004, 0xBEEF, 0xA006, 0xA007};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vu.vr[2][k], kExpected[k]) << k;
    // The source is lane 2 of the register itself, while the accumulator check below sees the
    // permuted vt of the same instruction. It also replaces what VMOV had put in the low plane.
    EXPECT_EQ(vu.div_in, 0x1002);
    EXPECT_EQ(vu.double_precision, 1);
    // element 2 permutes vt as 0 0 2 2 4 4 6 6 into the low plane
    const u16 kLow[8] = {0x1000, 0x1000, 0x1002, 0x1002, 0x1004, 0x1004, 0x1006, 0x1006};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vu.acc_low[k], kLow[k]) << k;
}

// Tries all sixteen element values, so 0 to 7 and 11 to 15 are shown to give zero rather than some
// plane.
TEST(RspVectorUnit, VsarReadsOnePlaneAndElsewhereZero) {
    constexpr u32 VSAR = 29;
    for (u32 e = 0; e < 16; ++e) {
        auto rsp = make_rsp();
        RspVectorState& vu = rsp->vu;
        for (int k = 0; k < 8; ++k) {
            vu.acc_high[k] = 0x1111;
            vu.acc_mid[k] = 0x2222;
            vu.acc_low[k] = 0x3333;
            // Filled with ones beforehand, so the expected zeros prove that the register was
            // written and not merely left alone.
            vu.vr[2][k] = 0xFFFF;
        }
        execute(rsp.get(), vu_instruction(VSAR, e, 0, 0, 2));
        const u16 want = e == 8 ? 0x1111 : e == 9 ? 0x2222 : e == 10 ? 0x3333 : 0;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(vu.vr[2][k], want) << "element " << e;
        // Reading a plane must not change it; lane 0 of the low plane stands as the sample.
        EXPECT_EQ(vu.acc_low[0], 0x3333);
    }
}

// Multiplying by 1 exposes the permuted vt directly. Element 5 repeats lane 1 across the first
// four lanes and lane 5 across the rest, so 10 + k gives 11 and then 15.
TEST(RspVectorUnit, ElementFieldFiveFeedsAMultiply) {
    auto rsp = make_rsp();
    RspVectorState& vu = rsp->vu;
    for (int k = 0; k < 8; ++k) {
        vu.vr[0][k] = 1;
        vu.vr[1][k] = static_cast<u16>(10 + k);
    }
    execute(rsp.get(), vu_instruction(VMUDH, 5, 1, 0, 2));
    const u16 kExpected[8] = {11, 11, 11, 11, 15, 15, 15, 15};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vu.vr[2][k], kExpected[k]) << k;
}

// The unimplemented functs write zero or copy VR[vs], and touch nothing else.
TEST(RspVectorUnit, UnimplementedFunctsZeroOrCopy) {
    Rng rng{77};
    auto rsp = make_rsp();
    for (u32 funct : {2u, 3u, 10u, 11u, 18u, 22u, 28u, 30u, 31u, 46u, 47u, 55u, 56u, 62u, 63u}) {
        randomise(rsp->vu, rng);
        // A copy taken before execution becomes the expected state once VR5 is patched, so any
        // change to flags, accumulator, divide state or another register is reported.
        RspVectorState before = rsp->vu;
        execute(rsp.get(), vu_instruction(funct, rng.below(16), 4, 3, 5));
        // Functs 55 and 63 copy VR3, the vs of the word built above, and the others clear the
        // destination.
        for (int k = 0; k < 8; ++k) before.vr[5][k] = (funct == 55 || funct == 63) ? before.vr[3][k] : 0;
        EXPECT_EQ(vu_reference_diff(vu_reference_from(before), rsp->vu), "") << "funct " << funct;
    }
}

TEST(RspVectorUnit, ClearLeavesRegistersAndDivideState) {
    Rng rng{5};
    auto rsp = make_rsp();
    randomise(rsp->vu, rng);
    // Forced to 1, as a random 0 could not show whether the clear had wrongly reset it.
    rsp->vu.double_precision = 1;
    RspVectorState expected = rsp->vu;
    // The array members decay to pointers to their first lane, and 16 bytes cover the eight lanes
    // of each plane. The registers and divide fields of expected stay as randomised.
    for (u16* plane : {expected.vco_ne, expected.vco_carry, expected.vcc_clip, expected.vcc_compare, expected.vce_high,
                       expected.vce, expected.acc_high, expected.acc_mid, expected.acc_low})
        std::memset(plane, 0, 16);
    rsp_clear_vector_state(rsp.get());
    EXPECT_EQ(vu_reference_diff(vu_reference_from(expected), rsp->vu), "");
}

// The emulation thread clears the flags and the accumulator before its loop runs, whatever was left in
// them; the registers and the divide unit keep their values.
TEST(RspVectorUnit, EmulationThreadStartsWithClearFlagsAndAccumulator) {
    HostWindow window;
    // Set before the thread function runs, so its loop finds the request to quit already waiting.
    window.quit = true;
    DevicePtr device = make_device(windowed_config(&window));
    device->vi.field_countdown = 5;  // the loop leaves at its first field
    Rng rng{99};
    // Comes after make_device, so the leftovers are in place when the thread function begins.
    randomise(device->rsp.vu, rng);
    RspVectorState expected = device->rsp.vu;
    for (u16* plane : {expected.vco_ne, expected.vco_carry, expected.vcc_clip, expected.vcc_compare, expected.vce_high,
                       expected.vce, expected.acc_high, expected.acc_mid, expected.acc_low})
        std::memset(plane, 0, 16);
    // Called directly on the test's own thread, so it has returned before the state is compared
    // and no joining is needed.
    machine_thread_main(device.get());
    EXPECT_EQ(vu_reference_diff(vu_reference_from(expected), device->rsp.vu), "");
}

// Takes the running hash and returns the new one, so successive blocks can be chained as if they
// were one stream. Each byte is XORed in before the multiply.
u64 fnv1a(u64 hash, const void* data, std::size_t size) {
    const u8* bytes = static_cast<const u8*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

// Hashes field by field, so padding and unrelated members stay out of the digest. The order of the
// fields is part of the value: changing it changes every printed digest, even with identical
// results.
u64 state_digest(u64 hash, const RspVectorState& vu) {
    hash = fnv1a(hash, vu.vr, sizeof vu.vr);
    for (const u16* plane : {vu.vco_ne, vu.vco_carry, vu.vcc_clip, vu.vcc_compare, vu.vce_high, vu.vce, vu.acc_high,
                             vu.acc_mid, vu.acc_low})
        hash = fnv1a(hash, plane, 16);
    hash = fnv1a(hash, &vu.div_out, 2);
    hash = fnv1a(hash, &vu.div_in, 2);
    return fnv1a(hash, &vu.double_precision, 1);
}

// A fixed pseudo-random program over every funct; the digest of the state after each instruction is
// printed for the cross-level comparison and the end state is checked against the reference.
TEST(RspVectorUnit, RandomProgramDigest) {
    auto rsp = make_rsp();
    Rng rng{0xC0FFEE};
    randomise(rsp->vu, rng);
    // Copied once, so the model follows the whole program by itself and the final comparison
    // covers 20000 dependent steps.
    VuReference ref = vu_reference_from(rsp->vu);
    u64 hash = 0xCBF29CE484222325ull;
    for (int step = 0; step < 20000; ++step) {
        const u32 iw = random_instruction(rng, rng.below(64), rng.below(16));
        execute(rsp.get(), iw);
        vu_reference_execute(ref, iw);
        // Hashing after every step means that a wrong value counts even if a later instruction
        // overwrites it before the end.
        hash = state_digest(hash, rsp->vu);
    }
    EXPECT_EQ(vu_reference_diff(ref, rsp->vu), "");
    // Only printed here: one run cannot see the other instruction-set levels, so the lines have to
    // be compared outside this test.
    std::printf("digest %016" PRIx64 "\n", hash);
}

}  // namespace
