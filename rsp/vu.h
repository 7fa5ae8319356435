// The vector computational functions, one per mnemonic (or per group where one function serves several
// functs). `RspVectorOpTable` (rsp/vu_table.cpp) maps the vector op ids onto them.
#pragma once

#include "rsp/vector.h"

// Declares or defines one; not every function reads every operand.
#define ORVEX_RSP_VOP(name)                                                                                       \
    __m128i rsp_vop_##name([[maybe_unused]] RspDevice* rsp, [[maybe_unused]] u32 iw, [[maybe_unused]] __m128i vt, \
                           [[maybe_unused]] __m128i vs, [[maybe_unused]] __m128i zero)

// An unnamed function of the same type.
#define ORVEX_RSP_VOP_FN(name)                                                                          \
    __m128i name([[maybe_unused]] RspDevice* rsp, [[maybe_unused]] u32 iw, [[maybe_unused]] __m128i vt, \
                 [[maybe_unused]] __m128i vs, [[maybe_unused]] __m128i zero)

// rsp/vu_multiply.cpp: the accumulator writes whole 48-bit values; the M*x forms replace it, the MA*x
// forms add to it.
ORVEX_RSP_VOP(vmulf);
ORVEX_RSP_VOP(vmulu);
ORVEX_RSP_VOP(vmacf);
ORVEX_RSP_VOP(vmacu);
ORVEX_RSP_VOP(vmudl);
ORVEX_RSP_VOP(vmadl);
ORVEX_RSP_VOP(vmudm);
ORVEX_RSP_VOP(vmadm);
ORVEX_RSP_VOP(vmudn);
ORVEX_RSP_VOP(vmadn);
ORVEX_RSP_VOP(vmudh);
ORVEX_RSP_VOP(vmadh);

// rsp/vu_arith.cpp: add, subtract, absolute value and the logical functions.
ORVEX_RSP_VOP(vadd);
ORVEX_RSP_VOP(vsub);
ORVEX_RSP_VOP(vaddc);
ORVEX_RSP_VOP(vsubc);
ORVEX_RSP_VOP(vabs);
ORVEX_RSP_VOP(vand);
ORVEX_RSP_VOP(vnand);
ORVEX_RSP_VOP(vor);
ORVEX_RSP_VOP(vnor);
ORVEX_RSP_VOP(vxor);
ORVEX_RSP_VOP(vnxor);

// rsp/vu_select.cpp: compares, merge and the clip tests.
ORVEX_RSP_VOP(vlt);
ORVEX_RSP_VOP(veq);
ORVEX_RSP_VOP(vne);
ORVEX_RSP_VOP(vge);
ORVEX_RSP_VOP(vmrg);
ORVEX_RSP_VOP(vch);
ORVEX_RSP_VOP(vcl);
ORVEX_RSP_VOP(vcr);

// rsp/vu_divide.cpp: the single-element functions.
ORVEX_RSP_VOP(vrcp_vrsq);    // VRCP, VRCPL, VRSQ, VRSQL
ORVEX_RSP_VOP(vrcph_vrsqh);  // VRCPH, VRSQH
ORVEX_RSP_VOP(vmov);

// rsp/vu_table.cpp: the accumulator read-out and the functions that compute nothing.
ORVEX_RSP_VOP(vsar);
ORVEX_RSP_VOP(vnop);  // funct 55 and 63: VR[vd] = VR[vs]
ORVEX_RSP_VOP(zero_result);
