// The RSP pipeline: step counts, the load interlock, delay slots, BREAK, and the scalar instructions.
#include <gtest/gtest.h>

#include <vector>

#include "core/mi.h"
#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

// Reads SP_PC over the bus, so the tests compare what the processor would see and not the
// pipeline's own fetch address.
u32 sp_pc(Device* device) {
    u32 pc = 0;
    bus_load_word(device, kSpPcRegionStart, &pc);
    return pc;
}

u32 mi_intr(Device* device) { return device->vr4300.mi.intr; }

}  // namespace

TEST(RspStep, LoadFollowedByItsUserWaitsOneStep) {
    struct Case {
        u32 second;
        // One instruction is fetched per step and reaches WB four steps later. BREAK is the third
        // word, so it halts the RSP at step 3 + 4 = 7, and a bubble ahead of it makes that 8.
        int steps;
        // The interlocked case must also see the loaded value: 0x15 + 0x15 = 0x2A. The other adds
        // r3, which is still 0.
        u32 r2;
    };
    const Case cases[] = {
        {addu(2, 1, 1), 8, 0x2A},  // reads the loaded register: interlocked
        {addu(2, 3, 3), 7, 0x00},  // independent: no bubble
    };
    for (const Case& c : cases) {
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        store_be32(rsp->dmem, 0x15);
        rsp_load_imem(device.get(), 0, {lw(1, 0, 0), c.second, brk()});
        rsp_start(device.get());
        EXPECT_EQ(rsp_run_until_halt(rsp), c.steps);
        EXPECT_EQ(rsp->regs[1], 0x15u);
        EXPECT_EQ(rsp->regs[2], c.r2);
        EXPECT_EQ(rsp->regs[kRspRegSp + SpReg::STATUS], 0x3u);
        // BREAK sits at 8, and SP_PC reads the address right behind it even though the pipeline
        // fetched further words before BREAK reached WB.
        EXPECT_EQ(sp_pc(device.get()), 0x00Cu);
    }
}

// The interlock looks at the register fields the decode marks as read: a load into r5, then one
// instruction, then BREAK takes 7 steps, or 8 when that instruction waits for r5.
TEST(RspStep, LoadInterlockFollowsTheDecodedOperandFields) {
    struct Case {
        const char* name;
        u32 load;
        // The comparison is by field number and not by register file: a vector operation with vt 5
        // waits for a scalar load into r5, although its 5 names a vector register. The reverse
        // does not hold, since a vector load into v5 makes no later reader of r5 wait.
        u32 next;
        int steps;
    };
    const u32 lw_r5 = lw(5, 0, 0);
    const Case cases[] = {
        {"rs of addu", lw_r5, addu(2, 5, 0), 8},
        {"rt of addu", lw_r5, addu(2, 0, 5), 8},
        {"rs of addiu", lw_r5, addiu(6, 5, 1), 8},
        {"rt of addiu is its destination", lw_r5, addiu(5, 0, 1), 7},
        {"base of a load", lw_r5, lw(6, 0, 5), 8},
        {"data of a store", lw_r5, sw(5, 4, 0), 8},
        {"base of a store", lw_r5, sw(0, 0, 5), 8},
        {"rt of sll", lw_r5, r_type(0, 0, 5, 2, 1), 8},
        {"rs field of sll is not an operand", lw_r5, r_type(0, 5, 0, 2, 1), 7},
        {"rs field of lui is not an operand", lw_r5, i_type(15, 5, 6, 1), 7},
        {"rt of mtc0", lw_r5, mtc0(5, 0), 8},
        {"mfc0 reads no register", lw_r5, mfc0(5, 4), 7},
        {"rt of mtc2", lw_r5, mtc2(5, 1, 0), 8},
        {"rs of beq", lw_r5, beq(5, 0, 0), 8},
        {"vector load with vt 5", lw_r5, lwc2(4, 5, 0, 0, 0), 8},
        {"vector operation with vt 5", lw_r5, vop(16, 1, 2, 5, 0), 8},
        {"independent", lw_r5, addu(2, 3, 4), 7},
        {"a load into r0 never waits", lw(0, 0, 0), addu(2, 0, 0), 7},
        {"a vector load never makes others wait", lwc2(4, 5, 0, 0, 0), addu(2, 5, 5), 7},
        {"lbu", i_type(36, 0, 5, 0), addu(2, 5, 0), 8},
    };
    for (const Case& c : cases) {
        // A new device for each case starts with an empty pipeline, which the step counts depend
        // on. The loaded values do not matter here.
        DevicePtr device = make_device();
        rsp_load_imem(device.get(), 0, {c.load, c.next, brk()});
        rsp_start(device.get());
        EXPECT_EQ(rsp_run_until_halt(&device->rsp), c.steps) << c.name;
    }
}

