// Every instruction the VR4300 decodes, once: its operation id, its function, the decode group and field
// value of its encoding, and its decode flags. The decode tables, the operation ids and `Vr4300OpTable`
// are all generated from this list (vr4300/op_table.cpp), so they cannot drift apart.
//
// X(mnemonic, op id, function suffix, group, field value, flags)
#pragma once

// clang-format off
#define VR4300_OP_LIST(X)                                     \
    /* SPECIAL, by funct */                                   \
    X(SLL, 147, sll_sllv, Special, 0, 0x10)                   \
    X(SRL, 155, srl, Special, 2, 0x10)                        \
    X(SRA, 153, sra, Special, 3, 0x10)                        \
    X(SLLV, 148, sll_sllv, Special, 4, 0x18)                  \
    X(SRLV, 156, srlv, Special, 6, 0x18)                      \
    X(SRAV, 154, srav, Special, 7, 0x18)                      \
    X(JR, 101, jr_jalr, Special, 8, 0x80000008)               \
    X(JALR, 100, jr_jalr, Special, 9, 0x80000008)             \
    X(SYSCALL, 166, ignored, Special, 12, 0)                  \
    X(BREAK, 26, ignored, Special, 13, 0)                     \
    X(SYNC, 165, sll_sllv, Special, 15, 0)                    \
    X(MFHI, 125, mfhi_mflo, Special, 16, 0)                   \
    X(MTHI, 130, mthi_mtlo, Special, 17, 0x08)                \
    X(MFLO, 126, mfhi_mflo, Special, 18, 0)                   \
    X(MTLO, 131, mthi_mtlo, Special, 19, 0x08)                \
    X(DSLLV, 87, dsllv, Special, 20, 0x18)                    \
    X(DSRLV, 93, dsrlv, Special, 22, 0x18)                    \
    X(DSRAV, 90, dsrav, Special, 23, 0x18)                    \
    X(MULT, 132, mult_multu, Special, 24, 0x18)               \
    X(MULTU, 133, mult_multu, Special, 25, 0x18)              \
    X(DIV, 76, div_divu, Special, 26, 0x18)                   \
    X(DIVU, 77, div_divu, Special, 27, 0x18)                  \
    X(DMULT, 84, dmult, Special, 28, 0x18)                    \
    X(DMULTU, 85, dmultu, Special, 29, 0x18)                  \
    X(DDIV, 74, ddiv, Special, 30, 0x18)                      \
    X(DDIVU, 75, ddivu, Special, 31, 0x18)                    \
    X(ADD, 1, add_sub, Special, 32, 0x18)                     \
    X(ADDU, 4, addu, Special, 33, 0x18)                       \
    X(SUB, 157, add_sub, Special, 34, 0x18)                   \
    X(SUBU, 158, subu, Special, 35, 0x18)                     \
    X(AND, 5, and_reg, Special, 36, 0x18)                     \
    X(OR, 135, or_reg, Special, 37, 0x18)                     \
    X(XOR, 183, xor_reg, Special, 38, 0x18)                   \
    X(NOR, 134, nor, Special, 39, 0x18)                       \
    X(SLT, 149, slt, Special, 42, 0x18)                       \
    X(SLTU, 152, sltu, Special, 43, 0x18)                     \
    X(DADD, 70, dadd_dsub, Special, 44, 0x18)                 \
    X(DADDU, 73, daddu, Special, 45, 0x18)                    \
    X(DSUB, 95, dadd_dsub, Special, 46, 0x18)                 \
    X(DSUBU, 96, dsubu, Special, 47, 0x18)                    \
    X(TGE, 169, ignored, Special, 48, 0)                      \
    X(TGEU, 172, ignored, Special, 49, 0)                     \
    X(TLT, 177, ignored, Special, 50, 0)                      \
    X(TLTU, 180, ignored, Special, 51, 0)                     \
    X(TEQ, 167, ignored, Special, 52, 0)                      \
    X(TNE, 181, ignored, Special, 54, 0)                      \
    X(DSLL, 86, dsll_dsll32, Special, 56, 0x10)               \
    X(DSRL, 92, dsrl_dsrl32, Special, 58, 0x10)               \
    X(DSRA, 89, dsra_dsra32, Special, 59, 0x10)               \
    X(DSLL32, 88, dsll_dsll32, Special, 60, 0x10)             \
    X(DSRL32, 94, dsrl_dsrl32, Special, 62, 0x10)             \
    X(DSRA32, 91, dsra_dsra32, Special, 63, 0x10)             \
    /* REGIMM, by rt */                                       \
    X(BLTZ, 20, bgez_bltz, Regimm, 0, 0x80000008)             \
    X(BGEZ, 12, bgez_bltz, Regimm, 1, 0x80000008)             \
    X(BLTZL, 23, bgez_bltz, Regimm, 2, 0x80000008)            \
    X(BGEZL, 15, bgez_bltz, Regimm, 3, 0x80000008)            \
    X(TGEI, 170, ignored, Regimm, 8, 0)                       \
    X(TGEIU, 171, ignored, Regimm, 9, 0)                      \
    X(TLTI, 178, ignored, Regimm, 10, 0)                      \
    X(TLTIU, 179, ignored, Regimm, 11, 0)                     \
    X(TEQI, 168, ignored, Regimm, 12, 0)                      \
    X(TNEI, 182, ignored, Regimm, 14, 0)                      \
    X(BLTZAL, 21, bgezal_bltzal, Regimm, 16, 0x80000008)      \
    X(BGEZAL, 13, bgezal_bltzal, Regimm, 17, 0x80000008)      \
    X(BLTZALL, 22, bgezal_bltzal, Regimm, 18, 0x80000008)     \
    X(BGEZALL, 14, bgezal_bltzal, Regimm, 19, 0x80000008)     \
    /* COP0 with bit 25 clear, by rs & 15 */                  \
    X(MFC0, 122, mfc0, Cop0, 0, 0)                            \
    X(DMFC0, 78, dmfc0, Cop0, 1, 0)                           \
    X(CFC0, 28, ignored, Cop0, 2, 0)                          \
    X(MTC0, 127, mtc0, Cop0, 4, 0x10)                         \
    X(DMTC0, 81, dmtc0, Cop0, 5, 0x10)                        \
    X(CTC0, 67, ignored, Cop0, 6, 0)                          \
    X(BC0, 7, ignored, Cop0, 8, 0x80000000)                   \
    /* COP0 with bit 25 set, by funct */                      \
    X(TLBR, 174, tlbr, Cop0Co, 1, 0)                          \
    X(TLBWI, 175, tlbwi, Cop0Co, 2, 0)                        \
    X(TLBWR, 176, tlbwr, Cop0Co, 6, 0)                        \
    X(TLBP, 173, tlbp, Cop0Co, 8, 0)                          \
    X(ERET, 97, eret, Cop0Co, 24, 0)                          \
    /* COP1 with rs 0-15, by rs & 15 */                       \
    X(MFC1, 123, mfc1, Cop1, 0, 0x0D)                         \
    X(DMFC1, 79, dmfc1, Cop1, 1, 0x0D)                        \
    X(CFC1, 29, cfc1, Cop1, 2, 0x04)                          \
    X(MTC1, 128, mtc1, Cop1, 4, 0x1D)                         \
    X(DMTC1, 82, dmtc1, Cop1, 5, 0x14)                        \
    X(CTC1, 68, ctc1, Cop1, 6, 0x14)                          \
    X(BC1, 8, bc1, Cop1, 8, 0x80000004)                       \
    /* COP1 with rs 16-31 (every fmt), by funct */            \
    X(ADD_FMT, 32, add_fmt, Cop1Fmt, 0, 0x1F)                 \
    X(SUB_FMT, 64, sub_fmt, Cop1Fmt, 1, 0x1F)                 \
    X(MUL_FMT, 59, mul_fmt, Cop1Fmt, 2, 0x1F)                 \
    X(DIV_FMT, 55, div_fmt, Cop1Fmt, 3, 0x1F)                 \
    X(SQRT_FMT, 63, sqrt_fmt, Cop1Fmt, 4, 0x0D)               \
    X(ABS_FMT, 31, abs_fmt, Cop1Fmt, 5, 0x0D)                 \
    X(MOV_FMT, 58, mov_fmt, Cop1Fmt, 6, 0x0D)                 \
    X(NEG_FMT, 60, neg_fmt, Cop1Fmt, 7, 0x0D)                 \
    X(ROUND_L, 61, round_l_fmt, Cop1Fmt, 8, 0x0D)             \
    X(TRUNC_L, 65, trunc_l_fmt, Cop1Fmt, 9, 0x0D)             \
    X(CEIL_L, 49, ceil_l_fmt, Cop1Fmt, 10, 0x0D)              \
    X(FLOOR_L, 56, floor_l_fmt, Cop1Fmt, 11, 0x0D)            \
    X(ROUND_W, 62, round_w_fmt, Cop1Fmt, 12, 0x0D)            \
    X(TRUNC_W, 66, trunc_w_fmt, Cop1Fmt, 13, 0x0D)            \
    X(CEIL_W, 50, ceil_w_fmt, Cop1Fmt, 14, 0x0D)              \
    X(FLOOR_W, 57, floor_w_fmt, Cop1Fmt, 15, 0x0D)            \
    X(CVT_S, 53, cvt_s_fmt, Cop1Fmt, 32, 0x0D)                \
    X(CVT_D, 51, cvt_d_fmt, Cop1Fmt, 33, 0x0D)                \
    X(CVT_W, 54, cvt_w_fmt, Cop1Fmt, 36, 0x0D)                \
    X(CVT_L, 52, cvt_l_fmt, Cop1Fmt, 37, 0x0D)                \
    X(C_F, 34, c_f_fmt, Cop1Fmt, 48, 0x1F)                    \
    X(C_UN, 46, c_un_fmt, Cop1Fmt, 49, 0x1F)                  \
    X(C_EQ, 33, c_eq_fmt, Cop1Fmt, 50, 0x1F)                  \
    X(C_UEQ, 43, c_ueq_fmt, Cop1Fmt, 51, 0x1F)                \
    X(C_OLT, 42, c_lt_fmt, Cop1Fmt, 52, 0x1F)                 \
    X(C_ULT, 45, c_ult_fmt, Cop1Fmt, 53, 0x1F)                \
    X(C_OLE, 41, c_le_fmt, Cop1Fmt, 54, 0x1F)                 \
    X(C_ULE, 44, c_ule_fmt, Cop1Fmt, 55, 0x1F)                \
    X(C_SF, 48, c_f_fmt, Cop1Fmt, 56, 0x1F)                   \
    X(C_NGLE, 39, c_un_fmt, Cop1Fmt, 57, 0x1F)                \
    X(C_SEQ, 47, c_eq_fmt, Cop1Fmt, 58, 0x1F)                 \
    X(C_NGL, 38, c_ueq_fmt, Cop1Fmt, 59, 0x1F)                \
    X(C_LT, 36, c_lt_fmt, Cop1Fmt, 60, 0x1F)                  \
    X(C_NGE, 37, c_ult_fmt, Cop1Fmt, 61, 0x1F)                \
    X(C_LE, 35, c_le_fmt, Cop1Fmt, 62, 0x1F)                  \
    X(C_NGT, 40, c_ule_fmt, Cop1Fmt, 63, 0x1F)                \
    /* COP2, by rs */                                         \
    X(MFC2, 124, ignored, Cop2, 0, 0)                         \
    X(DMFC2, 80, ignored, Cop2, 1, 0)                         \
    X(CFC2, 30, ignored, Cop2, 2, 0)                          \
    X(MTC2, 129, ignored, Cop2, 4, 0)                         \
    X(DMTC2, 83, ignored, Cop2, 5, 0)                         \
    X(CTC2, 69, ignored, Cop2, 6, 0)                          \
    X(BC2, 9, ignored, Cop2, 8, 0x80000000)                   \
    /* primary opcode */                                      \
    X(J, 98, j_jal, Primary, 2, 0x80000000)                   \
    X(JAL, 99, j_jal, Primary, 3, 0x80000000)                 \
    X(BEQ, 10, beq_bne, Primary, 4, 0x80000018)               \
    X(BNE, 24, beq_bne, Primary, 5, 0x80000018)               \
    X(BLEZ, 18, bgtz_blez, Primary, 6, 0x80000008)            \
    X(BGTZ, 16, bgtz_blez, Primary, 7, 0x80000008)            \
    X(ADDI, 2, addi, Primary, 8, 0x08)                        \
    X(ADDIU, 3, addiu, Primary, 9, 0x08)                      \
    X(SLTI, 150, slti, Primary, 10, 0x08)                     \
    X(SLTIU, 151, sltiu, Primary, 11, 0x08)                   \
    X(ANDI, 6, andi, Primary, 12, 0x08)                       \
    X(ORI, 136, ori, Primary, 13, 0x08)                       \
    X(XORI, 184, xori, Primary, 14, 0x08)                     \
    X(LUI, 114, lui, Primary, 15, 0)                          \
    X(BEQL, 11, beq_bne, Primary, 20, 0x80000018)             \
    X(BNEL, 25, beq_bne, Primary, 21, 0x80000018)             \
    X(BLEZL, 19, bgtz_blez, Primary, 22, 0x80000008)          \
    X(BGTZL, 17, bgtz_blez, Primary, 23, 0x80000008)          \
    X(DADDI, 71, daddi, Primary, 24, 0x08)                    \
    X(DADDIU, 72, daddiu, Primary, 25, 0x08)                  \
    X(LDL, 108, ldl_ldr, Primary, 26, 0x38)                   \
    X(LDR, 109, ldl_ldr, Primary, 27, 0x38)                   \
    X(LB, 102, load_store, Primary, 32, 0x28)                 \
    X(LH, 110, load_store, Primary, 33, 0x28)                 \
    X(LWL, 119, lwl_lwr, Primary, 34, 0x38)                   \
    X(LW, 115, load_store, Primary, 35, 0x28)                 \
    X(LBU, 103, load_store, Primary, 36, 0x28)                \
    X(LHU, 111, load_store, Primary, 37, 0x28)                \
    X(LWR, 120, lwl_lwr, Primary, 38, 0x38)                   \
    X(LWU, 121, load_store, Primary, 39, 0x28)                \
    X(SB, 137, load_store, Primary, 40, 0x58)                 \
    X(SH, 146, load_store, Primary, 41, 0x58)                 \
    X(SWL, 163, swl_swr, Primary, 42, 0x58)                   \
    X(SW, 159, load_store, Primary, 43, 0x58)                 \
    X(SDL, 144, sdl_sdr, Primary, 44, 0x58)                   \
    X(SDR, 145, sdl_sdr, Primary, 45, 0x58)                   \
    X(SWR, 164, swl_swr, Primary, 46, 0x58)                   \
    X(CACHE, 27, cache, Primary, 47, 0x08)                    \
    X(LL, 112, ignored, Primary, 48, 0)                       \
    X(LWC1, 117, lwc1, Primary, 49, 0x3E)                     \
    X(LWC2, 118, ignored, Primary, 50, 0)                     \
    X(LLD, 113, ignored, Primary, 52, 0)                      \
    X(LDC1, 106, ldc1, Primary, 53, 0x2C)                     \
    X(LDC2, 107, ignored, Primary, 54, 0)                     \
    X(LD, 104, ld_sd, Primary, 55, 0x28)                      \
    X(SC, 138, ignored, Primary, 56, 0)                       \
    X(SWC1, 161, swc1, Primary, 57, 0x5E)                     \
    X(SWC2, 162, ignored, Primary, 58, 0)                     \
    X(SCD, 139, ignored, Primary, 60, 0)                      \
    X(SDC1, 142, sdc1, Primary, 61, 0x5E)                     \
    X(SDC2, 143, ignored, Primary, 62, 0)                     \
    X(SD, 140, ld_sd, Primary, 63, 0x58)

