// Add, subtract, absolute value and the logical functions. Each writes its unclamped 16-bit result to
// the accumulator's low plane and leaves the other two planes alone.
#include "rsp/rsp.h"
#include "rsp/vu.h"
#include "rsp/vu_simd.h"

using namespace rsp_vu;

namespace {

__m128i clear_vco(RspVectorState& vu, __m128i zero) {
    store(vu.vco_ne, zero);
    store(vu.vco_carry, zero);
    return zero;
}

__m128i logical_result(RspDevice* rsp, __m128i result) {
    store(rsp->vu.acc_low, result);
    return result;
}

}  // namespace

// VADD and VSUB take in the carry that VADDC or VSUBC left and consume it.
ORVEX_RSP_VOP(vadd) {
    RspVectorState& vu = rsp->vu;
    const __m128i carry = load(vu.vco_carry);
    store(vu.acc_low, _mm_sub_epi16(_mm_add_epi16(vs, vt), carry));
    clear_vco(vu, zero);
    return add_clamp_carry(vs, vt, carry);
}

ORVEX_RSP_VOP(vsub) {
    RspVectorState& vu = rsp->vu;
    const __m128i carry = load(vu.vco_carry);
    store(vu.acc_low, _mm_add_epi16(_mm_sub_epi16(vs, vt), carry));
    clear_vco(vu, zero);
    return sub_clamp_carry(vs, vt, carry);
}

ORVEX_RSP_VOP(vaddc) {
    RspVectorState& vu = rsp->vu;
    const __m128i sum = _mm_add_epi16(vs, vt);
    store(vu.acc_low, sum);
    store(vu.vco_carry, carry_out(vs, vt, sum));
    store(vu.vco_ne, zero);
    return sum;
}

ORVEX_RSP_VOP(vsubc) {
    RspVectorState& vu = rsp->vu;
    const __m128i difference = _mm_sub_epi16(vs, vt);
    store(vu.acc_low, difference);
    store(vu.vco_carry, less_unsigned(vs, vt));
    store(vu.vco_ne, not_mask(_mm_cmpeq_epi16(vs, vt)));
    return difference;
}

// t with the sign of s (0 where s is 0); the accumulator keeps -(-32768) as 0x8000, the result
// clamps it to 0x7FFF.
ORVEX_RSP_VOP(vabs) {
#if defined(__SSSE3__)
    const __m128i signed_t = _mm_sign_epi16(vt, vs);
#else
    const __m128i negative = sign_mask(vs);
    const __m128i signed_t =
        _mm_andnot_si128(_mm_cmpeq_epi16(vs, zero), _mm_sub_epi16(_mm_xor_si128(vt, negative), negative));
#endif
    store(rsp->vu.acc_low, signed_t);
    const __m128i overflow = _mm_and_si128(_mm_cmpeq_epi16(signed_t, splat(0x8000)), sign_mask(vs));
    return _mm_xor_si128(signed_t, overflow);
}

ORVEX_RSP_VOP(vand) { return logical_result(rsp, _mm_and_si128(vs, vt)); }
ORVEX_RSP_VOP(vnand) { return logical_result(rsp, not_mask(_mm_and_si128(vs, vt))); }
ORVEX_RSP_VOP(vor) { return logical_result(rsp, _mm_or_si128(vs, vt)); }
ORVEX_RSP_VOP(vnor) { return logical_result(rsp, not_mask(_mm_or_si128(vs, vt))); }
ORVEX_RSP_VOP(vxor) { return logical_result(rsp, _mm_xor_si128(vs, vt)); }
ORVEX_RSP_VOP(vnxor) { return logical_result(rsp, not_mask(_mm_xor_si128(vs, vt))); }
