// Two-thread mode that cannot be set up: the emulation thread prints why and ends, and the run ends as a
// failure, headless at once, with a window once the window is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/thread.h"
#include "host/host_fixtures.h"
#include "host/startup.h"
#include "support/files.h"
#include "support/process.h"
#include "support/threads.h"
#include "window_xvfb.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

void two_thread_options(const host_test::DemoRomCopies& roms, bool headless, StartupOptions* options) {
    options->multithread = true;
    options->noaudio = true;
    options->novideo = headless;
    options->pif_path = roms.boot_rom.c_str();
    options->cart_path = roms.demo.c_str();
}

}  // namespace

TEST(TwoThreadStartUp, ASetUpFailureEndsAHeadlessRunAtOnceAsAFailure) {
    host_test::DemoRomCopies roms;
    const struct {
        PlatformObject kind;
        u32 nth;  // the VR4300 thread is the second thread the run makes
        const char* line;
    } cases[] = {
        {PlatformObject::Mutex, 1, "Failed to create the synchronization mutex.\n"},
        {PlatformObject::Semaphore, 1, "Failed to create the synchronization CV.\n"},
        {PlatformObject::Thread, 2, "Failed to create the VR4300 thread.\n"},
    };
    for (const auto& c : cases) {
        StartupOptions options;
        two_thread_options(roms, true, &options);
        platform_fail_creation(c.kind, c.nth);
        int code = -1;
        testing::internal::CaptureStdout();
        run_within(std::chrono::seconds(120), [&] { code = host_start_and_run(options); });
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 1) << c.line;
        EXPECT_NE(output.find(c.line), std::string::npos) << output;
    }
}

// The window stays after the line, and closing it ends the run with code 1.
TEST(TwoThreadStartUp, ASetUpFailureWithAWindowEndsTheRunAsAFailureOnceItIsClosed) {
    XvfbServer server;
    std::string why;
    if (!server.start(&why)) GTEST_SKIP() << why;
    setenv("DISPLAY", server.display().c_str(), 1);
    host_test::DemoRomCopies roms;
    StartupOptions options;
    two_thread_options(roms, false, &options);
    platform_fail_creation(PlatformObject::Mutex, 1);
    std::atomic<bool> returned{false};
    int code = -1;
    testing::internal::CaptureStdout();
    run_within(std::chrono::seconds(120), [&] {
        std::thread window_thread([&] {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();  // the window is left to the end of the process by design
#endif
            code = host_start_and_run(options);
            returned = true;
#if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
#endif
        });
        std::vector<XWindowInfo> windows;
        EXPECT_TRUE(wait_until(
            [&] {
                windows = x_find_windows(server.display(), "ORVEX");
                return !windows.empty() && windows[0].viewable;
            },
            60000));
        EXPECT_FALSE(returned) << "the run waits for the window to be closed";
        if (!windows.empty()) {
            EXPECT_TRUE(x_send_delete_window(server.display(), windows[0].id));
        }
        window_thread.join();
    });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("Failed to create the synchronization mutex.\n"), std::string::npos) << output;
}
