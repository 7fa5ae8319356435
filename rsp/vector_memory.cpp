// Vector loads and stores (LWC2, SWC2). The set-up runs in EX and fills the memory request; DF calls the
// executor with the address masked to DMEM. Register bytes are numbered big-endian (element k is bytes
// 2k high and 2k + 1 low); with the lanes held as host-order u16, register byte j is host byte j ^ 1.
#include <array>
#include <bit>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#elif defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include "core/mips_fields.h"
#include "rsp/rsp.h"

namespace {

constexpr u32 kDmemMask = kRspDmemSize - 1;

// Row n: bytes 0 .. n - 1 set. The request masks of the element, quad and rest forms.
constexpr auto kBytesBelow = [] {
    std::array<std::array<u8, 16>, 17> rows{};
    for (u32 n = 0; n <= 16; ++n)
        for (u32 j = 0; j < n; ++j) rows[n][j] = 0xFF;
    return rows;
}();
alignas(16) constexpr auto kBytesBelowTable = kBytesBelow;

inline __m128i bytes_below(u32 n) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kBytesBelowTable[n].data()));
}

inline u32 mask_bits(__m128i mask) { return static_cast<u32>(_mm_movemask_epi8(mask)); }

inline __m128i byte_index() { return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

inline __m128i swap_lane_bytes(__m128i v) { return rsp_swap_lane_bytes(v); }

// Byte j of the result is byte (j + k) & 15 of v.
inline __m128i rotate_bytes(__m128i v, u32 k) {
#if defined(__SSSE3__)
    const __m128i index =
        _mm_and_si128(_mm_add_epi8(byte_index(), _mm_set1_epi8(static_cast<char>(k))), _mm_set1_epi8(15));
    return _mm_shuffle_epi8(v, index);
#else
    alignas(16) u8 twice[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(twice), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(twice + 16), v);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(twice + (k & 15)));
#endif
}

// Bytes j with first <= j < last set (first, last <= 31).
inline __m128i byte_range(u32 first, u32 last) {
    const __m128i j = byte_index();
    return _mm_andnot_si128(_mm_cmplt_epi8(j, _mm_set1_epi8(static_cast<char>(first))),
                            _mm_cmplt_epi8(j, _mm_set1_epi8(static_cast<char>(last))));
}

inline __m128i select_bytes(__m128i mask, __m128i if_set, __m128i if_clear) {
#if defined(__SSE4_1__)
    return _mm_blendv_epi8(if_clear, if_set, mask);
#else
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
#endif
}

// The 16-byte window of element and packed transfers: the doubleword holding the address and the one
// after it, which wraps to DMEM 0 at the end of DMEM.
inline __m128i load_window(const u8* dmem, u32 b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dmem + b)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dmem + ((b + 8) & 0xFF8))));
}

inline void store_window(u8* dmem, u32 b, __m128i w) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dmem + b), w);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dmem + ((b + 8) & 0xFF8)), _mm_unpackhi_epi64(w, w));
}

inline void store_register(u16* reg, __m128i be_bytes) {
    _mm_store_si128(reinterpret_cast<__m128i*>(reg), swap_lane_bytes(be_bytes));
}

// The signed 7-bit offset, scaled by the access size.
inline u32 vec_address(u32 iw, u32 rs, u32 scale) {
    const u32 offset = static_cast<u32>(static_cast<i32>(iw << 25) >> 25);
    return rs + (offset << scale);
}

inline RspMemRequest& begin_request(RspDevice* rsp, u32 iw, u32 address, RspVecMemExecFn load, RspVecMemExecFn store) {
    RspMemRequest& request = rsp->ex_df.request;
    request.address = address;
    request.element = mips_field::low_element(iw);
    request.vector_register = mips_field::vt(iw);
    request.executor = (iw & (1u << 29)) ? store : load;
    return request;
}

inline void set_mask(RspMemRequest& request, __m128i mask) {
    _mm_store_si128(reinterpret_cast<__m128i*>(request.data), mask);
}

}  // namespace

