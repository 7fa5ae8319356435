// The common exception entry and the cold reset.
//
// Cause bits 0x400 (MI line) and 0x800 (64DD line) are driven from outside, in two-thread mode from
// another thread, so every write of Cause here is an atomic read-modify-write that changes only the bits
// it owns and takes the others from the live word.
#include "vr4300/vr4300.h"

namespace {
constexpr u64 kCauseExternalLines = kCauseMiLine | kCauseDdLine;
constexpr u64 kVectorBase = 0xFFFFFFFF80000000;
constexpr u64 kVectorBaseBev = 0xFFFFFFFFBFC00200;
constexpr u64 kResetVectorOffset = static_cast<u64>(-0x200);
}  // namespace

void vr4300_cause_write(Vr4300Device* vr, u64 value, u64 written_bits) {
    u64* word = &vr4300_cause(vr);
    u64 old = __atomic_load_n(word, __ATOMIC_RELAXED);
    u64 next;
    do {
        next = (old & ~written_bits) | (value & written_bits);
    } while (!__atomic_compare_exchange_n(word, &old, next, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    vr4300_attend_dc(vr);
}

void vr4300_enter_exception(Vr4300Device* vr, u64 cause, u64 status, u64 epc, u64 vector_offset) {
    vr->regs[kRegResumeSlot] = kResumeFromWb;
    vr->flush_passes = 0;
    vr4300_set_fetch_segment(vr, &EmptySegment);
    vr->result.segment = &EmptySegment;
    vr4300_cause_write(vr, cause & 0xFFFFFFFF, ~kCauseExternalLines);
    vr4300_jump(vr, ((status & kStatusBEV) ? kVectorBaseBev : kVectorBase) + vector_offset);
    vr->flush = 1;
    vr->stall_count = kStallException;
    vr4300_cp0(vr, Cp0::Status) = (status & 0xFFFFFFFF) | kStatusEXL;
    vr4300_cp0(vr, Cp0::EPC) = epc;
    vr4300_attend_dc(vr);
}

void vr4300_cold_reset(Vr4300Device* vr) {
    vr->signals &= ~kSignalColdReset;
    vr4300_cp0(vr, Cp0::Random) = 31;
    u64& config = vr4300_cp0(vr, Cp0::Config);
    config = (config & 0xFFFFFFFF0000800F) | 0x7006E460;
    u64& status = vr4300_cp0(vr, Cp0::Status);
    status = ((status & 0xFFFFFFFFF7CFFFFF) | 0x00400006) & 0xFFFFFFFF;  // BEV, ERL, EXL; SR, TS, RP clear
    vr->writeback.common.fault = kFaultColdReset;
    vr->result.common.fault = kFaultColdReset;
    vr->decode.common.fault = kFaultColdReset;
    vr->fetch.common.fault = kFaultColdReset;
    u64 cause = __atomic_load_n(&vr4300_cause(vr), __ATOMIC_RELAXED);
    vr4300_enter_exception(vr, cause, status, vr4300_cp0(vr, Cp0::EPC), kResetVectorOffset);
}