TEST(RspStep, JalAtTheEndOfImemLinksPastItAndTakesItsDelaySlotFromZero) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    rsp_load_imem(device.get(), 0xFFC, {jal(0x100)});
    // The word at 0 is the delay slot, reached by wrapping from 0xFFC. The word at 4 would leave
    // 99 in r5 if the jump took effect one instruction too late.
    rsp_load_imem(device.get(), 0x000, {addiu(5, 0, 7), addiu(5, 0, 99)});
    rsp_load_imem(device.get(), 0x100, {brk()});
    rsp_start(device.get());
    // The PC is written after the start and before the first step, so that the first fetch is the
    // JAL at 0xFFC.
    bus_store_word(device.get(), kSpPcRegionStart, 0xFFC);
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    // The link is 0xFFC + 8 = 0x1004. It is not cut to the 12 bits of an IMEM address, although
    // the fetch address wraps.
    EXPECT_EQ(rsp->regs[31], 0x1004u);
    EXPECT_EQ(rsp->regs[5], 7u);
}

// An instruction already fetched runs as it was fetched when its IMEM word is rewritten afterwards;
// one fetched after the write runs the new word. After two steps the decode latch holds IMEM 0 and the
// fetch latch IMEM 4 (both then rewritten); after the third the fetch latch holds IMEM 8 as first
// rewritten, and its second rewrite comes too late for it.
TEST(RspStep, AnImemWriteLeavesTheInstructionsAlreadyFetchedAsTheyWere) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    rsp_load_imem(device.get(), 0, {addiu(1, 0, 1), addiu(2, 0, 2), addiu(3, 0, 3), addiu(4, 0, 4), brk()});
    rsp_start(device.get());
    rsp_step(rsp);
    rsp_step(rsp);
    rsp_load_imem(device.get(), 0, {addiu(1, 0, 100), addiu(2, 0, 200), addiu(3, 0, 300)});
    // This step fetches IMEM 8, so it has to come between the two rewrites of that word: r3 gets
    // 300 from the first one, and 333 remains in storage alone.
    rsp_step(rsp);
    rsp_load_imem(device.get(), 8, {addiu(3, 0, 333)});
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    EXPECT_EQ(rsp->regs[1], 1u);
    EXPECT_EQ(rsp->regs[2], 2u);
    EXPECT_EQ(rsp->regs[3], 300u);
    EXPECT_EQ(rsp->regs[4], 4u);
    // IMEM is indexed by word here, so byte address 8 is entry 2. It holds the last value written,
    // whatever the pipeline ran.
    EXPECT_EQ(rsp->imem[2], addiu(3, 0, 333));
}

