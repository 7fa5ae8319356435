// SIMD building blocks of the vector unit, eight 16-bit lanes at a time. Each helper has an SSE2 form
// and, where a later level has a shorter one, that form chosen at compile time; every form computes the
// same bits. Masks are lanes of 0 or 0xFFFF, the way the flag registers hold them.
#pragma once

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include "core/mips_fields.h"
#include "rsp/vector.h"

namespace rsp_vu {

inline __m128i load(const u16* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }
inline void store(u16* lanes, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v); }

inline __m128i all_ones() {
    const __m128i z = _mm_setzero_si128();
    return _mm_cmpeq_epi16(z, z);
}
inline __m128i splat(u16 value) { return _mm_set1_epi16(static_cast<short>(value)); }
inline __m128i not_mask(__m128i m) { return _mm_xor_si128(m, all_ones()); }
inline __m128i sign_mask(__m128i v) { return _mm_srai_epi16(v, 15); }

// mask ? a : b, lane by lane.
inline __m128i select(__m128i mask, __m128i a, __m128i b) {
#if defined(__SSE4_1__)
    return _mm_blendv_epi8(b, a, mask);
#else
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
#endif
}

// unsigned a < b
inline __m128i less_unsigned(__m128i a, __m128i b) {
#if defined(__SSE4_1__)
    return not_mask(_mm_cmpeq_epi16(_mm_max_epu16(a, b), a));
#else
    const __m128i bias = splat(0x8000);
    return _mm_cmplt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
#endif
}

// The carry out of the unsigned 16-bit sum = a + b: the saturating add differs from the wrapping one
// exactly when the sum wrapped.
inline __m128i carry_out(__m128i a, __m128i b, __m128i sum) {
    return not_mask(_mm_cmpeq_epi16(_mm_adds_epu16(a, b), sum));
}

// The 48-bit accumulator of the eight lanes as its three planes.
struct Acc {
    __m128i low, mid, high;
};

inline Acc load_acc(const RspVectorState& vu) { return {load(vu.acc_low), load(vu.acc_mid), load(vu.acc_high)}; }
inline void store_acc(RspVectorState& vu, const Acc& acc) {
    store(vu.acc_low, acc.low);
    store(vu.acc_mid, acc.mid);
    store(vu.acc_high, acc.high);
}

// acc + x, wrapping at 48 bits. The carries are kept as "no carry" masks (the saturating add equals
// the wrapping one), so adding a plane's carry is adding 1 and then the mask (-1 = no carry). The low
// plane's carry passes through the mid plane exactly when the mid planes sum to 0xFFFF, which is known
// before that carry is; and a mid sum that wrapped is at most 0xFFFE, so the two carries into the high
// plane never meet and one mask holds both.
inline Acc add48(const Acc& acc, const Acc& x) {
    const __m128i ones = all_ones();
    const __m128i low = _mm_add_epi16(acc.low, x.low);
    const __m128i no_carry_low = _mm_cmpeq_epi16(_mm_adds_epu16(acc.low, x.low), low);
    const __m128i mid_sum = _mm_add_epi16(acc.mid, x.mid);
    const __m128i no_carry_mid = _mm_cmpeq_epi16(_mm_adds_epu16(acc.mid, x.mid), mid_sum);
    const __m128i mid_passes = _mm_cmpeq_epi16(mid_sum, ones);
    const __m128i mid = _mm_add_epi16(_mm_sub_epi16(mid_sum, ones), no_carry_low);
    const __m128i no_carry_high = _mm_andnot_si128(_mm_andnot_si128(no_carry_low, mid_passes), no_carry_mid);
    const __m128i high = _mm_add_epi16(_mm_sub_epi16(_mm_add_epi16(acc.high, x.high), ones), no_carry_high);
    return {low, mid, high};
}

// H = accumulator bits 47-16 as a signed 32-bit value, clamped to 16 bits.
inline __m128i clamp_high(const Acc& acc) {
    return _mm_packs_epi32(_mm_unpacklo_epi16(acc.mid, acc.high), _mm_unpackhi_epi16(acc.mid, acc.high));
}

// H lies in -32768..32767 exactly when the high plane is the sign extension of the mid plane.
inline __m128i high_fits_16(const Acc& acc) { return _mm_cmpeq_epi16(acc.high, sign_mask(acc.mid)); }

// clamp(a + b + c) for a carry mask c: once a + b saturates, the carry cannot bring it back in range.
inline __m128i add_clamp_carry(__m128i a, __m128i b, __m128i carry) {
    const __m128i sat = _mm_adds_epi16(a, b);
    const __m128i in_range = _mm_cmpeq_epi16(sat, _mm_add_epi16(a, b));
    return _mm_adds_epi16(sat, _mm_srli_epi16(_mm_and_si128(carry, in_range), 15));
}

// clamp(a - b - c) for a carry mask c, the same way.
inline __m128i sub_clamp_carry(__m128i a, __m128i b, __m128i carry) {
    const __m128i sat = _mm_subs_epi16(a, b);
    const __m128i in_range = _mm_cmpeq_epi16(sat, _mm_sub_epi16(a, b));
    return _mm_subs_epi16(sat, _mm_srli_epi16(_mm_and_si128(carry, in_range), 15));
}

// The lane a single-lane operation writes: `de`, the vs field's low bits.
inline u32 destination_lane(u32 iw) { return mips_field::vs(iw) & 7; }

}  // namespace rsp_vu
