/*
 * Holds the TLB in a form made for matching. Writing an entry splits CP0 register values into a
 * compare mask, a key, an offset mask, page bases and flags, and reading one packs them back. A
 * look-up yields an entry index or kTlbMiss, and a real index then goes to the translation step
 * for the physical address. Initialisation has to come first, because a look-up compares all 32
 * entries.
 */
#include "vr4300/tlb.h"

#include <emmintrin.h>

#include <bit>

namespace {

constexpr u32 kRandomSeed = 0x2545F491u;

inline u32 page_mask_field(u64 page_mask) { return static_cast<u32>((page_mask >> 13) & 0xFFF); }

}  // namespace

void vr4300_tlb_init(Vr4300TlbArrays* tlb) {
    for (u32 i = 0; i < kTlbEntries; ++i) {
        tlb->compare_mask[i] = 0xFFFFFFFFu;  // as written from PageMask 0
        // This key alone keeps the entry from matching, so its ASID and global bytes need no
        // reset.
        tlb->vpn2[i] = kTlbUnusedVpn2;
        tlb->offset_mask[i] = 0xFFF;
    }
    tlb->random_state = kRandomSeed;
}

void vr4300_tlb_write(Vr4300TlbArrays* tlb, u32 index, const TlbEntryRegisters& regs) {
    const u32 pm = page_mask_field(regs.page_mask);
    // PageMask 0x6000 gives pm 3: the compare mask becomes 0xFFFFFFFC and the offset mask 0x3FFF,
    // a 16 KB page.
    tlb->compare_mask[index] = ~pm;
    tlb->vpn2[index] = vr4300_tlb_key(regs.entry_hi);
    // A full byte, so the look-up can OR it straight into its byte-wise ASID compare.
    tlb->global[index] = (regs.entry_lo0 & regs.entry_lo1 & TlbFlag::Global) ? 0xFF : 0;
    tlb->asid[index] = static_cast<u8>(regs.entry_hi);
    tlb->offset_mask[index] = (pm << 12) | 0xFFF;
    // The frame number moves from bit 6 to bit 12; the mask drops the flag bits shifted up with
    // it.
    tlb->page[index].even = static_cast<u32>(regs.entry_lo0 << 6) & 0xFFFFF000u;
    tlb->page[index].odd = static_cast<u32>(regs.entry_lo1 << 6) & 0xFFFFF000u;
    tlb->flags[index].even = static_cast<u8>(regs.entry_lo0 & 0x3F);
    tlb->flags[index].odd = static_cast<u8>(regs.entry_lo1 & 0x3F);
}

TlbEntryRegisters vr4300_tlb_read(const Vr4300TlbArrays* tlb, u32 index) {
    const u64 key = tlb->vpn2[index];
    TlbEntryRegisters regs;
    regs.entry_hi =
        ((key >> 27) << 62) | ((key & 0x7FFFFFF) << 13) | tlb->asid[index] | (tlb->global[index] ? 0x1000 : 0);
    regs.entry_lo0 = (tlb->page[index].even >> 6) | tlb->flags[index].even;
    regs.entry_lo1 = (tlb->page[index].odd >> 6) | tlb->flags[index].odd;
    // Undoes the write: offset mask 0x3FFF becomes 0x7FFE, then 0x6000.
    regs.page_mask = (static_cast<u64>(tlb->offset_mask[index]) << 1) & 0x1FFE000;
    return regs;
}

int vr4300_tlb_lookup(const Vr4300TlbArrays* tlb, u64 address, u8 asid) {
    // Both sides of the VPN2 compare are masked by the entry's page mask: the bits of EntryHi that
    // fall inside a large page do not matter for the match. Bits 29-31 always take part, so an entry
    // holding kTlbUnusedVpn2 never matches, whatever its mask.
    const __m128i key = _mm_set1_epi32(static_cast<i32>(vr4300_tlb_key(address)));
    const __m128i always = _mm_set1_epi32(static_cast<i32>(kTlbKeyUnusedBits));
    const __m128i zero = _mm_setzero_si128();
    u32 vpn_match = 0;
    for (u32 i = 0; i < kTlbEntries; i += 4) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&tlb->compare_mask[i]));
        const __m128i vpn2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&tlb->vpn2[i]));
        const __m128i differ = _mm_and_si128(_mm_xor_si128(key, vpn2), _mm_or_si128(mask, always));
        const __m128i eq = _mm_cmpeq_epi32(differ, zero);
        // One bit per lane, shifted so that bit n stands for entry n.
        vpn_match |= static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(eq))) << i;
    }
    const __m128i want = _mm_set1_epi8(static_cast<char>(asid));
    u32 asid_match = 0;
    for (u32 i = 0; i < kTlbEntries; i += 16) {
        const __m128i asids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&tlb->asid[i]));
        const __m128i global = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&tlb->global[i]));
        const __m128i ok = _mm_or_si128(_mm_cmpeq_epi8(asids, want), global);
        asid_match |= static_cast<u32>(_mm_movemask_epi8(ok)) << i;
    }
    const u32 match = vpn_match & asid_match;
    return match ? std::countr_zero(match) : kTlbMiss;
}

TlbTranslation vr4300_tlb_entry_translate(const Vr4300TlbArrays* tlb, int index, u64 address) {
    const u32 offset_mask = tlb->offset_mask[index];
    const u32 a = static_cast<u32>(address);
    // The bit just above the page offset picks the half: with 4 KB pages, 0x5234 has bit 0x1000
    // set and uses the odd page.
    const bool odd = ((offset_mask + 1) & a) != 0;
    const u32 page = odd ? tlb->page[index].odd : tlb->page[index].even;
    return {(a & offset_mask) | page, odd ? tlb->flags[index].odd : tlb->flags[index].even};
}

u32 vr4300_tlb_random_index(Vr4300TlbArrays* tlb, u64 wired) {
    const u32 w = static_cast<u32>(wired & 0x3F);
    // Also keeps the modulus below from being zero or wrapping.
    if (w >= kTlbEntries) return kTlbEntries - 1;
    u32 x = tlb->random_state;
    // Xorshift would never leave zero.
    if (x == 0) x = kRandomSeed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    tlb->random_state = x;
    // Wired 30 yields 30 or 31.
    return w + x % (kTlbEntries - w);
}
