// The multiply family. Every product is formed as the 48-bit value it adds to (or puts in) the
// accumulator, plane by plane: the low and high halves of the 16 x 16 product come from the host's
// low and high multiplies, the mixed signed x unsigned forms correct the signed high half by the
// operand whose sign bit the unsigned reading drops.
#include "rsp/rsp.h"
#include "rsp/vu.h"
#include "rsp/vu_simd.h"

using namespace rsp_vu;

namespace {

// 2 s t, the fractional product, sign-extended to 48 bits.
Acc fraction_product(__m128i s, __m128i t) {
    const __m128i lo = _mm_mullo_epi16(s, t);
    const __m128i hi = _mm_mulhi_epi16(s, t);
    return {_mm_slli_epi16(lo, 1), _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15)), sign_mask(hi)};
}

// 2 s t + 0x8000: adding 0x8000 to the low plane flips its top bit and carries when that bit was set.
Acc rounded_fraction_product(__m128i s, __m128i t) {
    const Acc p = fraction_product(s, t);
    const __m128i carry_low = sign_mask(p.low);
    const __m128i mid = _mm_sub_epi16(p.mid, carry_low);
    const __m128i carry_mid = _mm_and_si128(carry_low, _mm_cmpeq_epi16(mid, _mm_setzero_si128()));
    return {_mm_xor_si128(p.low, splat(0x8000)), mid, _mm_sub_epi16(p.high, carry_mid)};
}

// signed s x unsigned t, sign-extended (the product always fits in 32 bits).
Acc signed_unsigned_product(__m128i s, __m128i t) {
    const __m128i mid = _mm_add_epi16(_mm_mulhi_epi16(s, t), _mm_and_si128(sign_mask(t), s));
    return {_mm_mullo_epi16(s, t), mid, sign_mask(mid)};
}

// (s x t) << 16
Acc integer_product(__m128i s, __m128i t, __m128i zero) { return {zero, _mm_mullo_epi16(s, t), _mm_mulhi_epi16(s, t)}; }

// The unsigned read-out of VMACU: negative accumulators give 0, values past 16 unsigned bits 0xFFFF.
__m128i unsigned_clamp(const Acc& acc) {
    const __m128i above = _mm_or_si128(_mm_cmpgt_epi16(acc.high, _mm_setzero_si128()), sign_mask(acc.mid));
    return _mm_andnot_si128(sign_mask(acc.high), _mm_or_si128(acc.mid, above));
}

// The low plane while H fits in 16 signed bits, otherwise 0.
__m128i low_if_fits(const Acc& acc) { return _mm_and_si128(acc.low, high_fits_16(acc)); }

}  // namespace

ORVEX_RSP_VOP(vmulf) {
    const Acc acc = rounded_fraction_product(vs, vt);
    store_acc(rsp->vu, acc);
#if defined(__SSSE3__)
    // The result straight from the operands: (s t + 0x4000) >> 15 is H, the rounded product's bits
    // 31-16, which fits in 16 bits except for s = t = -32768; there it is 0x8000 and the clamp 0x7FFF.
    const __m128i min = splat(0x8000);
    const __m128i overflow = _mm_and_si128(_mm_cmpeq_epi16(vs, min), _mm_cmpeq_epi16(vt, min));
    return _mm_add_epi16(_mm_mulhrs_epi16(vs, vt), overflow);
#else
    return clamp_high(acc);
#endif
}

ORVEX_RSP_VOP(vmulu) {
    const Acc acc = rounded_fraction_product(vs, vt);
    store_acc(rsp->vu, acc);
    return _mm_andnot_si128(sign_mask(acc.high), _mm_or_si128(acc.mid, sign_mask(acc.mid)));
}

ORVEX_RSP_VOP(vmacf) {
    const Acc acc = add48(load_acc(rsp->vu), fraction_product(vs, vt));
    store_acc(rsp->vu, acc);
    return clamp_high(acc);
}

ORVEX_RSP_VOP(vmacu) {
    const Acc acc = add48(load_acc(rsp->vu), fraction_product(vs, vt));
    store_acc(rsp->vu, acc);
    return unsigned_clamp(acc);
}

ORVEX_RSP_VOP(vmudl) {
    const __m128i low = _mm_mulhi_epu16(vs, vt);
    store_acc(rsp->vu, {low, zero, zero});
    return low;
}

ORVEX_RSP_VOP(vmadl) {
    const Acc acc = add48(load_acc(rsp->vu), {_mm_mulhi_epu16(vs, vt), zero, zero});
    store_acc(rsp->vu, acc);
    return low_if_fits(acc);
}

ORVEX_RSP_VOP(vmudm) {
    const Acc acc = signed_unsigned_product(vs, vt);
    store_acc(rsp->vu, acc);
    return acc.mid;
}

ORVEX_RSP_VOP(vmadm) {
    const Acc acc = add48(load_acc(rsp->vu), signed_unsigned_product(vs, vt));
    store_acc(rsp->vu, acc);
    return clamp_high(acc);
}

ORVEX_RSP_VOP(vmudn) {
    const Acc acc = signed_unsigned_product(vt, vs);  // unsigned s x signed t
    store_acc(rsp->vu, acc);
    return acc.low;
}

ORVEX_RSP_VOP(vmadn) {
    const Acc acc = add48(load_acc(rsp->vu), signed_unsigned_product(vt, vs));
    store_acc(rsp->vu, acc);
    return low_if_fits(acc);
}

ORVEX_RSP_VOP(vmudh) {
    const Acc acc = integer_product(vs, vt, zero);
    store_acc(rsp->vu, acc);
    return clamp_high(acc);
}

// The product's low plane is zero: the low accumulator plane keeps its value and sends no carry, so
// only the mid and high planes are read and written.
ORVEX_RSP_VOP(vmadh) {
    (void)zero;
    RspVectorState& vu = rsp->vu;
    const __m128i product_mid = _mm_mullo_epi16(vs, vt);
    const __m128i acc_mid = load(vu.acc_mid);
    const __m128i mid = _mm_add_epi16(acc_mid, product_mid);
    const __m128i no_carry_mid = _mm_cmpeq_epi16(_mm_adds_epu16(acc_mid, product_mid), mid);
    const __m128i high = _mm_add_epi16(
        _mm_sub_epi16(_mm_add_epi16(load(vu.acc_high), _mm_mulhi_epi16(vs, vt)), all_ones()), no_carry_mid);
    store(vu.acc_mid, mid);
    store(vu.acc_high, high);
    return clamp_high({zero, mid, high});
}
