// Every operation the RSP decodes to, once, with the encodings that decode to it. The operation ids
// (`RspScalarOp`, `RspVectorOp`), the decode entries and the two operation tables (`RspScalarOpTable`,
// `RspVectorOpTable`) are all generated from these two lists (rsp/decode.cpp, rsp/scalar_ops.cpp,
// rsp/vu_table.cpp), so they cannot drift apart.
//
//   OP(name, function suffix)                   an operation; its id is its place in the list
//   ENC(name, group, field value, decode flags) an encoding that decodes to operation `name`
//
// The scalar ids are alphabetical by mnemonic. Every encoding not listed decodes to id 0, which does
// nothing (scalar) or writes a zero result (vector). Groups are the second-level decode tables: Special
// (funct), Regimm (rt), Cop0 and Cop2Move (rs), Lwc2 and Swc2 (rd), Primary (opcode) and Vector (funct).
#pragma once

#include "core/types.h"

// `RspDecodeFlags`.
namespace RspDecodeFlag {
// This bit lies above bit 15, so the cast to u16 in rsp_predecode_word drops it: an RspPredecoded
// entry never shows whether its instruction is a branch. Code that needs the bit has to take it
// from the DecodedOp that rsp_decode_word returns. The other single flags fit in the low byte and
// survive the cast.
constexpr u32 BranchOrJump = 0x80000000;
// Marks the stores that are carried out. SFV, SHV, STV and SWV are listed with flags 0 and the
// function `ignored`, so a store mnemonic in the list does not imply this bit.
constexpr u32 Store = 0x40;
// Set through ScalarLoad and VectorLoad alone. The moves MFC0, MFC2 and CFC2 also deliver a value
// to a register but do not carry it, and neither do LFV, LHV and LTV, which are ignored.
constexpr u32 Load = 0x20;
// The rt field names a source. It stays clear where rt is just the destination, as in ADDI or LW.
// In a vector operation the same bit position of the word is vt, so there the flag stands for a
// vector register.
constexpr u32 ReadsRt = 0x10;
// The rs field names a source, such as the base address of a load or the target of JR. Together
// with Vector it stands for vs instead, which sits in another field of the word: VNOP, which
// copies vs, has this flag and not ReadsRt.
constexpr u32 ReadsRs = 0x08;
// Tells which id space op_id belongs to, and so which table and which member of the `fn` union
// rsp_predecode_word uses. It also makes that function fill the register offsets, 16 bytes per
// register: vt = 3 gives vt_at = 48. Vector loads, stores and moves such as LQV and MTC2 are
// scalar operations here and must not carry it, or their id would index the wrong table.
constexpr u32 Vector = 0x02;

// The combinations the lists use.
constexpr u32 Alu = ReadsRs | ReadsRt;                        // 0x18
// For jumps through a register and branches that compare rs with zero. J and JAL take their target
// from the word itself and use BranchOrJump alone. In a predecoded entry this becomes 0x0008, the
// same as plain ReadsRs.
constexpr u32 BranchRs = BranchOrJump | ReadsRs;              // 0x80000008
// For BEQ and BNE, which compare two registers. Cut to 16 bits it is 0x0018, equal to Alu, so a
// predecoded BEQ and a predecoded ADD have the same flags.
constexpr u32 BranchRsRt = BranchOrJump | ReadsRs | ReadsRt;  // 0x80000018
// rs is the base address; rt is left out because the load overwrites it without using its old
// value. For example, LW is opcode 35, so its entry is in slot 0x110 + 35 = 307 with flags 0x20 |
// 0x08 = 0x28.
constexpr u32 ScalarLoad = Load | ReadsRs;                    // 0x28
// Unlike ScalarLoad this includes ReadsRt. Here rt names the vector register being loaded, and the
// executor in DF receives a copy of that register as it was, so its old contents are an input as
// well. LQV, for instance, is in slot 0xD0 + 4 = 212.
constexpr u32 VectorLoad = Load | ReadsRs | ReadsRt;          // 0x38
// Every store has two sources: rs for the address and rt for the data. Scalar and vector stores
// share the combination, so the flags do not tell whether rt is a general register (SW) or a
// vector register (SQV); the operation id does.
constexpr u32 AnyStore = Store | ReadsRs | ReadsRt;           // 0x58
// Both vector sources, vs and vt, are read. VADD, funct 16, gets slot 0x90 + 16 = 160 with flags
// 0x02 | 0x10 | 0x08 = 0x1A. Operations that use neither source, such as VSAR and those that just
// write a zero result, are listed with Vector alone.
constexpr u32 VectorOp = Vector | ReadsRt | ReadsRs;          // 0x1A
// For VMOV and the reciprocal and square root family, whose one vector source is vt.
// rsp_predecode_word fills vs_at for every vector instruction, these included, so a filled offset
// does not mean that vs is read; this flag set does.
constexpr u32 VectorSingle = Vector | ReadsRt;                // 0x12
// The counterpart of VectorSingle: vs is read and vt is not. Functs 55 and 63 use it, in slots 199
// and 207, the second being the last slot before the Lwc2 table at 0xD0.
constexpr u32 VectorNop = Vector | ReadsRs;                   // 0x0A
}  // namespace RspDecodeFlag

