// VR4300 instruction decode: the operation ids, the decode flags, the two decode tables and the
// operation table, all generated from the one list in vr4300/op_list.h.
#pragma once

#include <array>

#include "core/decode.h"
#include "core/mips_fields.h"
#include "vr4300/op_list.h"
#include "vr4300/vr4300.h"

// Decode flags.
constexpr u32 kDecodeBranch = 0x80000000;  // the next instruction is in a delay slot
constexpr u32 kDecodeStore = 0x40;
constexpr u32 kDecodeLoad = 0x20;
constexpr u32 kDecodeReadsRt = 0x10;
constexpr u32 kDecodeReadsRs = 0x08;
constexpr u32 kDecodeFpu = 0x04;        // needs Status.CU1
constexpr u32 kDecodeRtIsFt = 0x02;     // the second operand is floating-point register ft
constexpr u32 kDecodeFirstIsFs = 0x01;  // the first operand is floating-point register fs (bits 11-15)

enum Vr4300OpId : u32 {
    kOpInvalid = 0,
#define VR4300_OP_ID(name, id, fn, group, field, flags) kOp_##name = id,
    VR4300_OP_LIST(VR4300_OP_ID)
#undef VR4300_OP_ID
};
constexpr u32 kVr4300OpCount = 185;

// The cases of EX's switch: 0 for an operation called through `Vr4300OpTable`.
enum Vr4300InlineCase : u8 {
    kInlineNone = 0,
#define VR4300_INLINE_CASE(fn) kInline_##fn,
    VR4300_INLINE_OP_FUNCTIONS(VR4300_INLINE_CASE)
#undef VR4300_INLINE_CASE
        kInlineEnd,
};
constexpr u8 kInlineLast = kInlineEnd - 1;

// Decode groups and the first entry of each in the second table.
constexpr u16 kGroupSpecial = 0x000;
constexpr u16 kGroupRegimm = 0x040;
constexpr u16 kGroupCop0 = 0x060;
constexpr u16 kGroupCop0Co = 0x070;
constexpr u16 kGroupCop1 = 0x0B0;
constexpr u16 kGroupCop1Fmt = 0x0C0;
constexpr u16 kGroupCop2 = 0x100;
constexpr u16 kGroupPrimary = 0x120;
constexpr u32 kVr4300DecodeSlots = 0x160;

extern const std::array<DecodeGroup, 128> Vr4300DecodeGroupTable;
extern const std::array<DecodedOp, kVr4300DecodeSlots> Vr4300DecodeTable;
extern const std::array<Vr4300OpFn, kVr4300OpCount> Vr4300OpTable;
// The table EX calls through when DC made no access: `Vr4300OpTable` with every floating-point operation
// (decode flag kDecodeFpu) replaced by vr4300_op_fpu_entry, which makes the coprocessor test and the
// floating-point operand reads that EX makes itself after an access.
extern const std::array<Vr4300OpFn, kVr4300OpCount> Vr4300PlainOpTable;
extern const std::array<u8, kVr4300OpCount> Vr4300InlineCaseTable;  // by operation id
int vr4300_op_fpu_entry(Vr4300Device* vr, u32 iw, u64 rs, u64 rt);  // vr4300/pipeline.cpp

inline DecodedOp vr4300_decode(u32 iw) {
    const DecodeGroup g = Vr4300DecodeGroupTable[iw >> 25];
    return Vr4300DecodeTable[g.base + ((iw >> g.shift) & g.mask)];
}

static_assert(kVr4300OpCount <= 256, "operation ids fit Vr4300DecodedWord::op_id");

inline Vr4300DecodedWord vr4300_decode_word(u32 iw) {
    const DecodedOp op = vr4300_decode(iw);
    return {static_cast<u8>(op.op_id), static_cast<u8>(mips_field::rs(iw)), static_cast<u8>(mips_field::rt(iw)),
            Vr4300InlineCaseTable[op.op_id], op.flags};
}

// The decoded form of the word 0 (SLL $0, $0, 0).
inline constexpr Vr4300DecodedWord kDecodedZeroWord = {kOp_SLL, 0, 0, kInline_sll_sllv, 0x10};

#define VR4300_DECLARE_OP(fn) int vr4300_op_##fn(Vr4300Device* vr, u32 iw, u64 rs, u64 rt);
VR4300_OP_FUNCTIONS(VR4300_DECLARE_OP)
#undef VR4300_DECLARE_OP
