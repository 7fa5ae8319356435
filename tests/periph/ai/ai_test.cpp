#include <gtest/gtest.h>

#include <stdexcept>

#include "core/mi.h"
#include "support/machine.h"
#include "support/null_host.h"

namespace {

constexpr u32 AI_DRAM_ADDR = 0x04500000;
constexpr u32 AI_LEN = 0x04500004;
constexpr u32 AI_CONTROL = 0x04500008;
constexpr u32 AI_STATUS = 0x0450000C;
constexpr u32 AI_DACRATE = 0x04500010;
constexpr u32 AI_BITRATE = 0x04500014;

// Headless, and with the null host's sound output unless `noaudio`.
MachineConfig ai_config(bool noaudio) {
    MachineConfig config = headless_config();
    config.noaudio = noaudio;
    return config;
}

struct AiMachine : BusMachine {
    explicit AiMachine(bool noaudio = true) : BusMachine(ai_config(noaudio)) {}
    bool interrupt() const { return raised(MiInterruptBit::AI); }
    // Clocks RCP cycles until the AI interrupt rises (at most `limit`); returns the cycles it took.
    u64 run_until_interrupt(u64 limit) {
        for (u64 cycle = 1; cycle <= limit; ++cycle) {
            ai_buffer_done_event(&d->ai);
            if (interrupt()) return cycle;
        }
        return 0;
    }
    void queue(u32 address, u32 length) {
        store(AI_DRAM_ADDR, address);
        store(AI_LEN, length);
    }
};

}  // namespace

TEST(Ai, SampleRateAndBufferTimeFollowDacrate) {
    struct Case {
        u32 dacrate;
        u32 rate;
    };
    const Case cases[] = {{1521, 31985}, {0x3FFF, 2971}, {0, 48681812}, {0xFFFFFFFF, 2971}};
    for (const Case& c : cases) EXPECT_EQ(ai_sample_rate(c.dacrate), c.rate) << c.dacrate;
    EXPECT_EQ(ai_buffer_cycles(0x1000, 31985), 1997029u);
    EXPECT_EQ(ai_buffer_cycles(8, 31985), 0u);
}

TEST(Ai, OneBufferPlaysAndInterruptsAfterItsTime) {
    AiMachine m;
    m.store(AI_DACRATE, 1521);
    m.queue(0x100000, 0x1000);
    EXPECT_EQ(m.load(AI_STATUS), 0x40000000u);
    EXPECT_EQ(m.load(AI_LEN), 0u) << "AI_LEN reads 0 unless two buffers wait";
    EXPECT_EQ(m.d->ai.countdown, 1997029u);
    EXPECT_EQ(m.run_until_interrupt(3000000), 1997030u);
    EXPECT_EQ(m.load(AI_STATUS), 0u);
    EXPECT_EQ(m.d->ai.queue_count, 0u);
    // Acknowledging leaves the status as it is.
    m.store(AI_STATUS, 0xFFFFFFFF);
    EXPECT_FALSE(m.interrupt());
    EXPECT_EQ(m.load(AI_STATUS), 0u);
}

TEST(Ai, TheSecondBufferWaitsAndAThirdIsRefused) {
    AiMachine m;
    m.store(AI_DACRATE, 1521);
    m.queue(0x1000, 0x1000);
    m.queue(0x2000, 0x808);
    EXPECT_EQ(m.load(AI_STATUS), 0xC0000001u);
    EXPECT_EQ(m.load(AI_LEN), 0x808u);
    m.queue(0x3000, 0x10);
    EXPECT_EQ(m.load(AI_LEN), 0x10u);
    EXPECT_EQ(m.d->ai.queue_count, 2u);
    EXPECT_EQ(m.d->ai.countdown, 1997029u) << "the first buffer's time is untouched";

    // The first ends: interrupt, full clears, busy stays, the second starts with its own time.
    EXPECT_EQ(m.run_until_interrupt(3000000), 1997030u);
    EXPECT_EQ(m.load(AI_STATUS), 0x40000000u);
    EXPECT_EQ(m.d->ai.countdown, ai_buffer_cycles(0x808, 31985));
    EXPECT_EQ(m.d->ai.queue[m.d->ai.read_index].address, 0x2000u);
    m.store(AI_STATUS, 0);
    EXPECT_EQ(m.run_until_interrupt(3000000), ai_buffer_cycles(0x808, 31985) + 1);
    EXPECT_EQ(m.load(AI_STATUS), 0u);
    EXPECT_EQ(m.d->ai.queue_count, 0u);
}

