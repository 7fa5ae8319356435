// The state the window thread shares with the emulation thread: the frame handed over at every field,
// controller 1's keyboard state and the quit flag, each under its mutex. The rest belongs to the window
// thread alone.
#pragma once

#include <mutex>

#include "core/host_link.h"
#include "core/types.h"

struct PlatformWindow;

constexpr u32 kWindowWidth = 640;
constexpr u32 kWindowHeight = 474;
constexpr u32 kFrameBufferBytes = kWindowWidth * kWindowHeight * 4;  // `FRAME_BUFFER_BYTES`

// Which arrow and shift keys are held: the keyboard mapping's own state, used by the window thread only.
struct KeyboardStickState {
    bool half_tilt;
    bool left_held;
    bool right_held;
    bool up_held;
    bool down_held;
};

struct HostWindow {
    // Guards `pixels`, `width`, `height`, `hskip` and `format` (a `FrameFormat`).
    std::mutex frame_mutex;
    alignas(16) u8 pixels[kFrameBufferBytes];  // in RDRAM byte order
    u32 width = 0;                             // visible pixels per line
    u32 height = 0;                            // lines
    u32 hskip = 0;                             // pixels per line in RDRAM beyond `width`
    u32 format = FrameFormat::NONE;

    std::mutex input_mutex;  // guards the controller-1 bytes and `quit`
    bool quit = false;

    // Window thread only.
    PlatformWindow* platform = nullptr;  // the X window and its OpenGL context
    KeyboardStickState keyboard{};
    i32 max_texture_size = 0;
    u32 frames = 0;     // fields counted since the title last changed
    u32 last_time = 0;  // millisecond clock when the title last changed
    // The quad, drawn as vertices 0-3: (-1, 1), (1, 1), (1, -1), (-1, -1).
    float vertices[8] = {-1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f};
    float tex_coords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
};

// True once the window has been closed. Takes the input mutex.
inline bool host_window_quit_requested(HostWindow* window) {
    std::lock_guard<std::mutex> lock(window->input_mutex);
    return window->quit;
}
