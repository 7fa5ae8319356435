// The RSP's scalar instructions and `RspScalarOpTable`. Arithmetic is 32-bit and never traps; a taken
// branch or jump hands IF its target in EX, so exactly one delay-slot instruction follows it. Addresses and
// link values live in the 12-bit IMEM space; a link carries bit 12 set (0x1000 | next-but-one pc).
#include "core/mips_fields.h"
#include "rsp/rsp.h"

namespace {

namespace field = mips_field;

inline u32 sext_imm(u32 iw) { return static_cast<u32>(field::simm(iw)); }
inline u32 own_pc(const RspDevice* rsp) { return rsp_latched(rsp, rsp->rf_ex.op).pc; }
inline u32 link_of(const RspDevice* rsp) { return 0x1000 | ((own_pc(rsp) + 8) & 0xFFF); }

inline RspResult result(u32 destination, u32 value) { return rsp_scalar_result(destination, value); }

inline RspResult jump_to(RspDevice* rsp, u32 target) {
    rsp->if_rf.branch_target = target & 0xFFC;
    return kRspRedirect;
}

inline RspResult branch_if(RspDevice* rsp, u32 iw, bool taken) {
    return taken ? jump_to(rsp, own_pc(rsp) + 4 + (sext_imm(iw) << 2)) : kRspNoResult;
}

RspResult rsp_op_ignored(RspDevice*, u32, u32, u32) { return kRspNoResult; }

RspResult rsp_op_add_sub(RspDevice*, u32 iw, u32 rs, u32 rt) {
    return result(field::rd(iw), (iw & 0x2) ? rs - rt : rs + rt);
}

// ADDI, ADDIU and LUI (opcode bit 2 picks LUI's 16-bit shift of the immediate).
RspResult rsp_op_addi_lui(RspDevice*, u32 iw, u32 rs, u32) {
    return result(field::rt(iw), rs + (sext_imm(iw) << ((iw >> 24) & 0x10)));
}

inline u32 logic(u32 selector, u32 a, u32 b) {
    switch (selector & 3) {
        case 0: return a & b;
        case 1: return a | b;
        default: return a ^ b;
    }
}

RspResult rsp_op_logic_reg(RspDevice*, u32 iw, u32 rs, u32 rt) { return result(field::rd(iw), logic(iw, rs, rt)); }
RspResult rsp_op_logic_imm(RspDevice*, u32 iw, u32 rs, u32) {
    return result(field::rt(iw), logic(field::opcode(iw), rs, field::imm(iw)));
}
RspResult rsp_op_nor(RspDevice*, u32 iw, u32 rs, u32 rt) { return result(field::rd(iw), ~(rs | rt)); }

// SLL and SLLV: SLL's rs field names register 0 and SLLV's sa field is 0, so one sum serves both.
RspResult rsp_op_sll_sllv(RspDevice*, u32 iw, u32 rs, u32 rt) {
    return result(field::rd(iw), rt << ((rs + field::sa(iw)) & 31));
}
RspResult rsp_op_srl(RspDevice*, u32 iw, u32, u32 rt) { return result(field::rd(iw), rt >> field::sa(iw)); }
RspResult rsp_op_sra(RspDevice*, u32 iw, u32, u32 rt) {
    return result(field::rd(iw), static_cast<u32>(static_cast<i32>(rt) >> field::sa(iw)));
}
RspResult rsp_op_srlv(RspDevice*, u32 iw, u32 rs, u32 rt) { return result(field::rd(iw), rt >> (rs & 31)); }
RspResult rsp_op_srav(RspDevice*, u32 iw, u32 rs, u32 rt) {
    return result(field::rd(iw), static_cast<u32>(static_cast<i32>(rt) >> (rs & 31)));
}

RspResult rsp_op_slt(RspDevice*, u32 iw, u32 rs, u32 rt) {
    return result(field::rd(iw), static_cast<i32>(rs) < static_cast<i32>(rt));
}
RspResult rsp_op_sltu(RspDevice*, u32 iw, u32 rs, u32 rt) { return result(field::rd(iw), rs < rt); }
RspResult rsp_op_slti(RspDevice*, u32 iw, u32 rs, u32) {
    return result(field::rt(iw), static_cast<i32>(rs) < static_cast<i32>(sext_imm(iw)));
}
RspResult rsp_op_sltiu(RspDevice*, u32 iw, u32 rs, u32) { return result(field::rt(iw), rs < sext_imm(iw)); }

RspResult rsp_op_beq_bne(RspDevice* rsp, u32 iw, u32 rs, u32 rt) {
    return branch_if(rsp, iw, (rs == rt) != field::bit(iw, 26));
}
// BLEZ (opcode 6) and BGTZ (opcode 7).
RspResult rsp_op_bgtz_blez(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return branch_if(rsp, iw, (static_cast<i32>(rs) <= 0) != field::bit(iw, 26));
}
// BLTZ and BGEZ: rt bit 0 selects "greater or equal".
RspResult rsp_op_bgez_bltz(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return branch_if(rsp, iw, (static_cast<i32>(rs) < 0) != field::bit(iw, 16));
}
// The linking forms write r31 whether or not the branch is taken.
RspResult rsp_op_bgezal_bltzal(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return branch_if(rsp, iw, (static_cast<i32>(rs) < 0) != field::bit(iw, 16)) | result(31, link_of(rsp));
}

RspResult rsp_op_j_jal(RspDevice* rsp, u32 iw, u32, u32) {
    return jump_to(rsp, iw << 2) | ((iw & (1u << 26)) ? result(31, link_of(rsp)) : kRspNoResult);
}
RspResult rsp_op_jr_jalr(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return jump_to(rsp, rs) | ((iw & 1) ? result(field::rd(iw), link_of(rsp)) : kRspNoResult);
}

// LB, LH, LW, LBU, LHU and SB, SH, SW: DF reads the four bytes at the address and shifts the wanted
// bytes into place, so unaligned accesses work anywhere in DMEM.
RspResult rsp_op_load_store(RspDevice* rsp, u32 iw, u32 rs, u32 rt) {
    static constexpr u32 kLoadMask[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFF, 0xFFFF, 0, 0};
    static constexpr u32 kShift[8] = {24, 16, 0, 0, 24, 16, 0, 0};
    const u32 size = field::opcode(iw) & 7;
    RspMemRequest& request = rsp->ex_df.request;
    request.address = rs + sext_imm(iw);
    const u32 shift = kShift[size];
    request.data[3] = shift;
    if (iw & (1u << 29)) {  // store
        request.data[0] = rt << shift;
        request.data[1] = 0;
        request.data[2] = 0xFFFFFFFFu << shift;
        return rsp_result_request(RspMemKind::Scalar);
    }
    request.data[0] = 0;
    request.data[1] = kLoadMask[size];
    request.data[2] = 0;
    return result(field::rt(iw), 0) | rsp_result_request(RspMemKind::Scalar);  // DF reads the value
}

}  // namespace

// By scalar op id, from the list.
const RspScalarOpFn RspScalarOpTable[kRspScalarOpCount] = {
#define RSP_SCALAR_FN(name, fn) rsp_op_##fn,
#define RSP_NO_ENCODING(name, group, field, flags)
    RSP_SCALAR_OP_LIST(RSP_SCALAR_FN, RSP_NO_ENCODING)
#undef RSP_SCALAR_FN
#undef RSP_NO_ENCODING
};
// clang-format on