// clang-format off
#define RSP_SCALAR_OP_LIST(OP, ENC)                                                                      \
    OP(INVALID, ignored)  /* SYSCALL, LWV and every encoding not listed */                               \
    OP(ADD_ADDU, add_sub)       ENC(ADD_ADDU, Special, 32, Alu) ENC(ADD_ADDU, Special, 33, Alu)          \
    OP(ADDI_ADDIU, addi_lui)    ENC(ADDI_ADDIU, Primary, 8, ReadsRs) ENC(ADDI_ADDIU, Primary, 9, ReadsRs) \
    OP(AND, logic_reg)          ENC(AND, Special, 36, Alu)                                               \
    OP(ANDI, logic_imm)         ENC(ANDI, Primary, 12, ReadsRs)                                          \
    OP(BEQ, beq_bne)            ENC(BEQ, Primary, 4, BranchRsRt)                                         \
    OP(BGEZ, bgez_bltz)         ENC(BGEZ, Regimm, 1, BranchRs)                                           \
    OP(BGEZAL, bgezal_bltzal)   ENC(BGEZAL, Regimm, 17, BranchRs)                                        \
    OP(BGTZ, bgtz_blez)         ENC(BGTZ, Primary, 7, BranchRs)                                          \
    OP(BLEZ, bgtz_blez)         ENC(BLEZ, Primary, 6, BranchRs)                                          \
    OP(BLTZ, bgez_bltz)         ENC(BLTZ, Regimm, 0, BranchRs)                                           \
    OP(BLTZAL, bgezal_bltzal)   ENC(BLTZAL, Regimm, 16, BranchRs)                                        \
    OP(BNE, beq_bne)            ENC(BNE, Primary, 5, BranchRsRt)                                         \
    OP(BREAK, break)            ENC(BREAK, Special, 13, 0)                                               \
    OP(CFC2, cfc2)              ENC(CFC2, Cop2Move, 2, 0)                                                \
    OP(CTC2, ignored)           ENC(CTC2, Cop2Move, 6, 0)                                                \
    OP(J, j_jal)                ENC(J, Primary, 2, BranchOrJump)                                         \
    OP(JAL, j_jal)              ENC(JAL, Primary, 3, BranchOrJump)                                       \
    OP(JALR, jr_jalr)           ENC(JALR, Special, 9, BranchRs)                                          \
    OP(JR, jr_jalr)             ENC(JR, Special, 8, BranchRs)                                            \
    OP(LB, load_store)          ENC(LB, Primary, 32, ScalarLoad)                                         \
    OP(LBU, load_store)         ENC(LBU, Primary, 36, ScalarLoad)                                        \
    OP(LBV, vec_ldst_element)   ENC(LBV, Lwc2, 0, VectorLoad)                                            \
    OP(LDV, vec_ldst_element)   ENC(LDV, Lwc2, 3, VectorLoad)                                            \
    OP(LFV, ignored)            ENC(LFV, Lwc2, 9, 0)                                                     \
    OP(LH, load_store)          ENC(LH, Primary, 33, ScalarLoad)                                         \
    OP(LHU, load_store)         ENC(LHU, Primary, 37, ScalarLoad)                                        \
    OP(LHV, ignored)            ENC(LHV, Lwc2, 8, 0)                                                     \
    OP(LLV, vec_ldst_element)   ENC(LLV, Lwc2, 2, VectorLoad)                                            \
    OP(LPV, vec_ldst_packed)    ENC(LPV, Lwc2, 6, VectorLoad)                                            \
    OP(LQV, lqv)                ENC(LQV, Lwc2, 4, VectorLoad)                                            \
    OP(LRV, lrv)                ENC(LRV, Lwc2, 5, VectorLoad)                                            \
    OP(LSV, vec_ldst_element)   ENC(LSV, Lwc2, 1, VectorLoad)                                            \
    OP(LTV, ignored)            ENC(LTV, Lwc2, 11, 0)                                                    \
    OP(LUI, addi_lui)           ENC(LUI, Primary, 15, 0)                                                 \
    OP(LUV, vec_ldst_packed)    ENC(LUV, Lwc2, 7, VectorLoad)                                            \
    OP(LW, load_store)          ENC(LW, Primary, 35, ScalarLoad)                                         \
    OP(MFC0, mfc0)              ENC(MFC0, Cop0, 0, 0)                                                    \
    OP(MFC2, mfc2)              ENC(MFC2, Cop2Move, 0, 0)                                                \
    OP(MTC0, mtc0)              ENC(MTC0, Cop0, 4, ReadsRt)                                              \
    OP(MTC2, mtc2)              ENC(MTC2, Cop2Move, 4, ReadsRt)                                          \
    OP(UNUSED, ignored)  /* no encoding: the place keeps the ids alphabetical */                        \
    OP(NOR, nor)                ENC(NOR, Special, 39, Alu)                                               \
    OP(OR, logic_reg)           ENC(OR, Special, 37, Alu)                                                \
    OP(ORI, logic_imm)          ENC(ORI, Primary, 13, ReadsRs)                                           \
    OP(SB, load_store)          ENC(SB, Primary, 40, AnyStore)                                           \
    OP(SBV, vec_ldst_element)   ENC(SBV, Swc2, 0, AnyStore)                                              \
    OP(SDV, vec_ldst_element)   ENC(SDV, Swc2, 3, AnyStore)                                              \
    OP(SFV, ignored)            ENC(SFV, Swc2, 9, 0)                                                     \
    OP(SH, load_store)          ENC(SH, Primary, 41, AnyStore)                                           \
    OP(SHV, ignored)            ENC(SHV, Swc2, 8, 0)                                                     \
    OP(SLL, sll_sllv)           ENC(SLL, Special, 0, ReadsRt)                                            \
    OP(SLLV, sll_sllv)          ENC(SLLV, Special, 4, Alu)                                               \
    OP(SLT, slt)                ENC(SLT, Special, 42, Alu)                                               \
    OP(SLTI, slti)              ENC(SLTI, Primary, 10, ReadsRs)                                          \
    OP(SLTIU, sltiu)            ENC(SLTIU, Primary, 11, ReadsRs)                                         \
    OP(SLTU, sltu)              ENC(SLTU, Special, 43, Alu)                                              \
    OP(SLV, vec_ldst_element)   ENC(SLV, Swc2, 2, AnyStore)                                              \
    OP(SPV, vec_ldst_packed)    ENC(SPV, Swc2, 6, AnyStore)                                              \
    OP(SQV, sqv)                ENC(SQV, Swc2, 4, AnyStore)                                              \
    OP(SRA, sra)                ENC(SRA, Special, 3, ReadsRt)                                            \
    OP(SRAV, srav)              ENC(SRAV, Special, 7, Alu)                                               \
    OP(SRL, srl)                ENC(SRL, Special, 2, ReadsRt)                                            \
    OP(SRLV, srlv)              ENC(SRLV, Special, 6, Alu)                                               \
    OP(SRV, srv)                ENC(SRV, Swc2, 5, AnyStore)                                              \
    OP(SSV, vec_ldst_element)   ENC(SSV, Swc2, 1, AnyStore)                                              \
    OP(STV, ignored)            ENC(STV, Swc2, 11, 0)                                                    \
    OP(SUB_SUBU, add_sub)       ENC(SUB_SUBU, Special, 34, Alu) ENC(SUB_SUBU, Special, 35, Alu)          \
    OP(SUV, vec_ldst_packed)    ENC(SUV, Swc2, 7, AnyStore)                                              \
    OP(SW, load_store)          ENC(SW, Primary, 43, AnyStore)                                           \
    OP(SWV, ignored)            ENC(SWV, Swc2, 10, 0)                                                    \
    OP(XOR, logic_reg)          ENC(XOR, Special, 38, Alu)                                               \
    OP(XORI, logic_imm)         ENC(XORI, Primary, 14, ReadsRs)

