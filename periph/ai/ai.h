// AI: the audio interface.
#pragma once

#include "core/types.h"
#include "host/audio.h"

struct AiDevice {
    Device* device;
    u64 countdown;  // RCP cycles until the current buffer is done
    u8 audio_disabled;
    AudioOutput output;
};

// periph/ai/ai.cpp
bool ai_init(AiDevice* ai, Device* device, bool noaudio);
void ai_buffer_done_work(AiDevice* ai);
int ai_reg_read(void* record, u32 address, u32* word);
int ai_reg_write(void* record, u32 address, u32 data, u32 mask);

// Called on every RCP cycle: counts down and does its work when the old count was 0, so a countdown
// armed with N fires N + 1 cycles later.
inline void ai_buffer_done_event(AiDevice* ai) {
    if (ai->countdown-- == 0) ai_buffer_done_work(ai);
}
