// The decode tables and the operation table, built at compile time from VR4300_OP_LIST.
#include <array>

#include "vr4300/decode.h"
#include "vr4300/inline_ops.h"

namespace {

// One row of the list as data: `group` is the first decode-table slot of its group and `field` the
// offset from it.
struct OpRow {
    u32 id;
    u16 group;
    u16 field;
    u32 flags;
    Vr4300OpFn fn;
};

constexpr OpRow kOpRows[] = {
#define VR4300_OP_ROW(name, id, fn, group, field, flags) {id, kGroup##group, field, flags, vr4300_op_##fn},
    VR4300_OP_LIST(VR4300_OP_ROW)
#undef VR4300_OP_ROW
};

// Indexed by the top seven bits of the instruction word, the opcode and bit 25, because bit 25
// selects between two encodings in COP0 and COP1. LW, opcode 35, has index 70 or 71 and keeps the
// default entry: shift 26, mask 0x3F, field 35.
constexpr std::array<DecodeGroup, 128> make_groups() {
    std::array<DecodeGroup, 128> groups{};
    for (u32 i = 0; i < 128; ++i) groups[i] = {kGroupPrimary, 26, 0x3F};
    groups[0x00] = groups[0x01] = {kGroupSpecial, 0, 0x3F};
    groups[0x02] = groups[0x03] = {kGroupRegimm, 16, 0x1F};
    groups[0x20] = {kGroupCop0, 21, 0x0F};
    groups[0x21] = {kGroupCop0Co, 0, 0x3F};
    groups[0x22] = {kGroupCop1, 21, 0x0F};
    groups[0x23] = {kGroupCop1Fmt, 0, 0x3F};
    // COP2 is not split on bit 25, so its mask keeps all five rs bits; rs 16-31 reach slots that
    // no row fills.
    groups[0x24] = groups[0x25] = {kGroupCop2, 21, 0x1F};
    return groups;
}

constexpr std::array<DecodedOp, kVr4300DecodeSlots> make_decode_table() {
    std::array<DecodedOp, kVr4300DecodeSlots> table{};
    // A slot without a row keeps id 0, which runs `vr4300_op_ignored`.
    for (const OpRow& row : kOpRows) table[row.group + row.field] = {row.id, row.flags};
    return table;
}

constexpr std::array<Vr4300OpFn, kVr4300OpCount> make_op_table() {
    std::array<Vr4300OpFn, kVr4300OpCount> table{};
    for (Vr4300OpFn& fn : table) fn = vr4300_op_ignored;
    for (const OpRow& row : kOpRows) table[row.id] = row.fn;
    return table;
}

constexpr std::array<Vr4300OpFn, kVr4300OpCount> make_plain_op_table() {
    std::array<Vr4300OpFn, kVr4300OpCount> table = make_op_table();
    // `vr4300_op_fpu_entry` calls the real function through `Vr4300OpTable`, so that table must
    // keep the direct pointers or the entry would call itself forever.
    for (const OpRow& row : kOpRows)
        if (row.flags & kDecodeFpu) table[row.id] = vr4300_op_fpu_entry;
    return table;
}

// The case of EX's switch for each instruction function: its own for the functions of
// VR4300_INLINE_OP_FUNCTIONS, none for every other one.
#define VR4300_NO_CASE(fn) constexpr u8 kCaseOf_##fn = kInlineNone;
// A suffix must be in exactly one of the two function lists: in both, its constant is defined
// twice; in neither, `make_inline_cases` does not compile.
VR4300_OP_FUNCTIONS(VR4300_NO_CASE)
#undef VR4300_NO_CASE
#define VR4300_OWN_CASE(fn) constexpr u8 kCaseOf_##fn = kInline_##fn;
VR4300_INLINE_OP_FUNCTIONS(VR4300_OWN_CASE)
#undef VR4300_OWN_CASE

constexpr std::array<u8, kVr4300OpCount> make_inline_cases() {
    std::array<u8, kVr4300OpCount> cases{};
#define VR4300_CASE_ROW(name, id, fn, group, field, flags) cases[id] = kCaseOf_##fn;
    VR4300_OP_LIST(VR4300_CASE_ROW)
#undef VR4300_CASE_ROW
    return cases;
}

}  // namespace

constexpr std::array<DecodeGroup, 128> Vr4300DecodeGroupTable = make_groups();
constexpr std::array<DecodedOp, kVr4300DecodeSlots> Vr4300DecodeTable = make_decode_table();
constexpr std::array<Vr4300OpFn, kVr4300OpCount> Vr4300OpTable = make_op_table();
constexpr std::array<Vr4300OpFn, kVr4300OpCount> Vr4300PlainOpTable = make_plain_op_table();
constexpr std::array<u8, kVr4300OpCount> Vr4300InlineCaseTable = make_inline_cases();
