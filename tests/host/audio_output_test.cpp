#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/device.h"
#include "host/audio.h"
#include "host/audio_api.h"
#include "support/machine.h"

namespace {

// A stand-in for the sound library: it logs every call, hands out buffer and source names from a
// counter, and answers the processed-buffer count and the error state as the test sets them.
struct FakeOpenAl {
    std::vector<std::string> calls;
    std::vector<u8> last_data;  // the bytes of the last buffer_data
    void* device = reinterpret_cast<void*>(0x1000);
    void* context = reinterpret_cast<void*>(0x2000);
    int processed = 2;
    int state = AudioConst::PLAYING;
    int error_at_check = -1;  // the get_error call (counting from 0) that reports an error
    int error_checks = 0;
    unsigned int next_name = 1;
    u32 clock = 0;
    u32 clock_step = 0;

    void log(const std::string& call) { calls.push_back(call); }
};

FakeOpenAl fake;

std::string names(int n, const unsigned int* v) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += ' ';
        s += std::to_string(v[i]);
    }
    return s;
}

const AudioApi kFakeApi = {
    [] {
        fake.log("get_error");
        return fake.error_checks++ == fake.error_at_check ? 0xA004 : AudioConst::NO_ERROR;
    },
    [](const char* name) {
        fake.log(name ? "open_device named" : "open_device");
        return fake.device;
    },
    [](void*) {
        fake.log("close_device");
        return true;
    },
    [](void*, const int* attributes) {
        fake.log(attributes ? "create_context with attributes" : "create_context");
        return fake.context;
    },
    [](void* context) {
        fake.log(context ? "make_current" : "make_current none");
        return true;
    },
    [](void*) { fake.log("destroy_context"); },
    [](int n, unsigned int* v) {
        for (int i = 0; i < n; ++i) v[i] = fake.next_name++;
        fake.log("gen_buffers" + names(n, v));
    },
    [](int n, const unsigned int* v) { fake.log("delete_buffers" + names(n, v)); },
    [](int n, unsigned int* v) {
        for (int i = 0; i < n; ++i) v[i] = fake.next_name++;
        fake.log("gen_sources" + names(n, v));
    },
    [](int n, const unsigned int* v) { fake.log("delete_sources" + names(n, v)); },
    [](unsigned int buffer, int format, const void* data, int size, int frequency) {
        const u8* bytes = static_cast<const u8*>(data);
        fake.last_data.assign(bytes, bytes + size);
        fake.log("buffer_data " + std::to_string(buffer) + " format " + std::to_string(format) + " size " +
                 std::to_string(size) + " at " + std::to_string(frequency));
    },
    [](unsigned int source, int n, const unsigned int* v) {
        fake.log("queue " + std::to_string(source) + ":" + names(n, v));
    },
    [](unsigned int source, int n, unsigned int* v) {
        // Processed buffers come back in queue order; the test only needs a name it can recognise.
        for (int i = 0; i < n; ++i) v[i] = 100;
        fake.log("unqueue " + std::to_string(source));
    },
    [](unsigned int source) { fake.log("play " + std::to_string(source)); },
    [](unsigned int source, int parameter, int* value) {
        if (parameter == AudioConst::BUFFERS_PROCESSED) {
            *value = fake.processed;
            fake.log("processed? " + std::to_string(source));
        } else {
            *value = fake.state;
            fake.log("state? " + std::to_string(source));
        }
    },
    [] { return fake.clock += fake.clock_step; },
};

