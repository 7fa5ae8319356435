// The MIPS III address map as the VR4300 sees it in each operating mode.
#include <array>

#include "vr4300/tlb.h"

namespace {

constexpr u8 kKx = 0x80, kSx = 0x40, kUx = 0x20;

constexpr SegmentDescriptor kUseg{0, 0x80000000ull, 0, kUx, 1, 1};
constexpr SegmentDescriptor kXuseg{0, 0x10000000000ull, 0, kUx, 1, 1};
constexpr SegmentDescriptor kXsseg{0x4000000000000000ull, 0x10000000000ull, 0, kSx, 1, 1};
constexpr SegmentDescriptor kXkseg{0xC000000000000000ull, 0x10000000000ull, 0, kKx, 1, 1};
constexpr SegmentDescriptor kCkseg0{0xFFFFFFFF80000000ull, 0x20000000, 0xFFFFFFFF80000000ull, kKx, 0, 1};
constexpr SegmentDescriptor kCkseg1{0xFFFFFFFFA0000000ull, 0x20000000, 0xFFFFFFFFA0000000ull, kKx, 0, 0};
constexpr SegmentDescriptor kCksseg{0xFFFFFFFFC0000000ull, 0x20000000, 0, kKx, 1, 1};
constexpr SegmentDescriptor kCkseg3{0xFFFFFFFFE0000000ull, 0x20000000, 0, kKx, 1, 1};

constexpr SegmentDescriptor xkphys_window(u64 n) {
    const u64 start = 0x8000000000000000ull + n * 0x0800000000000000ull;
    return {start, 0x100000000ull, start, kKx, 0, static_cast<u8>(n == 2 ? 0 : 1)};
}
constexpr SegmentDescriptor kXkphys[8] = {xkphys_window(0), xkphys_window(1), xkphys_window(2), xkphys_window(3),
                                          xkphys_window(4), xkphys_window(5), xkphys_window(6), xkphys_window(7)};
constexpr const SegmentDescriptor* kCompatibility[4] = {&kCkseg0, &kCkseg1, &kCksseg, &kCkseg3};

// Status & 0xFF -> the user segment. Kernel mode when EXL or ERL is set or KSU is 0, supervisor for
// KSU 1, user for KSU 2; the 64-bit XUSEG when the mode's KX, SX or UX bit is set. KSU 3 (with EXL and
// ERL clear) names no mode and keeps the 32-bit USEG.
constexpr std::array<const SegmentDescriptor*, 256> make_user_segment_table() {
    std::array<const SegmentDescriptor*, 256> table{};
    for (u32 s = 0; s < 256; ++s) {
        const u32 ksu = (s >> 3) & 3;
        u32 mode_bit = 0;
        if ((s & 6) != 0 || ksu == 0) {
            mode_bit = kKx;
        } else if (ksu == 1) {
            mode_bit = kSx;
        } else if (ksu == 2) {
            mode_bit = kUx;
        }
        table[s] = (s & mode_bit) ? &kXuseg : &kUseg;
    }
    return table;
}
constexpr std::array<const SegmentDescriptor*, 256> UserSegmentTable = make_user_segment_table();

}  // namespace

const SegmentDescriptor EmptySegment{1, 0, 0, 0, 0, 0};

const SegmentDescriptor* vr4300_segment_lookup(u64 address, u64 status) {
    const SegmentDescriptor* user = UserSegmentTable[status & 0xFF];
    if (address < user->length) return user;
    const u64 mode = status & 0x1E;
    if (mode == 0x10) return nullptr;  // user mode reaches nothing else
    if ((address >> 40) == 0x400000) return &kXsseg;
    if (mode == 0x08) return vr4300_segment_holds(&kCksseg, address) ? &kCksseg : nullptr;
    // Kernel mode: the 64-bit kernel segments are reachable whatever KX says.
    if (address >= 0xFFFFFFFF80000000ull) return kCompatibility[(address >> 29) & 3];
    if (address >= 0x8000000000000000ull && address < 0xC00000FF80000000ull) {
        const u64 n = (address >> 59) & 15;
        const SegmentDescriptor* segment = n < 8 ? &kXkphys[n] : &kXkseg;
        return vr4300_segment_holds(segment, address) ? segment : nullptr;
    }
    return nullptr;
}
