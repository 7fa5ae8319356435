// Vector loads and stores (LWC2, SWC2). The set-up runs in EX and fills the memory request; DF calls the
// executor with the address masked to DMEM. Register bytes are numbered big-endian (element k is bytes
// 2k high and 2k + 1 low); with the lanes held as host-order u16, register byte j is host byte j ^ 1.
#include <bit>

#include "rsp/rsp.h"

namespace {

constexpr u32 kDmemMask = kRspDmemSize - 1;

inline u8& reg_byte(u16* reg, u32 j) { return reinterpret_cast<u8*>(reg)[(j & 15) ^ 1]; }

inline u32 mask_bits(__m128i mask) { return static_cast<u32>(_mm_movemask_epi8(mask)); }

// The signed 7-bit offset, scaled by the access size.
inline u32 vec_address(u32 iw, u32 rs, u32 scale) {
    const u32 offset = static_cast<u32>(static_cast<i32>(iw << 25) >> 25);
    return rs + (offset << scale);
}

inline RspMemRequest& begin_request(RspDevice* rsp, u32 iw, u32 kind, u32 address, RspVecMemExecFn load,
                                    RspVecMemExecFn store) {
    RspMemRequest& request = rsp->ex_df.request;
    request.kind = kind;
    request.address = address;
    request.element = (iw >> 7) & 15;
    request.vector_register = (iw >> 16) & 31;
    request.executor = (iw & (1u << 29)) ? store : load;
    return request;
}

// Byte mask of bytes [first, last) of the 16-byte request data.
inline void set_byte_mask(RspMemRequest& request, u32 first, u32 last) {
    alignas(16) u8 bytes[16];
    for (u32 i = 0; i < 16; ++i) bytes[i] = (i >= first && i < last) ? 0xFF : 0;
    _mm_store_si128(reinterpret_cast<__m128i*>(request.data), _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

}  // namespace

// LBV, LSV, LLV, LDV / SBV, SSV, SLV, SDV: 1 << (rd & 3) bytes.
void rsp_op_vec_ldst_element(RspDevice* rsp, u32 iw, u32 rs, u32) {
    const u32 scale = (iw >> 11) & 3;
    RspMemRequest& request = begin_request(rsp, iw, RspMemKind::Element, vec_address(iw, rs, scale),
                                           rsp_vec_load_element_exec, rsp_vec_store_element_exec);
    set_byte_mask(request, 0, 1u << scale);
}

// LPV, LUV / SPV, SUV: eight bytes, one per lane, at bit 8 (packed) or bit 7 (unsigned packed) of the lane.
void rsp_op_vec_ldst_packed(RspDevice* rsp, u32 iw, u32 rs, u32) {
    static constexpr u32 kPackedKinds[6] = {5, 8, 4, 3, 0x15, 0x0B};
    const u32 rd = (iw >> 11) & 31;
    const u32 kind = kPackedKinds[(rd - 6) % 6];
    RspMemRequest& request = begin_request(rsp, iw, kind, vec_address(iw, rs, 3), rsp_vec_load_packed_exec,
                                           rsp_vec_store_packed_exec);
    request.data[0] = kind == RspMemKind::UnsignedPacked ? 7 : 8;
    request.data[1] = request.data[2] = request.data[3] = 0;
}

// LQV, LRV / SQV, SRV: the part of the 16-byte line from the address on (quad) or before it (rest).
// Both rotate the register by element - (address & 15); the rest forms rotate as if element were 0.
void rsp_op_vec_ldst_quad(RspDevice* rsp, u32 iw, u32 rs, u32) {
    const bool rest = (iw >> 11) & 1;
    const u32 address = vec_address(iw, rs, 4);
    RspMemRequest& request = begin_request(rsp, iw, rest ? RspMemKind::Rest : RspMemKind::Quad, address,
                                           rsp_vec_load_quad_exec, rsp_vec_store_quad_exec);
    const u32 q = address & 15;
    if (rest) {
        request.element = 0;
        set_byte_mask(request, 0, q);
    } else {
        set_byte_mask(request, q, 16);
    }
}

// Element transfers: DMEM bytes a .. a + n - 1 (wrapping at the end of DMEM). Loads drop register bytes
// past 15; stores wrap around the register.
void rsp_vec_load_element_exec(RspDevice* rsp, u32 a, u32 e, u16* reg, __m128i, __m128i mask) {
    const u32 n = static_cast<u32>(std::popcount(mask_bits(mask)));
    for (u32 i = 0; i < n && e + i <= 15; ++i) reg_byte(reg, e + i) = rsp->dmem[(a + i) & kDmemMask];
}

void rsp_vec_store_element_exec(RspDevice* rsp, u32 a, u32 e, u16*, __m128i reg_copy, __m128i mask) {
    alignas(16) u16 copy[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(copy), reg_copy);
    const u32 n = static_cast<u32>(std::popcount(mask_bits(mask)));
    for (u32 i = 0; i < n; ++i) rsp->dmem[(a + i) & kDmemMask] = reg_byte(copy, e + i);
}

void rsp_vec_load_packed_exec(RspDevice* rsp, u32 a, u32, u16* reg, __m128i, __m128i data) {
    const u32 shift = static_cast<u32>(_mm_cvtsi128_si32(data));
    for (u32 i = 0; i < 8; ++i) reg[i] = static_cast<u16>(rsp->dmem[(a + i) & kDmemMask] << shift);
}

void rsp_vec_store_packed_exec(RspDevice* rsp, u32 a, u32, u16*, __m128i reg_copy, __m128i data) {
    alignas(16) u16 lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), reg_copy);
    const u32 shift = static_cast<u32>(_mm_cvtsi128_si32(data));
    for (u32 i = 0; i < 8; ++i) rsp->dmem[(a + i) & kDmemMask] = static_cast<u8>(lanes[i] >> shift);
}

void rsp_vec_load_quad_exec(RspDevice* rsp, u32 a, u32 e, u16* reg, __m128i, __m128i mask) {
    const u8* line = rsp->dmem + (a & 0xFF0);
    const u32 bits = mask_bits(mask), rotate = e - (a & 15);
    for (u32 x = 0; x < 16; ++x)
        if (bits & (1u << x)) reg_byte(reg, rotate + x) = line[x];
}

void rsp_vec_store_quad_exec(RspDevice* rsp, u32 a, u32 e, u16*, __m128i reg_copy, __m128i mask) {
    alignas(16) u16 copy[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(copy), reg_copy);
    u8* line = rsp->dmem + (a & 0xFF0);
    const u32 bits = mask_bits(mask), rotate = e - (a & 15);
    for (u32 x = 0; x < 16; ++x)
        if (bits & (1u << x)) line[x] = reg_byte(copy, rotate + x);
}
