// Loads and stores. In EX an instruction only fills the memory request: the address, and the masks and
// shifts that say how the addressed bytes merge into a register or into memory. DC then translates the
// address and performs the access through the data cache or, uncached, on the bus. One merge formula
// serves every load and one every store, so the unaligned forms need no code of their own in DC.
#include "core/bus.h"
#include "vr4300/inline_ops.h"

using namespace mips_field;

namespace {

constexpr u64 kAll = ~0ull;

// A loaded field merges into the kept bits of the old register; a load to register 0 leaves 0, the value
// its write-back latch must hold (EX forwards it).
void merge_loaded(Vr4300Device* vr, u64 field) {
    Vr4300WritebackLatch& w = vr->writeback;
    w.result = w.dest != 0 ? w.result | field : 0;
}

// The loaded field of a container value whose addressed byte is already in bits 63-56.
u64 extract(const Vr4300MemRequest& q, u64 aligned) {
    u64 value = static_cast<u64>(static_cast<i64>(aligned) >> ((8 - q.size) * 8));
    return (value & q.data) << q.result_shift;
}

void uncached_access(Vr4300Device* vr, u32 p) {
    Vr4300MemRequest& q = vr4300_request(vr);
    Device* device = vr->device;
    if (q.kind == kRequestLoad) {
        u64 aligned;
        if (q.width_shift == kWordContainer) {
            u32 word;
            bus_load_word(device, p & ~3u, &word);
            aligned = static_cast<u64>(word) << ((p & 3) * 8 + 32);
        } else {
            u32 high, low;
            bus_load_word(device, p & ~7u, &high);
            bus_load_word(device, (p & ~7u) + 4, &low);
            aligned = ((static_cast<u64>(high) << 32) | low) << ((p & 7) * 8);
        }
        merge_loaded(vr, extract(q, aligned));
    } else if (q.width_shift == kWordContainer) {
        bus_store_word_masked(device, p & ~3u, static_cast<u32>(q.data), static_cast<u32>(q.store_mask));
    } else {
        bus_store_word_masked(device, p & ~7u, static_cast<u32>(q.data >> 32), static_cast<u32>(q.store_mask >> 32));
        bus_store_word_masked(device, (p & ~7u) + 4, static_cast<u32>(q.data), static_cast<u32>(q.store_mask));
    }
    vr->stall_count = kStallUncachedData;
    vr->regs[kRegResumeSlot] = kResumeFromEx;
}

void cached_hit(Vr4300Device* vr, DataCacheLine* line, u32 p) {
    Vr4300MemRequest& q = vr4300_request(vr);
    u64& w = line->data[(p >> 3) & 1];
    if (q.kind == kRequestLoad) {
        merge_loaded(vr, extract(q, w << ((p & 7) * 8)));
    } else {
        u32 s = (((p * 8) ^ 0x20) & q.width_shift) & 63;  // 32 for a word in the upper half
        w ^= ((q.data << s) ^ w) & (q.store_mask << s);
    }
    line->tag |= q.kind;  // a store marks the line dirty
}

}  // namespace

int vr4300_op_ld_sd(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u64 a = vr4300_address(iw, rs);
    if (bit(iw, 29))
        vr4300_request_store(vr, a, rt_value, kAll, kDoublewordContainer, 8);
    else
        vr4300_request_load(vr, a, kAll, kDoublewordContainer, 8, rt(iw), 0, 0);
    return 0;
}

int vr4300_op_lwl_lwr(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u64 a = vr4300_address(iw, rs);
    u32 j = a & 3;
    if (bit(iw, 28)) {  // LWR
        u64 f = j == 3 ? kAll : 0xFFFFFFFFull >> ((3 - j) * 8);
        vr4300_request_load(vr, a & ~3ull, f, kWordContainer, j + 1, rt(iw), rt_value & ~f, 0);
    } else {
        u64 f = kAll << (j * 8);
        vr4300_request_load(vr, a, f, kWordContainer, 4, rt(iw), rt_value & ~f, 0);
    }
    return 0;
}

