// TLB exceptions and instructions run through the pipeline: refills in both register forms, a
// modification, CACHE without an entry, and random TLB states whose results must match at every level.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/vr4300_harness.h"

namespace {

// RDRAM addresses the guest programs write to: a record per exception from kRecords on; loaded
// words, saved PCs and the exception count from kValues on. They have to agree with the addresses
// used inside the programs.
constexpr u32 kRecords = 0x200000;
constexpr u32 kValues = 0x210000;

// What a handler saved for one exception, in memory order. Seven doublewords fill 56 bytes of a
// 64-byte slot, so record 2 starts at 0x200080. The vector field is a number for the entry point
// taken: 1 for the 32-bit refill, 2 for the 64-bit refill, 3 for the general vector.
struct Record {
    u64 bad_vaddr, context, xcontext, entry_hi, cause, epc, vector;
};

Record record(const Vr4300Harness& h, u32 n) {
    const u32 at = kRecords + 64 * n;
    return {h.rdram_doubleword(at),      h.rdram_doubleword(at + 8),  h.rdram_doubleword(at + 16),
            h.rdram_doubleword(at + 24), h.rdram_doubleword(at + 32), h.rdram_doubleword(at + 40),
            h.rdram_doubleword(at + 48)};
}

// Uses the FNV-1a constants and its xor-then-multiply step on whole doublewords instead of bytes,
// so the order of the results counts as well as their values. The length must be a multiple of 8,
// or the last read runs past the range.
u64 digest_of(const Vr4300Harness& h, u32 start, u32 bytes) {
    u64 d = 0xCBF29CE484222325ull;
    for (u32 at = start; at < start + bytes; at += 8) d = (d ^ h.rdram_doubleword(at)) * 0x100000001B3ull;
    return d;
}

}  // namespace

