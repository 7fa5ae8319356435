// The RSP benchmark's microcode loops, also run beside the processor by the two-thread benchmark: a
// vector-heavy loop (quad loads, a multiply-accumulate chain, adds, clip tests, a merge and a quad store
// per iteration, as transform and audio microcode run) and a scalar loop of the same shape.
#pragma once

#include "core/bus.h"
#include "core/device.h"

namespace bench_rsp {

constexpr u32 i_type(u32 op, u32 rs, u32 rt, u32 imm) { return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF); }
constexpr u32 vop(u32 funct, u32 vd, u32 vs, u32 vt, u32 e) {
    return (0x12u << 26) | (1u << 25) | (e << 21) | (vt << 16) | (vs << 11) | (vd << 6) | funct;
}
constexpr u32 lqv(u32 vt, u32 offset, u32 base) {
    return (0x32u << 26) | (base << 21) | (vt << 16) | (4u << 11) | (offset & 0x7F);
}
constexpr u32 sqv(u32 vt, u32 offset, u32 base) {
    return (0x3Au << 26) | (base << 21) | (vt << 16) | (4u << 11) | (offset & 0x7F);
}

constexpr u32 kVectorLoop[] = {
    lqv(1, 0, 1),              // 0x00
    lqv(2, 1, 1),              // 0x04
    vop(7, 3, 1, 2, 0),        // VMUDH v3, v1, v2
    vop(15, 3, 1, 2, 2),       // VMADH v3, v1, v2[0q]
    vop(14, 4, 1, 2, 8),       // VMADN v4, v1, v2[0]
    vop(16, 5, 3, 4, 0),       // VADD  v5, v3, v4
    vop(0, 6, 5, 1, 4),        // VMULF v6, v5, v1[0h]
    vop(21, 7, 6, 2, 0),       // VSUBC v7, v6, v2
    vop(37, 8, 7, 1, 0),       // VCH   v8, v7, v1
    vop(36, 8, 7, 1, 0),       // VCL   v8, v7, v1
    vop(39, 9, 8, 5, 0),       // VMRG  v9, v8, v5
    vop(13, 10, 9, 3, 3),      // VMADM v10, v9, v3[1q]
    sqv(9, 2, 1),              // 0x30
    i_type(9, 1, 1, 16),       // ADDIU r1, r1, 16
    i_type(12, 1, 1, 0x3F0),   // ANDI r1, r1, 0x3F0
    (2u << 26) | (0x00 >> 2),  // J 0
    vop(44, 11, 10, 9, 0),     // VXOR v11, v10, v9 (delay slot)
};

// A scalar loop of the same shape, for the step's own cost.
constexpr u32 kScalarLoop[] = {
    i_type(9, 1, 1, 1),      // ADDIU r1, r1, 1
    i_type(9, 2, 2, 3),      // ADDIU r2, r2, 3
    i_type(12, 1, 3, 0xFF),  // ANDI r3, r1, 0xFF
    (2u << 26),              // J 0
    i_type(13, 3, 4, 7),     // ORI r4, r3, 7 (delay slot)
};

}  // namespace bench_rsp

// Loads `words` of microcode into IMEM and a pattern into DMEM through the bus, and starts the RSP at 0.
inline void bench_rsp_start(Device* device, const u32* program, u32 words) {
    for (u32 i = 0; i < words; ++i) bus_store_word(device, kSpMemRegionStart + 0x1000 + 4 * i, program[i]);
    for (u32 x = 0; x < kRspDmemSize; ++x) device->rsp.dmem[x] = static_cast<u8>(x * 37 + 11);
    bus_store_word(device, kSpRegRegionStart + 0x10, 0x1);  // clear halt: start at 0
}
