// Instruction-word fields and the result helpers shared by the instruction functions.
#pragma once

#include "vr4300/decode.h"

namespace vr4300_fields {
inline u32 rs(u32 iw) { return (iw >> 21) & 31; }
inline u32 rt(u32 iw) { return (iw >> 16) & 31; }
inline u32 rd(u32 iw) { return (iw >> 11) & 31; }
inline u32 sa(u32 iw) { return (iw >> 6) & 31; }
inline u64 simm(u32 iw) { return sext16(static_cast<u16>(iw)); }
inline u64 imm(u32 iw) { return iw & 0xFFFF; }
inline bool bit(u32 iw, u32 n) { return ((iw >> n) & 1) != 0; }
}  // namespace vr4300_fields

inline void vr4300_set_result(Vr4300Device* vr, u32 dest, u64 value) {
    vr->result.result = value;
    vr->result.dest = dest;
}

// A multi-cycle instruction: `extra` cycles in which the pipeline waits, then one in which only RF
// and IC run.
inline int vr4300_multi_cycle(Vr4300Device* vr, u32 extra) {
    vr->stall_count = extra;
    vr->regs[kRegResumeSlot] = kResumeFromRf;
    return 1;
}
