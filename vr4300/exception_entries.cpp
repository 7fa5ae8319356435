// The exception entries of system control: interrupt, coprocessor unusable, TLB and watch.
//
// Every exception but cold reset follows one EPC rule: with Status.EXL clear, EPC is the pc of the
// instruction that takes the exception, or the branch before it (pc - 4, with Cause.BD set) when it sits
// in a delay slot; with EXL already set, EPC and BD keep their values and the vector offset is 0x180.
// Cause reaches its new value through `vr4300_enter_exception`, an atomic read-modify-write that keeps
// the interrupt lines other components drive (bits 0x400 and 0x800).
#include <atomic>

#include "vr4300/tlb.h"
#include "vr4300/vr4300.h"

namespace {

constexpr u64 kOffsetGeneral = 0x180;

constexpr u32 kExcInterrupt = 0, kExcTlbModification = 1, kExcTlbLoad = 2, kExcTlbStore = 3, kExcWatch = 23;

inline u64& status(Vr4300Device* vr) { return vr->regs[kRegCp0 + Cp0::Status]; }
// Another thread may be changing the interrupt lines while Cause is read.
inline u64 cause_now(Vr4300Device* vr) {
    return std::atomic_ref<u64>(vr4300_cause(vr)).load(std::memory_order_relaxed);
}

// The EXL, EPC and BD an exception is judged by: the live ones, or those saved at the entry of a fetch
// TLB exception that an older instruction now overtakes.
struct ExceptionContext {
    bool exl;
    u64 epc;
    u64 bd;
};

inline ExceptionContext live_context(Vr4300Device* vr) {
    return {(status(vr) & kStatusEXL) != 0, vr->regs[kRegCp0 + Cp0::EPC], cause_now(vr) & kCauseBD};
}

// An older instruction raising a data TLB or watch exception in DC while the fetch TLB exception of a
// younger one is in flight (its fault code still in the decode latch) wins over it.
inline ExceptionContext data_context(Vr4300Device* vr) {
    if (vr->decode.common.fault == kFaultFetchTlb) {
        const Vr4300SavedExceptionState& s = vr->before_fetch_exception;
        return {s.exl != 0, s.epc, s.bd};
    }
    return live_context(vr);
}

struct Entry {
    u64 cause;  // Cause with BD by the rule, before the ExcCode is put in
    u64 epc;
};

inline Entry by_epc_rule(Vr4300Device* vr, const Vr4300LatchCommon& latch, const ExceptionContext& ctx) {
    const u64 cause = cause_now(vr) & ~kCauseBD;
    if (ctx.exl) return {cause | ctx.bd, ctx.epc};
    if (latch.delay_slot & kDelaySlotBit) return {cause | kCauseBD, latch.pc - 4};
    return {cause, latch.pc};
}

inline void set_faults(Vr4300Device* vr, u32 fault, bool writeback) {
    if (writeback) vr->writeback.common.fault = fault;
    vr->result.common.fault = fault;
    vr->decode.common.fault = fault;
    vr->fetch.common.fault = fault;
}

// The register updates of a TLB exception at virtual address `a`, then the entry.
void tlb_exception(Vr4300Device* vr, const Vr4300LatchCommon& latch, const ExceptionContext& ctx, u64 a,
                   const SegmentDescriptor* segment, u8 fault, u32 code) {
    const u64 st = status(vr);
    const bool wide = (st & segment->refill_bit) != 0;
    u64 offset = kOffsetGeneral;
    if (!ctx.exl && fault == kTlbRefill) offset = wide ? 0x080 : 0x000;

    u64& entry_hi = vr->regs[kRegCp0 + Cp0::EntryHi];
    const u64 vpn2 = (a >> 13) & 0x7FFFFFF;
    if (!wide) {
        entry_hi = sext32(static_cast<u32>((a & 0xFFFFE000ull) | (entry_hi & 0xFF)));
        u64& context = vr->regs[kRegCp0 + Cp0::Context];
        context = (context & 0xFFFFFFFFFF80000Full) | (((a >> 13) & 0x7FFFF) << 4);
    } else {
        entry_hi = (a & 0xC000000000000000ull) | (vpn2 << 13) | (entry_hi & 0xFF);
        u64& xcontext = vr->regs[kRegCp0 + Cp0::XContext];
        xcontext = (xcontext & 0xFFFFFFFE0000000Full) | ((a >> 62) << 31) | (vpn2 << 4);
    }
    vr->regs[kRegCp0 + Cp0::BadVAddr] = a;

    const Entry e = by_epc_rule(vr, latch, ctx);
    vr4300_enter_exception(vr, (e.cause & ~0xFFull) | (code << 2), st, e.epc, offset);
}

}  // namespace

// The interrupted instruction is the one now in the writeback latch: it has not done its DC access, and
// its write-back is cancelled.
void vr4300_take_interrupt(Vr4300Device* vr) {
    const Entry e = by_epc_rule(vr, vr->writeback.common, live_context(vr));
    vr4300_enter_exception(vr, (e.cause & ~0xFFull) | (kExcInterrupt << 2), status(vr), e.epc, kOffsetGeneral);
    set_faults(vr, kFaultInterrupt, true);
}

// A coprocessor-1 instruction with Status.CU1 clear, just moved into the result latch; the instruction
// in the writeback latch completes.
void vr4300_coprocessor_unusable_exception(Vr4300Device* vr) {
    const Entry e = by_epc_rule(vr, vr->result.common, live_context(vr));
    vr4300_enter_exception(vr, (e.cause & 0xEFFFFF00ull) | 0x1000002Cull, status(vr), e.epc, kOffsetGeneral);
    set_faults(vr, kFaultCopUnusable, false);
}

void vr4300_data_tlb_exception(Vr4300Device* vr, u64 vaddr, const SegmentDescriptor* segment, u8 fault) {
    const u32 code = fault == kTlbModification                  ? kExcTlbModification
                     : vr->result.request.kind == kRequestStore ? kExcTlbStore
                                                                : kExcTlbLoad;
    tlb_exception(vr, vr->writeback.common, data_context(vr), vaddr, segment, fault, code);
    set_faults(vr, kFaultDataTlb, true);
}

// The fetch pc that just moved into the decode latch; the older instructions complete. The state an
// older instruction's own exception must be judged by is kept until that instruction has passed DC.
void vr4300_fetch_tlb_exception(Vr4300Device* vr, u64 vaddr, const SegmentDescriptor* segment, u8 fault) {
    const ExceptionContext ctx = live_context(vr);
    vr->before_fetch_exception = {static_cast<u8>(ctx.exl ? 1 : 0), ctx.epc, ctx.bd};
    tlb_exception(vr, vr->decode.common, ctx, vaddr, segment, fault, kExcTlbLoad);
    vr->decode.common.fault = kFaultFetchTlb;
    vr->fetch.common.fault = kFaultFetchTlb;
}

void vr4300_watch_exception(Vr4300Device* vr) {
    const Entry e = by_epc_rule(vr, vr->writeback.common, data_context(vr));
    vr4300_enter_exception(vr, (e.cause & ~0xFFull) | (kExcWatch << 2), status(vr), e.epc, kOffsetGeneral);
    set_faults(vr, kFaultWatch, true);
}
