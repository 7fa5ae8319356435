// Placeholder for the TLB: an empty TLB in which no address matches. The TLB instructions do nothing;
// a mapped fetch or data access misses, and a cache operation on a mapped address uses entry 0.
#include "vr4300/decode.h"

int vr4300_op_tlbp(Vr4300Device*, u32, u64, u64) { return 0; }
int vr4300_op_tlbr(Vr4300Device*, u32, u64, u64) { return 0; }
int vr4300_op_tlbwi(Vr4300Device*, u32, u64, u64) { return 0; }
int vr4300_op_tlbwr(Vr4300Device*, u32, u64, u64) { return 0; }

Vr4300Translation vr4300_tlb_translate(Vr4300Device* vr, u64 vaddr, u32 access) {
    if (access == kRequestCacheIndex || access == kRequestCacheHit) {
        u32 odd = ((vr->tlb.offset_mask[0] + 1) & vaddr) != 0 ? 1 : 0;
        u32 paddr = (static_cast<u32>(vaddr) & vr->tlb.offset_mask[0]) | (odd ? vr->tlb.page[0].odd : vr->tlb.page[0].even);
        return {paddr, static_cast<u8>(((odd ? vr->tlb.flags[0].odd : vr->tlb.flags[0].even) & 0x38) != 0x10), kTlbOk};
    }
    return {0, 0, kTlbRefill};
}
