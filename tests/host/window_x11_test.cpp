// The window on a private X server, driven in-process: the test plays the emulation thread (it fills the
// pixel buffer and announces frames) while the window thread runs the message loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "core/device.h"
#include "host/host_window.h"
#include "host/video.h"
#include "support/machine.h"
#include "window_xvfb.h"

namespace {

// The window, its context and its HostWindow are left to the end of the process, as the program leaves
// them; keeping them here keeps them reachable for the leak checker.
std::vector<HostWindow*> windows_left_open;

class WindowX11 : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << why;
        setenv("DISPLAY", server.display().c_str(), 1);
        device = make_device();
        std::promise<bool> opened;
        ui = std::thread([this, &opened] {
            const bool ok = video_window_open(&device->vi.window);
            opened.set_value(ok);
            if (ok) host_message_loop(device.get());
            loop_ended = true;
        });
        ASSERT_TRUE(opened.get_future().get()) << "no window on " << server.display();
        window = device->vi.window;
        windows_left_open.push_back(window);
        ASSERT_TRUE(wait_until([&] { return find_viewable(); }, 5000)) << "the window never appeared";
    }
    void TearDown() override {
        if (!ui.joinable()) return;
        if (!loop_ended) x_send_delete_window(server.display(), info.id);
        ui.join();
    }

    bool find_viewable() {
        const std::vector<XWindowInfo> found = x_find_windows(server.display(), "ORVEX");
        if (found.size() != 1 || !found[0].viewable) return false;
        info = found[0];
        return true;
    }
    std::string title() {
        const std::vector<XWindowInfo> found = x_find_windows(server.display(), "ORVEX");
        return found.empty() ? std::string() : found[0].title;
    }
    ControllerInputState input() {
        std::lock_guard<std::mutex> lock(window->input_mutex);
        return device->si.input;
    }
    // A 5551 frame of 320 x 237 pixels: red on the left half, blue on the right.
    void hand_over_frame() {
        std::lock_guard<std::mutex> lock(window->frame_mutex);
        for (u32 y = 0; y < 237; ++y)
            for (u32 x = 0; x < 320; ++x) store_be16(window->pixels + (y * 320 + x) * 2, x < 160 ? 0xF801 : 0x003F);
        window->width = 320;
        window->height = 237;
        window->hskip = 0;
        window->format = FrameFormat::RGBA5551;
    }

    XvfbServer server;
    DevicePtr device;
    HostWindow* window = nullptr;
    std::thread ui;
    std::atomic<bool> loop_ended{false};
    XWindowInfo info{};
};

}  // namespace

TEST_F(WindowX11, PresentsFramesTitlesTheRateAndFollowsTheKeyboard) {
    EXPECT_EQ(info.title, "ORVEX");
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 474u);

    // Fields without a picture are counted for the title all the same, and draw nothing.
    for (int i = 0; i < 59; ++i) video_frame_ready(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(title(), "ORVEX") << "59 fields leave the title alone";
    video_frame_ready(window);
    EXPECT_TRUE(wait_until([&] { return title_shows_rate(title()); }, 3000)) << title();
    u32 width = 0, height = 0;
    std::vector<u32> shot = x_capture_window(server.display(), info.id, &width, &height);
    ASSERT_EQ(shot.size(), size_t{640} * 474);
    EXPECT_EQ(std::count(shot.begin(), shot.end(), 0u), 640 * 474) << "nothing drawn";

    // The picture fills the 640 x 474 client area: red on the left, blue on the right.
    hand_over_frame();
    video_frame_ready(window);
    EXPECT_TRUE(wait_until(
        [&] {
            shot = x_capture_window(server.display(), info.id, &width, &height);
            return shot.size() == size_t{640} * 474 && shot[237 * 640 + 4] == 0xFF0000u;
        },
        3000));
    ASSERT_EQ(shot.size(), size_t{640} * 474);
    for (u32 y : {2u, 237u, 471u}) {
        EXPECT_EQ(shot[y * 640 + 4], 0xFF0000u) << y;
        EXPECT_EQ(shot[y * 640 + 315], 0xFF0000u) << y;
        EXPECT_EQ(shot[y * 640 + 325], 0x0000FFu) << y;
        EXPECT_EQ(shot[y * 640 + 635], 0x0000FFu) << y;
    }

    const std::string id = std::to_string(info.id);
    ASSERT_EQ(run_command(server.display(), "xdotool windowfocus --sync " + id), 0);
    ASSERT_EQ(run_command(server.display(), "xdotool keydown x"), 0);
    EXPECT_TRUE(wait_until([&] { return input().buttons_0 == 0x80; }, 2000)) << "A while X is held";
    ASSERT_EQ(run_command(server.display(), "xdotool keydown Up"), 0);
    EXPECT_TRUE(wait_until([&] { return input().stick_y == 114; }, 2000)) << int{input().stick_y};
    ASSERT_EQ(run_command(server.display(), "xdotool keyup Up keydown shift keydown Up"), 0);
    EXPECT_TRUE(wait_until([&] { return input().stick_y == 38; }, 2000)) << int{input().stick_y};
    // Released under Shift, X still matches its press.
    ASSERT_EQ(run_command(server.display(), "xdotool keyup x keyup Up keyup shift"), 0);
    EXPECT_TRUE(wait_until(
        [&] {
            const ControllerInputState s = input();
            return s.buttons_0 == 0 && s.stick_y == 0;
        },
        2000));

    ASSERT_TRUE(x_send_delete_window(server.display(), info.id));
    EXPECT_TRUE(wait_until([&] { return loop_ended.load(); }, 2000)) << "the close request ends the loop";
    EXPECT_TRUE(host_window_quit_requested(window));
}

TEST_F(WindowX11, DestroyingTheWindowFromOutsideEndsTheLoop) {
    // Frames keep arriving while the window goes away, so presentation meets the dead window too.
    std::atomic<bool> stop{false};
    hand_over_frame();
    std::thread fields([&] {
        while (!stop) {
            video_frame_ready(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(run_command(server.display(), "xdotool windowclose " + std::to_string(info.id)), 0);
    EXPECT_TRUE(wait_until([&] { return loop_ended.load(); }, 2000)) << "the destroyed window ends the loop";
    stop = true;
    fields.join();
    EXPECT_TRUE(host_window_quit_requested(window));
}

TEST(WindowTitleMatcher, AcceptsOnlyTheRateTitle) {
    const struct {
        const char* title;
        bool matches;
    } cases[] = {
        {"ORVEX [x86_64/SSE2] - 60.0 VI/s", true}, {"ORVEX [x86_64/SSE4.1] - 1234.5 VI/s", true},
        {"ORVEX [x86_64/AVX] - 0.1 VI/s", true},   {"ORVEX", false},
        {"ORVEX [x86_64/SSE2] - 60 VI/s", false},  {"ORVEX [x86_64/SSE2] - 60.00 VI/s", false},
        {"ORVEX [x86_64/SSE2] - .0 VI/s", false},  {"ORVEX [x86_64/SSE3] - 60.0 VI/s", false},
        {"ORVEX [x86_64/SSE2] - inf VI/s", false}, {"ORVEX [x86_64/SSE2] - 60.0 VI/s ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(title_shows_rate(c.title), c.matches) << c.title;
}
