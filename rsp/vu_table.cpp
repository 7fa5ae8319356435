// `RspVectorOpTable` by vector op id, the accumulator read-out, the functions that compute nothing,
// and the clear of the flags and accumulator at thread start.
#include <utility>

#include "rsp/rsp.h"
#include "rsp/vu.h"
#include "rsp/vu_simd.h"

using namespace rsp_vu;

// VSAR reads one accumulator plane, chosen by the element field: 8 high, 9 mid, 10 low.
ORVEX_RSP_VOP(vsar) {
    const RspVectorState& vu = rsp->vu;
    switch (mips_field::element(iw)) {
        case 8: return load(vu.acc_high);
        case 9: return load(vu.acc_mid);
        case 10: return load(vu.acc_low);
        default: return zero;
    }
}

ORVEX_RSP_VOP(vnop) { return vs; }

// The invalid id, VMULQ, VMACQ, VRNDN, VRNDP and the reserved functs.
ORVEX_RSP_VOP(zero_result) { return zero; }

// By vector op id, from the list.
const RspVectorOpFn RspVectorOpTable[kRspVectorOpCount] = {
#define RSP_VECTOR_FN(name, fn) rsp_vop_##fn,
#define RSP_NO_ENCODING(name, group, field, flags)
    RSP_VECTOR_OP_LIST(RSP_VECTOR_FN, RSP_NO_ENCODING)
#undef RSP_VECTOR_FN
#undef RSP_NO_ENCODING
};

#if !defined(__SSSE3__)
namespace {

template <u32 kOpId, u32 kElement>
ORVEX_RSP_VOP_FN(with_element) {
    return RspVectorOpTable[kOpId](rsp, iw, rsp_element_shuffle(vt, kElement), vs, zero);
}

template <u32 kElement, std::size_t... kOpIds>
constexpr RspVectorOpRow element_row(std::index_sequence<kOpIds...>) {
    return {{with_element<kOpIds, kElement>...}};
}

constexpr auto kOpIds = std::make_index_sequence<kRspVectorOpCount>{};

}  // namespace

const RspVectorOpRow RspVectorOpWithElementTable[16] = {
    element_row<0>(kOpIds),  element_row<1>(kOpIds),  element_row<2>(kOpIds),  element_row<3>(kOpIds),
    element_row<4>(kOpIds),  element_row<5>(kOpIds),  element_row<6>(kOpIds),  element_row<7>(kOpIds),
    element_row<8>(kOpIds),  element_row<9>(kOpIds),  element_row<10>(kOpIds), element_row<11>(kOpIds),
    element_row<12>(kOpIds), element_row<13>(kOpIds), element_row<14>(kOpIds), element_row<15>(kOpIds),
};
#endif

void rsp_clear_vector_state(RspDevice* rsp) {
    RspVectorState& vu = rsp->vu;
    for (u16* plane : {vu.vco_ne, vu.vco_carry, vu.vcc_clip, vu.vcc_compare, vu.vce_high, vu.vce, vu.acc_high,
                       vu.acc_mid, vu.acc_low}) {
        store(plane, _mm_setzero_si128());
    }
}