int vr4300_op_ldl_ldr(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u64 a = vr4300_address(iw, rs);
    u32 k = a & 7;
    if (bit(iw, 26)) {  // LDR
        u64 f = kAll >> ((7 - k) * 8);
        vr4300_request_load(vr, a & ~7ull, f, kDoublewordContainer, k + 1, rt(iw), rt_value & ~f, 0);
    } else {
        u64 f = kAll << (k * 8);
        vr4300_request_load(vr, a, f, kDoublewordContainer, 8, rt(iw), rt_value & ~f, 0);
    }
    return 0;
}

int vr4300_op_swl_swr(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u64 a = vr4300_address(iw, rs);
    u32 j = a & 3;
    if (bit(iw, 28))  // SWR
        vr4300_request_store(vr, a & ~3ull, rt_value << ((3 - j) * 8), 0xFFFFFFFFu << ((3 - j) * 8), kWordContainer, 4);
    else
        vr4300_request_store(vr, a & ~3ull, rt_value >> (j * 8), 0xFFFFFFFFu >> (j * 8), kWordContainer, 4);
    return 0;
}

int vr4300_op_sdl_sdr(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u64 a = vr4300_address(iw, rs);
    u32 k = a & 7;
    if (bit(iw, 26))  // SDR
        vr4300_request_store(vr, a & ~3ull, rt_value << ((7 - k) * 8), kAll << ((7 - k) * 8), kDoublewordContainer, 8);
    else
        vr4300_request_store(vr, a & ~3ull, rt_value >> (k * 8), kAll >> (k * 8), kDoublewordContainer, 8);
    return 0;
}

// With FR clear an odd register is the upper half of its even partner: the operand read already made
// ft even, and the load keeps the half it does not replace.
int vr4300_op_lwc1(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    u32 ft = rt(iw);
    u64 a = vr4300_address(iw, rs);
    if (vr4300_cp0(vr, Cp0::Status) & kStatusFR)
        vr4300_request_load(vr, a, 0xFFFFFFFF, kWordContainer, 4, kRegFpr + ft, 0, 0);
    else if (ft & 1)
        vr4300_request_load(vr, a, 0xFFFFFFFF, kWordContainer, 4, kRegFpr + (ft & ~1u), rt_value & 0xFFFFFFFF, 32);
    else
        vr4300_request_load(vr, a, 0xFFFFFFFF, kWordContainer, 4, kRegFpr + ft, rt_value & 0xFFFFFFFF00000000, 0);
    return 0;
}

int vr4300_op_ldc1(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_request_load(vr, vr4300_address(iw, rs), kAll, kDoublewordContainer, 8, kRegFpr + rt(iw), 0, 0);
    return 0;
}

int vr4300_op_swc1(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    bool upper_half = !(vr4300_cp0(vr, Cp0::Status) & kStatusFR) && (rt(iw) & 1);
    vr4300_request_store(vr, vr4300_address(iw, rs), upper_half ? rt_value >> 32 : rt_value, 0xFFFFFFFF, kWordContainer,
                         4);
    return 0;
}

int vr4300_op_sdc1(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_request_store(vr, vr4300_address(iw, rs), rt_value, kAll, kDoublewordContainer, 8);
    return 0;
}