TEST(Ai, EmptyAndShortestBuffers) {
    // A length below 8 masks to 0: the buffer is done during the write itself.
    for (u32 length : {0u, 7u}) {
        AiMachine m;
        m.queue(0x1000, length);
        EXPECT_TRUE(m.interrupt()) << length;
        EXPECT_EQ(m.load(AI_STATUS), 0u);
        EXPECT_EQ(m.d->ai.queue_count, 0u);
    }
    // Eight bytes play for no time: the interrupt comes on the next RCP cycle.
    AiMachine m;
    m.queue(0x1000, 8);
    EXPECT_FALSE(m.interrupt());
    EXPECT_EQ(m.run_until_interrupt(10), 1u);
    // An empty buffer queued behind a playing one ends as soon as it starts.
    AiMachine n;
    n.queue(0x1000, 8);
    n.queue(0x2000, 0);
    EXPECT_EQ(n.run_until_interrupt(10), 1u);
    EXPECT_EQ(n.d->ai.queue_count, 0u);
    EXPECT_EQ(n.load(AI_STATUS), 0u);
}

TEST(Ai, WritesAreMaskedPerRegister) {
    struct Case {
        u32 address;
        u32 stored;
    };
    const Case cases[] = {
        {AI_DRAM_ADDR, 0x00FFFFF8}, {AI_CONTROL, 0xFFFFFFFF}, {AI_DACRATE, 0x3FFF}, {AI_BITRATE, 0xF}};
    AiMachine m;
    for (const Case& c : cases) {
        m.store(c.address, 0xFFFFFFFF);
        EXPECT_EQ(m.load(c.address), c.stored) << std::hex << c.address;
    }
    // A byte-lane write replaces the whole word with the lanes as the bus passes them.
    bus_store_word_masked(m.d, AI_DACRATE, 0x00000012, 0x000000FF);
    EXPECT_EQ(m.load(AI_DACRATE), 0x12u);
    m.queue(0x1000, 0xFFFFFFFF);
    m.queue(0x1000, 0xFFFFFFFF);
    EXPECT_EQ(m.load(AI_LEN), 0x0003FFF8u);
}

TEST(Ai, EachStartingBufferGoesToTheOutputAsFarAsRdramReaches) {
    struct Case {
        u32 address, length;
        u32 submitted;  // bytes handed to the output; 0: no submit at all
    };
    const Case cases[] = {
        {0x2000, 0x100, 0x100},
        {kRdramSize - 8, 24, 8},  // the part before RDRAM's end
        {0xFFFFF8, 8, 0},         // the AI's 24-bit address, wholly outside RDRAM
    };
    for (const Case& c : cases) {
        null_host = NullHost{};
        AiMachine m(false);
        EXPECT_EQ(null_host.audio_opens, 1u);
        m.store(AI_DACRATE, 1521);
        m.queue(c.address, c.length);
        EXPECT_EQ(m.load(AI_STATUS), 0x40000000u) << "the buffer plays whatever the output gets";
        EXPECT_EQ(null_host.audio_submits, c.submitted ? 1u : 0u) << c.address;
        if (!c.submitted) continue;
        EXPECT_EQ(null_host.samples, m.rdram() + c.address);
        EXPECT_EQ(null_host.length, c.submitted);
        EXPECT_EQ(null_host.rate, 31985u);
    }
}

TEST(Ai, NoBufferGoesToTheOutputAfterAnErrorOrWithoutAudio) {
    null_host = NullHost{};
    null_host.audio_error = true;
    AiMachine m(false);
    m.store(AI_DACRATE, 1521);
    m.queue(0x2000, 0x100);
    EXPECT_EQ(null_host.audio_submits, 1u);
    EXPECT_EQ(m.d->ai.audio_disabled, 1);
    m.queue(0x3000, 0x100);
    EXPECT_EQ(m.run_until_interrupt(3000000), ai_buffer_cycles(0x100, 31985) + 1) << "the timing goes on";
    EXPECT_EQ(m.d->ai.queue_count, 1u) << "the second buffer has started";
    EXPECT_EQ(null_host.audio_submits, 1u);

    null_host = NullHost{};
    AiMachine quiet(true);  // -noaudio never opens the output
    quiet.queue(0x2000, 0x100);
    EXPECT_EQ(null_host.audio_opens, 0u);
    EXPECT_EQ(null_host.audio_submits, 0u);
}

TEST(Ai, AnOutputThatCannotOpenFailsConstruction) {
    null_host = NullHost{};
    null_host.audio_open_fails = true;
    testing::internal::CaptureStdout();
    EXPECT_THROW(make_device(ai_config(false)), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to create a device.\n");
    EXPECT_EQ(null_host.audio_opens, 1u);
}