class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakeOpenAl{};
        device = make_device();
        ai = &device->ai;
        ai->output.api = &kFakeApi;
    }
    // Opens the output against the fake and forgets the calls of opening.
    void open() {
        ASSERT_TRUE(audio_output_open(&ai->output));
        fake.calls.clear();
    }
    // Plays `length` bytes of RDRAM from `address`; `disabled` keeps what the output answered.
    std::vector<std::string> submit(u32 address, u32 length, u32 rate) {
        fake.calls.clear();
        disabled = audio_output_submit(&ai->output, device->ri.rdram + address, length, rate);
        return fake.calls;
    }

    DevicePtr device;
    AiDevice* ai = nullptr;
    bool disabled = false;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(AudioOutputTest, OpeningPrimesTwoSilentBuffersAndWaitsUntilBothHavePlayed) {
    fake.processed = 2;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(audio_output_open(&ai->output));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const Calls expected = {
        "get_error",
        "open_device",
        "create_context",
        "make_current",
        "gen_buffers 1 2",
        "get_error",
        "gen_sources 3",
        "get_error",
        "buffer_data 1 format 4355 size 8 at 31985",
        "buffer_data 2 format 4355 size 8 at 31985",
        "queue 3: 1 2",
        "play 3",
        "get_error",
        "processed? 3",
        "get_error",
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(ai->output.current_rate, 31985u);
    EXPECT_EQ(ai->output.fresh_buffers, 0u);
}

TEST_F(AudioOutputTest, EveryOpeningFailureReleasesWhatItMade) {
    struct Case {
        const char* what;
        bool no_device, no_context;
        int error_at_check;  // -1: none
        bool never_processed;
        std::string message;
        Calls tail;  // the calls after the failure was seen
    };
    // clang-format off
    const Case cases[] = {
        {"no device", true, false, -1, false, "Failed to open the OpenAL device.\n", {"open_device"}},
        {"no context", false, true, -1, false, "Failed to create an OpenAL context.\n",
         {"create_context", "close_device"}},
        {"buffers", false, false, 1, false, "", {"get_error", "make_current none", "destroy_context", "close_device"}},
        {"source", false, false, 2, false, "",
         {"get_error", "delete_buffers 1 2", "make_current none", "destroy_context", "close_device"}},
        {"priming", false, false, 3, false, "",
         {"get_error", "delete_sources 3", "delete_buffers 1 2", "make_current none", "destroy_context",
          "close_device"}},
        {"after priming", false, false, 4, false, "",
         {"get_error", "delete_sources 3", "delete_buffers 1 2", "make_current none", "destroy_context",
          "close_device"}},
        // A device that never plays the silent frames: the wait gives up instead of hanging.
        {"priming never ends", false, false, -1, true, "",
         {"processed? 3", "delete_sources 3", "delete_buffers 1 2", "make_current none", "destroy_context",
          "close_device"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeOpenAl{};
        if (c.no_device) fake.device = nullptr;
        if (c.no_context) fake.context = nullptr;
        fake.error_at_check = c.error_at_check;
        if (c.never_processed) {
            fake.processed = 1;
            fake.clock_step = 10;
        }
        ai->output = AudioOutput{};
        ai->output.api = &kFakeApi;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(audio_output_open(&ai->output));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        ASSERT_GE(fake.calls.size(), c.tail.size());
        EXPECT_EQ(Calls(fake.calls.end() - static_cast<long>(c.tail.size()), fake.calls.end()), c.tail);
    }
}

TEST_F(AudioOutputTest, ARateSwitchWaitsForBothBuffersAndIsAnnouncedOnce) {
    open();  // buffers 1 and 2, source 3
    testing::internal::CaptureStdout();

    // A different rate while one buffer still plays: dropped without a word.
    fake.processed = 1;
    EXPECT_EQ(submit(0x1000, 16, 44100), (Calls{"processed? 3"}));

    // Both processed: the switch makes new buffers and source, queues the first and starts it.
    fake.processed = 2;
    EXPECT_EQ(submit(0x1000, 16, 44100),
              (Calls{"processed? 3", "delete_sources 3", "delete_buffers 1 2", "gen_buffers 4 5", "gen_sources 6",
                     "buffer_data 4 format 4355 size 16 at 44100", "queue 6: 4", "play 6", "get_error"}));
    EXPECT_EQ(ai->output.current_rate, 44100u);

    // The next buffer while the first plays: nothing processed, dropped.
    fake.processed = 0;
    EXPECT_EQ(submit(0x1000, 16, 44100), Calls{"processed? 6"});

    // Then the second fresh buffer, with the source still playing, and after it processed buffers.
    fake.processed = 1;
    EXPECT_EQ(submit(0x1000, 16, 44100), (Calls{"processed? 6", "buffer_data 5 format 4355 size 16 at 44100",
                                                "queue 6: 5", "state? 6", "get_error"}));
    fake.state = 0x1014;  // stopped: it has run dry
    EXPECT_EQ(submit(0x1000, 16, 44100),
              (Calls{"processed? 6", "unqueue 6", "buffer_data 100 format 4355 size 16 at 44100", "queue 6: 100",
                     "state? 6", "play 6", "get_error"}));
    fake.state = AudioConst::PLAYING;  // one playing, one processed: refilled and queued behind it
    EXPECT_EQ(submit(0x1000, 16, 44100),
              (Calls{"processed? 6", "unqueue 6", "buffer_data 100 format 4355 size 16 at 44100", "queue 6: 100",
                     "state? 6", "get_error"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenAL: Switching context buffer frequency to: 44100\n");
}

TEST_F(AudioOutputTest, SamplesArriveByteSwapped) {
    open();
    u8* rdram = device->ri.rdram;
    const u8 samples[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::memcpy(rdram + 0x2000, samples, 8);
    submit(0x2000, 8, kAudioInitialRate);
    EXPECT_EQ(fake.last_data, (std::vector<u8>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE}));
    // Only the AI's buffers reach the output, whole samples within RDRAM (tests/periph/ai); a last odd
    // byte would play as silence.
    submit(0x2000, 5, kAudioInitialRate);
    EXPECT_EQ(fake.last_data, (std::vector<u8>{0x34, 0x12, 0x78, 0x56, 0x00}));
}

TEST_F(AudioOutputTest, AnErrorWhilePlayingIsReportedAndDisablesTheOutput) {
    open();
    EXPECT_EQ(submit(0x1000, 16, kAudioInitialRate).back(), "get_error");
    EXPECT_FALSE(disabled);
    fake.error_checks = 0;
    fake.error_at_check = 0;
    testing::internal::CaptureStderr();
    submit(0x1000, 16, kAudioInitialRate);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OpenAL: Reporting an error while playing sources!\nDisabling it from this point forward; sorry!\n");
    EXPECT_TRUE(disabled) << "the AI makes no further call (tests/periph/ai)";
}
