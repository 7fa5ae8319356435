// The TLB instructions and the translation of mapped addresses.
//
// Index values 32-63 name no entry: TLBR and TLBWI then do nothing. TLBWR picks a pseudo-random entry at
// or above Wired from a small deterministic generator, and entry 31 when Wired itself names no entry.
#include "vr4300/decode.h"
#include "vr4300/tlb.h"

namespace {

inline u64& cp0(Vr4300Device* vr, u32 n) { return vr->regs[kRegCp0 + n]; }

inline TlbEntryRegisters entry_registers(Vr4300Device* vr) {
    return {cp0(vr, Cp0::PageMask), cp0(vr, Cp0::EntryHi), cp0(vr, Cp0::EntryLo0), cp0(vr, Cp0::EntryLo1)};
}

}  // namespace

int vr4300_op_tlbp(Vr4300Device* vr, u32, u64, u64) {
    const u64 entry_hi = cp0(vr, Cp0::EntryHi);
    u64& index = cp0(vr, Cp0::Index);
    index |= 0x80000000u;
    const int e = vr4300_tlb_lookup(&vr->tlb, entry_hi & 0xC00000FFFFFFE0FFull, static_cast<u8>(entry_hi));
    if (e != kTlbMiss) index = static_cast<u64>(e);
    return 0;
}

int vr4300_op_tlbr(Vr4300Device* vr, u32, u64, u64) {
    const u32 e = static_cast<u32>(cp0(vr, Cp0::Index) & 0x3F);
    if (e >= kTlbEntries) return 0;
    const TlbEntryRegisters r = vr4300_tlb_read(&vr->tlb, e);
    cp0(vr, Cp0::PageMask) = r.page_mask;
    cp0(vr, Cp0::EntryHi) = r.entry_hi;
    cp0(vr, Cp0::EntryLo0) = r.entry_lo0;
    cp0(vr, Cp0::EntryLo1) = r.entry_lo1;
    return 0;
}

int vr4300_op_tlbwi(Vr4300Device* vr, u32, u64, u64) {
    const u32 e = static_cast<u32>(cp0(vr, Cp0::Index) & 0x3F);
    if (e < kTlbEntries) vr4300_tlb_write(&vr->tlb, e, entry_registers(vr));
    return 0;
}

int vr4300_op_tlbwr(Vr4300Device* vr, u32, u64, u64) {
    vr4300_tlb_write(&vr->tlb, vr4300_tlb_random_index(&vr->tlb, cp0(vr, Cp0::Wired)), entry_registers(vr));
    return 0;
}

// A fetch (access 0) and a load need the page valid, a store valid and dirty. A cache operation never
// faults: without a matching entry it uses entry 0.
Vr4300Translation vr4300_tlb_translate(Vr4300Device* vr, u64 vaddr, u32 access) {
    int e = vr4300_tlb_lookup(&vr->tlb, vaddr, static_cast<u8>(cp0(vr, Cp0::EntryHi)));
    const bool cache_op = access == kRequestCacheIndex || access == kRequestCacheHit;
    if (e == kTlbMiss) {
        if (!cache_op) return {0, 0, kTlbRefill};
        e = 0;
    }
    const TlbTranslation t = vr4300_tlb_entry_translate(&vr->tlb, e, vaddr);
    const u8 cached = (t.flags & TlbFlag::CacheMask) != TlbFlag::Uncached ? 1 : 0;
    if (!cache_op) {
        if (!(t.flags & TlbFlag::Valid)) return {0, 0, kTlbInvalid};
        if (access == kRequestStore && !(t.flags & TlbFlag::Dirty)) return {0, 0, kTlbModification};
    }
    return {t.physical, cached, kTlbOk};
}
