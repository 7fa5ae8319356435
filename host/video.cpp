#include "host/video.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/clock.h"
#include "core/device.h"
#include "host/host_window.h"
#include "host/input.h"
#include "host/platform/x11.h"
#include "periph/vi/vi.h"

#ifndef ORVEX_BUILD_DESCRIPTION
#define ORVEX_BUILD_DESCRIPTION "x86_64/unknown"
#endif

namespace {

// 640 / 474 and 474 / 640 in single precision.
constexpr float kPictureAspect = std::bit_cast<float>(0x3FACD3B7u);
constexpr float kPictureAspectInverse = std::bit_cast<float>(0x3F3D999Au);

// The OpenGL state that stays fixed for the whole run: one 2D texture drawn as one quad from client
// arrays, and the unpack byte swap, so RDRAM's big-endian 16-bit pixels upload as they are.
void video_fixed_state(HostWindow* w) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, w->vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, w->tex_coords);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
    // RDRAM lines follow each other without padding, whatever their length.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

}  // namespace

VideoProjection video_projection(u32 width, u32 height) {
    // A client area with no height or no width is taken as one pixel high or wide.
    const u32 w = width == 0 ? 1 : width;
    const u32 h = height == 0 ? 1 : height;
    VideoProjection p{w, h, -1.0f, 1.0f, -1.0f, 1.0f};
    const float r = static_cast<float>(w) / static_cast<float>(h);
    if (r > kPictureAspect) {
        const float x = r * kPictureAspectInverse;
        p.left = -x;
        p.right = x;
    } else {
        const float y = (static_cast<float>(h) / static_cast<float>(w)) * kPictureAspect;
        p.bottom = -y;
        p.top = y;
    }
    return p;
}

FrameUpload video_frame_upload(u32 width, u32 height, u32 hskip, u32 format, u32 max_texture_size) {
    FrameUpload upload{false, 0, 0, 0, 1.0f};
    if (format != FrameFormat::RGBA5551 && format != FrameFormat::RGBA8888) return upload;
    const u32 pitch = width + hskip;  // pixels per RDRAM line, modulo 2^32 like the VI's own arithmetic
    if (pitch == 0 || pitch > max_texture_size) return upload;
    upload.bytes_per_pixel = format == FrameFormat::RGBA5551 ? 2 : 4;
    // Never more lines than the pixel buffer holds or the texture can take.
    const u64 line_bytes = u64{pitch} * upload.bytes_per_pixel;
    const u64 lines = std::min<u64>({height, max_texture_size, kFrameBufferBytes / line_bytes});
    if (lines == 0) return upload;
    upload.draw = true;
    upload.texture_width = pitch;
    upload.texture_height = static_cast<u32>(lines);
    upload.s_max = static_cast<float>(width) / static_cast<float>(pitch);
    return upload;
}

bool video_count_fields(HostWindow* w, u64 fields, u32 now, char* title, std::size_t title_size) {
    const u64 total = u64{w->frames} + fields;
    if (total < 60) {
        w->frames = static_cast<u32>(total);
        return false;
    }
    // Fields that arrive together are all counted; the title changes once for them.
    const u64 blocks = total / 60;
    w->frames = static_cast<u32>(total % 60);
    const float rate = vi_fields_per_second(blocks, now - w->last_time);
    w->last_time = now;
    std::snprintf(title, title_size, "ORVEX [%s] - %.1f VI/s", ORVEX_BUILD_DESCRIPTION, static_cast<double>(rate));
    return true;
}

bool video_window_open(HostWindow** window) {
    HostWindow* w = new HostWindow();  // value-initialised: the pixel buffer starts black
    const char* reason = nullptr;
    w->platform = platform_window_open(kWindowWidth, kWindowHeight, "ORVEX", &reason);
    if (!w->platform) {
        // The line that says why comes before construction's own "Failed to create a device.".
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            std::printf("Can't open a window on display %s: %s.\n", display, reason);
        } else {
            std::printf("Can't open a window: %s.\n", reason);
        }
        delete w;
        return false;
    }
    GLint max_texture_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
    w->max_texture_size = max_texture_size;
    video_fixed_state(w);
    video_window_resize(kWindowWidth, kWindowHeight);
    *window = w;
    return true;
}

