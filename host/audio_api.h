// The handful of OpenAL entry points the sound output uses, as a table, so that tests can stand in for
// the library. Types are the library's own integer types spelled plainly: enums and sizes are int, names
// are unsigned int, device and context handles are opaque pointers.
#pragma once

#include "core/types.h"

namespace AudioConst {
constexpr int NO_ERROR = 0;
constexpr int FORMAT_STEREO16 = 0x1103;
constexpr int SOURCE_STATE = 0x1010;
constexpr int PLAYING = 0x1012;
constexpr int BUFFERS_PROCESSED = 0x1016;
}  // namespace AudioConst

struct AudioApi {
    int (*get_error)();
    void* (*open_device)(const char* name);
    bool (*close_device)(void* device);
    void* (*create_context)(void* device, const int* attributes);
    bool (*make_context_current)(void* context);
    void (*destroy_context)(void* context);
    void (*gen_buffers)(int n, unsigned int* buffers);
    void (*delete_buffers)(int n, const unsigned int* buffers);
    void (*gen_sources)(int n, unsigned int* sources);
    void (*delete_sources)(int n, const unsigned int* sources);
    void (*buffer_data)(unsigned int buffer, int format, const void* data, int size, int frequency);
    void (*source_queue_buffers)(unsigned int source, int n, const unsigned int* buffers);
    void (*source_unqueue_buffers)(unsigned int source, int n, unsigned int* buffers);
    void (*source_play)(unsigned int source);
    void (*get_source_i)(unsigned int source, int parameter, int* value);
    u32 (*milliseconds)();  // the clock that limits the priming wait
};

// host/audio.cpp
extern const AudioApi kOpenAlApi;
