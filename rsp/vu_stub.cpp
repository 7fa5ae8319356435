// Placeholder vector unit until the real one lands: every operation yields zero, the element shuffle
// and the thread-start clear are complete. Delete this file when rsp/vu*.cpp provide these.
#include <cstring>

#include "rsp/rsp.h"

namespace {
// Hands back the caller's zero vector and ignores the device and both operands, so no flag or
// accumulator changes.
__m128i zero_result(RspDevice*, u32, __m128i, __m128i, __m128i zero) { return zero; }

// The row is the element field, the column the destination lane and the value the source lane: row
// 5 fills lanes 0-3 from lane 1 and lanes 4-7 from lane 5.
constexpr u8 kShuffleSource[16][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 2, 2, 4, 4, 6, 6}, {1, 1, 3, 3, 5, 5, 7, 7},
    {0, 0, 0, 0, 4, 4, 4, 4}, {1, 1, 1, 1, 5, 5, 5, 5}, {2, 2, 2, 2, 6, 6, 6, 6}, {3, 3, 3, 3, 7, 7, 7, 7},
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3},
    {4, 4, 4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
};
}  // namespace

#define ORVEX_ZERO8 zero_result, zero_result, zero_result, zero_result, zero_result, zero_result, zero_result, zero_result
// Five groups of eight plus six single entries make 46, so no slot is left a null pointer.
const RspVectorOpFn RspVectorOpTable[46] = {ORVEX_ZERO8, ORVEX_ZERO8, ORVEX_ZERO8, ORVEX_ZERO8, ORVEX_ZERO8,
                                            zero_result, zero_result, zero_result, zero_result, zero_result, zero_result};
#undef ORVEX_ZERO8

__m128i rsp_element_shuffle(__m128i vt, u32 element) {
    // The lanes go through memory because SSE2 shuffles take their pattern as a constant; the
    // aligned store and load need both buffers on a 16-byte boundary.
    alignas(16) u16 in[8], out[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(in), vt);
    // The mask keeps the row inside the table: element 18 would read row 2.
    for (int k = 0; k < 8; ++k) out[k] = in[kShuffleSource[element & 15][k]];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

void rsp_clear_vector_state(RspDevice* rsp) {
    RspVectorState& vu = rsp->vu;
    std::memset(vu.vco_ne, 0, sizeof vu.vco_ne);
    std::memset(vu.vco_carry, 0, sizeof vu.vco_carry);
    std::memset(vu.vcc_clip, 0, sizeof vu.vcc_clip);
    std::memset(vu.vcc_compare, 0, sizeof vu.vcc_compare);
    std::memset(vu.vce_high, 0, sizeof vu.vce_high);
    std::memset(vu.vce, 0, sizeof vu.vce);
    std::memset(vu.acc_high, 0, sizeof vu.acc_high);
    std::memset(vu.acc_mid, 0, sizeof vu.acc_mid);
    std::memset(vu.acc_low, 0, sizeof vu.acc_low);
}