bool video_field_hand_over(HostWindow* window, const VideoField& field) {
    if (host_window_quit_requested(window)) return true;
    {
        std::lock_guard<std::mutex> lock(window->frame_mutex);
        window->width = field.width;
        window->height = field.height;
        window->hskip = field.hskip;
        window->format = field.format;
        // The whole pixel buffer is filled whatever the picture's size, as far as RDRAM reaches.
        if (field.origin < field.rdram_size) {
            const u32 n = std::min(field.rdram_size - field.origin, kFrameBufferBytes);
            std::memcpy(window->pixels, field.rdram + field.origin, n);
        }
    }
    video_frame_ready(window);
    return false;
}

void video_frame_ready(HostWindow* window) {
    if (window->platform) platform_window_wake(window->platform);
}

void video_window_resize(u32 width, u32 height) {
    const VideoProjection p = video_projection(width, height);
    glViewport(0, 0, static_cast<GLsizei>(p.viewport_width), static_cast<GLsizei>(p.viewport_height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(p.left, p.right, p.bottom, p.top, -1.0, 1.0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void video_present_frame(HostWindow* w, u64 fields) {
    bool drawn = false;
    {
        std::lock_guard<std::mutex> lock(w->frame_mutex);
        const FrameUpload upload = video_frame_upload(w->width, w->height, w->hskip, w->format,
                                                      static_cast<u32>(std::max(w->max_texture_size, 0)));
        if (upload.draw) {
            const GLenum type = upload.bytes_per_pixel == 2 ? GL_UNSIGNED_SHORT_5_5_5_1 : GL_UNSIGNED_BYTE;
            // OpenGL has read the pixels when this returns, so the lock can go before the drawing.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(upload.texture_width),
                         static_cast<GLsizei>(upload.texture_height), 0, GL_RGBA, type, w->pixels);
            w->tex_coords[2] = upload.s_max;
            w->tex_coords[4] = upload.s_max;
            drawn = true;
        }
    }
    if (drawn) {
        // Clearing each frame keeps the spare width or height black in both buffers.
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_QUADS, 0, 4);
        platform_window_swap_buffers(w->platform);
    }
    char title[64];
    if (video_count_fields(w, fields, platform_milliseconds(), title, sizeof title))
        platform_window_set_title(w->platform, title);
}

WindowLoopEnd host_message_loop(Device* device) {
    HostWindow* w = device->vi.window;
    if (!w || !w->platform) return WindowLoopEnd::Closed;
    w->last_time = platform_milliseconds();
    w->frames = 0;
    for (;;) {
        PlatformEvent event;
        // A lost display connection ends the run as a close does.
        const bool connected = platform_window_wait(w->platform, &event);
        if (!connected) event.kind = PlatformEventKind::Close;
        switch (event.kind) {
            case PlatformEventKind::Close: {
                std::lock_guard<std::mutex> lock(w->input_mutex);
                w->quit = true;
                return connected ? WindowLoopEnd::Closed : WindowLoopEnd::DisplayLost;
            }
            case PlatformEventKind::KeyDown: {
                std::lock_guard<std::mutex> lock(w->input_mutex);
                input_key_pressed(device, event.key);
                break;
            }
            case PlatformEventKind::KeyUp: {
                std::lock_guard<std::mutex> lock(w->input_mutex);
                input_key_released(device, event.key);
                break;
            }
            case PlatformEventKind::Resize: video_window_resize(event.width, event.height); break;
            case PlatformEventKind::FrameReady: video_present_frame(w, event.count); break;
        }
    }
}
