// The window and its OpenGL presentation, as the VI and start-up use them.
//
// The VI opens the window at construction and hands every field over (`video_window_open`,
// `video_field_hand_over`, core/host_link.h): the emulation thread copies the field's frame into the
// `HostWindow` pixel buffer under the frame mutex and calls `video_frame_ready`; the window thread,
// inside `host_message_loop`, uploads the buffer as a texture and draws one quad that keeps the
// picture's 640 : 474 aspect in a window of any shape. Every 60 fields the title shows their rate.
// Closing the window sets the quit flag.
#pragma once

#include <cstddef>

#include "core/host_link.h"
#include "core/types.h"

struct HostWindow;

// host/video.cpp
// Called after a frame has been copied into the window's pixel buffer (under the frame mutex): wakes the
// window thread to present it. Never blocks the emulation thread.
void video_frame_ready(HostWindow* window);
// The window thread's loop: returns when the window has been closed or the connection to the display
// is lost; either way the quit flag is set.
enum class WindowLoopEnd { Closed, DisplayLost };
WindowLoopEnd host_message_loop(Device* device);
// Presents the latest frame once and counts `fields` fields towards the title.
void video_present_frame(HostWindow* window, u64 fields);
// The projection for a client area of `width` x `height`, applied to the OpenGL context.
void video_window_resize(u32 width, u32 height);

// The arithmetic of the above, apart from OpenGL.

// The viewport and the orthographic projection that keep the picture's aspect.
struct VideoProjection {
    u32 viewport_width;
    u32 viewport_height;
    float left, right, bottom, top;
};
VideoProjection video_projection(u32 width, u32 height);

// What one frame of the pixel buffer uploads: a texture of `texture_width` x `texture_height` pixels of
// `bytes_per_pixel` each, of which the first `s_max` of every line is shown. `draw` is false for a frame
// without a picture and for one that cannot be uploaded from the buffer at all.
struct FrameUpload {
    bool draw;
    u32 texture_width;
    u32 texture_height;
    u32 bytes_per_pixel;
    float s_max;
};
FrameUpload video_frame_upload(u32 width, u32 height, u32 hskip, u32 format, u32 max_texture_size);

// Counts `fields` presented fields at millisecond clock `now`. When they reach 60 since the title last
// changed, writes the new title into `title` and returns true.
bool video_count_fields(HostWindow* window, u64 fields, u32 now, char* title, std::size_t title_size);
