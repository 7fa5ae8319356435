// The instruction and data caches and the CACHE instruction. Both caches are direct-mapped, virtually
// indexed and physically tagged; the data cache is write-back. Neither sees DMA, and the instruction
// cache does not see processor stores: software writes back and invalidates, as on the console.
#include "core/bus.h"
#include "vr4300/ops.h"

using namespace mips_field;

namespace {

DataCacheLine* dline(Vr4300Device* vr, u32 v) { return &vr->dcache[(v >> 4) & 0x1FF]; }
// The instruction-cache line an operation may change; the fetch forgets its last line.
InstrCacheLine* iline(Vr4300Device* vr, u32 v) {
    vr4300_forget_fetch_line(vr);
    return &vr->icache[(v >> 5) & 0x1FF];
}
u32 tag_lo(Vr4300Device* vr) { return static_cast<u32>(vr4300_cp0(vr, Cp0::TagLo)); }
bool dirty(const DataCacheLine* line) { return (line->tag & kCacheLineDirty) != 0; }

int cache_ignored(Vr4300Device*, u32, u32) { return 0; }

int i_index_invalidate(Vr4300Device* vr, u32 v, u32) {
    iline(vr, v)->tag &= ~kCacheLineValid;
    return 0;
}

int i_index_store_tag(Vr4300Device* vr, u32 v, u32) {
    u32 t = tag_lo(vr);
    iline(vr, v)->tag = ((t >> 8) << 12) | ((t >> 7) & 1);
    return 0;
}

int i_hit_invalidate(Vr4300Device* vr, u32 v, u32 p) {
    InstrCacheLine* line = iline(vr, v);
    if ((line->tag & kCacheLineValid) && ((line->tag ^ p) & kCacheTagPage) == 0) line->tag &= ~kCacheLineValid;
    return 0;
}

int d_index_write_back_invalidate(Vr4300Device* vr, u32 v, u32) {
    DataCacheLine* line = dline(vr, v);
    if (!(line->tag & kCacheLineValid)) return 0;
    line->tag &= ~kCacheLineValid;
    vr4300_dcache_write_back(vr, line, v);
    return kCacheWriteBackCycles;
}

int d_index_load_tag(Vr4300Device* vr, u32 v, u32) {
    u32 tag = dline(vr, v)->tag;
    vr4300_cp0(vr, Cp0::TagLo) = ((tag >> 12) << 8) | ((tag & kCacheLineValid) << 7) | (((tag >> 1) & 1) << 6);
    return 0;
}

int d_index_store_tag(Vr4300Device* vr, u32 v, u32) {
    u32 t = tag_lo(vr);
    dline(vr, v)->tag = ((t << 4) & kCacheTagPage) | ((t >> 7) & 1) | (((t >> 6) & 1) << 1);
    return 0;
}

int d_create_dirty_exclusive(Vr4300Device* vr, u32 v, u32 p) {
    DataCacheLine* line = dline(vr, v);
    int cycles = 0;
    if ((line->tag & kCacheLineValid) && dirty(line)) {
        vr4300_dcache_write_back(vr, line, v);
        cycles = kCacheWriteBackCycles;
    }
    line->tag = (p & kCacheTagPage) | kCacheLineDirty | (line->tag & kCacheLineValid);
    return cycles;
}

int d_hit_invalidate(Vr4300Device* vr, u32 v, u32 p) {
    if (DataCacheLine* line = vr4300_dcache_find_line(vr->dcache, v, p)) line->tag &= ~kCacheLineValid;
    return 0;
}

int d_hit_write_back_invalidate(Vr4300Device* vr, u32 v, u32 p) {
    DataCacheLine* line = vr4300_dcache_find_line(vr->dcache, v, p);
    if (!line) return 0;
    line->tag &= ~kCacheLineValid;  // the dirty bit stays
    if (!dirty(line)) return 0;
    vr4300_dcache_write_back(vr, line, v);
    return kCacheWriteBackCycles;
}

int d_hit_write_back(Vr4300Device* vr, u32 v, u32 p) {
    DataCacheLine* line = vr4300_dcache_find_line(vr->dcache, v, p);
    if (!line || !dirty(line)) return 0;
    vr4300_dcache_write_back(vr, line, v);
    line->tag &= ~kCacheLineDirty;
    return kCacheWriteBackCycles;
}

}  // namespace

// By cache (iw bits 16-17) x 8 + operation (iw bits 18-20).
const Vr4300CacheOpFn Vr4300CacheOpTable[32] = {
    i_index_invalidate,
    cache_ignored,
    i_index_store_tag,
    cache_ignored,
    i_hit_invalidate,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    d_index_write_back_invalidate,
    d_index_load_tag,
    d_index_store_tag,
    d_create_dirty_exclusive,
    d_hit_invalidate,
    d_hit_write_back_invalidate,
    d_hit_write_back,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
    cache_ignored,
};

int vr4300_op_cache(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    Vr4300MemRequest& q = vr->result.request;
    u32 operation = (iw >> 18) & 7;
    q.vaddr = rs + simm(iw);
    q.cache_op = Vr4300CacheOpTable[((iw >> 16) & 3) * 8 + operation];
    q.kind = operation <= 2 ? kRequestCacheIndex : kRequestCacheHit;
    return 0;
}

DataCacheLine* vr4300_dcache_find_line(DataCacheLine* lines, u64 vaddr, u32 paddr) {
    DataCacheLine* line = &lines[(vaddr >> 4) & 0x1FF];
    bool hit = (line->tag & kCacheLineValid) && ((line->tag ^ paddr) & kCacheTagPage) == 0;
    return hit ? line : nullptr;
}

void vr4300_dcache_write_back(Vr4300Device* vr, DataCacheLine* line, u64 vaddr) {
    u32 base = (line->tag & kCacheTagPage) | (static_cast<u32>(vaddr) & 0xFF0);
    bus_store_word(vr->device, base, static_cast<u32>(line->data[0] >> 32));
    bus_store_word(vr->device, base + 4, static_cast<u32>(line->data[0]));
    bus_store_word(vr->device, base + 8, static_cast<u32>(line->data[1] >> 32));
    bus_store_word(vr->device, base + 12, static_cast<u32>(line->data[1]));
}

// A fetch that missed the instruction cache, or an uncached fetch. Bus addresses are word-aligned and a
// fill starts at the line's first word, whatever low bits a jump register left in the pc. The raw word
// goes into the decode latch; the IC step applies the keep mask to it when the stall is over.
void vr4300_fetch_miss_service(Vr4300Device* vr) {
    const u32 p = vr->fetch_miss.paddr;
    const u64 pc = vr->fetch.common.pc;
    if (!vr->fetch_miss.cached) {
        bus_load_word(vr->device, p & ~3u, &vr->decode.iw);
        vr->stall_count = kStallUncachedFetch;
    } else {
        InstrCacheLine* line = &vr->icache[(pc >> 5) & 0x1FF];
        vr4300_forget_fetch_line(vr);
        const u32 base = p & ~0x1Fu;
        for (u32 i = 0; i < 8; ++i) {
            bus_load_word(vr->device, base + 4 * i, &line->words[i]);
            line->ops[i] = vr4300_decode_word(line->words[i]);
        }
        line->tag = (p & kCacheTagPage) | kCacheLineValid;
        vr->decode.iw = line->words[(pc >> 2) & 7];
        vr->stall_count = kStallFetchMiss;
    }
    vr->regs[kRegResumeSlot] = kResumeFromIc;
}