namespace {

// Every cached access that follows a cached store costs one cycle more: the access is made again in the
// next cycle. Ends the cycle.
bool cycle_after_store(Vr4300Device* vr) {
    vr->last_store = 0;
    vr->stall_count = 0;
    vr->regs[kRegResumeSlot] = kResumeFromDc;
    return false;
}

// The whole access, for any request.
[[gnu::noinline]] bool dc_access_in_full(Vr4300Device* vr) {
    Vr4300MemRequest& q = vr4300_request(vr);
    const u64 va = q.vaddr;
    const u32 kind = q.kind;
    const SegmentDescriptor* seg = vr->result.segment;
    if (va - seg->start >= seg->length) {
        seg = vr4300_segment_lookup(va, vr4300_cp0(vr, Cp0::Status));
        if (!seg) {
            // No segment holds the address, and there is no address-error exception: a load merges 0
            // (the register gets its merge base), a store is dropped, a cache operation does nothing.
            vr->result.segment = &EmptySegment;
            return true;
        }
        vr->result.segment = seg;
    }
    u32 p;
    u8 cached;
    if (!seg->mapped) {
        p = static_cast<u32>(va - seg->offset);
        cached = seg->cached;
    } else {
        Vr4300Translation t = vr4300_tlb_translate(vr, va, kind);
        if (t.fault != kTlbOk) {
            vr4300_data_tlb_exception(vr, va, seg, t.fault);
            return false;
        }
        p = t.paddr;
        cached = t.cached;
    }
    const u64 watch = vr4300_cp0(vr, Cp0::WatchLo);
    if (((watch ^ p) & 0x7FFFFFF8) == 0 && (watch & 3 & kind) != 0) {
        vr4300_watch_exception(vr);
        return false;
    }
    if (kind >= kRequestCacheIndex) {
        int cycles = q.cache_op(vr, static_cast<u32>(va), p);
        if (cycles == 0) return true;
        vr->regs[kRegResumeSlot] = kResumeFromEx;
        vr->stall_count = static_cast<u32>(cycles - 1);
        return false;
    }
    if (!cached) {
        vr->last_store = 0;
        q.paddr = p;
        q.cached = 0;
        uncached_access(vr, p);
        return false;
    }
    const u8 after_store = vr->last_store;
    vr->last_store = kind == kRequestStore ? 1 : 0;
    DataCacheLine* line = vr4300_dcache_find_line(vr->dcache, va, p);
    if (!line) {
        q.paddr = p;
        q.cached = 1;
        vr->stall_count = 0;
        vr->regs[kRegResumeSlot] = kResumeDataMiss;
        return false;
    }
    if (after_store) return cycle_after_store(vr);
    cached_hit(vr, line, p);
    return true;
}

}  // namespace

// The DC stage's access for a request of kind 1, 2, 4 or 5. Returns false when it ends the cycle. Most
// are a load or store through the last data segment, unmapped and cached, that hits its line with no
// watch match: that case is decided here in a few tests, every other one by the access in full.
bool vr4300_dc_access(Vr4300Device* vr) {
    Vr4300MemRequest& q = vr4300_request(vr);
    const u64 va = q.vaddr;
    const u32 kind = q.kind;
    const SegmentDescriptor* seg = vr->result.segment;
    // Kinds 4 and 5 (cache operations) have bit 2 set; loads and stores are the watch bits 0 and 1.
    const u64 full_kinds = 4 | (vr4300_cp0(vr, Cp0::WatchLo) & 3);
    if (va - seg->start >= seg->length || seg->mapped || !seg->cached || (kind & full_kinds) != 0) [[unlikely]]
        return dc_access_in_full(vr);
    const u32 p = static_cast<u32>(va - seg->offset);
    DataCacheLine* line = &vr->dcache[(va >> 4) & 0x1FF];
    // A valid line of the same page: the valid bit meets bit 0 of p set.
    if (((line->tag ^ (p | kCacheLineValid)) & (kCacheTagPage | kCacheLineValid)) != 0) [[unlikely]]
        return dc_access_in_full(vr);
    if (vr->last_store) return cycle_after_store(vr);
    vr->last_store = kind == kRequestStore ? 1 : 0;
    cached_hit(vr, line, p);
    return true;
}

// Entry 6: the line fill of a data-cache miss, writing a dirty victim back first. DC runs the access
// again when the stall is over, and then hits.
void vr4300_resume_data_miss(Vr4300Device* vr) {
    Vr4300MemRequest& q = vr4300_request(vr);
    if (!q.cached) {
        uncached_access(vr, q.paddr);
        return;
    }
    DataCacheLine* line = &vr->dcache[(q.vaddr >> 4) & 0x1FF];
    if ((line->tag & (kCacheLineValid | kCacheLineDirty)) == (kCacheLineValid | kCacheLineDirty))
        vr4300_dcache_write_back(vr, line, q.vaddr);
    vr->stall_count = kStallDataMiss;
    vr->regs[kRegResumeSlot] = kResumeFromDc;
    const u32 base = q.paddr & ~0xFu;
    u32 words[4];
    for (u32 i = 0; i < 4; ++i) bus_load_word(vr->device, base + 4 * i, &words[i]);
    line->data[0] = (static_cast<u64>(words[0]) << 32) | words[1];
    line->data[1] = (static_cast<u64>(words[2]) << 32) | words[3];
    line->tag = (q.paddr & kCacheTagPage) | kCacheLineValid;
}