TEST(TlbException, RefillsModificationAndCacheWithBootVectors) {
    Vr4300Harness h = Vr4300Harness::boot_rom("vr4300/programs/tlb_refill_bev");
    h.set_rdram_word(0x100000, 0xCAFEF00D);
    h.set_rdram_word(0x101000, 0x0BADCAFE);
    h.set_rdram_word(0x102000, 0x600DD00D);
    h.run(1'000'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    ASSERT_EQ(h.rdram_doubleword(kValues + 0x28), 3u) << "exceptions taken" << h.dump_memory(kRecords, 0xC0);

    // Empty TLB, Status.BEV, 32-bit form: 0xBFC00200.
    const Record r32 = record(h, 0);
    EXPECT_EQ(r32.vector, 1u);
    EXPECT_EQ(r32.bad_vaddr, 0x400000u);
    // Context carries VPN2 in bits 4-22: 0x400000 >> 13 is 0x200, and 0x200 << 4 is 0x2000.
    // XContext below works the same way, 0xC00000 giving 0x600 and then 0x6000.
    EXPECT_EQ(r32.context, 0x2000u);
    EXPECT_EQ(r32.entry_hi, 0x400000u);
    // The mask keeps ExcCode, bits 2-6 of Cause. Code 2 is a TLB miss on a load or fetch, code 1 a
    // TLB modification.
    EXPECT_EQ(r32.cause & 0x7C, 2u << 2);
    EXPECT_EQ(r32.epc, h.rdram_doubleword(kValues + 0x10));
    EXPECT_EQ(h.rdram_word(kValues), 0xCAFEF00Du) << "the load after TLBWI and ERET";

    // UX set: 0xBFC00280 and the XContext form.
    const Record r64 = record(h, 1);
    EXPECT_EQ(r64.vector, 2u);
    EXPECT_EQ(r64.bad_vaddr, 0xC00000u);
    EXPECT_EQ(r64.xcontext, 0x6000u);
    EXPECT_EQ(r64.entry_hi, 0xC00000u);
    EXPECT_EQ(r64.context, 0x2000u) << "Context keeps the 32-bit exception's value";
    EXPECT_EQ(r64.cause & 0x7C, 2u << 2);
    EXPECT_EQ(h.rdram_word(kValues + 4), 0x0BADCAFEu);

    // A store to a valid, clean page: TLB modification at offset 0x180; the load before it worked.
    const Record rmod = record(h, 2);
    EXPECT_EQ(rmod.vector, 3u);
    EXPECT_EQ(rmod.cause & 0x7C, 1u << 2);
    EXPECT_EQ(rmod.bad_vaddr, 0x01000004u);
    EXPECT_EQ(rmod.epc, h.rdram_doubleword(kValues + 0x20));
    EXPECT_EQ(h.rdram_word(kValues + 8), 0x600DD00Du);
    EXPECT_EQ(h.rdram_word(0x102004), 0x5A5A1234u) << "the store after the handler made the page dirty";
}

TEST(TlbException, RandomTlbStatesDigest) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/tlb_random_digest");
    h.run(20'000'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    // The program's own count of finished rounds. It has to be 300 before the digest means
    // anything, since a shorter run would leave part of the result area unwritten.
    ASSERT_EQ(h.rdram_doubleword(0x1FFFF8), 300u) << h.dump();
    const u64 exceptions = h.rdram_doubleword(0x1FFFF0);
    EXPECT_GT(exceptions, 20u);
    EXPECT_LT(exceptions, 290u) << "some loads hit";
    // Both areas use 64-byte slots. The 300 results end at 0x204B00, well below the exception
    // records at 0x300000, and only the records actually written enter the second digest.
    const u64 d = digest_of(h, 0x200000, 300 * 64) ^ digest_of(h, 0x300000, static_cast<u32>(exceptions) * 64);
    std::printf("digest tlb-random-states %016llx exceptions %llu\n", static_cast<unsigned long long>(d),
                static_cast<unsigned long long>(exceptions));
}

TEST(TlbException, InstructionsAtTheirEdges) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/tlb_instructions");
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    // Offsets are from 0x210000. In the Index results bit 31 is P, so 0x80000028 is a failed probe
    // on top of Index 40 (0x28).
    const ResultDoubleword cases[] = {
        {0x00, 0x80000005, "TLBP miss: P set, the old entry bits kept"},
        {0x08, 2, "TLBP hit of a large global page through EntryHi bits inside the page"},
        // TLBR sets bit 12 for a global entry; the MFC0 read mask of EntryHi does not show it.
        {0x10, 0x41100007, "TLBR returns VPN2 as written"},
        {0x18, 0x01FFE000, "TLBR PageMask"},
        {0x20, 0x3, "TLBR EntryLo0"},
        {0x28, 0x80000028, "TLBWI at Index 40 wrote nothing"},
        {0x30, 0x05000000, "TLBR at Index 40 read nothing"},
        {0x38, 31, "TLBWR with Wired 40 writes entry 31"},
    };
    expect_doublewords(h, 0x210000, cases);
}

TEST(TlbException, MissWhileExlIsSetGoesToTheGeneralVectorAndKeepsEpc) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/tlb_nested_refill");
    h.set_rdram_word(0x100000, 0xCAFEF00D);
    h.run(200'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    ASSERT_EQ(h.rdram_doubleword(kValues + 0x10), 3u) << h.dump_memory(kRecords, 0x60);
    const u64 load = h.rdram_doubleword(kValues + 8);
    struct Case {
        u64 vector, bad_vaddr;
    };
    // The load at 0x400000 misses, and its handler then misses at 0x500000 with EXL set, which
    // leads to the general vector. After the return the load runs again and misses a second time,
    // so the first address comes up twice.
    const Case cases[] = {{1, 0x400000}, {3, 0x500000}, {1, 0x400000}};
    for (u32 n = 0; n < 3; ++n) {
        const u32 at = kRecords + 32 * n;
        EXPECT_EQ(h.rdram_doubleword(at), cases[n].vector) << n;
        // The same PC in all three records: the nested miss must leave EPC alone, or the way back
        // to the load would be lost.
        EXPECT_EQ(h.rdram_doubleword(at + 8), load) << "EPC " << n;
        EXPECT_EQ(h.rdram_doubleword(at + 16), cases[n].bad_vaddr) << n;
        EXPECT_EQ(h.rdram_doubleword(at + 24) & 0x7C, 2u << 2) << n;
    }
    EXPECT_EQ(h.rdram_word(kValues), 0xCAFEF00Du);
}
