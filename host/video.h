// The window and its OpenGL presentation, as the VI and start-up use them.
#pragma once

#include "core/types.h"

struct ViDevice;

// host/video.cpp
// Makes the window and the OpenGL context; on success `vi->window` holds the `HostWindow`.
bool video_window_open(ViDevice* vi);
// The window thread's loop: returns when the window has been closed.
void host_message_loop(Device* device);
