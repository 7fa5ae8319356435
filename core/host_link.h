// The machine's one door to its host.
//
// The machine (core/, vr4300/, rsp/, rdp/, periph/, debugger/) includes no host header. Every record it
// hands to the host and every host function it calls is declared here; the program's host (host/)
// defines them on top of the machine library, and machine tests and benchmarks link a null host in their
// place. The host's window is opaque to the machine: the VI keeps the pointer that opening the window
// gave it and only hands it back.
//
// Who calls what, and when:
// - construction: `audio_output_open` (AI, unless audio is off), `host_detect_cic_seed` (after the SI),
//   `video_window_open` (VI, unless video is off and no window was given);
// - every VI field with a window: `video_field_hand_over`, which also says whether the window was closed;
// - every AI buffer that starts while sound plays: `audio_output_submit`;
// - every controller-1 button read of the PIF: `input_read_controller`.
#pragma once

#include "core/types.h"

struct AudioApi;
struct ControllerInputState;
struct HostWindow;

// Pixel formats of a field, as VI_STATUS bits 1-0 give them.
namespace FrameFormat {
constexpr u32 NONE = 0;  // 1 also shows nothing
constexpr u32 RGBA5551 = 2;
constexpr u32 RGBA8888 = 3;
}  // namespace FrameFormat

// What one field shows, as the VI hands it to the window.
struct VideoField {
    const u8* rdram;  // the whole of RDRAM, big-endian; the host reads nothing outside it
    u32 rdram_size;
    u32 origin;  // where the frame starts in RDRAM (VI_ORIGIN bits 23-0); may lie at or past its end
    u32 width;   // visible pixels per line
    u32 height;  // lines
    u32 hskip;   // pixels per line in RDRAM beyond `width`
    u32 format;  // FrameFormat; NONE unless width and height are both non-zero
};

constexpr u32 kAudioInitialRate = 31985;
constexpr u32 kAudioMaxBufferBytes = 0x3FFF8;  // the largest AI buffer

// The sound output's state, kept inside the `AiDevice`; only the host reads or writes it. The host's
// handles are plain values here, so the machine's headers name no sound library.
struct AudioOutput {
    u32 buffers[2];
    u32 current_rate;  // Hz of the current buffers and source
    u32 source;
    u32 fresh_buffers;  // buffers not queued since they were generated (2, 1 or 0)
    void* device;
    void* context;
    // The sound library's entry points; null until opening picks the library's own (tests put theirs first).
    const AudioApi* api;
    alignas(16) u8 samples[kAudioMaxBufferBytes];  // one buffer converted to host byte order
};

// host/video.cpp
// Makes the window and its OpenGL context; false when the host cannot.
bool video_window_open(HostWindow** window);
// Hands a field to the window, which copies what it shows under its own lock and wakes its thread. True,
// before anything is copied, when the window has been closed: the run ends at this field.
bool video_field_hand_over(HostWindow* window, const VideoField& field);

// host/audio.cpp
// Opens the default device and primes the output. False on any failure, with everything made released.
bool audio_output_open(AudioOutput* output);
// Plays `length` bytes of 16-bit big-endian stereo samples at `rate` Hz, or drops them when the output is
// still busy. True when an error has just disabled the output; no further call may be made then.
bool audio_output_submit(AudioOutput* output, const u8* samples, u32 length, u32 rate);

// host/input.cpp
// Controller 1's state as the keyboard leaves it, copied under the window's input lock. Without a window
// there is no keyboard, and `state` is left as it is.
void input_read_controller(Device* device, ControllerInputState* state);

// host/identify.cpp
// The boot chip's seed for the cartridge (or the 64DD when there is no cartridge) goes into PIF RAM
// 0x24-0x27, and for seeds carrying an RDRAM-size marker the RDRAM size is stored into RDRAM. Prints the
// byte-swap hint and returns false for a boot chip it does not know.
bool host_detect_cic_seed(Device* device, const u8* cart, u64 cart_size, bool have_dd_ipl);
