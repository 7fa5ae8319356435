// Test helpers for RSP microcode: instruction encoders, loading words into IMEM through the bus, and
// running the RSP until it halts.
#pragma once

#include <initializer_list>

#include "core/bus.h"
#include "core/device.h"
#include "rsp/rsp.h"

namespace rspasm {

constexpr u32 r_type(u32 funct, u32 rs, u32 rt, u32 rd, u32 sa = 0) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr u32 i_type(u32 opcode, u32 rs, u32 rt, u32 imm) {
    return (opcode << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}

constexpr u32 addu(u32 rd, u32 rs, u32 rt) { return r_type(33, rs, rt, rd); }
constexpr u32 addiu(u32 rt, u32 rs, u32 imm) { return i_type(9, rs, rt, imm); }
constexpr u32 ori(u32 rt, u32 rs, u32 imm) { return i_type(13, rs, rt, imm); }
constexpr u32 lui(u32 rt, u32 imm) { return i_type(15, 0, rt, imm); }
constexpr u32 lw(u32 rt, u32 offset, u32 base) { return i_type(35, base, rt, offset); }
constexpr u32 sw(u32 rt, u32 offset, u32 base) { return i_type(43, base, rt, offset); }
constexpr u32 beq(u32 rs, u32 rt, u32 offset) { return i_type(4, rs, rt, offset); }
constexpr u32 bne(u32 rs, u32 rt, u32 offset) { return i_type(5, rs, rt, offset); }
constexpr u32 jal(u32 target) { return (3u << 26) | ((target >> 2) & 0x3FFFFFF); }
constexpr u32 brk() { return 13; }
constexpr u32 nop() { return 0; }
constexpr u32 mfc0(u32 rt, u32 rd) { return (0x10u << 26) | (0u << 21) | (rt << 16) | (rd << 11); }
constexpr u32 mtc0(u32 rt, u32 rd) { return (0x10u << 26) | (4u << 21) | (rt << 16) | (rd << 11); }
constexpr u32 mfc2(u32 rt, u32 vd, u32 e) { return (0x12u << 26) | (0u << 21) | (rt << 16) | (vd << 11) | (e << 7); }
constexpr u32 cfc2(u32 rt, u32 rd) { return (0x12u << 26) | (2u << 21) | (rt << 16) | (rd << 11); }
constexpr u32 mtc2(u32 rt, u32 vd, u32 e) { return (0x12u << 26) | (4u << 21) | (rt << 16) | (vd << 11) | (e << 7); }
// A vector computational instruction: COP2 with the rs top bit set.
constexpr u32 vop(u32 funct, u32 vd, u32 vs, u32 vt, u32 e) {
    return (0x12u << 26) | (1u << 25) | (e << 21) | (vt << 16) | (vs << 11) | (vd << 6) | funct;
}
// LWC2 / SWC2 with the rd field selecting the form (0 BV, 1 SV, 2 LV, 3 DV, 4 QV, 5 RV, 6 PV, 7 UV).
constexpr u32 lwc2(u32 form, u32 vt, u32 e, u32 offset, u32 base) {
    return (0x32u << 26) | (base << 21) | (vt << 16) | (form << 11) | (e << 7) | (offset & 0x7F);
}
constexpr u32 swc2(u32 form, u32 vt, u32 e, u32 offset, u32 base) {
    return (0x3Au << 26) | (base << 21) | (vt << 16) | (form << 11) | (e << 7) | (offset & 0x7F);
}

}  // namespace rspasm

// Writes words into IMEM from `address` on through the bus, as the processor would.
inline void rsp_load_imem(Device* device, u32 address, std::initializer_list<u32> words) {
    for (u32 word : words) {
        bus_store_word(device, kSpMemRegionStart + 0x1000 + (address & 0xFFC), word);
        address += 4;
    }
}

inline void rsp_start(Device* device, u32 status_value = 0x1) {
    bus_store_word(device, kSpRegRegionStart + 0x10, status_value);
}

// Steps until halt; returns the number of steps taken, or `limit` + 1 when it never halts.
inline int rsp_run_until_halt(RspDevice* rsp, int limit = 100000) {
    for (int steps = 1; steps <= limit; ++steps) {
        rsp_step(rsp);
        if (rsp_halted(rsp)) return steps;
    }
    return limit + 1;
}
