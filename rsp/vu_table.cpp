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
    switch (element_field(iw)) {
        case 8: return load(vu.acc_high);
        case 9: return load(vu.acc_mid);
        case 10: return load(vu.acc_low);
        default: return zero;
    }
}

ORVEX_RSP_VOP(vnop) { return vs; }

// The invalid id, VMULQ, VMACQ, VRNDN, VRNDP and the reserved functs.
ORVEX_RSP_VOP(zero_result) { return zero; }

const RspVectorOpFn RspVectorOpTable[kRspVectorOpCount] = {
    rsp_vop_zero_result,  //  0 reserved functs
    rsp_vop_vabs,         //  1 VABS
    rsp_vop_vadd,         //  2 VADD
    rsp_vop_vaddc,        //  3 VADDC
    rsp_vop_vand,         //  4 VAND
    rsp_vop_vch,          //  5 VCH
    rsp_vop_vcl,          //  6 VCL
    rsp_vop_vcr,          //  7 VCR
    rsp_vop_veq,          //  8 VEQ
    rsp_vop_vge,          //  9 VGE
    rsp_vop_vlt,          // 10 VLT
    rsp_vop_vmacf,        // 11 VMACF
    rsp_vop_zero_result,  // 12 VMACQ
    rsp_vop_vmacu,        // 13 VMACU
    rsp_vop_vmadh,        // 14 VMADH
    rsp_vop_vmadl,        // 15 VMADL
    rsp_vop_vmadm,        // 16 VMADM
    rsp_vop_vmadn,        // 17 VMADN
    rsp_vop_vmov,         // 18 VMOV
    rsp_vop_vmrg,         // 19 VMRG
    rsp_vop_vmudh,        // 20 VMUDH
    rsp_vop_vmudl,        // 21 VMUDL
    rsp_vop_vmudm,        // 22 VMUDM
    rsp_vop_vmudn,        // 23 VMUDN
    rsp_vop_vmulf,        // 24 VMULF
    rsp_vop_zero_result,  // 25 VMULQ
    rsp_vop_vmulu,        // 26 VMULU
    rsp_vop_vnand,        // 27 VNAND
    rsp_vop_vne,          // 28 VNE
    rsp_vop_vnop,         // 29 VNOP
    rsp_vop_vnor,         // 30 VNOR
    rsp_vop_vnop,         // 31 funct 63
    rsp_vop_vnxor,        // 32 VNXOR
    rsp_vop_vor,          // 33 VOR
    rsp_vop_vrcp_vrsq,    // 34 VRCP
    rsp_vop_vrcph_vrsqh,  // 35 VRCPH
    rsp_vop_vrcp_vrsq,    // 36 VRCPL
    rsp_vop_zero_result,  // 37 VRNDN
    rsp_vop_zero_result,  // 38 VRNDP
    rsp_vop_vrcp_vrsq,    // 39 VRSQ
    rsp_vop_vrcph_vrsqh,  // 40 VRSQH
    rsp_vop_vrcp_vrsq,    // 41 VRSQL
    rsp_vop_vsar,         // 42 VSAR
    rsp_vop_vsub,         // 43 VSUB
    rsp_vop_vsubc,        // 44 VSUBC
    rsp_vop_vxor,         // 45 VXOR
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
