// AI: the audio interface.
//
// The game writes a buffer's RDRAM address, then its length, which queues it; two buffers can wait. The
// AI times the playing buffer in RCP cycles from the DACRATE sample rate and raises the AI interrupt when
// its time has run out. The samples go to the host's output when the buffer starts; the timing never
// depends on whether, or how, they play.
#pragma once

#include "core/host_link.h"
#include "core/types.h"

// AI register word indices (region 0x04500000).
namespace AiReg {
constexpr u32 DRAM_ADDR = 0;
constexpr u32 LEN = 1;
constexpr u32 CONTROL = 2;
constexpr u32 STATUS = 3;
constexpr u32 DACRATE = 4;
constexpr u32 BITRATE = 5;
constexpr u32 Count = 6;
}  // namespace AiReg

namespace AiStatus {
constexpr u32 FULL = 0x80000001;  // two buffers queued: bits 31 and 0 together
constexpr u32 BUSY = 0x40000000;  // a buffer is playing
}  // namespace AiStatus

constexpr u32 kAiRegionStart = 0x04500000;

struct AiQueuedBuffer {
    u32 address;  // AI_DRAM_ADDR when AI_LEN was written
    u32 length;   // bytes, a multiple of 8, at most 0x3FFF8
};

struct AiDevice {
    Device* device;
    u32 registers[AiReg::Count];
    AudioOutput output;
    u64 countdown;  // RCP cycles left of the buffer that is playing
    u32 queue_count;
    u32 write_index;  // slot of the next entry
    u32 read_index;   // slot of the head entry
    AiQueuedBuffer queue[2];
    u8 audio_disabled;
};

// periph/ai/ai.cpp
bool ai_init(AiDevice* ai, Device* device, bool noaudio);
void audio_submit_next_buffer(AiDevice* ai);
void ai_buffer_done_work(AiDevice* ai);
int ai_reg_read(void* record, u32 address, u32* word);
int ai_reg_write(void* record, u32 address, u32 data, u32 mask);
// The sample rate DACRATE selects, and the RCP cycles a buffer of `length` bytes plays at it.
u32 ai_sample_rate(u32 dacrate);
u64 ai_buffer_cycles(u32 length, u32 rate);

// Called on every RCP cycle: counts down and does its work when the old count was 0, so a countdown
// armed with N fires N + 1 cycles later.
inline void ai_buffer_done_event(AiDevice* ai) {
    if (ai->countdown-- == 0) ai_buffer_done_work(ai);
}