// LBV, LSV, LLV, LDV / SBV, SSV, SLV, SDV: 1 << (rd & 3) bytes.
RspResult rsp_op_vec_ldst_element(RspDevice* rsp, u32 iw, u32 rs, u32) {
    const u32 scale = (iw >> 11) & 3;
    RspMemRequest& request =
        begin_request(rsp, iw, vec_address(iw, rs, scale), rsp_vec_load_element_exec, rsp_vec_store_element_exec);
    set_mask(request, bytes_below(1u << scale));
    return rsp_result_request(RspMemKind::Element);
}

// LPV, LUV / SPV, SUV: eight bytes, one per lane, at bit 8 (packed) or bit 7 (unsigned packed) of the lane.
RspResult rsp_op_vec_ldst_packed(RspDevice* rsp, u32 iw, u32 rs, u32) {
    static constexpr u32 kPackedKinds[6] = {5, 8, 4, 3, 0x15, 0x0B};
    const u32 rd = mips_field::rd(iw);
    const u32 kind = kPackedKinds[(rd - 6) % 6];
    RspMemRequest& request =
        begin_request(rsp, iw, vec_address(iw, rs, 3), rsp_vec_load_packed_exec, rsp_vec_store_packed_exec);
    request.data[0] = kind == RspMemKind::UnsignedPacked ? 7 : 8;
    request.data[1] = request.data[2] = request.data[3] = 0;
    return rsp_result_request(kind);
}

// LQV, LRV / SQV, SRV: the part of the 16-byte line from the address on (quad) or before it (rest).
// Both rotate the register by element - (address & 15); the rest forms rotate as if element were 0.
// Each form has its own set-up, so the request's kind and executor are constants.
namespace {

template <u32 kKind, RspVecMemExecFn kExecutor>
RspResult line_request(RspDevice* rsp, u32 iw, u32 rs) {
    RspMemRequest& request = rsp->ex_df.request;
    request.address = vec_address(iw, rs, 4);
    request.element = kKind == RspMemKind::Rest ? 0 : mips_field::low_element(iw);
    request.vector_register = mips_field::vt(iw);
    request.executor = kExecutor;
    return rsp_result_request(kKind);
}

}  // namespace

RspResult rsp_op_lqv(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return line_request<RspMemKind::Quad, rsp_vec_load_quad_exec>(rsp, iw, rs);
}
RspResult rsp_op_sqv(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return line_request<RspMemKind::Quad, rsp_vec_store_quad_exec>(rsp, iw, rs);
}
RspResult rsp_op_lrv(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return line_request<RspMemKind::Rest, rsp_vec_load_rest_exec>(rsp, iw, rs);
}
RspResult rsp_op_srv(RspDevice* rsp, u32 iw, u32 rs, u32) {
    return line_request<RspMemKind::Rest, rsp_vec_store_rest_exec>(rsp, iw, rs);
}

// Element transfers: window bytes (a & 7) .. (a & 7) + n - 1, that is DMEM a .. a + n - 1 wrapping at
// the end of DMEM. Loads drop register bytes past 15; stores wrap around the register.
void rsp_vec_load_element_exec(RspDevice* rsp, u32 a, u32 e, u16* reg, __m128i reg_copy, __m128i mask) {
    const u32 n = static_cast<u32>(std::popcount(mask_bits(mask)));
    const __m128i moved = rotate_bytes(load_window(rsp->dmem, a & 0xFF8), ((a & 7) - e) & 15);
    store_register(reg, select_bytes(byte_range(e, e + n), moved, swap_lane_bytes(reg_copy)));
}

void rsp_vec_store_element_exec(RspDevice* rsp, u32 a, u32 e, u16*, __m128i reg_copy, __m128i mask) {
    const u32 n = static_cast<u32>(std::popcount(mask_bits(mask)));
    const u32 b = a & 0xFF8, first = a & 7;
    const __m128i moved = rotate_bytes(swap_lane_bytes(reg_copy), (e - first) & 15);
    store_window(rsp->dmem, b, select_bytes(byte_range(first, first + n), moved, load_window(rsp->dmem, b)));
}

