// The window and its OpenGL presentation, as the VI and start-up use them.
#pragma once

#include "core/types.h"

struct ViDevice;
struct HostWindow;

// host/video.cpp
// Makes the window and the OpenGL context; on success `vi->window` holds the `HostWindow`.
bool video_window_open(ViDevice* vi);
// Called by the VI after it has copied a frame into the window's pixel buffer (under the frame mutex):
// wakes the window thread to present it. Never blocks the emulation thread.
void video_frame_ready(HostWindow* window);
// The window thread's loop: returns when the window has been closed.
void host_message_loop(Device* device);
