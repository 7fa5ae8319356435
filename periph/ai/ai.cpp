#include "periph/ai/ai.h"

bool ai_init(AiDevice* ai, Device* device, bool noaudio) {
    ai->device = device;
    ai->audio_disabled = noaudio ? 1 : 0;
    return true;
}

void ai_buffer_done_work(AiDevice*) {}
int ai_reg_read(void*, u32, u32*) { return 0; }
int ai_reg_write(void*, u32, u32, u32) { return 0; }
