#include "periph/ai/ai.h"

#include <algorithm>

#include "core/device.h"
#include "core/mi.h"

namespace {

constexpr double kAiDacClockHz = 48681812.0;  // the clock AI_DACRATE divides
constexpr double kRcpClockHz = 62500000.0;

}  // namespace

bool ai_init(AiDevice* ai, Device* device, bool noaudio) {
    ai->device = device;
    ai->audio_disabled = noaudio ? 1 : 0;
    if (noaudio) return true;
    return audio_output_open(&ai->output);
}

u32 ai_sample_rate(u32 dacrate) {
    // DACRATE holds 14 bits, so the quotient lies between 2971 and 48681812 and converts exactly.
    return static_cast<u32>(kAiDacClockHz / static_cast<double>((dacrate & 0x3FFF) + 1));
}

u64 ai_buffer_cycles(u32 length, u32 rate) {
    // Two stereo frames' time is not counted; the quotient is formed first, then the product. A length of
    // at least 8 keeps the frame count non-negative, and the product stays far below 2^64.
    const u32 frames = length / 4 - 2;
    return static_cast<u64>(static_cast<double>(frames) * (kRcpClockHz / static_cast<double>(rate)));
}

void audio_submit_next_buffer(AiDevice* ai) {
    u32& status = ai->registers[AiReg::STATUS];
    const AiQueuedBuffer head = ai->queue[ai->read_index];
    if (head.length == 0) {
        // An empty buffer is done as soon as it starts.
        mi_raise_interrupt(&ai->device->vr4300, MiInterruptBit::AI);
        ai->read_index ^= 1;
        status &= ~(AiStatus::FULL | AiStatus::BUSY);
        ai->queue_count -= 1;
        if (ai->queue_count != 0) {
            status |= AiStatus::BUSY;
            ai->countdown = 1;
        }
        return;
    }
    const u32 rate = ai_sample_rate(ai->registers[AiReg::DACRATE]);
    ai->countdown = ai_buffer_cycles(head.length, rate);
    // The output sees only the part of the buffer that lies in RDRAM; after an output error, nothing.
    if (ai->audio_disabled || head.address >= kRdramSize) return;
    const u32 length = std::min(head.length, kRdramSize - head.address);
    if (audio_output_submit(&ai->output, ai->device->ri.rdram + head.address, length, rate)) ai->audio_disabled = 1;
}

void ai_buffer_done_work(AiDevice* ai) {
    // With nothing queued the countdown has wrapped and stays far from expiry until the next buffer.
    if (ai->queue_count == 0) return;
    u32& status = ai->registers[AiReg::STATUS];
    mi_raise_interrupt(&ai->device->vr4300, MiInterruptBit::AI);
    status &= ~(AiStatus::FULL | AiStatus::BUSY);
    ai->read_index ^= 1;
    ai->queue_count -= 1;
    if (ai->queue_count == 0) return;
    status = AiStatus::BUSY;
    audio_submit_next_buffer(ai);
}

int ai_reg_read(void* record, u32 address, u32* word) {
    auto* ai = static_cast<AiDevice*>(record);
    const u32 index = (address - kAiRegionStart) >> 2;
    if (index >= AiReg::Count) return 0;
    if (index == AiReg::LEN && (ai->registers[AiReg::STATUS] & AiStatus::FULL) == 0)
        *word = 0;
    else
        *word = ai->registers[index];
    return 0;
}

static void ai_queue_push(AiDevice* ai) {
    if (ai->queue_count == 2) return;  // only AI_LEN has changed
    u32& status = ai->registers[AiReg::STATUS];
    ai->queue[ai->write_index] = {ai->registers[AiReg::DRAM_ADDR], ai->registers[AiReg::LEN]};
    ai->queue_count += 1;
    ai->write_index ^= 1;
    if (ai->queue_count == 2) status |= AiStatus::FULL;
    if (status & AiStatus::BUSY) return;
    status = AiStatus::BUSY;
    audio_submit_next_buffer(ai);
}

// Every write acts on the whole word as the bus passes it; the byte lanes are not merged.
int ai_reg_write(void* record, u32 address, u32 data, u32) {
    auto* ai = static_cast<AiDevice*>(record);
    u32* regs = ai->registers;
    switch ((address - kAiRegionStart) >> 2) {
        case AiReg::DRAM_ADDR: regs[AiReg::DRAM_ADDR] = data & 0x00FFFFF8; break;
        case AiReg::LEN:
            regs[AiReg::LEN] = data & 0x0003FFF8;
            ai_queue_push(ai);
            break;
        case AiReg::CONTROL: regs[AiReg::CONTROL] = data; break;
        case AiReg::STATUS: mi_clear_interrupt(&ai->device->vr4300, MiInterruptBit::AI); break;
        case AiReg::DACRATE: regs[AiReg::DACRATE] = data & 0x3FFF; break;
        case AiReg::BITRATE: regs[AiReg::BITRATE] = data & 0xF; break;
        default: break;
    }
    return 0;
}
