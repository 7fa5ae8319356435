// The entries of `PipelineEntryTable`: where a cycle starts again after a stall, a miss, an idle loop
// or an exception. Each runs its stage and every younger one, in their fault-aware form.
#include "vr4300/pipeline.h"

#include <cstdio>

namespace {

void resume_from_ic(Vr4300Device* vr) { vr4300_ic_step<true>(vr); }

// A pass over latches that hold no fault runs the plain stages. The fault-aware ones differ from them
// only in their fault tests and in IC decoding the word in the decode latch again, which a hit in RF has
// already decoded; so only a pass that has the pipeline run on to IC goes back to the plain cycle.
void plain_from_rf(Vr4300Device* vr) {
    if (!vr4300_rf_step<false>(vr)) return;
    vr4300_ic_step<false>(vr);
    vr->regs[kRegResumeSlot] = kResumeFromWb;
}

void plain_from_ex(Vr4300Device* vr) {
    if (vr4300_ex_step<false>(vr, vr4300_forward_of(vr))) plain_from_rf(vr);
}

void plain_from_dc(Vr4300Device* vr) {
    if (vr4300_dc_step<false>(vr)) plain_from_ex(vr);
}

void resume_from_rf(Vr4300Device* vr) {
    if (vr->fetch.common.fault == kFaultNone) return plain_from_rf(vr);
    if (vr4300_rf_step<true>(vr)) vr4300_ic_step<true>(vr);
}

void resume_from_ex(Vr4300Device* vr) {
    if ((vr->decode.common.fault | vr->fetch.common.fault) == kFaultNone) return plain_from_ex(vr);
    if (vr4300_ex_step<true>(vr, vr4300_forward_of(vr))) resume_from_rf(vr);
}

void resume_from_dc(Vr4300Device* vr) {
    if ((vr->result.common.fault | vr->decode.common.fault | vr->fetch.common.fault) == kFaultNone)
        return plain_from_dc(vr);
    if (vr4300_dc_step<true>(vr)) resume_from_ex(vr);
}

// Entry 1: DC's access made again, after a cached store or once a data-cache line is filled. DC's latch
// copy was made in the cycle that first tried the access, and neither latch has changed since, so a
// pass over fault-free latches goes straight to the access.
void resume_access_again(Vr4300Device* vr) {
    if ((vr->result.common.fault | vr->decode.common.fault | vr->fetch.common.fault) != kFaultNone)
        return resume_from_dc(vr);
    if (vr4300_dc_ready(vr) && vr4300_access_and_execute(vr)) plain_from_rf(vr);
}

// The flush flag lasts five passes of this entry after an exception reset the pass counter.
void resume_from_wb(Vr4300Device* vr) {
    if (vr->flush_passes++ > 3) vr->flush = 0;
    vr4300_wb_step<true>(vr);
    resume_from_dc(vr);
}

// Idle loop: only Count and the interrupt test run.
void resume_interrupt_check(Vr4300Device* vr) {
    if (vr4300_interrupt_pending(vr)) vr4300_take_interrupt(vr);
}

void resume_stopped(Vr4300Device*) {}

}  // namespace

bool vr4300_dc_attend(Vr4300Device* vr) {
    // Cleared before looking: a change made from here on sets it again and is seen in the next cycle.
    __atomic_store_n(&vr->dc_attention, 0, __ATOMIC_SEQ_CST);
    if (vr->signals & kSignalColdReset) {
        vr4300_cold_reset(vr);
        return false;
    }
    if (vr4300_interrupt_pending(vr)) {
        vr4300_take_interrupt(vr);
        return false;
    }
    return true;
}

void vr4300_resume_cycle(Vr4300Device* vr) {
    if (vr->stall_count) {
        --vr->stall_count;
        return;
    }
    PipelineEntryTable[vr->regs[kRegResumeSlot]](vr);
}

// A floating-point operation in EX with no access in DC: the coprocessor test and the operand reads that
// EX makes itself after an access, then the operation. EX's latch still holds the word.
int vr4300_op_fpu_entry(Vr4300Device* vr, u32 iw, u64, u64) {
    const Vr4300DecodedWord op = vr->decode.op;
    u64 first = op.first;
    u64 second = op.second;
    if (!vr4300_fpu_operands(vr, op.flags, iw, first, second)) return 1;
    const Vr4300Operands operands = vr4300_read_operands(vr, vr4300_forward_of(vr), first, second);
    return Vr4300OpTable[op.op_id](vr, iw, operands.a, operands.b);
}

bool vr4300_access_and_execute(Vr4300Device* vr) {
    if (!vr4300_dc_access(vr)) return false;
    return vr4300_ex_step<false, true>(vr, vr4300_forward_of(vr));
}

const Vr4300EntryFn PipelineEntryTable[kPipelineEntries] = {
    resume_from_wb, resume_access_again,    resume_from_ex,          resume_from_rf,
    resume_from_ic, resume_interrupt_check, vr4300_resume_data_miss, resume_stopped,
};

// There is no address-error exception: a fetch pc outside every segment of the current mode stops the
// processor for good. Its cycle is still called, so Count runs on and the rest of the machine with it.
void vr4300_stop_fetch(Vr4300Device* vr, u64 pc) {
    std::printf("VR4300: the fetch address 0x%016llx lies in no address segment; the processor stops.\n",
                static_cast<unsigned long long>(pc));
    vr->regs[kRegResumeSlot] = kResumeStopped;
    vr->stall_count = 0;
    vr4300_set_fetch_segment(vr, &EmptySegment);
}

bool vr4300_refresh_fetch_segment(Vr4300Device* vr, u64 pc) {
    const SegmentDescriptor* s = vr4300_segment_lookup(pc, vr4300_cp0(vr, Cp0::Status));
    vr4300_set_fetch_segment(vr, s ? s : &EmptySegment);
    return s != nullptr;
}