TEST(RspStep, BreakRaisesTheInterruptInExAndHaltsAtWb) {
    struct Case {
        u32 start;  // the STATUS write that starts the RSP
        // BREAK is the first word, so it is fetched in step 1, decoded in step 2 and in EX in step
        // 3. From then on the SP bit must stay as given here.
        u32 mi_after_step3;
        // 0x43 is halt (1), broke (2) and interrupt on break (0x40). Without the last, the same
        // BREAK leaves 0x03 and raises nothing.
        u32 final_status;
    };
    const Case cases[] = {
        {0x101, MiInterruptBit::SP, 0x43},  // clear halt, set interrupt on break
        {0x001, 0, 0x03},
    };
    for (const Case& c : cases) {
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        rsp_load_imem(device.get(), 0, {brk()});
        rsp_start(device.get(), c.start);
        // A fixed count of steps replaces the run-until-halt helper because the interrupt and the
        // halt are checked after each step: the interrupt shows at step 3, two steps before the
        // halt.
        for (int step = 1; step <= 5; ++step) {
            rsp_step(rsp);
            EXPECT_EQ(mi_intr(device.get()) & MiInterruptBit::SP, step >= 3 ? c.mi_after_step3 : 0u) << step;
            EXPECT_EQ(rsp_halted(rsp), step == 5) << step;
        }
        EXPECT_EQ(rsp->regs[kRspRegSp + SpReg::STATUS], c.final_status);
    }
}

// The two instructions behind BREAK still reach EX (the third does not), and a STATUS change one of them
// makes is kept: BREAK ORs halt and broke into STATUS as it stands at its WB.
TEST(RspStep, TwoInstructionsBehindBreakExecuteAndTheirStatusChangeSurvives) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    // The operands are loaded ahead of BREAK, so each instruction behind it has a visible effect
    // if it executes: v1 gets 0x1111, the write of 0x400 to register 4 (STATUS) sets signal 0, and
    // v3 would get 0x3333 from the third.
    rsp_load_imem(
        device.get(), 0,
        {addiu(1, 0, 0x1111), addiu(3, 0, 0x3333), ori(4, 0, 0x400), brk(), mtc2(1, 1, 0), mtc0(4, 4), mtc2(3, 3, 0)});
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    EXPECT_EQ(rsp->vu.vr[1][0], 0x1111);
    // v3 keeps its initial 0, which shows that the third instruction never took effect.
    EXPECT_EQ(rsp->vu.vr[3][0], 0);
    // Signal 0 is bit 7, so the result is 0x80 | 0x3. A BREAK that wrote back a STATUS value read
    // earlier would lose the 0x80.
    EXPECT_EQ(rsp->regs[kRspRegSp + SpReg::STATUS], 0x83u);  // signal 0 set by the MTC0, then halt and broke
}

