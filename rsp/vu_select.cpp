// Compares, merge and the clip tests: they pick s or t (or -t) per lane, leave their decisions in VCC
// for VMRG and the next clip test, and put the lane they picked in the accumulator's low plane. The
// compares read VCO as the pair left by VSUBC (not-equal and borrow), so that a 32-bit compare is VSUBC
// on the low halves then VLT/VEQ/VNE/VGE on the high ones.
#include "rsp/rsp.h"
#include "rsp/vu.h"
#include "rsp/vu_simd.h"

using namespace rsp_vu;

namespace {

__m128i compare_result(RspVectorState& vu, __m128i compare, __m128i s, __m128i t, __m128i zero) {
    store(vu.vcc_compare, compare);
    store(vu.vcc_clip, zero);
    store(vu.vco_ne, zero);
    store(vu.vco_carry, zero);
    const __m128i result = select(compare, s, t);
    store(vu.acc_low, result);
    return result;
}

}  // namespace

ORVEX_RSP_VOP(vlt) {
    RspVectorState& vu = rsp->vu;
    const __m128i equal_borrow = _mm_and_si128(load(vu.vco_ne), load(vu.vco_carry));
    const __m128i compare = _mm_or_si128(_mm_cmplt_epi16(vs, vt), _mm_and_si128(_mm_cmpeq_epi16(vs, vt), equal_borrow));
    return compare_result(vu, compare, vs, vt, zero);
}

ORVEX_RSP_VOP(veq) {
    RspVectorState& vu = rsp->vu;
    const __m128i compare = _mm_andnot_si128(load(vu.vco_ne), _mm_cmpeq_epi16(vs, vt));
    return compare_result(vu, compare, vs, vt, zero);
}

ORVEX_RSP_VOP(vne) {
    RspVectorState& vu = rsp->vu;
    const __m128i compare = _mm_or_si128(not_mask(_mm_cmpeq_epi16(vs, vt)), load(vu.vco_ne));
    return compare_result(vu, compare, vs, vt, zero);
}

ORVEX_RSP_VOP(vge) {
    RspVectorState& vu = rsp->vu;
    const __m128i equal_borrow = _mm_and_si128(load(vu.vco_ne), load(vu.vco_carry));
    const __m128i compare =
        _mm_or_si128(_mm_cmpgt_epi16(vs, vt), _mm_andnot_si128(equal_borrow, _mm_cmpeq_epi16(vs, vt)));
    return compare_result(vu, compare, vs, vt, zero);
}

ORVEX_RSP_VOP(vmrg) {
    RspVectorState& vu = rsp->vu;
    store(vu.vco_ne, zero);
    store(vu.vco_carry, zero);
    const __m128i result = select(load(vu.vcc_compare), vs, vt);
    store(vu.acc_low, result);
    return result;
}

// VCH: the first half of a clip test against +-t. Lanes whose signs differ (sn) compare s with -t,
// the others with t; it leaves sn in VCO carry and the "one less than -t" case in VCE for VCL.
ORVEX_RSP_VOP(vch) {
    RspVectorState& vu = rsp->vu;
    const __m128i sn = sign_mask(_mm_xor_si128(vs, vt));
    const __m128i t_signed = _mm_sub_epi16(_mm_xor_si128(vt, sn), sn);  // sn ? -t : t
    const __m128i d = _mm_sub_epi16(vs, t_signed);
    const __m128i t_negative = sign_mask(vt);
    const __m128i d_le_zero = not_mask(_mm_cmpgt_epi16(d, zero));
    const __m128i d_ge_zero = not_mask(sign_mask(d));
    const __m128i compare = select(sn, d_le_zero, t_negative);
    const __m128i clip = select(sn, t_negative, d_ge_zero);
    const __m128i vce = _mm_and_si128(sn, _mm_cmpeq_epi16(d, all_ones()));
    const __m128i not_equal = not_mask(_mm_or_si128(_mm_cmpeq_epi16(d, zero), vce));
    store(vu.vcc_compare, compare);
    store(vu.vcc_clip, clip);
    store(vu.vce, vce);
    store(vu.vco_carry, sn);
    store(vu.vco_ne, not_equal);
    const __m128i result = select(select(sn, compare, clip), t_signed, vs);
    store(vu.acc_low, result);
    return result;
}

// VCL: the second half, on the low words of a double-precision clip test, steered by what VCH left.
ORVEX_RSP_VOP(vcl) {
    RspVectorState& vu = rsp->vu;
    const __m128i sn = load(vu.vco_carry);
    const __m128i ne = load(vu.vco_ne);
    const __m128i ce = load(vu.vce);
    const __m128i t_signed = _mm_sub_epi16(_mm_xor_si128(vt, sn), sn);
    const __m128i sum = _mm_add_epi16(vs, vt);
    const __m128i zero_sum = _mm_cmpeq_epi16(sum, zero);
    const __m128i no_carry = not_mask(carry_out(vs, vt, sum));
    const __m128i new_compare = select(ce, _mm_or_si128(zero_sum, no_carry), _mm_and_si128(zero_sum, no_carry));
    const __m128i new_clip = not_mask(less_unsigned(vs, vt));
    const __m128i compare = select(_mm_andnot_si128(ne, sn), new_compare, load(vu.vcc_compare));
    const __m128i clip = select(not_mask(_mm_or_si128(sn, ne)), new_clip, load(vu.vcc_clip));
    store(vu.vcc_compare, compare);
    store(vu.vcc_clip, clip);
    store(vu.vco_ne, zero);
    store(vu.vco_carry, zero);
    store(vu.vce, zero);
    const __m128i result = select(select(sn, compare, clip), t_signed, vs);
    store(vu.acc_low, result);
    return result;
}

// VCR: a single-precision clip test against the one's complement -t - 1.
ORVEX_RSP_VOP(vcr) {
    RspVectorState& vu = rsp->vu;
    const __m128i sn = sign_mask(_mm_xor_si128(vs, vt));
    const __m128i t_negative = sign_mask(vt);
    const __m128i compare = select(sn, sign_mask(_mm_add_epi16(vs, vt)), t_negative);
    const __m128i clip = select(sn, t_negative, not_mask(_mm_cmplt_epi16(vs, vt)));
    store(vu.vcc_compare, compare);
    store(vu.vcc_clip, clip);
    store(vu.vco_ne, zero);
    store(vu.vco_carry, zero);
    store(vu.vce, zero);
    const __m128i result = select(select(sn, compare, clip), _mm_xor_si128(vt, sn), vs);
    store(vu.acc_low, result);
    return result;
}