// The instruction functions defined out of line, one per distinct suffix of the list, with
// `vr4300_op_ignored` for op id 0 and every instruction the processor does not model; the rest are
// defined in vr4300/inline_ops.h (VR4300_INLINE_OP_FUNCTIONS).
#define VR4300_OP_FUNCTIONS(F)                                                                       \
    F(ignored) F(add_sub) F(addi) F(xori) F(nor) F(bc1) F(bgez_bltz) F(bgezal_bltzal) F(bgtz_blez)   \
    F(j_jal) F(jr_jalr) F(cache) F(cfc1) F(ctc1) F(abs_fmt) F(add_fmt) F(sub_fmt) F(mul_fmt)         \
    F(div_fmt) F(sqrt_fmt) F(mov_fmt) F(neg_fmt) F(c_eq_fmt) F(c_f_fmt) F(c_le_fmt) F(c_lt_fmt)      \
    F(c_ueq_fmt) F(c_ule_fmt) F(c_ult_fmt) F(c_un_fmt) F(ceil_l_fmt) F(ceil_w_fmt) F(floor_l_fmt)    \
    F(floor_w_fmt) F(round_l_fmt) F(round_w_fmt) F(trunc_l_fmt) F(trunc_w_fmt) F(cvt_d_fmt)          \
    F(cvt_l_fmt) F(cvt_s_fmt) F(cvt_w_fmt) F(dadd_dsub) F(daddu) F(dsubu) F(daddi) F(daddiu) F(ddiv) \
    F(ddivu) F(div_divu) F(dmult) F(dmultu) F(mult_multu) F(dmfc0) F(mfc0) F(dmtc0) F(mtc0) F(dmfc1) \
    F(mfc1) F(dmtc1) F(mtc1) F(dsll_dsll32) F(dsra_dsra32) F(dsrl_dsrl32) F(dsllv) F(dsrav) F(dsrlv) \
    F(srav) F(srlv) F(slti) F(sltiu) F(mthi_mtlo) F(eret) F(tlbp) F(tlbr) F(tlbwi) F(tlbwr) F(ld_sd) \
    F(ldl_ldr) F(sdl_sdr) F(lwl_lwr) F(swl_swr) F(lwc1) F(ldc1) F(swc1) F(sdc1)

// The instruction functions defined in vr4300/inline_ops.h, which EX runs in line. An operation whose
// function is one of them carries its place in this list plus one as `Vr4300DecodedWord::inline_case`.
#define VR4300_INLINE_OP_FUNCTIONS(F)                                                           \
    F(load_store) F(beq_bne) F(addu) F(addiu) F(sll_sllv) F(or_reg) F(xor_reg) F(sltu) F(srl) \
    F(mfhi_mflo) F(subu) F(andi) F(slt) F(ori) F(lui) F(sra) F(and_reg)
// clang-format on
