// Sound output, as the AI uses it. The record holds the host's handles as plain values, so the machine's
// headers include no sound library.
#pragma once

#include "core/types.h"

struct AiDevice;

struct AudioOutput {
    void* device;
    void* context;
    u32 source;
    u32 buffers[2];
    u32 current_rate;
    u32 buffers_free;  // buffers not yet queued
};

// host/audio.cpp
bool audio_output_open(AudioOutput* output);
// Plays the AI buffer at `address` (RDRAM) of `length` bytes at `rate` Hz.
void audio_output_submit(AiDevice* ai, u32 address, u32 length, u32 rate);
void audio_output_close(AudioOutput* output);
