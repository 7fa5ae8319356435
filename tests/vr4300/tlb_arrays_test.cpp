#include <gtest/gtest.h>

#include <cstdio>

#include "vr4300/tlb.h"

namespace {

constexpr u64 kPageMask16M = 0x01FFE000;
constexpr u64 kPageMask16K = 0x00006000;

// EntryLo of a page frame with the given flags (PFN in bits 6-25).
constexpr u64 lo(u32 physical, u8 flags) { return (static_cast<u64>(physical) >> 12 << 6) | flags; }
constexpr u8 kVD = TlbFlag::Valid | TlbFlag::Dirty;

struct Tlb {
    Vr4300TlbArrays arrays{};
    Tlb() { vr4300_tlb_init(&arrays); }
    void write(u32 i, u64 pm, u64 hi, u64 lo0, u64 lo1) { vr4300_tlb_write(&arrays, i, {pm, hi, lo0, lo1}); }
    int lookup(u64 a, u8 asid) const { return vr4300_tlb_lookup(&arrays, a, asid); }
};

// Entry-by-entry reference for the look-up: first entry whose masked VPN2 and ASID match.
int reference_lookup(const Vr4300TlbArrays& t, u64 a, u8 asid) {
    const u32 key = vr4300_tlb_key(a);
    for (u32 i = 0; i < kTlbEntries; ++i) {
        const bool vpn = ((key ^ t.vpn2[i]) & (t.compare_mask[i] | kTlbKeyUnusedBits)) == 0;
        if (vpn && (t.global[i] || t.asid[i] == asid)) return static_cast<int>(i);
    }
    return kTlbMiss;
}

}  // namespace

TEST(TlbArrays, AnUnwrittenTlbMatchesNothing) {
    Tlb t;
    // As construction leaves it: only the VPN2 words set, every other array zero.
    Tlb bare;
    bare.arrays = Vr4300TlbArrays{};
    for (u32 i = 0; i < kTlbEntries; ++i) bare.arrays.vpn2[i] = kTlbUnusedVpn2;
    const u64 addresses[] = {0, 0x7FFFE000, 0xFFFFFFFFFFFFE000ull, 0xC00000FF80000000ull, 0x4000000000000000ull};
    for (u64 a : addresses) {
        for (u32 asid : {0u, 0xFFu}) {
            EXPECT_EQ(t.lookup(a, static_cast<u8>(asid)), kTlbMiss) << std::hex << a;
            EXPECT_EQ(bare.lookup(a, static_cast<u8>(asid)), kTlbMiss) << std::hex << a;
        }
    }
}

TEST(TlbArrays, LookupByPageSizeAsidAndGlobal) {
    Tlb t;
    t.write(3, 0, 0x00400000 | 0x12, lo(0x00100000, kVD), lo(0x00200000, TlbFlag::Valid));
    // 16 MB pages; EntryHi has bits inside the page (bit 20) that the compare ignores.
    t.write(5, kPageMask16M, 0x0000000041100000ull | 0x07, lo(0x01000000, kVD | TlbFlag::Global),
            lo(0x02000000, TlbFlag::Valid | TlbFlag::Global));
    // G in only one EntryLo: not global.
    t.write(7, kPageMask16K, 0xFFFFFFFFC0008000ull | 0x30, lo(0x00300000, TlbFlag::Global | kVD), lo(0x00400000, kVD));
    struct Case {
        u64 address;
        u8 asid;
        int entry;
        u32 physical;
    };
    const Case cases[] = {
        {0x00400123, 0x12, 3, 0x00100123},
        {0x00401FFC, 0x12, 3, 0x00200FFC},  // odd page of the pair
        {0x00400123, 0x13, kTlbMiss, 0},    // other ASID
        {0x00402000, 0x12, kTlbMiss, 0},    // next pair
        {0x40000000, 0x99, 5, 0x01000000},  // global: any ASID, whole 32 MB pair
        {0x40FFFFFF, 0x00, 5, 0x01FFFFFF},
        {0x41000010, 0x00, 5, 0x02000010},  // bit 24 selects the odd page
        {0x42000000, 0x00, kTlbMiss, 0},
        {0xFFFFFFFFC000A004ull, 0x30, 7, 0x00302004},
        {0xFFFFFFFFC000C004ull, 0x30, 7, 0x00400004},  // bit 14 selects the odd 16 KB page
        {0xFFFFFFFFC000A004ull, 0x31, kTlbMiss, 0},
        {0x00000000C000A004ull, 0x30, kTlbMiss, 0},  // region bits differ
    };
    for (const Case& c : cases) {
        const int e = t.lookup(c.address, c.asid);
        EXPECT_EQ(e, c.entry) << std::hex << c.address;
        if (e != kTlbMiss && e == c.entry) {
            EXPECT_EQ(vr4300_tlb_entry_translate(&t.arrays, e, c.address).physical, c.physical)
                << std::hex << c.address;
        }
    }
    EXPECT_EQ(vr4300_tlb_entry_translate(&t.arrays, 3, 0x00401000).flags, TlbFlag::Valid);
}

