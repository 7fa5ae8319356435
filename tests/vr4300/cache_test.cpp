// The data cache as seen through KSEG1, self-modifying code, and the CACHE operations.
#include <gtest/gtest.h>

#include "support/vr4300_harness.h"
#include "vr4300/decode.h"

namespace {

TEST(Vr4300Cache, StoresReachRdramOnlyByWriteBackAndCodeOnlyByInvalidation) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/cache_coherence");
    h.run(50'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.reg(16), 0u);           // s0: not yet written back
    EXPECT_EQ(h.reg(17), 0x5A5A5A5Au);  // s1: after Hit_Write_Back
    EXPECT_EQ(h.reg(18), 1u);
    EXPECT_EQ(h.reg(19), 2u);
    EXPECT_EQ(h.reg(20), 3u);
    EXPECT_EQ(h.reg(21), 4u);
    EXPECT_EQ(h.reg(22), 20u) << h.dump();
}

// The line that KSEG0 filled from physical 0x4100 is no hit for virtual 0x4100 mapped to physical 0x5100.
TEST(Vr4300Cache, AMappedFetchFindsItsLineByThePhysicalAddress) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/cache_mapped_fetch");
    h.run(50'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.reg(16), 1u);               // s0: the routine at physical 0x4100
    EXPECT_EQ(h.reg(17), 17u) << h.dump();  // s1: then the one at physical 0x5100
}

// A line holds each word beside its decoded form: before any fill (every word 0) and after a program
// that refills lines with rewritten code, every one of the 4096 pairs agrees with a fresh decode.
TEST(Vr4300Cache, EveryInstructionLineHoldsItsWordsDecoded) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/cache_coherence");
    auto check = [&](const char* when) -> u32 {
        u32 valid = 0;
        for (const InstrCacheLine& line : h.vr()->icache) {
            valid += line.tag & kCacheLineValid;
            for (u32 i = 0; i < 8; ++i) {
                const u32 iw = line.words[i];
                const DecodedOp expected = vr4300_decode(iw);
                const Vr4300DecodedWord& op = line.ops[i];
                const bool same = op.op_id == expected.op_id && op.flags == expected.flags &&
                                  op.first == ((iw >> 21) & 31) && op.second == ((iw >> 16) & 31);
                EXPECT_TRUE(same) << when << ": word " << std::hex << line.words[i];
                if (!same) return valid;
            }
        }
        return valid;
    };
    EXPECT_EQ(check("at construction"), 0u);
    h.run(50'000);
    ASSERT_TRUE(h.idle());
    EXPECT_GT(check("after the run"), 0u);
}

constexpr u32 kSlotD = 8;  // data-cache operations start at slot 8 of the table

struct Line {
    u64 data[2];
    u32 tag;
};

// Each case puts one data line in a given state, runs one operation on virtual address 0x80000120 /
// physical 0x00003120 (index 0x12), and checks the line, the return value and the 16 bytes in RDRAM at
// the line's own page.
TEST(Vr4300Cache, DataCacheOperations) {
    constexpr u32 kVirtual = 0x80000120, kPhysical = 0x3120;
    constexpr u64 kA = 0x0102030405060708, kB = 0x1112131415161718;
    constexpr u32 kPage = 0x3000;
    struct Case {
        const char* name;
        u32 operation;
        u32 tag_before;
        u32 tag_after;
        int cycles;
        bool written_back;
    };
    const Case cases[] = {
        {"Index_Write_Back_Invalidate, clean valid", 0, kPage | 1, kPage, 44, true},
        {"Index_Write_Back_Invalidate, invalid", 0, kPage | 2, kPage | 2, 0, false},
        {"Create_Dirty_Exclusive, invalid", 3, 0x7000, kPage | 2, 0, false},
        {"Create_Dirty_Exclusive, valid dirty", 3, kPage | 3, kPage | 3, 44, true},
        {"Hit_Invalidate", 4, kPage | 3, kPage | 2, 0, false},
        {"Hit_Write_Back_Invalidate, dirty", 5, kPage | 3, kPage | 2, 44, true},
        {"Hit_Write_Back_Invalidate, clean", 5, kPage | 1, kPage, 0, false},
        {"Hit_Write_Back_Invalidate, other page", 5, 0x7000 | 3, 0x7000 | 3, 0, false},
        {"Hit_Write_Back, dirty", 6, kPage | 3, kPage | 1, 44, true},
        {"Hit_Write_Back, clean", 6, kPage | 1, kPage | 1, 0, false},
    };
    for (const Case& c : cases) {
        DevicePtr d = make_device();
        Vr4300Device* vr = &d->vr4300;
        DataCacheLine& line = vr->dcache[(kVirtual >> 4) & 0x1FF];
        line = {{kA, kB}, c.tag_before};
        int cycles = Vr4300CacheOpTable[kSlotD + c.operation](vr, kVirtual, kPhysical);
        EXPECT_EQ(cycles, c.cycles) << c.name;
        EXPECT_EQ(line.tag, c.tag_after) << c.name << std::hex << " " << line.tag;
        u64 first = load_be64(d->ri.rdram + kPhysical), second = load_be64(d->ri.rdram + kPhysical + 8);
        EXPECT_EQ(first, c.written_back ? kA : 0) << c.name;
        EXPECT_EQ(second, c.written_back ? kB : 0) << c.name;
    }
}

TEST(Vr4300Cache, TagOperationsRoundTripThroughTagLo) {
    DevicePtr d = make_device();
    Vr4300Device* vr = &d->vr4300;
    DataCacheLine& line = vr->dcache[0x12];
    line.tag = 0x00ABC000 | 3;
    Vr4300CacheOpTable[kSlotD + 1](vr, 0x80000120, 0);  // Index_Load_Tag
    EXPECT_EQ(vr4300_cp0(vr, Cp0::TagLo), (0x00ABCu << 8) | 0x80 | 0x40);
    line.tag = 0;
    Vr4300CacheOpTable[kSlotD + 2](vr, 0x80000120, 0);  // Index_Store_Tag
    EXPECT_EQ(line.tag, 0x00ABC000u | 3);

    InstrCacheLine& iline = vr->icache[(0x80000120 >> 5) & 0x1FF];
    vr4300_cp0(vr, Cp0::TagLo) = (0x00DEFu << 8) | 0x80;
    Vr4300CacheOpTable[2](vr, 0x80000120, 0);  // instruction Index_Store_Tag
    EXPECT_EQ(iline.tag, 0x00DEF000u | 1);
    Vr4300CacheOpTable[4](vr, 0x80000120, 0x00DEF120);  // Hit_Invalidate, same page
    EXPECT_EQ(iline.tag, 0x00DEF000u);
    iline.tag |= 1;
    Vr4300CacheOpTable[0](vr, 0x80000120, 0);  // Index_Invalidate
    EXPECT_EQ(iline.tag, 0x00DEF000u);
    // Operations not modelled do nothing.
    for (u32 slot : {1u, 3u, 5u, 6u, 7u, 15u, 16u, 31u})
        EXPECT_EQ(Vr4300CacheOpTable[slot](vr, 0x80000120, 0), 0) << slot;
}

// The line fill of a data miss writes the victim back first only when it is valid and dirty, and leaves
// a valid, clean line holding the new memory.
TEST(Vr4300Cache, MissServiceWritesBackOnlyValidDirtyVictims) {
    constexpr u32 kVirtual = 0x80003120, kPhysical = 0x3120, kVictimPage = 0x7000;
    constexpr u64 kOld = 0xAAAAAAAAAAAAAAAA, kNew = 0x0102030405060708;
    struct Case {
        const char* name;
        u32 victim_tag;
        bool written_back;
    };
    const Case cases[] = {
        {"valid and dirty", kVictimPage | 3, true},
        {"dirty but invalid (Create_Dirty_Exclusive on an invalid line)", kVictimPage | 2, false},
        {"valid and clean", kVictimPage | 1, false},
    };
    for (const Case& c : cases) {
        DevicePtr d = make_device();
        Vr4300Device* vr = &d->vr4300;
        store_be64(d->ri.rdram + kPhysical, kNew);
        DataCacheLine& line = vr->dcache[(kVirtual >> 4) & 0x1FF];
        line = {{kOld, kOld}, c.victim_tag};
        vr->result.request.vaddr = 0xFFFFFFFF00000000 | kVirtual;
        vr->result.request.paddr = kPhysical;
        vr->result.request.cached = 1;
        PipelineEntryTable[kResumeDataMiss](vr);
        EXPECT_EQ(load_be64(d->ri.rdram + kVictimPage + 0x120), c.written_back ? kOld : 0) << c.name;
        EXPECT_EQ(line.tag, 0x3000u | kCacheLineValid) << c.name;
        EXPECT_EQ(line.data[0], kNew) << c.name;
        EXPECT_EQ(vr->stall_count, 44u) << c.name;
        EXPECT_EQ(vr->regs[kRegResumeSlot], kResumeFromDc) << c.name;
    }
}

}  // namespace