// Packed transfers: eight window bytes, one per lane at bits 15-8 (LPV, SPV) or 14-7 (LUV, SUV).
void rsp_vec_load_packed_exec(RspDevice* rsp, u32 a, u32, u16* reg, __m128i, __m128i data) {
    const __m128i bytes = rotate_bytes(load_window(rsp->dmem, a & 0xFF8), a & 7);
    const __m128i lanes = _mm_unpacklo_epi8(_mm_setzero_si128(), bytes);  // byte << 8
    const u32 shift = static_cast<u32>(_mm_cvtsi128_si32(data));
    _mm_store_si128(reinterpret_cast<__m128i*>(reg),
                    _mm_srl_epi16(lanes, _mm_cvtsi32_si128(static_cast<int>(8 - shift))));
}

void rsp_vec_store_packed_exec(RspDevice* rsp, u32 a, u32, u16*, __m128i reg_copy, __m128i data) {
    const __m128i shifted = _mm_srl_epi16(reg_copy, _mm_cvtsi32_si128(_mm_cvtsi128_si32(data)));
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(shifted, _mm_set1_epi16(0xFF)), _mm_setzero_si128());
    if (a <= kRspDmemSize - 8) [[likely]] {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rsp->dmem + a), bytes);
    } else {  // past the end of DMEM the bytes wrap to its start
        alignas(16) u8 out[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), bytes);
        for (u32 i = 0; i < 8; ++i) rsp->dmem[(a + i) & kDmemMask] = out[i];
    }
}

// Quad and rest transfers move the masked bytes of the 16-byte line, register byte (x + element - q)
// & 15 with line byte x. The line bytes are those from the address on (quad) or before it (rest).
namespace {

void load_line_part(RspDevice* rsp, u32 a, u32 e, u16* reg, __m128i reg_copy, __m128i mask) {
    const __m128i line = _mm_load_si128(reinterpret_cast<const __m128i*>(rsp->dmem + (a & 0xFF0)));
    const u32 k = ((a & 15) - e) & 15;
    store_register(reg, select_bytes(rotate_bytes(mask, k), rotate_bytes(line, k), swap_lane_bytes(reg_copy)));
}

void store_line_part(RspDevice* rsp, u32 a, u32 e, __m128i reg_copy, __m128i mask) {
    __m128i* line = reinterpret_cast<__m128i*>(rsp->dmem + (a & 0xFF0));
    const __m128i moved = rotate_bytes(swap_lane_bytes(reg_copy), (e - (a & 15)) & 15);
    _mm_store_si128(line, select_bytes(mask, moved, _mm_load_si128(line)));
}

inline __m128i quad_mask(u32 a) {
    return _mm_xor_si128(bytes_below(a & 15), _mm_cmpeq_epi8(_mm_setzero_si128(), _mm_setzero_si128()));
}

}  // namespace

void rsp_vec_load_rest_exec(RspDevice* rsp, u32 a, u32 e, u16* reg, __m128i reg_copy, __m128i) {
    load_line_part(rsp, a, e, reg, reg_copy, bytes_below(a & 15));
}

void rsp_vec_store_rest_exec(RspDevice* rsp, u32 a, u32 e, u16*, __m128i reg_copy, __m128i) {
    store_line_part(rsp, a, e, reg_copy, bytes_below(a & 15));
}

// The quad forms at a line's start with element 0, as microcode mostly uses them, move the whole line
// and the whole register.
void rsp_vec_load_quad_exec(RspDevice* rsp, u32 a, u32 e, u16* reg, __m128i reg_copy, __m128i) {
    if (((a & 15) | e) == 0) [[likely]] {
        store_register(reg, _mm_load_si128(reinterpret_cast<const __m128i*>(rsp->dmem + a)));
        return;
    }
    load_line_part(rsp, a, e, reg, reg_copy, quad_mask(a));
}

void rsp_vec_store_quad_exec(RspDevice* rsp, u32 a, u32 e, u16*, __m128i reg_copy, __m128i) {
    if (((a & 15) | e) == 0) [[likely]] {
        _mm_store_si128(reinterpret_cast<__m128i*>(rsp->dmem + a), swap_lane_bytes(reg_copy));
        return;
    }
    store_line_part(rsp, a, e, reg_copy, quad_mask(a));
}
