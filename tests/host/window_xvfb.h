// Test support for the window tests: a private X server started by the test itself, and the few
// requests the tests make to it as an outside client would (find the window, read its title and size,
// capture its pixels, ask it to close).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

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

private:
    int pid_ = -1;
    std::string display_;
};

// One run of a program started by the test, with its standard output and error in files.
class ProgramRun {
public:
    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun();  // a run still going is killed
    // `environment` changes the test's own environment: "NAME=value" sets, "NAME" alone removes.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
    // True once the program has ended within `timeout_ms`; `exit_code` is then its code (-1: a signal).
    bool wait(u32 timeout_ms);
    int exit_code() const { return exit_code_; }
    std::string output() const;  // standard output
    std::string errors() const;  // standard error

private:
    int pid_ = -1;
    int exit_code_ = -1;
    std::string out_path_, err_path_;
};

// Polls `done` every few milliseconds until it holds or `timeout_ms` have passed.
bool wait_until(const std::function<bool()>& done, u32 timeout_ms);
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
// The bytes of a file; empty when it cannot be read.
std::string read_file_bytes(const std::string& path);

std::vector<u32> x_capture_window(const std::string& display, u64 window, u32* width, u32* height);
