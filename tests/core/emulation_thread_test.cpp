#include "core/emulation_thread.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <thread>

#include "core/run_loop.h"
#include "core/thread.h"
#include "support/debug_client.h"
#include "support/machine.h"
#include "support/null_host.h"

namespace {

// Runs the emulation thread's routine on a thread of its own whose SIMD control word starts as `mode`,
// with the quit flag already set so the loop ends at the first field. Returns the control word after.
u32 run_thread_main(Device* d, u32 mode) {
    u32 after = 0;
    std::thread thread([&] {
        _mm_setcsr(mode);
        machine_thread_main(d);
        after = _mm_getcsr();
    });
    thread.join();
    return after;
}

DevicePtr quitting_device(HostWindow* window) {
    window->quit = true;
    DevicePtr device = make_device(windowed_config(window));
    device->vi.field_countdown = 5;
    return device;
}

}  // namespace

TEST(EmulationThread, RestoresTheControlWordItFoundWhicheverLoopRan) {
    for (int mode = 0; mode < 4; ++mode) {
        HostWindow window;
        DevicePtr device = quitting_device(&window);
        if (mode == 1) device->debugger_socket = -1;  // negative counts as no debugger
        if (mode == 2) device->multithread = 1;
        int pair[2] = {-1, -1};
        if (mode == 3) {
            // A debugger with its ping already sent: the exchange answers it, then the loop runs.
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            ASSERT_TRUE(send_bytes(pair[1], be_words({0x5A3C9E17, 1, 0x10, 1})));
            device->debugger_socket = pair[0];
        }
        EXPECT_EQ(run_thread_main(device.get(), 0x7F80) & 0xFFC0, 0x7F80u) << mode;
        if (mode == 3) {
            EXPECT_EQ(receive_bytes(pair[1], 20).size(), 20u) << "the debugger's loop ran";
            close(pair[0]);
            close(pair[1]);
        }
        EXPECT_EQ(device->vi.field_countdown, ~u32{0}) << "the loop ran to its first field";
        EXPECT_EQ(device->rendezvous.mutex, nullptr);
        EXPECT_EQ(device->rendezvous.semaphore, nullptr);
    }
}

TEST(EmulationThread, JoinClosesTheHandleOnce) {
    PlatformThread* thread = platform_thread_start([](int) {}, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(machine_join_thread(&thread), 0);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(machine_join_thread(&thread), 1);
}

// Each host object of two-thread mode that cannot be made: its line, nothing left behind, no emulation,
// and the failure recorded for start-up to end the program with.
TEST(EmulationThread, ATwoThreadSetUpFailurePrintsItsLineAndIsRecorded) {
    const struct {
        PlatformObject kind;
        const char* line;
    } cases[] = {
        {PlatformObject::Mutex, "Failed to create the synchronization mutex.\n"},
        {PlatformObject::Semaphore, "Failed to create the synchronization CV.\n"},
        {PlatformObject::Thread, "Failed to create the VR4300 thread.\n"},
    };
    for (const auto& c : cases) {
        HostWindow window;
        DevicePtr device = quitting_device(&window);
        device->multithread = 1;
        platform_fail_creation(c.kind, 1);
        testing::internal::CaptureStdout();
        run_thread_main(device.get(), kEmulationMxcsr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(device->rendezvous.mutex, nullptr) << c.line;
        EXPECT_EQ(device->rendezvous.semaphore, nullptr) << c.line;
        EXPECT_EQ(device->rendezvous.setup_failed, 1) << c.line;
        EXPECT_EQ(device->vi.field_countdown, 5u) << "nothing ran: " << c.line;
        EXPECT_EQ(device->rsp.processor_writes.shared, 0u) << c.line;
    }
}
