// Cycle costs, each measured as the difference between two runs of one program that differ in one word.
#include <gtest/gtest.h>

#include "support/vr4300_harness.h"

namespace {

constexpr u32 kNop = 0;
constexpr u32 kT0 = 8, kT1 = 9, kT2 = 10, kT3 = 11, kT9 = 25, kA0 = 4;

u64 cycles_with(const char* path, bool boot_rom, u32 word, unsigned words_after = 1) {
    std::vector<u8> program = load_program(path);
    patch_after_marker(program, 0, word, words_after);
    Vr4300Harness h(program, boot_rom);
    u64 cycles = h.run(100'000);
    EXPECT_TRUE(h.idle()) << path << "\n" << h.dump();
    return cycles;
}

i64 delta(const char* path, bool boot_rom, u32 word, u32 baseline, unsigned words_after = 1) {
    return static_cast<i64>(cycles_with(path, boot_rom, word, words_after)) -
           static_cast<i64>(cycles_with(path, boot_rom, baseline, words_after));
}

TEST(Vr4300Timing, InstructionCostsAgainstANop) {
    struct Case {
        const char* name;
        u32 word;
        i64 extra;
    };
    const Case cases[] = {
        {"DIV", mips_r(26, kT0, kT1, 0), 37},
        {"DIVU", mips_r(27, kT0, kT1, 0), 37},
        {"DDIV", mips_r(30, kT0, kT1, 0), 69},
        {"DMULT", mips_r(28, kT0, kT1, 0), 8},
        {"MULT", mips_r(24, kT0, kT1, 0), 0},
        {"load miss", mips_i(35, kT9, kT2, 0x1400), 46},
        {"load miss over the dirty line", mips_i(35, kT9, kT2, 0x3000), 46},
        {"store miss", mips_i(43, kT9, kT1, 0x1400), 47},
        {"uncached load", mips_i(35, kA0, kT2, 0), 39},
        {"uncached store", mips_i(43, kA0, kT1, 0), 39},
        {"cached load after a store", mips_i(35, kT9, kT2, 0x1000), 1},
        {"Hit_Write_Back of a dirty line", mips_i(47, kT9, 0x19, 0x1000), 44},
        {"Hit_Write_Back of a line not cached", mips_i(47, kT9, 0x19, 0x1600), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(delta("vr4300/programs/timing_ops", false, c.word, kNop), c.extra) << c.name;
}

TEST(Vr4300Timing, LoadUseInterlock) {
    // The load sits after the marker; the word after it reads the loaded register or another one.
    auto run = [](u32 reader, u64 sum) {
        std::vector<u8> program = load_program("vr4300/programs/timing_ops");
        patch_after_marker(program, 0, mips_i(35, kT9, kT2, 0x1000), 1);
        patch_after_marker(program, 0, reader, 2);
        Vr4300Harness h(program, false);
        u64 cycles = h.run(100'000);
        EXPECT_TRUE(h.idle());
        EXPECT_EQ(h.reg(kT3), sum);  // the reader sees the loaded 7
        return static_cast<i64>(cycles);
    };
    i64 reads_rs = run(mips_r(33, kT2, kT0, kT3), 107);    // addu t3, t2, t0
    i64 reads_rt = run(mips_r(33, kT1, kT2, kT3), 14);     // addu t3, t1, t2
    i64 independent = run(mips_r(33, kT1, kT1, kT3), 14);  // addu t3, t1, t1
    EXPECT_EQ(reads_rs - independent, 1);
    EXPECT_EQ(reads_rt - independent, 1);
}

TEST(Vr4300Timing, InstructionFetches) {
    // The programs as assembled branch over the extra code; with the branch replaced by a NOP they run it.
    auto as_assembled = [](const char* path) {
        std::vector<u8> program = load_program(path);
        for (size_t at = 0; at + 8 <= program.size(); at += 4)
            if (load_be32(&program[at]) == kPatchMarker) return load_be32(&program[at + 4]);
        ADD_FAILURE() << "no marker in " << path;
        return 0u;
    };
    // Eight more instructions in a line that misses: 8 + 48 stall cycles + 1 cycle in which only IC runs.
    const char* icache = "vr4300/programs/timing_icache";
    EXPECT_EQ(delta(icache, false, kNop, as_assembled(icache)), 8 + 49);
    // One more instruction fetched uncached from the boot ROM.
    const char* uncached = "vr4300/programs/timing_uncached";
    EXPECT_EQ(delta(uncached, true, kNop, as_assembled(uncached)), 40);
}

}  // namespace
