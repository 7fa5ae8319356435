// Loads and stores of every width and alignment, cached and uncached, against a byte-wise model of the
// containers: a plain load reads the bytes from its address to the end of its container (the doubleword
// when cached or for LD, the word when uncached) with zeros beyond; a plain store writes the bytes of its
// word container (SD: the whole aligned doubleword); the left/right forms move the bytes up to the
// boundary of their word or doubleword.
#include <gtest/gtest.h>

#include <array>

#include "support/vr4300_harness.h"

namespace {

// Each test here patches one instruction into the program "single", seeds RDRAM with a known byte
// pattern, runs until the processor idles and compares a register or memory with a prediction. For
// the integer loads and stores the prediction comes from model_load and model_store, which work on
// a small copy of RDRAM filled by the same pattern function, so model and machine start out equal.
// The program takes the value of t1, the base address in a0 and the Status word from fixed RDRAM
// slots, which must be filled before run. Every case gets a harness of its own, so no cache or
// register state carries over.
constexpr u32 kT1 = 9, kA0 = 4;
constexpr u32 kData = 0x2000;    // physical address of the doubleword under test
// The window runs from 0x1FF0 to 0x201F, 16 bytes before the doubleword under test and 24 after
// it, so a stray write next to the container shows up too.
constexpr u32 kWindow = 0x1FF0;  // the bytes the model and the memory are compared over
constexpr u32 kWindowSize = 0x30;
constexpr u64 kRtPreset = 0xF0E1D2C3B4A59687;

// The factor 37 is odd, so no two bytes of the window are equal and a byte fetched from the wrong
// address cannot match by chance. The doubleword at 0x2000 reads 0B 30 55 7A 9F C4 E9 0E.
u8 pattern(u32 address) { return static_cast<u8>(address * 37 + 11); }

// The values are the primary opcodes and go into mips_i unchanged. The enum is unscoped so that
// they convert to the u32 the helpers take.
enum Op : u32 {
    LDL = 26,
    LDR = 27,
    LB = 32,
    LH = 33,
    LWL = 34,
    LW = 35,
    LBU = 36,
    LHU = 37,
    LWR = 38,
    LWU = 39,
    SB = 40,
    SH = 41,
    SWL = 42,
    SW = 43,
    SDL = 44,
    SDR = 45,
    SWR = 46,
    LD = 55,
    SD = 63,
};

using Memory = std::array<u8, kWindowSize>;
// The address must lie inside the window, as the index is not checked.
u8& at(Memory& m, u32 address) { return m[address - kWindow]; }

// Bytes at or past container_end count as zero and are not read; ~0u means no limit. Four bytes
// from 0x2002 with the end at 0x2004 give 0x557A0000, with the end at 0x2008 0x557A9FC4.
u64 big_endian(const Memory& m, u32 address, u32 count, u32 container_end) {
    u64 v = 0;
    for (u32 i = 0; i < count; ++i) {
        u32 a = address + i;
        v = (v << 8) | (a < container_end ? m[a - kWindow] : 0);
    }
    return v;
}

Memory initial_memory() {
    Memory m;
    for (u32 i = 0; i < kWindowSize; ++i) m[i] = pattern(kWindow + i);
    return m;
}

// Moves the sign bit up to bit 63 and shifts back arithmetically, which also discards whatever was
// above it. `bits` must be 1 to 64.
u64 sign_extend(u64 v, u32 bits) {
    return bits == 64 ? v : static_cast<u64>(static_cast<i64>(v << (64 - bits)) >> (64 - bits));
}
// LDR at offset 7 asks for 64 bits, and shifting a 64-bit value by 64 is undefined, hence the
// separate case.
u64 low_bits(u32 n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

u64 model_load(u32 op, u32 a, bool cached, const Memory& m, u64 rt) {
    u32 j = a & 3, k = a & 7;
    switch (op) {
        // At 0x2001 the bytes 30 55 7A move up by 8 and the low byte 0x87 of rt stays: 0x30557A87.
        case LWL: return sign_extend((big_endian(m, a, 4 - j, ~0u) << (8 * j)) | (rt & low_bits(8 * j)), 32);
        case LWR: {
            u64 v = big_endian(m, a & ~3u, j + 1, ~0u);
            // Only at j = 3 is the whole word replaced and the result sign-extended. Otherwise the
            // rest of rt survives, upper word included: at 0x2001 the preset becomes
            // 0xF0E1D2C3B4A50B30.
            return j == 3 ? sign_extend(v, 32) : (rt & ~low_bits(8 * (j + 1))) | v;
        }
        case LDL: return (big_endian(m, a, 8 - k, ~0u) << (8 * k)) | (rt & low_bits(8 * k));
        case LDR: return (rt & ~low_bits(8 * (k + 1))) | big_endian(m, a & ~7u, k + 1, ~0u);
        default: break;
    }
    u32 size = op == LD ? 8 : op == LB || op == LBU ? 1 : op == LH || op == LHU ? 2 : 4;
    u32 container = (op == LD || cached) ? 8 : 4;
    // The end is that of the container holding `a`, so an access crossing it is cut off, not
    // continued in the next one. LH at 0x2003 gives 0x7A9F cached but 0x7A00 uncached.
    u64 v = big_endian(m, a, size, (a & ~(container - 1)) + container);
    bool is_signed = op == LB || op == LH || op == LW;
    return is_signed ? sign_extend(v, size * 8) : v;
}

// The result goes out through `m` because FAIL() returns from the function and so needs a void
// one.
void model_store(u32 op, u32 a, u64 rt, Memory& m) {
    u32 j = a & 3, k = a & 7;
    auto byte_of = [](u64 v, u32 shift) { return static_cast<u8>(v >> shift); };
    switch (op) {
        case SB: at(m, a) = byte_of(rt, 0); break;
        case SH:
        case SW: {
            u32 size = op == SH ? 2 : 4;
            // The j + i < 4 test drops the bytes past the word, for cached stores as well. SW at
            // 0x2003 writes just 0xB4, the top byte of the low word of rt.
            for (u32 i = 0; i < size && j + i < 4; ++i) at(m, a + i) = byte_of(rt, 8 * (size - 1 - i));
            break;
        }
        case SD:
            for (u32 i = 0; i < 8; ++i) at(m, (a & ~7u) + i) = byte_of(rt, 56 - 8 * i);
            break;
        case SWL:
            // The left forms start at the most significant byte: at 0x2001 this writes B4 A5 96.
            for (u32 i = 0; i < 4 - j; ++i) at(m, a + i) = byte_of(rt, 24 - 8 * i);
            break;
        case SWR:
            // The right forms end with the least significant byte at `a`: at 0x2001 this writes 96
            // 87 from 0x2000 on.
            for (u32 i = 0; i <= j; ++i) at(m, (a & ~3u) + i) = byte_of(rt, 8 * (j - i));
            break;
        case SDL:
            for (u32 i = 0; i < 8 - k; ++i) at(m, a + i) = byte_of(rt, 56 - 8 * i);
            break;
        case SDR:
            for (u32 i = 0; i <= k; ++i) at(m, (a & ~7u) + i) = byte_of(rt, 8 * (k - i));
            break;
        default: FAIL() << "not a store";
    }
}

// `iw` must use a0 as its base and t1 as its data register, since those are the two registers
// prepared here.
Vr4300Harness run_access(u32 iw, u64 vaddr, u64 rt, u64 status = 0x00400006) {
    std::vector<u8> program = load_program("vr4300/programs/single");
    patch_after_marker(program, 0, iw);
    Vr4300Harness h(program, false);
    for (u32 a = kWindow; a < kWindow + kWindowSize; ++a) h.device()->ri.rdram[a] = pattern(a);
    h.set_rdram_doubleword(0x1008, rt);
    h.set_rdram_doubleword(0x1028, vaddr);
    h.set_rdram_doubleword(0x1030, status);
    h.run(20'000);
    return h;
}

const char* name_of(u32 op) {
    switch (op) {
        case LDL: return "LDL";
        case LDR: return "LDR";
        case LB: return "LB";
        case LH: return "LH";
        case LWL: return "LWL";
        case LW: return "LW";
        case LBU: return "LBU";
        case LHU: return "LHU";
        case LWR: return "LWR";
        case LWU: return "LWU";
        case SB: return "SB";
        case SH: return "SH";
        case SWL: return "SWL";
        case SW: return "SW";
        case SDL: return "SDL";
        case SDR: return "SDR";
        case SWR: return "SWR";
        case LD: return "LD";
        case SD: return "SD";
    }
    return "?";
}

TEST(Vr4300LoadStore, LoadsOfEveryWidthAndAlignmentMatchTheModel) {
    const Memory memory = initial_memory();
    for (u32 op : {LB, LBU, LH, LHU, LW, LWU, LWL, LWR, LD, LDL, LDR}) {
        for (bool cached : {true, false}) {
            for (u32 offset = 0; offset < 8; ++offset) {
                u32 a = kData + offset;
                // Both segments map to the same physical address, so only the caching differs
                // between the two runs.
                u64 vaddr = (cached ? 0xFFFFFFFF80000000 : 0xFFFFFFFFA0000000) | a;
                Vr4300Harness h = run_access(mips_i(op, kA0, kT1, 0), vaddr, kRtPreset);
                ASSERT_TRUE(h.idle()) << h.dump();
                EXPECT_EQ(h.reg(kT1), model_load(op, a, cached, memory, kRtPreset))
                    << name_of(op) << " at +" << offset << (cached ? " cached" : " uncached");
            }
        }
    }
}

TEST(Vr4300LoadStore, StoresOfEveryWidthAndAlignmentMatchTheModel) {
    for (u32 op : {SB, SH, SW, SWL, SWR, SD, SDL, SDR}) {
        for (bool cached : {true, false}) {
            for (u32 offset = 0; offset < 8; ++offset) {
                u32 a = kData + offset;
                u64 vaddr = (cached ? 0xFFFFFFFF80000000 : 0xFFFFFFFFA0000000) | a;
                Memory expected = initial_memory();
                model_store(op, a, kRtPreset, expected);
                // The program writes the line back with Hit_Write_Back after a cached store.
                Vr4300Harness h = run_access(mips_i(op, kA0, kT1, 0), vaddr, kRtPreset);
                ASSERT_TRUE(h.idle()) << h.dump();
                // Comparing the whole window also catches bytes that the store should have left
                // alone.
                for (u32 i = 0; i < kWindowSize; ++i)
                    ASSERT_EQ(h.device()->ri.rdram[kWindow + i], expected[i])
                        << name_of(op) << " at +" << offset << (cached ? " cached" : " uncached") << ", byte "
                        << std::hex << kWindow + i << "\n"
                        << h.dump_memory(kWindow, kWindowSize);
            }
        }
    }
}

// Coprocessor 1 loads and stores with FR clear pair the odd registers with the upper halves of the even
// ones; with FR set every register stands alone.
TEST(Vr4300LoadStore, Cop1LoadsAndStoresFollowTheRegisterPairing) {
    // The two words differ only in bit 26, FR. Both set bit 29, CU1, which the default Status of
    // run_access leaves clear.
    constexpr u64 kFr0 = 0x20400006, kFr1 = 0x24400006;
    constexpr u64 kF2 = 0x1122334455667788, kF3 = 0x99AABBCCDDEEFF00;
    constexpr u32 kLwc1 = 49, kLdc1 = 53, kSwc1 = 57, kSdc1 = 61;
    const u64 word = big_endian(initial_memory(), kData, 4, ~0u);
    const u64 dword = big_endian(initial_memory(), kData, 8, ~0u);
    // The one instruction `opcode` with register ft, base a0 = kData, run under the Status word `status`.
    auto run_one = [&](u32 opcode, u32 ft, u64 status) {
        std::vector<u8> program = load_program("vr4300/programs/single");
        patch_after_marker(program, 0, mips_i(opcode, kA0, ft, 0));
        Vr4300Harness h(program, false);
        for (u32 a = kWindow; a < kWindow + kWindowSize; ++a) h.device()->ri.rdram[a] = pattern(a);
        h.vr()->regs[kRegFpr + 2] = kF2;
        h.vr()->regs[kRegFpr + 3] = kF3;
        h.set_rdram_doubleword(0x1028, 0xFFFFFFFF80000000 | kData);
        h.set_rdram_doubleword(0x1030, status);
        h.run(20'000);
        return h;
    };

    // `reg` is the FPR whose full 64 bits are checked, which is not always ft: with FR=0 a load to
    // f3 shows in f2, as 0x0B30557A55667788.
    struct LoadCase {
        const char* name;
        u32 opcode, ft;
        u64 status;
        u32 reg;
        u64 expected;
    };
    const LoadCase loads[] = {
        {"LWC1 f3, FR=0: upper half of f2", kLwc1, 3, kFr0, 2, (word << 32) | (kF2 & 0xFFFFFFFF)},
        {"LWC1 f2, FR=0: lower half of f2", kLwc1, 2, kFr0, 2, (kF2 & 0xFFFFFFFF00000000) | word},
        {"LWC1 f3, FR=1", kLwc1, 3, kFr1, 3, word},
        {"LDC1 f2", kLdc1, 2, kFr0, 2, dword},
    };
    for (const LoadCase& c : loads) {
        Vr4300Harness h = run_one(c.opcode, c.ft, c.status);
        ASSERT_TRUE(h.idle()) << c.name << "\n" << h.dump();
        EXPECT_EQ(h.reg(kRegFpr + c.reg), c.expected) << c.name;
    }

    // SWC1 writes the word at kData, the upper half of the big-endian doubleword, so the lower
    // half keeps its pattern 0x9FC4E90E. For f2 with FR=0 that makes 0x556677889FC4E90E.
    struct StoreCase {
        const char* name;
        u32 opcode, ft;
        u64 status;
        u64 expected;  // the doubleword at kData afterwards
    };
    const StoreCase stores[] = {
        {"SWC1 f3, FR=0: upper half of f2", kSwc1, 3, kFr0, (kF2 & 0xFFFFFFFF00000000) | (dword & 0xFFFFFFFF)},
        {"SWC1 f2, FR=0", kSwc1, 2, kFr0, (kF2 << 32) | (dword & 0xFFFFFFFF)},
        {"SWC1 f3, FR=1", kSwc1, 3, kFr1, (kF3 << 32) | (dword & 0xFFFFFFFF)},
        {"SDC1 f2", kSdc1, 2, kFr0, kF2},
    };
    for (const StoreCase& c : stores) {
        Vr4300Harness h = run_one(c.opcode, c.ft, c.status);
        ASSERT_TRUE(h.idle()) << c.name << "\n" << h.dump();
        EXPECT_EQ(h.rdram_doubleword(kData), c.expected) << c.name << std::hex << " got " << h.rdram_doubleword(kData);
    }
}

// No segment holds 0x0000000080000000 in kernel mode with KX clear, and there is no address-error
// exception: a load merges 0 into its merge base, a store is dropped, a cache operation does nothing.
TEST(Vr4300LoadStore, AccessOutsideEverySegmentIsOrderly) {
    // The upper 32 bits are zero; the cached segment the other tests use needs them all ones. The
    // low bits still name kData, so an access that ignored the upper half would hit the window and
    // be noticed.
    constexpr u64 kNowhere = 0x0000000080000000 | kData;
    struct Case {
        const char* name;
        u32 iw;
        u64 t1;
    };
    // LWL uses offset 1 so that one byte of t1 is merged: zeros fill the upper three bytes of the
    // word and 0x87 remains.
    const Case cases[] = {
        {"LW", mips_i(LW, kA0, kT1, 0), 0},
        {"LWL keeps its merge base", mips_i(LWL, kA0, kT1, 1), kRtPreset & 0xFF},
        {"SW", mips_i(SW, kA0, kT1, 0), kRtPreset},
        {"CACHE Index_Write_Back_Invalidate", mips_i(47, kA0, 0x01, 0), kRtPreset},
    };
    for (const Case& c : cases) {
        Vr4300Harness h = run_access(c.iw, kNowhere, kRtPreset);
        ASSERT_TRUE(h.idle()) << c.name << "\n" << h.dump();
        EXPECT_EQ(h.reg(kT1), c.t1) << c.name;
        for (u32 a = kWindow; a < kWindow + kWindowSize; ++a)
            ASSERT_EQ(h.device()->ri.rdram[a], pattern(a)) << c.name << std::hex << " at " << a;
    }
}

}  // namespace
