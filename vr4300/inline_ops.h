// The instruction functions EX runs in line: the ones a program executes most (the simple integer
// operations, shifts, BEQ/BNE and the aligned loads and stores), and the helpers they share with the
// other branches and memory instructions. `Vr4300OpTable` holds these same functions, so a call through
// the table and EX's switch (vr4300/pipeline.h) run the same code.
#pragma once

#include "vr4300/ops.h"

// Integer arithmetic, logic and shifts: see vr4300/integer_ops.cpp for the rest.

inline int vr4300_op_addiu(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, mips_field::rt(iw), sext32(static_cast<u32>(rs + mips_field::simm(iw))));
    return 0;
}

// LUI adds its immediate shifted left 16 to the rs operand, as ADDIU adds its own (rs is 0 in LUI).
inline int vr4300_op_lui(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, mips_field::rt(iw), sext32(static_cast<u32>(rs + (mips_field::simm(iw) << 16))));
    return 0;
}

inline int vr4300_op_addu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), sext32(static_cast<u32>(rs + rt_value)));
    return 0;
}

inline int vr4300_op_subu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), sext32(static_cast<u32>(rs - rt_value)));
    return 0;
}

inline int vr4300_op_and_reg(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), rs & rt_value);
    return 0;
}

inline int vr4300_op_or_reg(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), rs | rt_value);
    return 0;
}

inline int vr4300_op_xor_reg(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), rs ^ rt_value);
    return 0;
}

inline int vr4300_op_andi(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, mips_field::rt(iw), rs & mips_field::imm(iw));
    return 0;
}

inline int vr4300_op_ori(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, mips_field::rt(iw), rs | mips_field::imm(iw));
    return 0;
}

inline int vr4300_op_slt(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), static_cast<i64>(rs) < static_cast<i64>(rt_value) ? 1 : 0);
    return 0;
}

inline int vr4300_op_sltu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), rs < rt_value ? 1 : 0);
    return 0;
}

// SLL and SLLV share the count (RS & 31) + sa: SLL has rs 0, SLLV has sa 0. SYNC is SLL with rd 0.
inline int vr4300_op_sll_sllv(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u32 n = (rs & 31) + mips_field::sa(iw);
    u32 shifted = n >= 32 ? 0 : static_cast<u32>(rt_value) << n;
    vr4300_set_result(vr, mips_field::rd(iw), sext32(shifted));
    return 0;
}

inline int vr4300_op_srl(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw), sext32(static_cast<u32>(rt_value) >> mips_field::sa(iw)));
    return 0;
}

inline int vr4300_op_sra(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    vr4300_set_result(vr, mips_field::rd(iw),
                      sext32(static_cast<u32>(static_cast<i32>(rt_value) >> mips_field::sa(iw))));
    return 0;
}

inline int vr4300_op_mfhi_mflo(Vr4300Device* vr, u32 iw, u64, u64) {
    vr4300_set_result(vr, mips_field::rd(iw), vr->regs[mips_field::bit(iw, 1) ? kRegLo : kRegHi]);
    return 0;
}

// Branches: see vr4300/branch_ops.cpp for the rest.

inline u64 vr4300_own_pc(Vr4300Device* vr) { return vr->result.common.pc; }

inline void vr4300_branch(Vr4300Device* vr, u32 iw, bool taken, bool likely) {
    if (taken)
        vr4300_jump(vr, vr4300_own_pc(vr) + 4 + (mips_field::simm(iw) << 2));
    else if (likely)
        vr4300_nullify_next_fetch(vr);
}

inline int vr4300_op_beq_bne(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    bool taken = mips_field::bit(iw, 26) != (rs == rt_value);
    vr4300_branch(vr, iw, taken, mips_field::bit(iw, 30));
    if (taken && (iw & 0x03FFFFFF) == 0xFFFF) vr4300_set_result(vr, kRegResumeSlot, kResumeIdle);
    return 0;
}

// Memory requests: see vr4300/load_store.cpp for the rest.

constexpr u32 kWordContainer = 32;
constexpr u32 kDoublewordContainer = 0;

inline Vr4300MemRequest& vr4300_request(Vr4300Device* vr) { return vr->result.request; }

inline void vr4300_request_load(Vr4300Device* vr, u64 vaddr, u64 load_mask, u32 width, u32 size, u32 dest, u64 base,
                                u32 result_shift) {
    Vr4300MemRequest& q = vr4300_request(vr);
    q.vaddr = vaddr;
    q.data = load_mask;
    q.store_mask = 0;
    q.width_shift = width;
    q.kind = kRequestLoad;
    q.size = size;
    q.result_shift = result_shift;
    vr->result.result = base;
    vr->result.dest = dest;
}

inline void vr4300_request_store(Vr4300Device* vr, u64 vaddr, u64 data, u64 mask, u32 width, u32 size) {
    Vr4300MemRequest& q = vr4300_request(vr);
    q.vaddr = vaddr;
    q.data = data;
    q.store_mask = mask;
    q.width_shift = width;
    q.kind = kRequestStore;
    q.size = size;
}

inline u64 vr4300_address(u32 iw, u64 rs) { return rs + mips_field::simm(iw); }

// LB, LH, LW, LBU, LHU, LWU and SB, SH, SW: opcode bit 3 tells stores, bits 0-1 the size, bits 0-2 the
// zero extension of the unsigned loads.
inline int vr4300_op_load_store(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    static constexpr u64 kLoadMask[8] = {~0ull, ~0ull, 0, ~0ull, 0xFF, 0xFFFF, 0, 0xFFFFFFFF};
    u32 op = iw >> 26;
    u64 a = vr4300_address(iw, rs);
    u32 size_shift = (3 - (op & 3)) * 8;
    if (mips_field::bit(iw, 29)) {
        u32 j = a & 3;
        vr4300_request_store(vr, a & ~3ull, (rt_value << size_shift) >> (j * 8), (0xFFFFFFFFu << size_shift) >> (j * 8),
                             kWordContainer, (op & 3) + 1);
        return 0;
    }
    vr4300_request_load(vr, a, kLoadMask[op & 7], kWordContainer, (op & 3) + 1, mips_field::rt(iw), 0, 0);
    return 0;
}
