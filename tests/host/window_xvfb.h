// Test support for the window tests: a private X server started by the test itself, and the few
// requests the tests make to it as an outside client would (find the window, read its title and size,
// capture its pixels, ask it to close).
#pragma once

#include <string>
#include <vector>

#include "core/types.h"
#include "support/process.h"

class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();
    // Starts Xvfb on a display number it picks itself. False, with `why` set, when Xvfb is missing or
    // does not come up.
    bool start(std::string* why);
    const std::string& display() const { return display_; }
    // Kills the server outright, as a crashed server or a lost connection ends, and waits for it.
    void kill_now();

private:
    int pid_ = -1;
    std::string display_;
};

// Runs a shell command with DISPLAY set to `display`; its exit status and standard output.
int run_command(const std::string& display, const std::string& command, std::string* output = nullptr);

// True for a title of the form "ORVEX [x86_64/<level>] - <digits>.<digit> VI/s", the level being SSE2,
// SSSE3, SSE4.1 or AVX.
bool title_shows_rate(const std::string& title);

struct XWindowInfo {
    u64 id;
    std::string title;
    u32 width, height;
    bool viewable;
};
// The top-level windows of the display whose title starts with `prefix`.
std::vector<XWindowInfo> x_find_windows(const std::string& display, const std::string& prefix);
// Sends the window the close request a window manager sends (WM_PROTOCOLS / WM_DELETE_WINDOW).
bool x_send_delete_window(const std::string& display, u64 window);
// The window's client area as 0xRRGGBB pixels, row by row; empty when it cannot be read.
std::vector<u32> x_capture_window(const std::string& display, u64 window, u32* width, u32* height);
