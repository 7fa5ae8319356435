// The RSP's two-level decode. Level 1 is chosen by iw >> 25 (the opcode and the top bit of rs), level 2
// by one field of the word. Every encoding with no entry decodes to op id 0, which does nothing.
#include <array>

#include "rsp/rsp.h"

namespace {

using namespace RspDecodeFlag;

constexpr u32 kAlu = ReadsRs | ReadsRt;             // 0x18
constexpr u32 kBranch = BranchOrJump;               // 0x80000000
constexpr u32 kLoad = Load | ReadsRs;               // 0x28
constexpr u32 kStore = Store | ReadsRs | ReadsRt;   // 0x58
constexpr u32 kVecLoad = Load | ReadsRs | ReadsRt;  // 0x38

// Second-level table bases.
constexpr u16 kSpecialBase = 0x000;
constexpr u16 kRegimmBase = 0x040;
constexpr u16 kCop0Base = 0x060;
constexpr u16 kCop2MoveBase = 0x080;
constexpr u16 kVectorBase = 0x090;
constexpr u16 kLwc2Base = 0x0D0;
constexpr u16 kSwc2Base = 0x0F0;
constexpr u16 kPrimaryBase = 0x110;
constexpr u32 kEntryCount = 336;

struct Encoding {
    u16 slot;  // base + field value
    u32 op_id;
    u32 flags;
};

// Every encoding the RSP implements, by table slot; all other slots stay op id 0.
// clang-format off
constexpr Encoding kEncodings[] = {
    // SPECIAL, by funct
    {kSpecialBase + 0, 51, ReadsRt},        // SLL
    {kSpecialBase + 2, 62, ReadsRt},        // SRL
    {kSpecialBase + 3, 60, ReadsRt},        // SRA
    {kSpecialBase + 4, 52, kAlu},           // SLLV
    {kSpecialBase + 6, 63, kAlu},           // SRLV
    {kSpecialBase + 7, 61, kAlu},           // SRAV
    {kSpecialBase + 8, 19, kBranch | ReadsRs},  // JR
    {kSpecialBase + 9, 18, kBranch | ReadsRs},  // JALR
    {kSpecialBase + 13, 13, 0},             // BREAK
    {kSpecialBase + 32, 1, kAlu},           // ADD
    {kSpecialBase + 33, 1, kAlu},           // ADDU
    {kSpecialBase + 34, 67, kAlu},          // SUB
    {kSpecialBase + 35, 67, kAlu},          // SUBU
    {kSpecialBase + 36, 3, kAlu},           // AND
    {kSpecialBase + 37, 43, kAlu},          // OR
    {kSpecialBase + 38, 71, kAlu},          // XOR
    {kSpecialBase + 39, 42, kAlu},          // NOR
    {kSpecialBase + 42, 53, kAlu},          // SLT
    {kSpecialBase + 43, 56, kAlu},          // SLTU
    // REGIMM, by rt
    {kRegimmBase + 0, 10, kBranch | ReadsRs},   // BLTZ
    {kRegimmBase + 1, 6, kBranch | ReadsRs},    // BGEZ
    {kRegimmBase + 16, 11, kBranch | ReadsRs},  // BLTZAL
    {kRegimmBase + 17, 7, kBranch | ReadsRs},   // BGEZAL
    // COP0, by rs
    {kCop0Base + 0, 37, 0},        // MFC0
    {kCop0Base + 4, 39, ReadsRt},  // MTC0
    // COP2 moves, by rs
    {kCop2MoveBase + 0, 38, 0},        // MFC2
    {kCop2MoveBase + 2, 14, 0},        // CFC2
    {kCop2MoveBase + 4, 40, ReadsRt},  // MTC2
    {kCop2MoveBase + 6, 15, 0},        // CTC2
    // LWC2, by rd
    {kLwc2Base + 0, 22, kVecLoad},  // LBV
    {kLwc2Base + 1, 32, kVecLoad},  // LSV
    {kLwc2Base + 2, 28, kVecLoad},  // LLV
    {kLwc2Base + 3, 23, kVecLoad},  // LDV
    {kLwc2Base + 4, 30, kVecLoad},  // LQV
    {kLwc2Base + 5, 31, kVecLoad},  // LRV
    {kLwc2Base + 6, 29, kVecLoad},  // LPV
    {kLwc2Base + 7, 35, kVecLoad},  // LUV
    {kLwc2Base + 8, 27, 0},         // LHV
    {kLwc2Base + 9, 24, 0},         // LFV
    {kLwc2Base + 11, 33, 0},        // LTV
    // SWC2, by rd
    {kSwc2Base + 0, 46, kStore},  // SBV
    {kSwc2Base + 1, 65, kStore},  // SSV
    {kSwc2Base + 2, 57, kStore},  // SLV
    {kSwc2Base + 3, 47, kStore},  // SDV
    {kSwc2Base + 4, 59, kStore},  // SQV
    {kSwc2Base + 5, 64, kStore},  // SRV
    {kSwc2Base + 6, 58, kStore},  // SPV
    {kSwc2Base + 7, 68, kStore},  // SUV
    {kSwc2Base + 8, 50, 0},       // SHV
    {kSwc2Base + 9, 48, 0},       // SFV
    {kSwc2Base + 10, 70, 0},      // SWV
    {kSwc2Base + 11, 66, 0},      // STV
    // primary opcode
    {kPrimaryBase + 2, 16, kBranch},             // J
    {kPrimaryBase + 3, 17, kBranch},             // JAL
    {kPrimaryBase + 4, 5, kBranch | kAlu},       // BEQ
    {kPrimaryBase + 5, 12, kBranch | kAlu},      // BNE
    {kPrimaryBase + 6, 9, kBranch | ReadsRs},    // BLEZ
    {kPrimaryBase + 7, 8, kBranch | ReadsRs},    // BGTZ
    {kPrimaryBase + 8, 2, ReadsRs},              // ADDI
    {kPrimaryBase + 9, 2, ReadsRs},              // ADDIU
    {kPrimaryBase + 10, 54, ReadsRs},            // SLTI
    {kPrimaryBase + 11, 55, ReadsRs},            // SLTIU
    {kPrimaryBase + 12, 4, ReadsRs},             // ANDI
    {kPrimaryBase + 13, 44, ReadsRs},            // ORI
    {kPrimaryBase + 14, 72, ReadsRs},            // XORI
    {kPrimaryBase + 15, 34, 0},                  // LUI
    {kPrimaryBase + 32, 20, kLoad},              // LB
    {kPrimaryBase + 33, 25, kLoad},              // LH
    {kPrimaryBase + 35, 36, kLoad},              // LW
    {kPrimaryBase + 36, 21, kLoad},              // LBU
    {kPrimaryBase + 37, 26, kLoad},              // LHU
    {kPrimaryBase + 40, 45, kStore},             // SB
    {kPrimaryBase + 41, 49, kStore},             // SH
    {kPrimaryBase + 43, 69, kStore},             // SW
};
// clang-format on

// Vector op id and flags by funct. Unlisted functs are reserved: id 0 with only the Vector flag.
struct VectorFunct {
    u8 funct;
    u8 op_id;
    u32 flags;
};
constexpr u32 kVecOp = Vector | ReadsRt | ReadsRs;  // 0x1A
constexpr u32 kVecSingle = Vector | ReadsRt;        // 0x12
constexpr u32 kVecNop = Vector | ReadsRs;           // 0x0A
// clang-format off
constexpr VectorFunct kVectorFuncts[] = {
    {0, 24, kVecOp},  {1, 26, kVecOp},  {2, 38, Vector}, {3, 25, Vector}, {4, 21, kVecOp},  {5, 22, kVecOp},
    {6, 23, kVecOp},  {7, 20, kVecOp},  {8, 11, kVecOp}, {9, 13, kVecOp}, {10, 37, Vector}, {11, 12, Vector},
    {12, 15, kVecOp}, {13, 16, kVecOp}, {14, 17, kVecOp}, {15, 14, kVecOp}, {16, 2, kVecOp}, {17, 43, kVecOp},
    {19, 1, kVecOp},  {20, 3, kVecOp},  {21, 44, kVecOp}, {29, 42, Vector}, {32, 10, kVecOp}, {33, 8, kVecOp},
    {34, 28, kVecOp}, {35, 9, kVecOp},  {36, 6, kVecOp},  {37, 5, kVecOp},  {38, 7, kVecOp},  {39, 19, kVecOp},
    {40, 4, kVecOp},  {41, 27, kVecOp}, {42, 33, kVecOp}, {43, 30, kVecOp}, {44, 45, kVecOp}, {45, 32, kVecOp},
    {48, 34, kVecSingle}, {49, 36, kVecSingle}, {50, 35, kVecSingle}, {51, 18, kVecSingle}, {52, 39, kVecSingle},
    {53, 41, kVecSingle}, {54, 40, kVecSingle}, {55, 29, kVecNop}, {63, 31, kVecNop},
};
// clang-format on

constexpr std::array<DecodeGroup, 128> make_groups() {
    std::array<DecodeGroup, 128> groups{};
    for (u32 g = 0; g < 128; ++g) groups[g] = {kPrimaryBase, 26, 0x3F};
    groups[0] = groups[1] = {kSpecialBase, 0, 0x3F};
    groups[2] = groups[3] = {kRegimmBase, 16, 0x1F};
    groups[32] = groups[33] = {kCop0Base, 21, 0x1F};
    groups[36] = {kCop2MoveBase, 21, 0x1F};
    groups[37] = {kVectorBase, 0, 0x3F};
    groups[100] = groups[101] = {kLwc2Base, 11, 0x1F};
    groups[116] = groups[117] = {kSwc2Base, 11, 0x1F};
    return groups;
}

constexpr std::array<DecodedOp, kEntryCount> make_entries() {
    std::array<DecodedOp, kEntryCount> entries{};
    for (const Encoding& e : kEncodings) entries[e.slot] = {e.op_id, e.flags};
    for (u32 f = 0; f < 64; ++f) entries[kVectorBase + f] = {0, Vector};
    for (const VectorFunct& v : kVectorFuncts) entries[kVectorBase + v.funct] = {v.op_id, v.flags};
    return entries;
}

}  // namespace

