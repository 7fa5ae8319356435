// The RSP's vector unit: 32 registers of eight 16-bit lanes, a 48-bit accumulator per lane, the flag
// registers and the divide unit. Lanes are kept in host order with lane k = element k, so a register
// loads straight into one SIMD register.
//
// Every vector computational instruction is one `RspVectorOpFn` in `RspVectorOpTable`, indexed by its
// vector op id. The step calls it in EX with vt already permuted by the element field
// (`rsp_element_shuffle`) and stores the returned value into VR[vd]. The functions are defined in
// rsp/vu_*.cpp and listed in rsp/vu.h; the SIMD helpers they share are in rsp/vu_simd.h.
#pragma once

#include <emmintrin.h>

#include <array>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include "core/types.h"
#include "rsp/op_list.h"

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

// rsp/vu_table.cpp
extern const RspVectorOpFn RspVectorOpTable[kRspVectorOpCount];

#if !defined(__SSSE3__)
// rsp/vu_table.cpp, without a byte shuffle: entry [e][op id] permutes vt by element field e with its fixed
// shuffle, then runs `RspVectorOpTable`[op id]. The predecode entry of an instruction whose field moves
// lanes (2-15) holds it, so EX makes no choice of shuffle.
struct RspVectorOpRow {
    RspVectorOpFn op[kRspVectorOpCount];
};
extern const RspVectorOpRow RspVectorOpWithElementTable[16];
#endif

// rsp/vu_divide.cpp: 512 reciprocal entries, then 512 inverse-square-root entries.
extern const std::array<u16, 1024> RspReciprocalTable;

// rsp/vu_shuffle.cpp: the element field's permutation as byte-shuffle keys: for element field e, bytes
// 2k and 2k + 1 of the key pick lane k's source lane.
alignas(16) extern const std::array<std::array<u8, 16>, 16> RspElementShuffleTable;

// Register bytes are numbered big-endian (element k is bytes 2k high and 2k + 1 low): host-order lanes
// to big-endian register bytes and back is the same swap both ways.
inline __m128i rsp_swap_lane_bytes(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// vt' for element field `element` (0-15): 0 and 1 keep every lane, 2 and 3 give each pair its even or
// odd lane, 4-7 give each half one of its four lanes, 8-15 broadcast lane e - 8.
inline __m128i rsp_element_shuffle(__m128i vt, u32 element) {
#if defined(__SSSE3__)
    return _mm_shuffle_epi8(
        vt, _mm_load_si128(reinterpret_cast<const __m128i*>(RspElementShuffleTable[element & 15].data())));
#else
    switch (element & 15) {
        case 2: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(vt, 0xA0), 0xA0);
        case 3: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(vt, 0xF5), 0xF5);
        case 4: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(vt, 0x00), 0x00);
        case 5: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(vt, 0x55), 0x55);
        case 6: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(vt, 0xAA), 0xAA);
        case 7: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(vt, 0xFF), 0xFF);
        case 8: return _mm_shuffle_epi32(_mm_shufflelo_epi16(vt, 0x00), 0x00);
        case 9: return _mm_shuffle_epi32(_mm_shufflelo_epi16(vt, 0x55), 0x00);
        case 10: return _mm_shuffle_epi32(_mm_shufflelo_epi16(vt, 0xAA), 0x55);
        case 11: return _mm_shuffle_epi32(_mm_shufflelo_epi16(vt, 0xFF), 0x55);
        case 12: return _mm_shuffle_epi32(_mm_shufflehi_epi16(vt, 0x00), 0xAA);
        case 13: return _mm_shuffle_epi32(_mm_shufflehi_epi16(vt, 0x55), 0xAA);
        case 14: return _mm_shuffle_epi32(_mm_shufflehi_epi16(vt, 0xAA), 0xFF);
        case 15: return _mm_shuffle_epi32(_mm_shufflehi_epi16(vt, 0xFF), 0xFF);
        default: return vt;
    }
#endif
}
