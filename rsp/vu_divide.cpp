// The divide unit: reciprocals and inverse square roots looked up from a 1024-entry table with nine
// bits of the normalised input, in one step (16-bit input) or two (VRCPH/VRSQH loads the high half
// into DIV_IN and hands back the high half of the previous result; the L form then divides the whole
// 32-bit value). Single-element: the source is lane e & 7 of VR[vt] as stored, the destination lane
// de of VR[vd]; the accumulator's low plane takes vt' as permuted.
#include <array>

#include "rsp/rsp.h"
#include "rsp/vu.h"
#include "rsp/vu_simd.h"

using namespace rsp_vu;

namespace {

constexpr std::array<u16, 1024> make_reciprocal_table() {
    std::array<u16, 1024> table{};
    // Reciprocals of 1.i for the nine fraction bits i: 2^34 / (512 + i), rounded up at bit 8.
    table[0] = 0xFFFF;
    for (u32 i = 1; i < 512; ++i) table[i] = static_cast<u16>((((u64{1} << 34) / (512 + i) + 1) >> 8) & 0xFFFF);
    // Inverse square roots: even entries for inputs with an even exponent, odd entries for an odd one
    // (the input halved). Entry = half the smallest b >= 2^17 with a (b + 1)^2 >= 2^44.
    for (u32 i = 0; i < 512; ++i) {
        const u64 a = (i & 1) ? (512 + i) >> 1 : 512 + i;
        u64 lo = u64{1} << 17;  // the answer lies in [lo, hi]; hi always satisfies the bound
        u64 hi = u64{1} << 18;
        while (lo < hi) {
            const u64 b = (lo + hi) / 2;
            if (a * (b + 1) * (b + 1) >= (u64{1} << 44)) {
                hi = b;
            } else {
                lo = b + 1;
            }
        }
        table[512 + i] = static_cast<u16>((lo >> 1) & 0xFFFF);
    }
    return table;
}

constexpr std::array<u16, 1024> kReciprocalTable = make_reciprocal_table();
static_assert(kReciprocalTable[1] == 0xFF00 && kReciprocalTable[2] == 0xFE01 && kReciprocalTable[3] == 0xFD04);
static_assert(kReciprocalTable[512] == 0x6A09 && kReciprocalTable[513] == 0xFFFF && kReciprocalTable[515] == 0xFF00);

constexpr u32 kFunctSquareRoot = 0x4;
constexpr u32 kFunctLowForm = 0x1;

u16 source_lane(const RspVectorState& vu, u32 iw) { return vu.vr[mips_field::vt(iw)][mips_field::element(iw) & 7]; }

// One lane's mask per destination lane, for merging a single-element result into VR[vd].
alignas(16) constexpr u16 kLaneMasks[8][8] = {
    {0xFFFF, 0, 0, 0, 0, 0, 0, 0}, {0, 0xFFFF, 0, 0, 0, 0, 0, 0}, {0, 0, 0xFFFF, 0, 0, 0, 0, 0},
    {0, 0, 0, 0xFFFF, 0, 0, 0, 0}, {0, 0, 0, 0, 0xFFFF, 0, 0, 0}, {0, 0, 0, 0, 0, 0xFFFF, 0, 0},
    {0, 0, 0, 0, 0, 0, 0xFFFF, 0}, {0, 0, 0, 0, 0, 0, 0, 0xFFFF},
};

// VR[vd] with lane de replaced.
__m128i with_destination_lane(const RspVectorState& vu, u32 iw, u16 value) {
    return select(load(kLaneMasks[destination_lane(iw)]), splat(value), load(vu.vr[mips_field::vd(iw)]));
}

// The 32-bit result of a reciprocal or inverse square root of x.
u32 divide(u32 x, bool square_root) {
    if (x == 0) return 0x7FFFFFFF;
    if (x == 0xFFFF8000u) return 0xFFFF0000u;
    const bool negative = (x & 0x80000000u) != 0;
    const u32 sign = negative ? 0xFFFFFFFFu : 0;
    // |x|, except that values below -32767 take the one's complement.
    const u32 a = !negative ? x : (x >= 0xFFFF8001u ? 0u - x : ~x);
    const u32 shift = static_cast<u32>(std::countl_zero(a));
    const u32 normalised = a << shift;
    u32 r;
    if (square_root) {
        const u32 entry = kReciprocalTable[512 + ((normalised >> 22) & 0x1FE) + (shift & 1)];
        r = ((entry << 14) | 0x40000000u) >> ((31 - shift) >> 1);
    } else {
        const u32 entry = kReciprocalTable[(normalised >> 22) & 0x1FF];
        r = ((entry << 14) | 0x40000000u) >> (31 - shift);
    }
    return r ^ sign;
}

}  // namespace

extern const std::array<u16, 1024> RspReciprocalTable = kReciprocalTable;

ORVEX_RSP_VOP(vrcp_vrsq) {
    RspVectorState& vu = rsp->vu;
    const u16 lane = source_lane(vu, iw);
    const bool double_precision = (iw & kFunctLowForm) && vu.double_precision;
    const u32 x = double_precision ? (u32{vu.div_in} << 16) | lane : static_cast<u32>(static_cast<i16>(lane));
    vu.double_precision = 0;
    const u32 result = divide(x, (iw & kFunctSquareRoot) != 0);
    store(vu.acc_low, vt);
    vu.div_out = static_cast<u16>(result >> 16);
    return with_destination_lane(vu, iw, static_cast<u16>(result));
}

ORVEX_RSP_VOP(vrcph_vrsqh) {
    RspVectorState& vu = rsp->vu;
    vu.div_in = source_lane(vu, iw);
    vu.double_precision = 1;
    store(vu.acc_low, vt);
    return with_destination_lane(vu, iw, vu.div_out);
}

ORVEX_RSP_VOP(vmov) {
    RspVectorState& vu = rsp->vu;
    store(vu.acc_low, vt);
    return with_destination_lane(vu, iw, source_lane(vu, iw));
}
