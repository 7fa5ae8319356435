// The five pipeline stages, each written once for both forms: the plain form (kFaultAware false) that the
// ordinary cycle runs, with no fault-code tests, and the fault-aware form that the entries of
// `PipelineEntryTable` run while a stall is resolved or killed instructions drain after an exception.
// A stage returns false when it has ended the cycle.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstring>

#include "core/mi.h"
#include "vr4300/decode.h"
#include "vr4300/inline_ops.h"
#include "vr4300/vr4300.h"

inline bool vr4300_interrupt_pending(Vr4300Device* vr) {
    u64 status = vr4300_cp0(vr, Cp0::Status);
    if ((status & 7) != kStatusIE) [[likely]]
        return false;
    u64 cause = __atomic_load_n(&vr4300_cause(vr), __ATOMIC_RELAXED);
    return (cause & status & 0xFF00) != 0;
}

template <bool kFaultAware>
inline void vr4300_wb_step(Vr4300Device* vr) {
    if (kFaultAware && vr->writeback.common.fault != kFaultNone) return;
    vr->regs[vr->writeback.dest] = vr->writeback.result;
}

// pipeline.cpp: the cold-reset signal and the interrupt test, run when `dc_attention` is set; false ends
// the cycle.
bool vr4300_dc_attend(Vr4300Device* vr);

// The result EX sees forwarded: the writeback latch's destination and value.
struct Vr4300Forward {
    u64 dest;
    u64 result;
};

inline Vr4300Forward vr4300_forward_of(const Vr4300Device* vr) { return {vr->writeback.dest, vr->writeback.result}; }

// DC's latch copy. A result for register 0 becomes 0 here, so entry 0 of the register file stays 0 and
// so does anything forwarded from a latch whose destination is 0.
inline Vr4300Forward vr4300_dc_copy(Vr4300Device* vr) {
    Vr4300ResultLatch& r = vr->result;
    Vr4300WritebackLatch& w = vr->writeback;
    w.common = r.common;
    const u32 dest = r.dest;
    const u64 result = dest != 0 ? r.result : 0;
    w.result = result;
    w.dest = dest;
    return {dest, result};
}

// DC's tests before its data access: cold reset and the interrupt test. Neither can be due unless a
// signal, Status or Cause changed since DC last looked.
inline bool vr4300_dc_ready(Vr4300Device* vr) {
    if (__atomic_load_n(&vr->dc_attention, __ATOMIC_RELAXED)) [[unlikely]]
        return vr4300_dc_attend(vr);
    return true;
}

// DC up to its data access, for a latch without a fault.
inline bool vr4300_dc_enter(Vr4300Device* vr) {
    vr4300_dc_copy(vr);
    return vr4300_dc_ready(vr);
}

template <bool kFaultAware>
inline bool vr4300_dc_step(Vr4300Device* vr) {
    if (kFaultAware && vr->result.common.fault != kFaultNone) {
        vr->writeback.common = vr->result.common;
        vr->writeback.dest = 0;
        vr->writeback.result = 0;
        return true;
    }
    if (!vr4300_dc_enter(vr)) return false;
    if (vr->result.request.kind != kRequestNone) return vr4300_dc_access(vr);
    return true;
}

// The coprocessor test of a floating-point operation in EX (false: the coprocessor-unusable exception was
// taken), and its floating-point operand indices. With FR clear the odd registers are the upper halves of
// the even ones.
inline bool vr4300_fpu_operands(Vr4300Device* vr, u32 flags, u32 iw, u64& first, u64& second) {
    const u64 status = vr4300_cp0(vr, Cp0::Status);
    if (!(status & kStatusCU1)) {
        vr4300_coprocessor_unusable_exception(vr);
        return false;
    }
    const u64 pair_mask = (status & kStatusFR) ? ~u64{0} : ~u64{1};
    if (flags & kDecodeFirstIsFs) first = kRegFpr + (mips_field::fs(iw) & pair_mask);
    if (flags & kDecodeRtIsFt) second = kRegFpr + (second & pair_mask);
    return true;
}

// The two operands as EX reads them: the result now in the writeback latch is seen by the two operands
// only (instruction functions that read other entries see the committed values). Register 0 reads as zero
// without a test: DC turns every result for it into 0 (vr4300_dc_copy).
struct Vr4300Operands {
    u64 a;
    u64 b;
};

inline Vr4300Operands vr4300_read_operands(const Vr4300Device* vr, Vr4300Forward forward, u64 first, u64 second) {
    const u64 ra = vr->regs[first];
    const u64 rb = vr->regs[second];
    return {first == forward.dest ? forward.result : ra, second == forward.dest ? forward.result : rb};
}

