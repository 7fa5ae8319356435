// `rsp_step`: one co-processor cycle of the RSP's pipeline. The stages run back to front, WB, DF, EX,
// RF, IF, so each stage consumes its latch before the stage behind it refills it. A result reaches the
// next instruction through the WB latch: EX reads its operands past it.
#include "rsp/rsp.h"

namespace {

constexpr u32 kBubbleOpId = 51;  // SLL r0, r0, 0

inline u32 read_operand(const RspDevice* rsp, u32 index) {
    u32 value = index == rsp->wb.destination ? rsp->wb.result : rsp->regs[index];
    return index == 0 ? 0 : value;
}

inline u32 scalar_access(RspDevice* rsp, u32 a, const RspMemRequest& request) {
    u8* dmem = rsp->dmem;
    u32 w;
    if (a <= kRspDmemSize - 4) [[likely]] {
        w = load_be32(dmem + a);
    } else {  // the last three bytes wrap to the start of DMEM byte by byte
        w = 0;
        for (u32 i = 0; i < 4; ++i) w = (w << 8) | dmem[(a + i) & (kRspDmemSize - 1)];
    }
    const u32 data = request.data[0], load_mask = request.data[1], store_mask = request.data[2], shift = request.data[3];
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

}  // namespace

void rsp_step(RspDevice* rsp) {
    // WB. Only BREAK targets STATUS: it sets halt and broke atomically on top of whatever STATUS is now.
    if (rsp->wb.destination == kRspRegStatus) [[unlikely]]
        rsp_status_word(rsp).fetch_or(rsp->wb.result, std::memory_order_acq_rel);
    else
        rsp->regs[rsp->wb.destination] = rsp->wb.result;

    // DF
    RspResultLatch& ex = rsp->ex_df;
    // The three words are written one by one in EX; read them one by one too (a wider combined load
    // would wait for both narrow stores to retire).
    u32 pc = ex.pc, result = ex.result, destination = ex.destination;
    asm("" : "+r"(pc), "+r"(result), "+r"(destination));
    rsp->wb.pc = pc;
    rsp->wb.result = result;
    rsp->wb.destination = destination;
    RspMemRequest& request = ex.request;
    if (request.kind != RspMemKind::None) {
        const u32 a = request.address & (kRspDmemSize - 1);
        if (request.kind == RspMemKind::Scalar) {
            rsp->wb.result = scalar_access(rsp, a, request);
        } else {
            rsp->wb.destination = 0;
            u16* reg = rsp->vu.vr[request.vector_register];
            request.executor(rsp, a, request.element, reg, _mm_load_si128(reinterpret_cast<const __m128i*>(reg)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(request.data)));
        }
        request.kind = RspMemKind::None;
    }
    ex.destination = 0;

    // EX
    const RspDecodeLatch& rf = rsp->rf_ex;
    const u32 iw = rf.iw;
    if (rf.flags & RspDecodeFlag::Vector) {
        __m128i* vr = reinterpret_cast<__m128i*>(rsp->vu.vr);
        const __m128i vt = rsp_element_shuffle(vr[(iw >> 16) & 31], (iw >> 21) & 15);
        const __m128i vs = vr[(iw >> 11) & 31];
        vr[(iw >> 6) & 31] = RspVectorOpTable[rf.op_id](rsp, iw, vt, vs, _mm_setzero_si128());
    } else {
        RspScalarOpTable[rf.op_id](rsp, iw, read_operand(rsp, (iw >> 21) & 31), read_operand(rsp, (iw >> 16) & 31));
    }
    ex.pc = rf.pc;

    // RF, with the load interlock: an instruction that reads the register a load has just targeted
    // waits one step behind a bubble.
    const bool load_pending = (rf.flags & RspDecodeFlag::Load) && ex.destination != 0;
    RspFetchLatch& fetch = rsp->if_rf;
    rsp->rf_ex.pc = fetch.pc;
    rsp->rf_ex.op_id = fetch.op.op_id;
    rsp->rf_ex.flags = fetch.op.flags;
    rsp->rf_ex.iw = fetch.iw;
    if (load_pending) [[unlikely]] {
        const u32 flags = fetch.op.flags, next = fetch.iw;
        if (((flags & RspDecodeFlag::ReadsRs) && ((next >> 21) & 31) == ex.destination) ||
            ((flags & RspDecodeFlag::ReadsRt) && ((next >> 16) & 31) == ex.destination)) {
            rsp->rf_ex.op_id = kBubbleOpId;
            rsp->rf_ex.flags = 0;
            rsp->rf_ex.iw = 0;
            return;
        }
    }

    // IF
    const u32 fetch_pc = fetch.fetch_pc;
    fetch.fetch_pc = (fetch_pc + 4) & 0xFFC;
    fetch.pc = fetch_pc;
    fetch.iw = rsp->imem[fetch_pc >> 2];
    fetch.op = rsp->predecode[fetch_pc >> 2];
}
