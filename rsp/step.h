// `rsp_step`: one co-processor cycle of the RSP's pipeline. The stages run back to front, WB, DF, EX,
// RF, IF, so each stage consumes its latch before the stage behind it refills it. A result reaches the
// next instruction through the WB latch: EX reads its operands past it.
//
// The step is always inlined, so a run loop has no call per cycle. Every latch field is written and read
// with the same width at the same place, so each read is served straight from the store before it. The
// two latch words the processor reads or writes through SP_PC are whole-word accesses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mips_fields.h"
#include "rsp/rsp.h"

namespace rsp_step_detail {

inline u32 scalar_access(RspDevice* rsp, u32 a, const RspMemRequest& request) {
    u8* dmem = rsp->dmem;
    u32 w;
    if (a <= kRspDmemSize - 4) [[likely]] {
        w = load_be32(dmem + a);
    } else {  // the last three bytes wrap to the start of DMEM byte by byte
        w = 0;
        for (u32 i = 0; i < 4; ++i) w = (w << 8) | dmem[(a + i) & (kRspDmemSize - 1)];
    }
    const u32 data = request.data[0], load_mask = request.data[1], store_mask = request.data[2],
              shift = request.data[3];
    if (store_mask != 0) {
        u32 merged = (w & ~store_mask) | (data & store_mask);
        if (a <= kRspDmemSize - 4) [[likely]] {
            store_be32(dmem + a, merged);
        } else {
            for (u32 i = 0; i < 4; ++i) dmem[(a + i) & (kRspDmemSize - 1)] = static_cast<u8>(merged >> (24 - 8 * i));
        }
    }
    return static_cast<u32>(static_cast<i32>(w) >> shift) & load_mask;
}

// A quad form at a line's start with element 0 moves the whole register, the way microcode mostly uses
// it: DF does that itself, without calling the executor, and which way the bytes go is a choice of
// pointers rather than a branch. Every other vector access goes through its executor.
inline void vector_access(RspDevice* rsp, const RspMemRequest& request, u32 kind, RspVecMemExecFn executor) {
    u16* reg = rsp->vu.vr[request.vector_register];
    const u32 a = request.address & (kRspDmemSize - 1);
    if (__builtin_expect(kind == RspMemKind::Quad && ((a & 15) | request.element) == 0, 1)) {
        // All ones for a load, 0 for a store.
        const uintptr_t load = uintptr_t{0} - static_cast<uintptr_t>(executor == rsp_vec_load_quad_exec);
        const uintptr_t line_at = reinterpret_cast<uintptr_t>(rsp->dmem + a), reg_at = reinterpret_cast<uintptr_t>(reg);
        const auto* from = reinterpret_cast<const __m128i*>((line_at & load) | (reg_at & ~load));
        auto* to = reinterpret_cast<__m128i*>((reg_at & load) | (line_at & ~load));
        _mm_store_si128(to, rsp_swap_lane_bytes(_mm_load_si128(from)));
        return;
    }
    executor(rsp, a, request.element, reg, _mm_load_si128(reinterpret_cast<const __m128i*>(reg)),
             _mm_load_si128(reinterpret_cast<const __m128i*>(request.data)));
}

}  // namespace rsp_step_detail