// EX's operation: the most frequent ones in line, every other one through `table`. False ends the cycle.
[[gnu::always_inline]] inline bool vr4300_execute(Vr4300Device* vr, const std::array<Vr4300OpFn, kVr4300OpCount>& table,
                                                  Vr4300DecodedWord op, u32 iw, Vr4300Operands operands) {
    const u64 a = operands.a;
    const u64 b = operands.b;
    if (op.inline_case > kInlineLast) __builtin_unreachable();
    switch (op.inline_case) {
        case kInlineNone: return table[op.op_id](vr, iw, a, b) == 0;
#define VR4300_INLINE_CALL(fn) \
    case kInline_##fn: return vr4300_op_##fn(vr, iw, a, b) == 0;
            VR4300_INLINE_OP_FUNCTIONS(VR4300_INLINE_CALL)
#undef VR4300_INLINE_CALL
    }
    __builtin_unreachable();
}

// The decode latch's decoded word in one load, taken apart in registers: EX uses every field, and the
// memory operations, not the arithmetic, bound the cycle.
inline Vr4300DecodedWord vr4300_decoded_word_of(const Vr4300DecodeLatch& d) {
    static_assert(sizeof(Vr4300DecodedWord) == sizeof(u64));
    u64 bits;
    std::memcpy(&bits, &d.op, sizeof bits);
    asm("" : "+r"(bits));  // keeps the compiler from narrowing the load into one per field again
    return std::bit_cast<Vr4300DecodedWord>(bits);
}

// kAfterAccess false: DC made no data access this cycle, so no load is ahead (the load-use interlock test
// is left out) and the request kind is already none.
template <bool kFaultAware, bool kAfterAccess = true>
[[gnu::always_inline]] inline bool vr4300_ex_step(Vr4300Device* vr, Vr4300Forward forward) {
    Vr4300DecodeLatch& d = vr->decode;
    Vr4300ResultLatch& r = vr->result;
    r.common = d.common;
    if (kFaultAware && d.common.fault != kFaultNone) {
        r.dest = 0;
        return true;
    }
    const Vr4300DecodedWord op = vr4300_decoded_word_of(d);
    const u32 iw = d.iw;
    const u32 flags = op.flags;
    u64 first = op.first;
    u64 second = op.second;
    // Without an access in DC a floating-point operation does this in its entry of `Vr4300PlainOpTable`.
    if (kAfterAccess && (flags & kDecodeFpu)) [[unlikely]] {
        if (!vr4300_fpu_operands(vr, flags, iw, first, second)) return false;
    }
    // Load-use interlock: the instruction just ahead loaded a register this one reads.
    if (kAfterAccess && r.request.kind == kRequestLoad &&
        (((flags & kDecodeReadsRs) && r.dest == first) || ((flags & kDecodeReadsRt) && r.dest == second))) {
        r.request.kind = kRequestNone;
        vr->stall_count = 0;
        vr->regs[kRegResumeSlot] = kResumeFromEx;
        return false;
    }
    const Vr4300Operands operands = vr4300_read_operands(vr, forward, first, second);
    r.dest = 0;
    if (kAfterAccess) r.request.kind = kRequestNone;
    return vr4300_execute(vr, kAfterAccess ? Vr4300OpTable : Vr4300PlainOpTable, op, iw, operands);
}

// An instruction-cache hit: the word was decoded when its line was filled. A nullified slot is the word
// 0; the keep mask is used up here.
inline void vr4300_rf_hit(Vr4300DecodeLatch& d, const InstrCacheLine& line, u64 pc) {
    const u32 i = (pc >> 2) & 7;
    // The mask is all ones or 0.
    if (d.keep_mask) [[likely]] {
        d.iw = line.words[i];
        d.op = line.ops[i];
    } else {
        d.iw = 0;
        d.op = kDecodedZeroWord;
        d.keep_mask = ~0u;
    }
}

// A hit needs a cached access, a valid line and the same physical page: one test for all three.
inline bool vr4300_icache_hits(const InstrCacheLine& line, u32 p, u8 cached) {
    return (((line.tag ^ p) & kCacheTagPage) | ((line.tag & cached & kCacheLineValid) ^ kCacheLineValid)) == 0;
}

template <bool kFaultAware>
inline bool vr4300_rf_step(Vr4300Device* vr) {
    Vr4300FetchLatch& f = vr->fetch;
    Vr4300DecodeLatch& d = vr->decode;
    // The word moving into the decode latch is in a delay slot when the one leaving it is a branch. Its
    // latch is written in one 16-byte store, the width EX copies it with. The plain cycle has no fault
    // in the fetch latch.
    const u64 pc = f.common.pc;
    const u32 fault = kFaultAware ? f.common.fault : kFaultNone;
    const u64 fault_and_slot = static_cast<u64>(d.op.flags & kDelaySlotBit) << 32 | fault;
    static_assert(sizeof(Vr4300LatchCommon) == 16 && offsetof(Vr4300LatchCommon, fault) == 8);
    const __m128i common = _mm_set_epi64x(static_cast<i64>(fault_and_slot), static_cast<i64>(pc));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&d.common), common);
    if (kFaultAware && f.common.fault != kFaultNone) return true;
    // The line of the last hit, while the pc lies in it: it is forgotten whenever the line changes or the
    // keep mask is cleared, so here the line is valid and the word is not nullified.
    if (f.line) [[likely]] {
        const InstrCacheLine& line = *f.line;
        const u32 i = (pc >> 2) & 7;
        d.iw = line.words[i];
        d.op = line.ops[i];
        return true;
    }
    const SegmentDescriptor* seg = f.segment;
    u32 p;
    u8 cached;
    if (!seg->mapped) [[likely]] {
        p = static_cast<u32>(pc - seg->offset);
        cached = seg->cached;
    } else {
        Vr4300Translation t = vr4300_tlb_translate(vr, pc, 0);
        if (t.fault != kTlbOk) {
            vr4300_fetch_tlb_exception(vr, pc, seg, t.fault);
            return false;
        }
        p = t.paddr;
        cached = t.cached;
    }
    const InstrCacheLine& line = vr->icache[(pc >> 5) & 0x1FF];
    if (vr4300_icache_hits(line, p, cached)) [[likely]] {
        if (!seg->mapped) f.line = &line;
        vr4300_rf_hit(d, line, pc);
        return true;
    }
    vr->fetch_miss.paddr = p;
    vr->fetch_miss.cached = cached;
    vr4300_fetch_miss_service(vr);
    return false;
}

