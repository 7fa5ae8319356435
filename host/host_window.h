// The state the window thread shares with the emulation thread: the frame handed over at every field,
// controller 1's input bytes and the quit flag, each under its mutex.
#pragma once

#include <mutex>

#include "core/types.h"

constexpr u32 kWindowWidth = 640;
constexpr u32 kWindowHeight = 474;

struct HostWindow {
    std::mutex frame_mutex;
    std::mutex input_mutex;  // guards the controller-1 bytes and `quit`
    bool quit = false;
};

// True once the window has been closed. Takes the input mutex.
inline bool host_window_quit_requested(HostWindow* window) {
    std::lock_guard<std::mutex> lock(window->input_mutex);
    return window->quit;
}
