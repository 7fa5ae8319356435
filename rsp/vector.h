// The RSP's vector unit: 32 registers of eight 16-bit lanes, a 48-bit accumulator per lane, the flag
// registers and the divide unit. Lanes are kept in host order with lane k = element k, so a register
// loads straight into one SIMD register.
#pragma once

#include <emmintrin.h>

#include "core/types.h"

struct RspDevice;

struct RspVectorState {
    alignas(16) u16 vr[32][8];
    alignas(16) u16 vco_ne[8];
    alignas(16) u16 vco_carry[8];
    alignas(16) u16 vcc_clip[8];
    alignas(16) u16 vcc_compare[8];
    alignas(16) u16 vce_high[8];
    alignas(16) u16 vce[8];
    alignas(16) u16 acc_high[8];
    alignas(16) u16 acc_mid[8];
    alignas(16) u16 acc_low[8];
    u16 div_out;
    u16 div_in;
    u8 double_precision;
};

// One vector computational instruction: returns the value stored into VR[vd]. `vt` is already permuted
// by the instruction's element field.
using RspVectorOpFn = __m128i (*)(RspDevice* rsp, u32 iw, __m128i vt, __m128i vs, __m128i zero);

// The vector computational instructions by vector op id, and the element field's permutation of vt.
extern const RspVectorOpFn RspVectorOpTable[46];
__m128i rsp_element_shuffle(__m128i vt, u32 element);