// Each program runs from IMEM 0 and ends in BREAK; then one register is compared. DMEM starts with
// 80 01 7F FE 12 34 56 78 at 0 and AA BB CC DD at 0xFFC.
TEST(RspStep, ScalarInstructions) {
    struct Case {
        const char* name;
        // Branch offsets count words from the delay slot. BEQ at 0 with offset 2 goes to 4 + 8 =
        // 0xC: the slot sets r6 to 1, the word at 8 is skipped, and r7 copies the 1. Jump targets
        // are byte addresses in IMEM, so a word added ahead of a target moves it and the register
        // holding the target must change too.
        std::vector<u32> program;
        // Many programs route their result through a second register, such as r7 copying r6, so
        // that one comparison shows which instructions ran.
        u32 reg;
        // Links carry 0x1000 on top of the IMEM address: a linking instruction at 4 gives 4 + 8 +
        // 0x1000 = 0x100C, taken or not. SLL by rs + sa uses the low five bits of the sum: 3 + 30
        // = 33 shifts by 1, so 1 becomes 2. SW of 0x01020304 at 0xFFD puts 01 02 03 at the end of
        // DMEM and 04 at 0, so 0xFFC reads 0xAA010203 and 0 reads 0x04017FFE.
        u32 expected;
    };
    // clang-format off
    const Case cases[] = {
        {"addu wraps", {lui(1, 0x8000), addu(2, 1, 1)}, 2, 0},
        {"subu", {addiu(1, 0, 5), addiu(2, 0, 7), r_type(35, 1, 2, 3)}, 3, 0xFFFFFFFE},
        {"sub is subu", {addiu(1, 0, 5), addiu(2, 0, 7), r_type(34, 1, 2, 3)}, 3, 0xFFFFFFFE},
        {"add does not trap", {lui(1, 0x7FFF), r_type(32, 1, 1, 2)}, 2, 0xFFFE0000},
        {"addi sign-extends", {i_type(8, 0, 1, 0xFFFF)}, 1, 0xFFFFFFFF},
        {"lui adds rs", {addiu(1, 0, 5), i_type(15, 1, 2, 1)}, 2, 0x10005},
        {"andi zero-extends", {addiu(1, 0, -1), i_type(12, 1, 2, 0x8001)}, 2, 0x8001},
        {"ori", {addiu(1, 0, 0x0F0), ori(2, 1, 0xF00F)}, 2, 0xF0FF},
        {"xori", {addiu(1, 0, -1), i_type(14, 1, 2, 0x00FF)}, 2, 0xFFFFFF00},
        {"and", {addiu(1, 0, 0x0FF0), addiu(2, 0, 0x3C3C), r_type(36, 1, 2, 3)}, 3, 0x0C30},
        {"or", {addiu(1, 0, 0x0FF0), addiu(2, 0, 0x3C3C), r_type(37, 1, 2, 3)}, 3, 0x3FFC},
        {"xor", {addiu(1, 0, 0x0FF0), addiu(2, 0, 0x3C3C), r_type(38, 1, 2, 3)}, 3, 0x33CC},
        {"nor", {addiu(1, 0, 0x0FF0), addiu(2, 0, 0x3C3C), r_type(39, 1, 2, 3)}, 3, ~0x3FFCu},
        {"sll shifts by rs + sa", {addiu(1, 0, 3), addiu(2, 0, 1), r_type(0, 1, 2, 3, 30)}, 3, 2},
        {"sllv", {addiu(1, 0, 36), addiu(2, 0, 1), r_type(4, 1, 2, 3)}, 3, 0x10},
        {"srl", {lui(1, 0x8000), r_type(2, 0, 1, 2, 4)}, 2, 0x08000000},
        {"sra", {lui(1, 0x8000), r_type(3, 0, 1, 2, 4)}, 2, 0xF8000000},
        {"srlv uses rs & 31", {addiu(1, 0, 33), lui(2, 0x8000), r_type(6, 1, 2, 3)}, 3, 0x40000000},
        {"srav", {addiu(1, 0, 33), lui(2, 0x8000), r_type(7, 1, 2, 3)}, 3, 0xC0000000},
        {"slt signed", {addiu(1, 0, -1), addiu(2, 0, 1), r_type(42, 1, 2, 3)}, 3, 1},
        {"sltu unsigned", {addiu(1, 0, -1), addiu(2, 0, 1), r_type(43, 1, 2, 3)}, 3, 0},
        {"slti", {addiu(1, 0, -5), i_type(10, 1, 2, 0xFFFF)}, 2, 1},
        {"sltiu against the sign-extended immediate", {addiu(1, 0, 5), i_type(11, 1, 2, 0xFFFF)}, 2, 1},
        {"bgezal not taken still links", {addiu(1, 0, -1), i_type(1, 1, 17, 2)}, 31, 0x100C},
        {"bltzal taken links",
         {addiu(1, 0, -1), i_type(1, 1, 16, 2), addiu(6, 0, 1), addiu(6, 0, 2), addiu(6, 0, 3)}, 31, 0x100C},
        {"branch delay slot runs, the skipped one does not",
         {beq(0, 0, 2), addiu(6, 0, 1), addiu(6, 0, 2), addiu(7, 6, 0)}, 7, 1},
        {"bne not taken falls through", {bne(0, 0, 2), nop(), addiu(6, 0, 2)}, 6, 2},
        {"blez taken on zero", {i_type(6, 0, 0, 2), nop(), addiu(6, 0, 2), addiu(7, 6, 0)}, 7, 0},
        {"bgtz not taken on negative",
         {addiu(1, 0, -1), i_type(7, 1, 0, 2), nop(), addiu(6, 0, 2), addiu(7, 6, 0)}, 7, 2},
        {"bgez taken on zero", {i_type(1, 0, 1, 2), nop(), addiu(6, 0, 2), addiu(7, 6, 0)}, 7, 0},
        {"jalr links into rd", {addiu(1, 0, 0x10), r_type(9, 1, 0, 9), nop(), nop(), nop()}, 9, 0x100C},
        {"jr jumps", {addiu(1, 0, 0x10), r_type(8, 1, 0, 0), nop(), addiu(6, 0, 9), addiu(7, 6, 0)}, 7, 0},
        {"r0 reads 0 past the WB latch", {addiu(0, 0, 0x55), addu(2, 0, 0)}, 2, 0},
        {"r0 reads 0 after a write to it", {addiu(0, 0, 0x55), nop(), nop(), addu(2, 0, 0)}, 2, 0},
        {"r0 reads 0 after a branch went through WB",
         {addiu(1, 0, 0x1234), beq(0, 0, 0), addu(2, 0, 0), addu(3, 0, 0)}, 3, 0},
        {"lb sign-extends", {i_type(32, 0, 1, 0)}, 1, 0xFFFFFF80},
        {"lbu", {i_type(36, 0, 1, 0)}, 1, 0x80},
        {"lh sign-extends", {i_type(33, 0, 1, 2)}, 1, 0x7FFE},
        {"lh of a negative half", {i_type(33, 0, 1, 0)}, 1, 0xFFFF8001},
        {"lhu", {i_type(37, 0, 1, 0)}, 1, 0x8001},
        {"lw unaligned", {lw(1, 3, 0)}, 1, 0xFE123456},
        {"lw at 0xFFE wraps within DMEM", {lw(1, 0xFFE, 0)}, 1, 0xCCDD8001},
        {"lw forwards into the next instruction after the bubble", {lw(1, 4, 0), addu(2, 1, 0)}, 2, 0x12345678},
        {"sb", {addiu(1, 0, 0x1AB), i_type(40, 0, 1, 5), lw(2, 4, 0)}, 2, 0x12AB5678},
        {"sh unaligned", {addiu(1, 0, 0x7ABC), i_type(41, 0, 1, 1), lw(2, 0, 0)}, 2, 0x807ABCFE},
        {"sw at 0xFFD wraps within DMEM", {lui(1, 0x0102), ori(1, 1, 0x0304), sw(1, 0xFFD, 0), lw(2, 0xFFC, 0)}, 2,
         0xAA010203},
        {"sw at 0xFFD puts its last byte at DMEM 0",
         {lui(1, 0x0102), ori(1, 1, 0x0304), sw(1, 0xFFD, 0), lw(2, 0, 0)}, 2, 0x04017FFE},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Programs rely on registers that start at 0, as when a skipped ADDIU must leave r6 at 0,
        // so no device is shared between cases.
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        store_be32(rsp->dmem, 0x80017FFE);
        store_be32(rsp->dmem + 4, 0x12345678);
        store_be32(rsp->dmem + 0xFFC, 0xAABBCCDD);
        u32 address = 0;
        // The loader takes an initializer list and the program is a vector, so the words go in one
        // at a time.
        for (u32 word : c.program) {
            rsp_load_imem(device.get(), address, {word});
            address += 4;
        }
        rsp_load_imem(device.get(), address, {brk()});
        rsp_start(device.get());
        // A program that does not halt ends the whole test here, and the cases after it are not
        // run.
        ASSERT_LE(rsp_run_until_halt(rsp, 100), 100) << c.name;
        EXPECT_EQ(rsp->regs[c.reg], c.expected) << c.name;
        // The default start value only clears halt and leaves interrupt on break off, so the
        // closing BREAK must not raise anything in MI.
        EXPECT_EQ(device->vr4300.mi.intr, 0u) << c.name;
        EXPECT_EQ(rsp->imem[0x3FF], 0u) << c.name;  // nothing reached IMEM's storage
    }
}
