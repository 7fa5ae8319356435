/*
 * Checks which address segment the look-up picks for an address under a given Status value, and
 * that it picks none where the mode has no access. A table drives the look-up, and a descriptor
 * that comes back is also put through the containment check before its fields are compared. The
 * last test covers the descriptor that stands for no segment at all.
 */
#include <gtest/gtest.h>

#include "vr4300/tlb.h"

namespace {

// Status values made of KX 0x80, SX 0x40, UX 0x20, the KSU mode field in bits 3-4 and EXL 0x02.
// For example, kUserUx is 0x20 | 0x10.
constexpr u64 kKernel = 0x00, kKernelKx = 0x80, kExl = 0x02, kSuper = 0x08, kSuperSx = 0x48, kUser = 0x10,
              kUserUx = 0x30, kKsu3 = 0x18;

}  // namespace

TEST(TlbSegments, LookupByModeAndAddress) {
    struct Case {
        u64 address;
        u64 status;
        bool found;
        u64 start;
        u64 offset;
        // The refill bit is the KX, SX or UX bit of Status that belongs to the address range, not
        // to the current mode: XUSEG reached from kernel mode still gives 0x20, and
        // 0xFFFFFFFFC0000000 in supervisor mode gives 0x80.
        u8 mapped, cached, refill;
    };
    // Unmapped rows have an offset equal to the start, so 0xFFFFFFFFBFC00000 less its offset
    // leaves 0x1FC00000; mapped rows have offset 0. KX matters only for low addresses here: the
    // 0x90... and 0xC0... rows are found with it clear.
    const Case cases[] = {
        {0x00000000, kKernel, true, 0, 0, 1, 1, 0x20},  // USEG
        {0x7FFFFFFF, kUser, true, 0, 0, 1, 1, 0x20},
        {0x80000000, kKernel, false, 0, 0, 0, 0, 0},         // past USEG with KX clear
        {0x80000000, kKernelKx, true, 0, 0, 1, 1, 0x20},     // XUSEG
        {0x80000000, kExl | kUserUx, false, 0, 0, 0, 0, 0},  // EXL makes it kernel: UX not used
        {0xFFFFFFFF80000000ull, kKernel, true, 0xFFFFFFFF80000000ull, 0xFFFFFFFF80000000ull, 0, 1, 0x80},
        {0xFFFFFFFFBFC00000ull, kKernel, true, 0xFFFFFFFFA0000000ull, 0xFFFFFFFFA0000000ull, 0, 0, 0x80},
        {0xFFFFFFFFC0001000ull, kKernel, true, 0xFFFFFFFFC0000000ull, 0, 1, 1, 0x80},  // CKSSEG
        {0xFFFFFFFFE0000000ull, kKernel, true, 0xFFFFFFFFE0000000ull, 0, 1, 1, 0x80},  // CKSEG3
        {0x000000FFFFFFFFFFull, kUserUx, true, 0, 0, 1, 1, 0x20},
        {0x0000010000000000ull, kUserUx, false, 0, 0, 0, 0, 0},  // 1 TB and more: nothing in user mode
        {0xFFFFFFFF80000000ull, kUser, false, 0, 0, 0, 0, 0},
        {0x4000000000001000ull, kSuperSx, true, 0x4000000000000000ull, 0, 1, 1, 0x40},  // XSSEG
        {0xFFFFFFFFC0000000ull, kSuper, true, 0xFFFFFFFFC0000000ull, 0, 1, 1, 0x80},
        {0xFFFFFFFF80000000ull, kSuper, false, 0, 0, 0, 0, 0},
        {0x9000000012345678ull, kKernel, true, 0x9000000000000000ull, 0x9000000000000000ull, 0, 0, 0x80},
        {0x8800000012345678ull, kKernel, true, 0x8800000000000000ull, 0x8800000000000000ull, 0, 1, 0x80},
        {0x9000000100000000ull, kKernel, false, 0, 0, 0, 0, 0},                        // beyond the window's 4 GB
        {0xC00000FF7FFFFFFFull, kKernel, true, 0xC000000000000000ull, 0, 1, 1, 0x80},  // XKSEG
        {0xC00000FF80000000ull, kKernel, false, 0, 0, 0, 0, 0},
        {0x80000000, kKsu3, false, 0, 0, 0, 0, 0},  // KSU 3: USEG, then kernel rules
        {0xFFFFFFFF80000000ull, kKsu3, true, 0xFFFFFFFF80000000ull, 0xFFFFFFFF80000000ull, 0, 1, 0x80},
        {0x80000000, kKsu3 | 0xE0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SegmentDescriptor* s = vr4300_segment_lookup(c.address, c.status);
        // Stops the test at the first wrong hit or miss, so a null descriptor gets past this line
        // only in rows that expect none. The zeros in those rows are never compared.
        ASSERT_EQ(s != nullptr, c.found) << std::hex << c.address << " status " << c.status;
        if (!s) continue;
        EXPECT_TRUE(vr4300_segment_holds(s, c.address));
        EXPECT_EQ(s->start, c.start) << std::hex << c.address;
        EXPECT_EQ(s->offset, c.offset) << std::hex << c.address;
        EXPECT_EQ(s->mapped, c.mapped) << std::hex << c.address;
        EXPECT_EQ(s->cached, c.cached) << std::hex << c.address;
        EXPECT_EQ(s->refill_bit, c.refill) << std::hex << c.address;
    }
}

TEST(TlbSegments, EmptySegmentHoldsNoAddress) {
    // Takes both ends of the 64-bit range, where a range check on unsigned values is most likely
    // to wrap.
    for (u64 a : {0ull, 1ull, 2ull, 0xFFFFFFFFFFFFFFFFull}) EXPECT_FALSE(vr4300_segment_holds(&EmptySegment, a));
}