// RESERVED has to stay first, since its id must be 0. make_entries first fills all 64 vector slots
// with it and then writes the listed encodings over them, so an unlisted funct such as 18 keeps
// RESERVED, while 16 becomes VADD. Ids follow the place in the list and not the funct: VADD has id
// 2. If two lines named the same funct, the later one would win without a diagnostic. Comments
// inside the list must be of the block form, because the trailing backslashes would make a line
// comment swallow the rest of the macro.
#define RSP_VECTOR_OP_LIST(OP, ENC)                                                                      \
    OP(RESERVED, zero_result)  /* every funct not listed, with the flag Vector alone */                  \
    OP(VABS, vabs)              ENC(VABS, Vector, 19, VectorOp)                                          \
    OP(VADD, vadd)              ENC(VADD, Vector, 16, VectorOp)                                          \
    OP(VADDC, vaddc)            ENC(VADDC, Vector, 20, VectorOp)                                         \
    OP(VAND, vand)              ENC(VAND, Vector, 40, VectorOp)                                          \
    OP(VCH, vch)                ENC(VCH, Vector, 37, VectorOp)                                           \
    OP(VCL, vcl)                ENC(VCL, Vector, 36, VectorOp)                                           \
    OP(VCR, vcr)                ENC(VCR, Vector, 38, VectorOp)                                           \
    OP(VEQ, veq)                ENC(VEQ, Vector, 33, VectorOp)                                           \
    OP(VGE, vge)                ENC(VGE, Vector, 35, VectorOp)                                           \
    OP(VLT, vlt)                ENC(VLT, Vector, 32, VectorOp)                                           \
    OP(VMACF, vmacf)            ENC(VMACF, Vector, 8, VectorOp)                                          \
    OP(VMACQ, zero_result)      ENC(VMACQ, Vector, 11, Vector)                                           \
    OP(VMACU, vmacu)            ENC(VMACU, Vector, 9, VectorOp)                                          \
    OP(VMADH, vmadh)            ENC(VMADH, Vector, 15, VectorOp)                                         \
    OP(VMADL, vmadl)            ENC(VMADL, Vector, 12, VectorOp)                                         \
    OP(VMADM, vmadm)            ENC(VMADM, Vector, 13, VectorOp)                                         \
    OP(VMADN, vmadn)            ENC(VMADN, Vector, 14, VectorOp)                                         \
    OP(VMOV, vmov)              ENC(VMOV, Vector, 51, VectorSingle)                                      \
    OP(VMRG, vmrg)              ENC(VMRG, Vector, 39, VectorOp)                                          \
    OP(VMUDH, vmudh)            ENC(VMUDH, Vector, 7, VectorOp)                                          \
    OP(VMUDL, vmudl)            ENC(VMUDL, Vector, 4, VectorOp)                                          \
    OP(VMUDM, vmudm)            ENC(VMUDM, Vector, 5, VectorOp)                                          \
    OP(VMUDN, vmudn)            ENC(VMUDN, Vector, 6, VectorOp)                                          \
    OP(VMULF, vmulf)            ENC(VMULF, Vector, 0, VectorOp)                                          \
    OP(VMULQ, zero_result)      ENC(VMULQ, Vector, 3, Vector)                                            \
    OP(VMULU, vmulu)            ENC(VMULU, Vector, 1, VectorOp)                                          \
    OP(VNAND, vnand)            ENC(VNAND, Vector, 41, VectorOp)                                         \
    OP(VNE, vne)                ENC(VNE, Vector, 34, VectorOp)                                           \
    OP(VNOP, vnop)              ENC(VNOP, Vector, 55, VectorNop)                                         \
    OP(VNOR, vnor)              ENC(VNOR, Vector, 43, VectorOp)                                          \
    OP(VNOP_63, vnop)           ENC(VNOP_63, Vector, 63, VectorNop)  /* funct 63 copies vs as VNOP does */\
    OP(VNXOR, vnxor)            ENC(VNXOR, Vector, 45, VectorOp)                                         \
    OP(VOR, vor)                ENC(VOR, Vector, 42, VectorOp)                                           \
    OP(VRCP, vrcp_vrsq)         ENC(VRCP, Vector, 48, VectorSingle)                                      \
    OP(VRCPH, vrcph_vrsqh)      ENC(VRCPH, Vector, 50, VectorSingle)                                     \
    OP(VRCPL, vrcp_vrsq)        ENC(VRCPL, Vector, 49, VectorSingle)                                     \
    OP(VRNDN, zero_result)      ENC(VRNDN, Vector, 10, Vector)                                           \
    OP(VRNDP, zero_result)      ENC(VRNDP, Vector, 2, Vector)                                            \
    OP(VRSQ, vrcp_vrsq)         ENC(VRSQ, Vector, 52, VectorSingle)                                      \
    OP(VRSQH, vrcph_vrsqh)      ENC(VRSQH, Vector, 54, VectorSingle)                                     \
    OP(VRSQL, vrcp_vrsq)        ENC(VRSQL, Vector, 53, VectorSingle)                                     \
    OP(VSAR, vsar)              ENC(VSAR, Vector, 29, Vector)                                            \
    OP(VSUB, vsub)              ENC(VSUB, Vector, 17, VectorOp)                                          \
    OP(VSUBC, vsubc)            ENC(VSUBC, Vector, 21, VectorOp)                                         \
    OP(VXOR, vxor)              ENC(VXOR, Vector, 44, VectorOp)