[[gnu::always_inline]] inline void rsp_step(RspDevice* rsp) {
    using namespace rsp_step_detail;

    // EX's operation is read first, before WB and DF (which never change it): a call whose target is
    // known early costs far less than one that waits for the target's load.
    const u8* const op = reinterpret_cast<const u8*>(&rsp_latched(rsp, rsp->rf_ex.op));
    u64 op_head, op_tail;
    __builtin_memcpy(&op_head, op, 8);
    __builtin_memcpy(&op_tail, op + 8, 8);
    RspVecMemExecFn executor = rsp->ex_df.request.executor;  // DF's, for the same reason
    asm("" : "+r"(op_head), "+r"(op_tail), "+r"(executor));
    static_assert(sizeof(RspPredecoded) == 32 && offsetof(RspPredecoded, iw) == 8 &&
                  offsetof(RspPredecoded, flags) == 12 && offsetof(RspPredecoded, pc) == 14);
    const RspPredecoded& entry = *reinterpret_cast<const RspPredecoded*>(op);

    // WB. Only BREAK targets STATUS: it sets halt and broke atomically on top of whatever STATUS is now.
    {
        const RspResult r = rsp_word_load(rsp->wb.result);
        const u32 destination = rsp_result_destination(r);
        if (destination == kRspRegSp + SpReg::STATUS) [[unlikely]]
            rsp_status_word(rsp).fetch_or(rsp_result_value(r), std::memory_order_acq_rel);
        else
            rsp->regs[destination] = rsp_result_value(r);
    }

    // DF
    RspResultLatch& ex = rsp->ex_df;
    RspResult forward = ex.result;
    // The request's kind is in the result, which DF reads anyway.
    if (const u32 kind = rsp_result_request_kind(forward); kind != RspMemKind::None) [[unlikely]] {
        const RspMemRequest& request = ex.request;
        if (kind == RspMemKind::Scalar) {
            const u32 loaded = scalar_access(rsp, request.address & (kRspDmemSize - 1), request);
            forward = (forward & ~RspResult{0xFFFFFFFF}) | (rsp_result_destination(forward) != 0 ? loaded : 0);
        } else {
            forward &= rsp_result_pc_bits(0xFFFF);
            vector_access(rsp, request, kind, executor);
        }
    }
    rsp_word_store(rsp->wb.result, forward);  // SP_PC reads it from the processor's side

    // EX. A vector operation leaves no scalar result; a scalar one returns its result, to which the
    // step adds the instruction's pc. The step, not the operation, writes the latch, so that the next
    // step's read of it is served from the store the step made.
    const u32 iw = static_cast<u32>(op_tail), flags = static_cast<u16>(op_tail >> 32);
    const RspResult pc_bits = entry.pc_bits;
    bool redirect = false;
    if (flags & RspDecodeFlag::Vector) [[likely]] {
        RspVectorOpFn fn;
        __builtin_memcpy(&fn, &op_head, sizeof fn);
        // The entry holds the registers' byte offsets, so EX cuts no fields from the word.
        u8* const vr = reinterpret_cast<u8*>(rsp->vu.vr);
        const auto reg = [vr](u32 offset) { return reinterpret_cast<__m128i*>(vr + offset); };
#if defined(__SSSE3__)
        const u8* const keys = reinterpret_cast<const u8*>(RspElementShuffleTable.data());
        const __m128i key = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + entry.key_at));
        const __m128i vt = _mm_shuffle_epi8(*reg(entry.vt_at), key);
#else
        // Without a byte shuffle the operation of a field that moves lanes permutes vt itself (its
        // predecode entry is from `RspVectorOpWithElementTable`).
        const __m128i vt = *reg(entry.vt_at);
#endif
        const __m128i vs = *reg(entry.vs_at);
        *reg(entry.vd_at) = fn(rsp, iw, vt, vs, _mm_setzero_si128());
        ex.result = pc_bits;
    } else {
        RspScalarOpFn fn;
        __builtin_memcpy(&fn, &op_head, sizeof fn);
        const u32 fwd_destination = rsp_result_destination(forward), fwd_value = rsp_result_value(forward);
        const u32 s = mips_field::rs(iw), t = mips_field::rt(iw);
        // Register 0 needs no test: it always holds 0 and every result for it is 0.
        const u32 rs = s == fwd_destination ? fwd_value : rsp->regs[s];
        const u32 rt = t == fwd_destination ? fwd_value : rsp->regs[t];
        const RspResult result = pc_bits | fn(rsp, iw, rs, rt);
        ex.result = result;
        redirect = (result & kRspRedirect) != 0;

        // RF's load interlock: an instruction that reads the register a load has just targeted waits
        // one step behind a bubble, and IF waits with it. Only scalar-side operations load, so vector
        // operations skip the test.
        if (flags & RspDecodeFlag::Load) [[unlikely]] {
            const u32 target = rsp_result_destination(result);
            const RspPredecoded& next = rsp_latched(rsp, rsp->if_rf.op);
            if (target != 0 && (((next.flags & RspDecodeFlag::ReadsRs) && mips_field::rs(next.iw) == target) ||
                                ((next.flags & RspDecodeFlag::ReadsRt) && mips_field::rt(next.iw) == target))) {
                rsp->bubble.fn.scalar = RspScalarOpTable[kRspBubbleOpId];
                rsp->bubble.iw = 0;
                rsp->bubble.flags = 0;
                rsp->bubble.pc = next.pc;
                rsp->bubble.pc_bits = next.pc_bits;
                rsp->rf_ex.op = offsetof(RspDevice, bubble);
                return;
            }
        }
    }

    // RF
    RspFetchLatch& fetch = rsp->if_rf;
    rsp->rf_ex.op = fetch.op;

    // IF. A taken branch leaves its target beside the fetch pc; an SP_PC write aims the fetch pc.
    const u32 fetch_pc = redirect ? fetch.branch_target : rsp_word_load(fetch.fetch_pc);
    rsp_word_store(fetch.fetch_pc, (fetch_pc + 4) & 0xFFC);
    // fetch_pc is always a multiple of 4, so 8 * fetch_pc is the byte offset of its 32-byte entry.
    static_assert(sizeof(RspPredecoded) == 32);
    fetch.op = offsetof(RspDevice, predecode) + 8 * fetch_pc;
}
