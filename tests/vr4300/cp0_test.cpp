// CP0 moves, Count and Compare, ERET, and a fetch that leaves every address segment.
#include <gtest/gtest.h>

#include "support/vr4300_harness.h"

namespace {

TEST(Vr4300Cp0, MovesCountCompareAndEret) {
    Vr4300Harness h = Vr4300Harness::rdram("vr4300/programs/cp0_moves");
    h.run(20'000);
    ASSERT_TRUE(h.idle()) << h.dump();
    EXPECT_EQ(h.reg(16), 100u);                                // s0: MTC0 Count then MFC0 at once
    EXPECT_EQ(h.reg(18) >> 31, 1u);                            // s2: DMFC0 gives bit 31 set, zero-extended
    EXPECT_EQ(h.reg(19) >> 31, 0x1FFFFFFFFu);                  // s3: MFC0 sign-extends it
    EXPECT_EQ(h.reg(20), 0u);                                  // s4: TagHi
    EXPECT_EQ(h.reg(21), 0u);                                  // s5: ParityError
    EXPECT_EQ(h.reg(22), 0u);                                  // s6: PRId
    EXPECT_EQ(h.reg(23), 0x0FFFFFC0u);                         // s7: TagLo through its mask
    EXPECT_EQ(h.reg(12) & kCauseCompareLine, 0u) << h.dump();  // t4
    EXPECT_NE(h.reg(13) & kCauseCompareLine, 0u) << h.dump();  // t5
    EXPECT_EQ(h.reg(14) & kCauseCompareLine, 0u) << h.dump();  // t6
    EXPECT_EQ(h.reg(3), 0u) << "the word after ERET ran";
    EXPECT_EQ(h.reg(5), 0x00400002u);  // a1: Status with ERL cleared, EXL still set
}

TEST(Vr4300Cp0, CompareMatchRaisesIp7WithinTwoCycles) {
    Vr4300Harness h = Vr4300Harness::boot_rom("vr4300/programs/count_at_reset");
    h.step(10);
    u64 count = h.cp0(Cp0::Count) >> 1;
    h.vr()->regs[kRegCp0 + Cp0::Compare] = count + 1;
    cause_clear_bits(h.vr(), kCauseCompareLine);  // Compare 0 matched the count of 0 at the start
    EXPECT_EQ(h.cp0(Cp0::Cause) & kCauseCompareLine, 0u);
    h.step(2);
    EXPECT_NE(h.cp0(Cp0::Cause) & kCauseCompareLine, 0u);
}

// There is no address-error exception: a fetch outside every segment of the mode stops the processor
// with one message, and its cycle goes on counting.
TEST(Vr4300Cp0, FetchOutsideEverySegmentStopsTheProcessor) {
    constexpr u32 kT0 = 8;
    struct Case {
        const char* name;
        std::vector<u32> words;  // after the marker
        u64 status;
    };
    const Case cases[] = {
        // ori t0, zero, 0x8000; dsll t0, t0, 16; jr t0: 0x0000000080000000 lies beyond USEG
        {"jump", {mips_i(13, 0, kT0, 0x8000), mips_r(56, 0, kT0, kT0, 16), mips_r(8, kT0, 0, 0)}, 0x00400006},
        // user mode reaches only USEG, so the Status write itself leaves the pc behind
        {"Status write", {0}, 0x10},
    };
    for (const Case& c : cases) {
        std::vector<u8> program = load_program("vr4300/programs/single");
        for (unsigned i = 0; i < c.words.size(); ++i) patch_after_marker(program, 0, c.words[i], i + 1);
        Vr4300Harness h(program, false);
        h.set_rdram_doubleword(0x1030, c.status);
        testing::internal::CaptureStdout();
        h.step(5000);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(h.reg(kRegResumeSlot), kResumeStopped) << c.name << "\n" << h.dump();
        EXPECT_NE(out.find("lies in no address segment"), std::string::npos) << c.name << ": " << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << c.name << ": one line, got " << out;
        u64 count = h.cp0(Cp0::Count);
        h.step(100);
        EXPECT_EQ(h.cp0(Cp0::Count), count + 100) << c.name;
    }
}

}  // namespace