TEST(TlbArrays, ReadReturnsTheEntryAsWritten) {
    Tlb t;
    t.write(9, kPageMask16M, 0xC000001041100000ull | 0x07, lo(0x01000000, kVD | TlbFlag::Global | 0x18),
            lo(0x02000000, TlbFlag::Valid | TlbFlag::Global));
    const TlbEntryRegisters r = vr4300_tlb_read(&t.arrays, 9);
    EXPECT_EQ(r.entry_hi, 0xC000001041100000ull | 0x1000 | 0x07);  // VPN2 unchanged, G as bit 12
    EXPECT_EQ(r.entry_lo0, lo(0x01000000, kVD | TlbFlag::Global | 0x18));
    EXPECT_EQ(r.entry_lo1, lo(0x02000000, TlbFlag::Valid | TlbFlag::Global));
    EXPECT_EQ(r.page_mask, kPageMask16M);
    t.write(1, kPageMask16K, 0x2000, lo(0, TlbFlag::Global), lo(0, 0));
    EXPECT_EQ(vr4300_tlb_read(&t.arrays, 1).entry_hi, 0x2000u);  // not global
    EXPECT_EQ(vr4300_tlb_read(&t.arrays, 1).page_mask, kPageMask16K);
}

TEST(TlbArrays, RandomIndexStaysAtOrAboveWired) {
    Tlb t;
    struct Case {
        u64 wired;
        u32 low;
    };
    const Case cases[] = {{0, 0}, {5, 5}, {31, 31}, {32, 31}, {63, 31}, {0x45, 5}};
    for (const Case& c : cases) {
        u32 seen = 0;
        for (int n = 0; n < 2000; ++n) {
            const u32 i = vr4300_tlb_random_index(&t.arrays, c.wired);
            ASSERT_GE(i, c.low);
            ASSERT_LT(i, kTlbEntries);
            seen |= 1u << i;
        }
        EXPECT_EQ(seen, ~0u << c.low) << c.wired;  // every allowed entry comes up
    }
}

// Random TLB states, full of overlapping entries: the vector look-up picks the same (lowest) entry as the
// entry-by-entry reference, and the digest of the results is the same at every level.
TEST(TlbArrays, RandomStatesDigest) {
    u64 x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    const u64 masks[] = {0, kPageMask16K, 0x0001E000, 0x0007E000, 0x001FE000, 0x007FE000, kPageMask16M};
    u64 digest = 0xCBF29CE484222325ull;
    int hits = 0;
    for (int state = 0; state < 200; ++state) {
        Tlb t;
        for (u32 i = 0; i < kTlbEntries; ++i) {
            // Few distinct VPN2 values and ASIDs so that entries overlap.
            const u64 hi = ((next() & 3) << 62) | ((next() & 0x7) << 22) | (next() & 3);
            t.write(i, masks[next() % 7], hi, next() & 0x3FFFFFF, next() & 0x3FFFFFF);
        }
        for (int n = 0; n < 64; ++n) {
            const u64 a = ((next() & 3) << 62) | (next() & 0x1FFFFFF);
            const u8 asid = static_cast<u8>(next() & 3);
            const int e = t.lookup(a, asid);
            ASSERT_EQ(e, reference_lookup(t.arrays, a, asid));
            const u64 r = e == kTlbMiss ? 0xFFFFFFFFull : vr4300_tlb_entry_translate(&t.arrays, e, a).physical;
            digest = (digest ^ r ^ (static_cast<u64>(e) << 40)) * 0x100000001B3ull;
            hits += e != kTlbMiss;
        }
    }
    EXPECT_GT(hits, 1000);
    std::printf("digest tlb-arrays %016llx\n", static_cast<unsigned long long>(digest));
}