const std::array<DecodeGroup, 128> RspDecodeGroupTable = make_groups();
const std::array<DecodedOp, kEntryCount> RspDecodeEntryTable = make_entries();

DecodedOp rsp_decode_word(u32 iw) { return RspDecodeEntryTable[decode_group_index(RspDecodeGroupTable[iw >> 25], iw)]; }

RspPredecoded rsp_predecode_word(u32 iw) {
    const DecodedOp op = rsp_decode_word(iw);
    RspPredecoded entry{};
    if (op.flags & Vector) {
        entry.fn.vector = RspVectorOpTable[op.op_id];
#if !defined(__SSSE3__)
        const u32 element = (iw >> 21) & 15;
        if (element >= 2) entry.fn.vector = RspVectorOpWithElementTable[element].op[op.op_id];
#endif
    } else
        entry.fn.scalar = RspScalarOpTable[op.op_id];
    entry.iw = iw;
    entry.flags = static_cast<u16>(op.flags);
    if (op.flags & Vector) {
        static_assert(sizeof(RspVectorState::vr[0]) == 16 && sizeof RspElementShuffleTable[0] == 16);
        entry.vt_at = static_cast<u16>(16 * ((iw >> 16) & 31));
        entry.vs_at = static_cast<u16>(16 * ((iw >> 11) & 31));
        entry.vd_at = static_cast<u16>(16 * ((iw >> 6) & 31));
        entry.key_at = static_cast<u16>(16 * ((iw >> 21) & 15));
    }
    return entry;
}

