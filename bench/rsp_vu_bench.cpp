// Vector-unit throughput: each function called straight through `RspVectorOpTable` the way EX calls
// it (element shuffle of vt, the result stored into VR[vd]), over a register file of mixed operands.
// One figure per group of functions, in million operations per second.
#include <memory>

#include "bench.h"
#include "rsp/rsp.h"

namespace {

struct OpGroup {
    const char* name;
    u32 functs[4];
};

// VMULF VMADH VMADN VMACF; VADD VSUBC VABS VXOR; VLT VCH VCL VMRG; VRCP VRCPH VRCPL VMOV
constexpr OpGroup kGroups[] = {
    {"rsp vu: multiply-accumulate ops", {0, 15, 14, 8}},
    {"rsp vu: add/logic ops", {16, 21, 19, 44}},
    {"rsp vu: compare/clip/merge ops", {32, 37, 36, 39}},
    {"rsp vu: divide-unit ops", {48, 50, 49, 51}},
};

// The vector op id of each funct used above.
u32 op_id(u32 funct) {
    switch (funct) {
        case 0: return 24;
        case 8: return 11;
        case 14: return 17;
        case 15: return 14;
        case 16: return 2;
        case 19: return 1;
        case 21: return 44;
        case 32: return 10;
        case 36: return 6;
        case 37: return 5;
        case 39: return 19;
        case 44: return 45;
        case 48: return 34;
        case 49: return 36;
        case 50: return 35;
        default: return 18;  // 51 VMOV
    }
}

}  // namespace

ORVEX_BENCH(rsp_vector_ops) {
    auto rsp = std::make_unique<RspDevice>();
    u32 seed = 0x12345678;
    for (auto& reg : rsp->vu.vr)
        for (u16& lane : reg) {
            seed = seed * 1664525u + 1013904223u;
            lane = static_cast<u16>(seed >> 16);
        }
    constexpr u32 kOps = 50'000'000;
    for (const OpGroup& group : kGroups) {
        u32 iw[16];
        RspVectorOpFn fn[16];
        for (u32 i = 0; i < 16; ++i) {
            const u32 funct = group.functs[i & 3];
            // vd 16-31, vs and vt 0-15 at varying elements, so results feed later operands only slowly
            iw[i] = (0x12u << 26) | (1u << 25) | ((i * 5 & 15) << 21) | ((i * 7 & 15) << 16) | ((i * 3 & 15) << 11) |
                    ((16 + i) << 6) | funct;
            fn[i] = RspVectorOpTable[op_id(funct)];
        }
        __m128i* vr = reinterpret_cast<__m128i*>(rsp->vu.vr);
        auto start = std::chrono::steady_clock::now();
        for (u32 n = 0; n < kOps; n += 16) {
            for (u32 i = 0; i < 16; ++i) {
                const u32 w = iw[i];
                const __m128i vt = rsp_element_shuffle(vr[(w >> 16) & 31], (w >> 21) & 15);
                vr[(w >> 6) & 31] = fn[i](rsp.get(), w, vt, vr[(w >> 11) & 31], _mm_setzero_si128());
            }
            // fold the results back into the operands so nothing is loop-invariant
            vr[n & 15] = _mm_xor_si128(vr[n & 15], vr[16 + (n & 15)]);
        }
        bench_report(group.name, kOps / bench_seconds_since(start) / 1e6, "M/s");
    }
}
