// The result helpers shared by the instruction functions, and the instruction-word fields
// (core/mips_fields.h).
#pragma once

#include "core/mips_fields.h"
#include "vr4300/decode.h"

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
