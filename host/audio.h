// Sound output, as the AI uses it: one OpenAL device, context and source with two buffers that are
// queued, played and reused at the AI's sample rate. Emulation never waits for it: a buffer that finds
// no processed OpenAL buffer is dropped. The record holds the host's handles as plain values, so the
// machine's headers include no sound library.
#pragma once

#include "core/types.h"

struct AiDevice;
struct AudioApi;

constexpr u32 kAudioInitialRate = 31985;
constexpr u32 kAudioMaxBufferBytes = 0x3FFF8;  // the largest AI buffer

struct AudioOutput {
    u32 buffers[2];
    u32 current_rate;  // Hz of the current buffers and source
    u32 source;
    u32 fresh_buffers;  // buffers not queued since they were generated (2, 1 or 0)
    void* device;
    void* context;
    // The sound library's entry points; null until opening picks OpenAL's own (tests put theirs first).
    const AudioApi* api;
    alignas(16) u8 samples[kAudioMaxBufferBytes];  // one buffer converted to host byte order
};

// host/audio.cpp
// Opens the default device and primes the source with two silent buffers. False on any failure, with
// everything made so far released.
bool audio_output_open(AudioOutput* output);
// Plays the AI buffer at `address` (RDRAM) of `length` bytes at `rate` Hz, or drops it; the output half
// of starting an AI buffer. Sets the AI's audio-disabled flag after an OpenAL error.
void audio_output_submit(AiDevice* ai, u32 address, u32 length, u32 rate);
void audio_output_close(AudioOutput* output);