// clang-format on

#define RSP_OP_ENUMERATOR(name, fn) name,
// Drops the encodings, so each operation yields one enumerator however many encodings it has:
// ADD_ADDU has two and UNUSED none, yet both take exactly one id. rsp/decode.cpp does the reverse,
// dropping the operations and keeping the encodings.
#define RSP_NO_ENCODING(name, group, field, flags)

// Scalar operation ids: `RspScalarOpTable` indices.
namespace RspScalarOp {
// Expands to INVALID = 0, ADD_ADDU = 1, ADDI_ADDIU = 2 and so on. Each enumerator brings its own
// comma, so Count can follow directly and equals the number of operations. INVALID must be first:
// a value-initialized DecodedOp has id 0 and no flags, which is how an unlisted scalar encoding
// comes to do nothing.
enum : u32 { RSP_SCALAR_OP_LIST(RSP_OP_ENUMERATOR, RSP_NO_ENCODING) Count };
}  // namespace RspScalarOp

// Vector operation ids: `RspVectorOpTable` indices.
namespace RspVectorOp {
// Numbering starts again at 0, so an id means nothing without the Vector flag: id 1 is VABS here
// and ADD_ADDU among the scalar ones. A zeroed entry therefore reads as scalar INVALID and not as
// RESERVED, which is why make_entries has to write RESERVED explicitly.
enum : u32 { RSP_VECTOR_OP_LIST(RSP_OP_ENUMERATOR, RSP_NO_ENCODING) Count };
}  // namespace RspVectorOp

#undef RSP_OP_ENUMERATOR
#undef RSP_NO_ENCODING

// Sizes RspScalarOpTable, whose valid indices run from 0 to this count minus 1. It counts
// operations, not encodings or decode slots, so it is independent of kEntryCount in
// rsp/decode.cpp.
constexpr u32 kRspScalarOpCount = RspScalarOp::Count;
// Includes RESERVED and the listed operations that share its function `zero_result`, because each
// of them has an id of its own and needs its own place in the table.
constexpr u32 kRspVectorOpCount = RspVectorOp::Count;
// What an empty latch and an interlock's bubble hold: SLL r0, r0, 0, which does nothing.
constexpr u32 kRspBubbleOpId = RspScalarOp::SLL;
