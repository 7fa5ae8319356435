// The host that machine tests and benchmarks link in place of the program's: no window, no sound and no
// keyboard, and so no display, OpenGL or sound library. It records what the machine hands over and
// answers as a window that is never closed and a sound output that never fails, unless a test asks for
// a closed window or a failing output. The boot-chip detection is the program's own (host/identify.cpp,
// linked beside this file), so cartridges boot as they do in the program.
#pragma once

#include "core/host_link.h"
#include "core/types.h"

// A window that is never shown. A test makes one, gives it to the machine through its `MachineConfig`,
// and reads back what the VI handed over.
struct HostWindow {
    bool quit = false;   // answer the next field hand-over with "closed"
    u32 fields = 0;      // fields handed over (a closing one is not counted)
    VideoField field{};  // the last field handed over
    u32 controller_reads = 0;
};

// What the machine asked of the null host's windows and sound output since the last reset.
struct NullHost {
    u32 windows_opened = 0;  // by `video_window_open`, for a machine built with video but no window
    bool audio_open_fails = false;
    u32 audio_opens = 0;
    bool audio_error = false;  // the next submit reports an output error
    u32 audio_submits = 0;
    const u8* samples = nullptr;  // the last submit's samples, length and rate
    u32 length = 0;
    u32 rate = 0;
};
extern NullHost null_host;