namespace {

RspEntryOffset offset_of_entry(const RspDevice* rsp, const RspPredecoded* entry) {
    return static_cast<RspEntryOffset>(reinterpret_cast<const u8*>(entry) - reinterpret_cast<const u8*>(rsp));
}

// An instruction already fetched keeps the word it was fetched as: before its IMEM word changes, each
// latch that holds the entry is pointed at a copy of it, in a held slot that no other latch uses.
void hold_fetched_entry(RspDevice* rsp, u32 index) {
    const RspEntryOffset at = offset_of_entry(rsp, &rsp->predecode[index]);
    RspEntryOffset* const latches[] = {&rsp->if_rf.op, &rsp->rf_ex.op};
    if (*latches[0] != at && *latches[1] != at) return;
    RspPredecoded* slot = &rsp->held[0];
    for (const RspEntryOffset* latch : latches)
        if (*latch == offset_of_entry(rsp, slot)) slot = &rsp->held[1];
    *slot = rsp->predecode[index];
    for (RspEntryOffset* latch : latches)
        if (*latch == at) *latch = offset_of_entry(rsp, slot);
}

}  // namespace

void rsp_write_imem_word(RspDevice* rsp, u32 index, u32 word) {
    index &= kRspImemWords - 1;
    hold_fetched_entry(rsp, index);
    rsp->imem[index] = word;
    rsp->predecode[index] = rsp_predecode_word(word);
    rsp->predecode[index].pc = static_cast<u16>(4 * index);
    rsp->predecode[index].pc_bits = rsp_result_pc_bits(4 * index);
}

void rsp_clear_pipeline(RspDevice* rsp) {
    rsp->bubble = {};
    rsp->bubble.fn.scalar = RspScalarOpTable[0];
    const RspEntryOffset nothing = offset_of_entry(rsp, &rsp->bubble);
    rsp->wb = {};
    rsp->ex_df = {};
    rsp->rf_ex = {nothing};
    rsp->if_rf = {nothing, 0, 0};
}
