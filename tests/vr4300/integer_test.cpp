// Integer, branch and jump instructions: the edge cases of their arithmetic and of delay slots.
#include <gtest/gtest.h>

#include "support/vr4300_harness.h"

namespace {

constexpr u32 kT0 = 8, kT1 = 9, kT2 = 10;
constexpr u32 kStatusKernelCu1 = 0x20400006;
constexpr u64 kHiPreset = 0x1111111111111111, kLoPreset = 0x2222222222222222, kT2Preset = 0x3333333333333333;

u32 special(u32 funct, u32 sa = 0) { return mips_r(funct, kT0, kT1, kT2, sa); }
u32 imm(u32 opcode, u32 value) { return mips_i(opcode, kT0, kT2, value); }

struct Case {
    const char* name;
    u32 iw;
    u64 rs, rt;
    u64 t2, hi, lo;  // expected
};

constexpr u64 kMin64 = 0x8000000000000000;
constexpr u64 kAll = ~0ull;

const Case kCases[] = {
    {"ADD wraps", special(32), 0x7FFFFFFF, 1, 0xFFFFFFFF80000000, kHiPreset, kLoPreset},
    {"SUB wraps", special(34), 0xFFFFFFFF80000000, 1, 0x7FFFFFFF, kHiPreset, kLoPreset},
    {"ADDU keeps 32 bits", special(33), 0x1FFFFFFFF, 1, 0, kHiPreset, kLoPreset},
    {"DADD wraps", special(44), 0x7FFFFFFFFFFFFFFF, 1, kMin64, kHiPreset, kLoPreset},
    {"DSUBU", special(47), 0, 1, kAll, kHiPreset, kLoPreset},
    {"ADDI wraps", imm(8, 1), 0x7FFFFFFF, 0, 0xFFFFFFFF80000000, kHiPreset, kLoPreset},
    {"DADDI wraps", imm(24, 0xFFFF), kMin64, 0, 0x7FFFFFFFFFFFFFFF, kHiPreset, kLoPreset},
    {"LUI", mips_i(15, 0, kT2, 0x8000), 0, 0, 0xFFFFFFFF80000000, kHiPreset, kLoPreset},
    {"SLLV by 40 shifts by 8", special(4), 40, 1, 0x100, kHiPreset, kLoPreset},
    {"SLL by 31", special(0, 31), 0, 1, 0xFFFFFFFF80000000, kHiPreset, kLoPreset},
    {"SRL uses the low word", special(2, 4), 0, 0xFFFFFFFF80000000, 0x08000000, kHiPreset, kLoPreset},
    {"SRA", special(3, 4), 0, 0x80000000, 0xFFFFFFFFF8000000, kHiPreset, kLoPreset},
    {"SRAV by 33 shifts by 1", special(7), 33, 0x80000000, 0xFFFFFFFFC0000000, kHiPreset, kLoPreset},
    {"DSLLV by 68 shifts by 4", special(20), 68, 1, 0x10, kHiPreset, kLoPreset},
    {"DSRA32", special(63, 0), 0, kMin64, 0xFFFFFFFF80000000, kHiPreset, kLoPreset},
    {"DSRL32 by 31", special(62, 31), 0, kAll, 1, kHiPreset, kLoPreset},
    {"DSLL", special(56, 31), 0, 3, 0x180000000, kHiPreset, kLoPreset},
    {"SLT signed", special(42), kAll, 0, 1, kHiPreset, kLoPreset},
    {"SLTU unsigned", special(43), kAll, 0, 0, kHiPreset, kLoPreset},
    {"SLTIU against all ones", imm(11, 0xFFFF), 5, 0, 1, kHiPreset, kLoPreset},
    {"SLTI", imm(10, 0xFFFF), 0xFFFFFFFFFFFFFFFE, 0, 1, kHiPreset, kLoPreset},
    {"NOR", special(39), 0xF0, 0x0F, 0xFFFFFFFFFFFFFF00, kHiPreset, kLoPreset},
    {"XORI zero-extends", imm(14, 0x8001), 1, 0, 0x8000, kHiPreset, kLoPreset},
    {"MULT signed", special(24), static_cast<u64>(-2), 3, kT2Preset, kAll, static_cast<u64>(-6)},
    {"MULTU 0xFFFFFFFF squared", special(25), 0xFFFFFFFF, 0xFFFFFFFF, kT2Preset, 0xFFFFFFFFFFFFFFFE, 1},
    {"DMULT -1 * 1", special(28), kAll, 1, kT2Preset, kAll, kAll},
    {"DMULTU all ones squared", special(29), kAll, kAll, kT2Preset, 0xFFFFFFFFFFFFFFFE, 1},
    {"MFHI", mips_r(16, 0, 0, kT2), 0, 0, kHiPreset, kHiPreset, kLoPreset},
    {"MTLO", mips_r(19, kT0, 0, 0), 0x55, 0, kT2Preset, kHiPreset, 0x55},
    {"SYSCALL does nothing", 0x0000000C, 1, 2, kT2Preset, kHiPreset, kLoPreset},
    {"TEQ does not trap", special(52), 1, 1, kT2Preset, kHiPreset, kLoPreset},
    {"SC leaves rt", mips_i(56, kT0, kT2, 0), 0x80003000, 0, kT2Preset, kHiPreset, kLoPreset},
};

// Runs `iw` once on the operands rs and rt, with HI, LO and t2 preset, until the program idles.
Vr4300Harness run_single(u32 iw, u64 rs, u64 rt) {
    std::vector<u8> program = load_program("vr4300/programs/single");
    patch_after_marker(program, 0, iw);
    Vr4300Harness h(program, false);
    h.set_rdram_doubleword(0x1000, rs);
    h.set_rdram_doubleword(0x1008, rt);
    h.set_rdram_doubleword(0x1010, kHiPreset);
    h.set_rdram_doubleword(0x1018, kLoPreset);
    h.set_rdram_doubleword(0x1020, kT2Preset);
    h.set_rdram_doubleword(0x1028, 0xFFFFFFFF80003000);
    h.set_rdram_doubleword(0x1030, kStatusKernelCu1);
    h.run(20'000);
    return h;
}

TEST(Vr4300Integer, EdgeCases) {
    for (const Case& c : kCases) {
        Vr4300Harness h = run_single(c.iw, c.rs, c.rt);
        ASSERT_TRUE(h.idle()) << c.name << "\n" << h.dump();
        EXPECT_EQ(h.reg(kT2), c.t2) << c.name;
        EXPECT_EQ(h.reg(kRegHi), c.hi) << c.name;
        EXPECT_EQ(h.reg(kRegLo), c.lo) << c.name;
        EXPECT_EQ(h.rdram_word(0x3000), 0u) << c.name;  // SC stores nothing
    }
}

// Every divide costs its full time, whatever the operands. A zero divisor gives the quotient all ones
// (+1 for a negative dividend when signed) and the dividend as remainder; the 32-bit forms take both from
// the low words and sign-extend them, so a divisor whose low word is zero divides by zero.
TEST(Vr4300Integer, DivideResultsAndCycles) {
    constexpr i64 kDiv = 37, kDdiv = 69;  // the stall, and the cycle in which only RF and IC run
    struct DivideCase {
        const char* name;
        u32 iw;
        u64 rs, rt;
        u64 hi, lo;
        i64 extra_cycles;
    };
    const DivideCase cases[] = {
        {"DIV 0x80000000 / -1", special(26), 0x80000000, kAll, 0, 0xFFFFFFFF80000000, kDiv},
        {"DIV -7 / 2", special(26), static_cast<u64>(-7), 2, kAll, 0xFFFFFFFFFFFFFFFD, kDiv},
        {"DIVU 0xFFFFFFFF / 2", special(27), 0xFFFFFFFF, 2, 1, 0x7FFFFFFF, kDiv},
        {"DIV 5 / 0", special(26), 5, 0, 5, kAll, kDiv},
        {"DIV -5 / 0", special(26), static_cast<u64>(-5), 0, 0xFFFFFFFFFFFFFFFB, 1, kDiv},
        {"DIV 0x80000000 / 0", special(26), 0x80000000, 0, 0xFFFFFFFF80000000, 1, kDiv},
        {"DIV by a divisor whose low word is 0", special(26), 0x1234567800000005, 0x100000000, 5, kAll, kDiv},
        {"DIVU 0x80000000 / 0", special(27), 0x80000000, 0, 0xFFFFFFFF80000000, kAll, kDiv},
        {"DIVU of a high word / 0", special(27), 0xFFFFFFFF00000007, 0, 7, kAll, kDiv},
        {"DDIV INT64_MIN / -1", special(30), kMin64, kAll, 0, kMin64, kDdiv},
        {"DDIV -7 / 2", special(30), static_cast<u64>(-7), 2, kAll, static_cast<u64>(-3), kDdiv},
        {"DDIV 5 / 0", special(30), 5, 0, 5, kAll, kDdiv},
        {"DDIV -5 / 0", special(30), static_cast<u64>(-5), 0, static_cast<u64>(-5), 1, kDdiv},
        {"DDIVU", special(31), kAll, 16, 15, 0x0FFFFFFFFFFFFFFF, kDdiv},
        {"DDIVU 0x8000000000000000 / 0", special(31), kMin64, 0, kMin64, kAll, kDdiv},
    };
    const u64 nop_cycles = run_single(0, 0, 0).cycles();
    for (const DivideCase& c : cases) {
        Vr4300Harness h = run_single(c.iw, c.rs, c.rt);
        ASSERT_TRUE(h.idle()) << c.name << "\n" << h.dump();
        EXPECT_EQ(h.reg(kRegHi), c.hi) << c.name;
        EXPECT_EQ(h.reg(kRegLo), c.lo) << c.name;
        EXPECT_EQ(h.reg(kT2), kT2Preset) << c.name;
        EXPECT_EQ(static_cast<i64>(h.cycles() - nop_cycles), c.extra_cycles) << c.name;
    }
}

TEST(Vr4300Integer, BranchLinksAndLikelySlots) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/branches");
    h.run(20'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.reg(3), 0u) << "reached a branch target that must not be taken\n" << h.dump();
    EXPECT_EQ(h.reg(16), 1u);              // s0: the slot of a plain branch runs
    EXPECT_EQ(h.reg(18), h.reg(21));       // s2 = s5: BGEZAL not taken linked pc + 8
    EXPECT_EQ(h.reg(17), 0u);              // s1: BNEL not taken skipped its slot
    EXPECT_EQ(h.reg(19), 7u);              // s3: the instruction after the slot runs
    EXPECT_EQ(h.reg(20), 9u);              // s4: BNEL taken ran its slot
    EXPECT_EQ(h.reg(23), 0u) << h.dump();  // s7: the nullified slot that missed the cache did nothing
    EXPECT_EQ(h.reg(22), 5u);              // s6
    EXPECT_EQ(h.reg(30), 3u);              // fp: ran at the misaligned jump target
}

}  // namespace

namespace {

// The state an integer program leaves behind, compared across the instruction-set levels.
TEST(Vr4300Digest, IntegerLoopState) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/bench_integer_loop");
    h.step(200'000);
    u64 hash = 0xCBF29CE484222325;
    for (unsigned i = 0; i < kRegFileSize; ++i) hash = (hash ^ h.vr()->regs[i]) * 0x100000001B3;
    EXPECT_NE(h.reg(9), 1u);  // the loop ran
    std::printf("digest %016llx\n", static_cast<unsigned long long>(hash));
}

}  // namespace

namespace {

// A branch or jump to itself is an idle loop: from its write-back on only Count and the interrupt test
// run. JAL to itself does not link; BNE r0, r0, -1 is never taken and falls through.
TEST(Vr4300Integer, IdleLoops) {
    std::vector<u8> program = load_program("vr4300/programs/single");
    size_t offset = 0;
    while (load_be32(&program[offset]) != kPatchMarker) offset += 4;
    const u64 loop = 0xFFFFFFFF80000000 + offset + 4;  // the patched word
    const u32 jal_self = (3u << 26) | ((static_cast<u32>(loop) >> 2) & 0x03FFFFFF);
    struct Case {
        const char* name;
        u32 iw;
        bool idles_here;
    };
    const Case cases[] = {
        {"BEQ r0, r0, -1", 0x1000FFFF, true},
        {"BEQL r0, r0, -1", 0x5000FFFF, true},
        {"J to itself", (2u << 26) | (jal_self & 0x03FFFFFF), true},
        {"JAL to itself", jal_self, true},
        {"BNE r0, r0, -1", 0x1400FFFF, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> patched = program;
        patch_after_marker(patched, 0, c.iw);
        Vr4300Harness h(patched, false);
        h.set_rdram_doubleword(0x1030, 0x00400006);
        h.step(5000);
        EXPECT_EQ(h.reg(kRegResumeSlot), kResumeIdle) << c.name << "\n" << h.dump();
        const u64 at = h.vr()->fetch.common.pc;  // the loop or its slot
        EXPECT_EQ(at == loop || at == loop + 4, c.idles_here) << c.name << "\n" << h.dump();
        EXPECT_EQ(h.reg(31), 0u) << c.name;  // nothing links
        u64 count = h.cp0(Cp0::Count);
        u64 pc = h.vr()->fetch.common.pc;
        h.step(1000);
        EXPECT_EQ(h.cp0(Cp0::Count), count + 1000) << c.name;
        EXPECT_EQ(h.vr()->fetch.common.pc, pc) << c.name;
    }
}

}  // namespace

namespace {

// Register 0 reads as zero after every kind of write to it, forwarded or from the register file.
TEST(Vr4300Integer, RegisterZeroStaysZero) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/zero_register");
    h.run(50'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.reg(0), 0u) << h.dump();
    for (unsigned r : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 12u, 13u, 14u, 15u})
        EXPECT_EQ(h.reg(r), 0u) << "register " << r << "\n" << h.dump();
    EXPECT_EQ(h.reg(8), 0x1234u);  // t0: the program ran
}

}  // namespace
