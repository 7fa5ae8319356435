// Our platform layer over X11 and GLX: one top-level window with a double-buffered RGBA OpenGL context,
// the events the message loop needs, and a wake-up that other threads post without ever blocking.
//
// How to use it:
//   PlatformWindow* w = platform_window_open(640, 474, "ORVEX", &reason);   // the context is current now
//   PlatformEvent e;
//   while (platform_window_wait(w, &e) && e.kind != PlatformEventKind::Close) { ... }
// Another thread calls platform_window_wake(w) once per frame; the next FrameReady event carries how many
// wake-ups arrived since the last one, so none is lost when several come before the loop looks.
//
// No X11 or GLX type appears here: the handles stay inside x11.cpp.
#pragma once

#include "core/types.h"

struct PlatformWindow;

enum class PlatformEventKind : u8 {
    KeyDown,     // `key`: the virtual-key code (auto-repeat sends further KeyDowns without KeyUps)
    KeyUp,       // `key`: the virtual-key code
    Resize,      // `width`, `height`: the new client area
    FrameReady,  // `count`: wake-ups since the previous FrameReady
    Close,       // the close request, or the window destroyed from outside
};

struct PlatformEvent {
    PlatformEventKind kind;
    u32 key;
    u32 width;
    u32 height;
    u64 count;
};

// host/platform/x11.cpp
// Opens the display named by DISPLAY and shows a window of the given client area with its OpenGL context
// current on this thread. Null when there is no display or no suitable visual or context, with `*reason`
// saying which.
PlatformWindow* platform_window_open(u32 client_width, u32 client_height, const char* title, const char** reason);
void platform_window_set_title(PlatformWindow* window, const char* title);
void platform_window_swap_buffers(PlatformWindow* window);
// Safe from any thread; never blocks.
void platform_window_wake(PlatformWindow* window);
// Waits for the next event of interest. False once the connection to the display is lost; the window
// then makes no further call to the display, and is left as it is.
bool platform_window_wait(PlatformWindow* window, PlatformEvent* event);

// host/platform/x11_keys.cpp
// The virtual-key code of an unshifted X key symbol: letters by their upper-case character code, digits
// by theirs, and the platform's codes for Enter, Escape, Space, Tab, the arrows, F1-F12 and the left and
// right Shift, Control and Alt keys. 0 for every other symbol.
u32 platform_virtual_key(u32 keysym);