// IC looks up the line of a pc that enters a new line; on a hit it becomes the fetch line, so RF takes
// the word with no further test (whatever changes the line or the segment, or clears the keep mask,
// before RF runs forgets it again; IC itself runs after RF has used the mask up). Through a mapped
// segment or on a miss there is none, and RF looks for itself.
inline void vr4300_ic_find_line(Vr4300Device* vr, u64 pc) {
    Vr4300FetchLatch& f = vr->fetch;
    const SegmentDescriptor* seg = f.segment;
    const InstrCacheLine& line = vr->icache[(pc >> 5) & 0x1FF];
    const bool hit = !seg->mapped && vr4300_icache_hits(line, static_cast<u32>(pc - seg->offset), seg->cached);
    f.line = hit ? &line : nullptr;
}

template <bool kFaultAware>
inline void vr4300_ic_step(Vr4300Device* vr) {
    Vr4300FetchLatch& f = vr->fetch;
    Vr4300DecodeLatch& d = vr->decode;
    if (kFaultAware) {
        f.common.fault = kFaultNone;
        vr->regs[kRegResumeSlot] = kResumeFromWb;
    }
    // After a hit in RF the latch holds the masked word already decoded. After a fetch miss it holds the
    // raw word: the masked word goes back into the latch, so a nullified delay slot is the word 0 in every
    // field, and is decoded here.
    if (kFaultAware) {
        const u32 iw = d.iw & d.keep_mask;
        d.iw = iw;
        d.op = vr4300_decode_word(iw);
        d.keep_mask = ~0u;
    }
    // Only the pc: RF takes the delay-slot mark from the decode latch, so the fetch chain from one
    // cycle to the next is the pc alone.
    const u64 pc = vr->next_fetch_pc;
    vr->next_fetch_pc = pc + 4;
    f.common.pc = pc;
    // Segments hold whole lines: a pc in the line IC last looked at lies in the fetch segment.
    if (pc == f.check_pc) [[unlikely]] {
        f.check_pc = (pc & ~u64{31}) + 32;
        if (pc - f.segment->start >= f.segment->length && !vr4300_refresh_fetch_segment(vr, pc)) {
            vr4300_stop_fetch(vr, pc);
            return;
        }
        vr4300_ic_find_line(vr, pc);
    }
}

// pipeline.cpp: a cycle while a stall lasts, or one that starts at the entry `resume_slot` names (out of
// line, so the plain cycle's test needs no value of its own).
void vr4300_resume_cycle(Vr4300Device* vr);

// pipeline.cpp: DC's data access and then EX, for a cycle whose DC holds a load or store; false ends the
// cycle.
bool vr4300_access_and_execute(Vr4300Device* vr);

// One processor cycle, always in line in the run loop.
[[gnu::always_inline]] inline void vr4300_cycle(Vr4300Device* vr) {
    const u64 count = vr->regs[kRegCp0 + Cp0::Count] + 1;
    vr->regs[kRegCp0 + Cp0::Count] = count;
    if (static_cast<u32>(vr->regs[kRegCp0 + Cp0::Compare]) == static_cast<u32>(count >> 1)) [[unlikely]]
        cause_set_bits(vr, kCauseCompareLine);
    // A stall is always set with a resume slot other than 0 or with the flush flag.
    if (vr->regs[kRegResumeSlot] | vr->flush) [[unlikely]]
        return vr4300_resume_cycle(vr);
    vr4300_wb_step<false>(vr);
    const Vr4300Forward forward = vr4300_dc_copy(vr);
    if (!vr4300_dc_ready(vr)) return;
    if (vr->result.request.kind != kRequestNone) {
        if (!vr4300_access_and_execute(vr)) return;
    } else if (!vr4300_ex_step<false, false>(vr, forward)) {
        return;
    }
    if (!vr4300_rf_step<false>(vr)) return;
    vr4300_ic_step<false>(vr);
}
