// VR4300 joint TLB: 32 entries, each mapping an even/odd pair of pages of a variable size.
//
// The entries are held as parallel arrays so that one look-up compares the masked VPN2 and the ASID of
// several entries at a time with host vector instructions. When several entries match an address the
// lowest-numbered one is used, at every instruction-set level.
#pragma once

#include "core/types.h"

constexpr u32 kTlbEntries = 32;
constexpr u32 kTlbUnusedVpn2 = 0xFFFFFFFFu;     // no key ever has bits 29-31 set, so this never matches
constexpr u32 kTlbKeyUnusedBits = 0xE0000000u;  // compared whatever the page mask
constexpr int kTlbMiss = -1;

// EntryLo flag bits as held in the flag pairs.
namespace TlbFlag {
constexpr u8 Global = 0x01;
constexpr u8 Valid = 0x02;
constexpr u8 Dirty = 0x04;
constexpr u8 CacheMask = 0x38;
constexpr u8 Uncached = 0x10;  // cache attribute 2
}  // namespace TlbFlag

struct TlbPagePair {
    u32 even;
    u32 odd;
};
struct TlbFlagPair {
    u8 even;
    u8 odd;
};

struct Vr4300TlbArrays {
    u32 compare_mask[kTlbEntries];  // ~((PageMask >> 13) & 0xFFF)
    u32 vpn2[kTlbEntries];          // VPN2 (address bits 13-39) in bits 0-26, region (bits 62-63) in 27-28
    u8 global[kTlbEntries];         // 0xFF when G is set in both EntryLo0 and EntryLo1
    u8 asid[kTlbEntries];
    u32 offset_mask[kTlbEntries];    // the in-page address bits of one page of the pair
    TlbPagePair page[kTlbEntries];   // physical page base of the even and the odd page
    TlbFlagPair flags[kTlbEntries];  // EntryLo bits 0-5: G, V, D, cache attribute
    u32 random_state;                // TLBWR's generator (xorshift, never 0)
};

// The CP0 register values that describe one entry (TLBWI/TLBWR source, TLBR result).
struct TlbEntryRegisters {
    u64 page_mask;
    u64 entry_hi;
    u64 entry_lo0;
    u64 entry_lo1;
};

struct TlbTranslation {
    u32 physical;
    u8 flags;  // TlbFlag bits of the page the address falls in
};

// vr4300/tlb.cpp
void vr4300_tlb_init(Vr4300TlbArrays* tlb);
void vr4300_tlb_write(Vr4300TlbArrays* tlb, u32 index, const TlbEntryRegisters& regs);
TlbEntryRegisters vr4300_tlb_read(const Vr4300TlbArrays* tlb, u32 index);
// The lowest entry that maps `address` for `asid`, or kTlbMiss.
int vr4300_tlb_lookup(const Vr4300TlbArrays* tlb, u64 address, u8 asid);
TlbTranslation vr4300_tlb_entry_translate(const Vr4300TlbArrays* tlb, int index, u64 address);
// The entry TLBWR writes: a pseudo-random one at or above Wired (entry 31 when Wired names no entry).
u32 vr4300_tlb_random_index(Vr4300TlbArrays* tlb, u64 wired);

// The compare key of an address or of EntryHi: region in bits 27-28, VPN2 in bits 0-26.
constexpr u32 vr4300_tlb_key(u64 address) {
    return static_cast<u32>(((address >> 35) & 0x18000000u) | ((address >> 13) & 0x7FFFFFFu));
}

// An address segment of the MIPS III map: where it lies, how an unmapped address becomes physical, and
// the Status bit (KX 0x80, SX 0x40, UX 0x20) that selects the 64-bit refill vector and XContext form.
// An address a lies in the segment when a - start < length (unsigned).
struct SegmentDescriptor {
    u64 start;
    u64 length;
    u64 offset;  // subtracted from an unmapped address
    u8 refill_bit;
    u8 mapped;
    u8 cached;
};

constexpr bool vr4300_segment_holds(const SegmentDescriptor* segment, u64 address) {
    return address - segment->start < segment->length;
}

// Holds no address, so a segment pointer set to it forces a fresh look-up at the next use.
extern const SegmentDescriptor EmptySegment;

// vr4300/tlb_segments.cpp
// The segment of `address` under `status`, or nullptr when the address lies in no segment of the mode.
const SegmentDescriptor* vr4300_segment_lookup(u64 address, u64 status);
