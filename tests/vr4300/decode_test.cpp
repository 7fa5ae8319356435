// The two-level decode: the table structure, and every mnemonic as the assembler encodes it.
#include "vr4300/decode.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/machine.h"

namespace {

// One row of kMnemonics. Rows are paired with the assembled program by position, row i with
// instruction word i, so a row inserted in one place and not in the other shifts everything after
// it. The mnemonic appears just in failure messages; no check depends on it.
struct Expected {
    const char* mnemonic;
    // The ids run from 1 to 184 with gaps at 105, 116, 141 and 160. The same number indexes
    // Vr4300OpTable, and 0 is kept for undefined encodings.
    u32 id;
    // Compared as a whole value, so an extra bit fails just as a missing one does. Bit 31 is set
    // on the jump and branch rows and clear on the others, ERET included.
    u32 flags;
};

// In the order of tests/vr4300/programs/decode_all.s.
const Expected kMnemonics[] = {
    {"SLL", 147, 0x10},
    {"SRL", 155, 0x10},
    {"SRA", 153, 0x10},
    {"SLLV", 148, 0x18},
    {"SRLV", 156, 0x18},
    {"SRAV", 154, 0x18},
    {"JR", 101, 0x80000008},
    {"JALR", 100, 0x80000008},
    {"SYSCALL", 166, 0x0},
    {"BREAK", 26, 0x0},
    {"SYNC", 165, 0x0},
    {"MFHI", 125, 0x0},
    {"MTHI", 130, 0x8},
    {"MFLO", 126, 0x0},
    {"MTLO", 131, 0x8},
    {"DSLLV", 87, 0x18},
    {"DSRLV", 93, 0x18},
    {"DSRAV", 90, 0x18},
    {"MULT", 132, 0x18},
    {"MULTU", 133, 0x18},
    {"DIV", 76, 0x18},
    {"DIVU", 77, 0x18},
    {"DMULT", 84, 0x18},
    {"DMULTU", 85, 0x18},
    {"DDIV", 74, 0x18},
    {"DDIVU", 75, 0x18},
    {"ADD", 1, 0x18},
    {"ADDU", 4, 0x18},
    {"SUB", 157, 0x18},
    {"SUBU", 158, 0x18},
    {"AND", 5, 0x18},
    {"OR", 135, 0x18},
    {"XOR", 183, 0x18},
    {"NOR", 134, 0x18},
    {"SLT", 149, 0x18},
    {"SLTU", 152, 0x18},
    {"DADD", 70, 0x18},
    {"DADDU", 73, 0x18},
    {"DSUB", 95, 0x18},
    {"DSUBU", 96, 0x18},
    {"TGE", 169, 0x0},
    {"TGEU", 172, 0x0},
    {"TLT", 177, 0x0},
    {"TLTU", 180, 0x0},
    {"TEQ", 167, 0x0},
    {"TNE", 181, 0x0},
    {"DSLL", 86, 0x10},
    {"DSRL", 92, 0x10},
    {"DSRA", 89, 0x10},
    {"DSLL32", 88, 0x10},
    {"DSRL32", 94, 0x10},
    {"DSRA32", 91, 0x10},
    {"BLTZ", 20, 0x80000008},
    {"BGEZ", 12, 0x80000008},
    {"BLTZL", 23, 0x80000008},
    {"BGEZL", 15, 0x80000008},
    {"TGEI", 170, 0x0},
    {"TGEIU", 171, 0x0},
    {"TLTI", 178, 0x0},
    {"TLTIU", 179, 0x0},
    {"TEQI", 168, 0x0},
    {"TNEI", 182, 0x0},
    {"BLTZAL", 21, 0x80000008},
    {"BGEZAL", 13, 0x80000008},
    {"BLTZALL", 22, 0x80000008},
    {"BGEZALL", 14, 0x80000008},
    {"MFC0", 122, 0x0},
    {"DMFC0", 78, 0x0},
    {"CFC0", 28, 0x0},
    {"MTC0", 127, 0x10},
    {"DMTC0", 81, 0x10},
    {"CTC0", 67, 0x0},
    {"BC0", 7, 0x80000000},
    {"TLBR", 174, 0x0},
    {"TLBWI", 175, 0x0},
    {"TLBWR", 176, 0x0},
    {"TLBP", 173, 0x0},
    {"ERET", 97, 0x0},
    {"MFC1", 123, 0xD},
    {"DMFC1", 79, 0xD},
    {"CFC1", 29, 0x4},
    {"MTC1", 128, 0x1D},
    {"DMTC1", 82, 0x14},
    {"CTC1", 68, 0x14},
    {"BC1", 8, 0x80000004},
    {"ADD.fmt", 32, 0x1F},
    {"SUB.fmt", 64, 0x1F},
    {"MUL.fmt", 59, 0x1F},
    {"DIV.fmt", 55, 0x1F},
    {"SQRT.fmt", 63, 0xD},
    {"ABS.fmt", 31, 0xD},
    {"MOV.fmt", 58, 0xD},
    {"NEG.fmt", 60, 0xD},
    {"ROUND.L", 61, 0xD},
    {"TRUNC.L", 65, 0xD},
    {"CEIL.L", 49, 0xD},
    {"FLOOR.L", 56, 0xD},
    {"ROUND.W", 62, 0xD},
    {"TRUNC.W", 66, 0xD},
    {"CEIL.W", 50, 0xD},
    {"FLOOR.W", 57, 0xD},
    {"CVT.S", 53, 0xD},
    {"CVT.D", 51, 0xD},
    {"CVT.W", 54, 0xD},
    {"CVT.L", 52, 0xD},
    {"C.F", 34, 0x1F},
    {"C.UN", 46, 0x1F},
    {"C.EQ", 33, 0x1F},
    {"C.UEQ", 43, 0x1F},
    {"C.OLT", 42, 0x1F},
    {"C.ULT", 45, 0x1F},
    {"C.OLE", 41, 0x1F},
    {"C.ULE", 44, 0x1F},
    {"C.SF", 48, 0x1F},
    {"C.NGLE", 39, 0x1F},
    {"C.SEQ", 47, 0x1F},
    {"C.NGL", 38, 0x1F},
    {"C.LT", 36, 0x1F},
    {"C.NGE", 37, 0x1F},
    {"C.LE", 35, 0x1F},
    {"C.NGT", 40, 0x1F},
    {"MFC2", 124, 0x0},
    {"DMFC2", 80, 0x0},
    {"CFC2", 30, 0x0},
    {"MTC2", 129, 0x0},
    {"DMTC2", 83, 0x0},
    {"CTC2", 69, 0x0},
    {"BC2", 9, 0x80000000},
    {"J", 98, 0x80000000},
    {"JAL", 99, 0x80000000},
    {"BEQ", 10, 0x80000018},
    {"BNE", 24, 0x80000018},
    {"BLEZ", 18, 0x80000008},
    {"BGTZ", 16, 0x80000008},
    {"ADDI", 2, 0x8},
    {"ADDIU", 3, 0x8},
    {"SLTI", 150, 0x8},
    {"SLTIU", 151, 0x8},
    {"ANDI", 6, 0x8},
    {"ORI", 136, 0x8},
    {"XORI", 184, 0x8},
    {"LUI", 114, 0x0},
    {"BEQL", 11, 0x80000018},
    {"BNEL", 25, 0x80000018},
    {"BLEZL", 19, 0x80000008},
    {"BGTZL", 17, 0x80000008},
    {"DADDI", 71, 0x8},
    {"DADDIU", 72, 0x8},
    {"LDL", 108, 0x38},
    {"LDR", 109, 0x38},
    {"LB", 102, 0x28},
    {"LH", 110, 0x28},
    {"LWL", 119, 0x38},
    {"LW", 115, 0x28},
    {"LBU", 103, 0x28},
    {"LHU", 111, 0x28},
    {"LWR", 120, 0x38},
    {"LWU", 121, 0x28},
    {"SB", 137, 0x58},
    {"SH", 146, 0x58},
    {"SWL", 163, 0x58},
    {"SW", 159, 0x58},
    {"SDL", 144, 0x58},
    {"SDR", 145, 0x58},
    {"SWR", 164, 0x58},
    {"CACHE", 27, 0x8},
    {"LL", 112, 0x0},
    {"LWC1", 117, 0x3E},
    {"LWC2", 118, 0x0},
    {"LLD", 113, 0x0},
    {"LDC1", 106, 0x2C},
    {"LDC2", 107, 0x0},
    {"LD", 104, 0x28},
    {"SC", 138, 0x0},
    {"SWC1", 161, 0x5E},
    {"SWC2", 162, 0x0},
    {"SCD", 139, 0x0},
    {"SDC1", 142, 0x5E},
    {"SDC2", 143, 0x0},
    {"SD", 140, 0x58},
};

// Reads 196 words in a fixed order: the 180 mnemonics, 14 undefined encodings, then two forms of
// CVT.S. The program must keep that order, since nothing in the words marks where a group begins.
TEST(Vr4300Decode, EveryMnemonicDecodesToItsIdAndFlags) {
    std::vector<u8> code = load_program("vr4300/programs/decode_all");
    constexpr size_t kCount = sizeof kMnemonics / sizeof kMnemonics[0];
    // The later groups are found by counting on from kCount, so with another table size they would
    // be read from the wrong words. The assertion ends the test before that happens.
    ASSERT_EQ(kCount, 180u);
    // The reads below index the vector without a bounds check. 180 x 4 + 16 x 4 = 784 bytes cover
    // the last of them, word 195 at bytes 780 to 783.
    ASSERT_GE(code.size(), kCount * 4 + 16 * 4);
    for (size_t i = 0; i < kCount; ++i) {
        // Instructions are stored big-endian: word 1 (SRL) is built from bytes 4 to 7, with byte 4
        // on top.
        u32 iw = load_be32(&code[i * 4]);
        DecodedOp op = vr4300_decode(iw);
        EXPECT_EQ(op.op_id, kMnemonics[i].id) << kMnemonics[i].mnemonic << " " << std::hex << iw;
        EXPECT_EQ(op.flags, kMnemonics[i].flags) << kMnemonics[i].mnemonic << " " << std::hex << iw;
    }
    // Undefined encodings are no-ops: id 0, flags 0.
    for (size_t i = kCount; i < kCount + 14; ++i) {
        u32 iw = load_be32(&code[i * 4]);
        DecodedOp op = vr4300_decode(iw);
        EXPECT_EQ(op.op_id, 0u) << std::hex << iw;
        EXPECT_EQ(op.flags, 0u) << std::hex << iw;
    }
    // The fmt field takes no part: CVT.S from W and from L reach the id of CVT.S.
    EXPECT_EQ(vr4300_decode(load_be32(&code[(kCount + 14) * 4])).op_id, 53u);
    EXPECT_EQ(vr4300_decode(load_be32(&code[(kCount + 15) * 4])).op_id, 53u);
}

// Walks the table itself and not decoded words, so it also covers slots that no word of the
// assembled program selects.
TEST(Vr4300Decode, TableHoldsEachNamedIdOnceAndNoReservedId) {
    ASSERT_EQ(Vr4300DecodeTable.size(), 352u);
    std::map<u32, int> uses;
    int empty = 0;
    for (const DecodedOp& op : Vr4300DecodeTable) {
        // Id 0 marks an unused slot. With flags of 0 as well, it holds the same pair that
        // undefined encodings must decode to.
        if (op.op_id == 0) {
            EXPECT_EQ(op.flags, 0u);
            ++empty;
        } else {
            ++uses[op.op_id];
        }
    }
    EXPECT_EQ(empty, 172);
    // 352 slots less 172 empty ones leave 180, so 180 distinct ids allow no duplicate. If one does
    // occur, the loop below names it.
    EXPECT_EQ(uses.size(), 180u);
    for (auto [id, count] : uses) {
        EXPECT_EQ(count, 1) << "id " << id;
        // The id is used as an index into Vr4300OpTable, so it must stay within the range the next
        // test walks.
        EXPECT_LT(id, kVr4300OpCount);
    }
    // These are the gaps between named ids: 105 lies between LD (104) and LDC1 (106), 160 between
    // SW (159) and SWC1 (161).
    for (u32 reserved : {105u, 116u, 141u, 160u}) EXPECT_EQ(uses.count(reserved), 0u) << reserved;
    // Every group lies inside the table.
    for (const DecodeGroup& g : Vr4300DecodeGroupTable) EXPECT_LE(g.base + g.mask, 351) << g.base;
}

TEST(Vr4300Decode, UnmodelledIdsShareTheIgnoredFunction) {
    // Besides 0 and the four reserved ids, the list has named ones such as 7 (BC0), 26 (BREAK),
    // 112 (LL) and 166 (SYSCALL). Those keep an id of their own in the decode and share just the
    // function.
    for (u32 id : {0u, 7u, 9u, 26u, 105u, 112u, 116u, 141u, 160u, 166u, 167u, 182u})
        EXPECT_EQ(Vr4300OpTable[id], &vr4300_op_ignored) << id;
    // Starts at 1 because entry 0 was compared with a function address above. The reserved ids are
    // included, so they need an entry even though no table slot yields them.
    for (u32 id = 1; id < kVr4300OpCount; ++id) EXPECT_NE(Vr4300OpTable[id], nullptr) << id;
}

}  // namespace
