// The RSP's two-level decode, generated from rsp/op_list.h. Level 1 is chosen by iw >> 25 (the opcode and
// the top bit of rs), level 2 by one field of the word. Every encoding with no entry decodes to op id 0,
// which does nothing.
#include <array>

#include "core/mips_fields.h"
#include "rsp/rsp.h"

namespace {

using namespace RspDecodeFlag;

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

#define RSP_NO_OP(name, fn)
#define RSP_SCALAR_ENCODING(name, group, field, flags) {k##group##Base + field, RspScalarOp::name, flags},
#define RSP_VECTOR_ENCODING(name, group, field, flags) {k##group##Base + field, RspVectorOp::name, flags},
// Every encoding the RSP implements, by table slot; all other slots stay op id 0.
constexpr Encoding kEncodings[] = {RSP_SCALAR_OP_LIST(RSP_NO_OP, RSP_SCALAR_ENCODING)
                                       RSP_VECTOR_OP_LIST(RSP_NO_OP, RSP_VECTOR_ENCODING)};
#undef RSP_NO_OP
#undef RSP_SCALAR_ENCODING
#undef RSP_VECTOR_ENCODING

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
    // A reserved funct is still a vector operation: it writes a zero result.
    for (u32 f = 0; f < 64; ++f) entries[kVectorBase + f] = {RspVectorOp::RESERVED, Vector};
    for (const Encoding& e : kEncodings) entries[e.slot] = {e.op_id, e.flags};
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
        const u32 element = mips_field::element(iw);
        if (element >= 2) entry.fn.vector = RspVectorOpWithElementTable[element].op[op.op_id];
#endif
    } else
        entry.fn.scalar = RspScalarOpTable[op.op_id];
    entry.iw = iw;
    entry.flags = static_cast<u16>(op.flags);
    if (op.flags & Vector) {
        static_assert(sizeof(RspVectorState::vr[0]) == 16 && sizeof RspElementShuffleTable[0] == 16);
        entry.vt_at = static_cast<u16>(16 * mips_field::vt(iw));
        entry.vs_at = static_cast<u16>(16 * mips_field::vs(iw));
        entry.vd_at = static_cast<u16>(16 * mips_field::vd(iw));
        entry.key_at = static_cast<u16>(16 * mips_field::element(iw));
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
    rsp_word_store(rsp->imem[index], word);
    rsp->predecode[index] = rsp_predecode_word(word);
    rsp->predecode[index].pc = static_cast<u16>(4 * index);
    rsp->predecode[index].pc_bits = rsp_result_pc_bits(4 * index);
}

void rsp_clear_pipeline(RspDevice* rsp) {
    rsp->bubble = {};
    rsp->bubble.fn.scalar = RspScalarOpTable[RspScalarOp::INVALID];
    const RspEntryOffset nothing = offset_of_entry(rsp, &rsp->bubble);
    rsp_word_store(rsp->wb.result, kRspNoResult);
    rsp->ex_df = {};
    rsp->rf_ex = {nothing};
    rsp->if_rf.op = nothing;
    rsp_word_store(rsp->if_rf.fetch_pc, 0u);
    rsp->if_rf.branch_target = 0;
}
