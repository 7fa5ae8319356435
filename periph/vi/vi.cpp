#include "periph/vi/vi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/device.h"
#include "core/mi.h"
#include "core/run_loop.h"
#include "host/host_window.h"
#include "host/video.h"

namespace {

// The line counter's constants, kept as the single-precision values the scan-out timing uses.
const float kLinePerCycle = std::bit_cast<float>(0x3580D951u);  // 9.5999906e-7, about 1 / 1041667
const float kFieldCycles = std::bit_cast<float>(0x497E503Bu);   // 1041667.6875
constexpr float kSixtyFieldsMicro = 60000002048.0f;             // 60 fields x 1e9, in single precision
constexpr float kScaleUnit = 1.0f / 1024.0f;

// Truncation of a single-precision value to u32, saturating outside the range so that every input
// (a negative difference, a wrapped edge) gives a defined result.
u32 float_to_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return 0xFFFFFFFF;
    return static_cast<u32>(v);
}

void vi_print_rate(ViDevice* vi) {
    if (++vi->vi_count < kViRateFields) return;
    const u32 now = vi_milliseconds();
    // Sixty fields within one tick of the clock still give a finite rate.
    const u32 elapsed = now - vi->last_time ? now - vi->last_time : 1;
    vi->last_time = now;
    vi->vi_count = 0;
    const float rate = kSixtyFieldsMicro / static_cast<float>(u64{elapsed} * 1000000u);
    std::printf("VI/s: %.2f\n", static_cast<double>(rate));
    std::fflush(stdout);  // the line is the run's only sign of life; it must not wait in a buffer
}

// Hands the frame over: the geometry from the registers and the pixels from RDRAM at the origin, under
// the frame mutex, then wakes the window thread.
void vi_hand_over_frame(ViDevice* vi, HostWindow* window) {
    const u32* regs = vi->registers;
    const float xs = static_cast<float>(regs[ViReg::X_SCALE] & 0xFFF);
    const float ys = static_cast<float>(regs[ViReg::Y_SCALE] & 0xFFF) * kScaleUnit;
    {
        std::lock_guard<std::mutex> lock(window->frame_mutex);
        vi->height = float_to_u32(ys * static_cast<float>((vi->vend - vi->vstart) >> 1));
        vi->width = float_to_u32(xs * (static_cast<float>(vi->hend - vi->hstart) * kScaleUnit));
        vi->hskip = regs[ViReg::WIDTH] - vi->width;
        window->height = vi->height;
        window->width = vi->width;
        window->hskip = vi->hskip;
        window->format = (vi->width != 0 && vi->height != 0) ? (regs[ViReg::STATUS] & 3) : FrameFormat::NONE;
        // The whole pixel buffer is filled whatever the picture's size, as far as RDRAM reaches.
        const u32 origin = regs[ViReg::ORIGIN] & 0xFFFFFF;
        if (origin < kRdramSize) {
            const u32 n = std::min(kRdramSize - origin, kFrameBufferBytes);
            std::memcpy(window->pixels, vi->device->ri.rdram + origin, n);
        }
    }
    video_frame_ready(window);
}

}  // namespace

u32 vi_milliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool vi_init(ViDevice* vi, Device* device, HostWindow* window, bool novideo) {
    vi->device = device;
    vi->field_countdown = kViFieldCountdown;
    vi->last_time = vi_milliseconds();  // the first rate line measures from construction
    if (novideo) return true;
    if (window) {
        vi->window = window;
        return true;
    }
    return video_window_open(vi);
}

u32 vi_current_line(u32 v_sync, u32 countdown) {
    if (v_sync == 0) return 0;
    const float v = (static_cast<float>(v_sync) * kLinePerCycle) * (kFieldCycles - static_cast<float>(countdown));
    return float_to_u32(v) & ~1u;
}

// A field begins: the frame goes to the window, the VI interrupt is raised and the next field is timed.
// The host's floating-point state is kept as the emulation left it.
void vi_field_work(ViDevice* vi) {
    HostFpState fp;
    machine_fp_state_save(&fp);
    const u32* regs = vi->registers;
    vi->hstart = (regs[ViReg::H_START] >> 16) & 0x3FF;
    vi->hend = regs[ViReg::H_START] & 0x3FF;
    vi->vstart = (regs[ViReg::V_START] >> 16) & 0x3FF;
    vi->vend = regs[ViReg::V_START] & 0x3FF;
    if (HostWindow* window = vi->window) {
        // A closed window ends the run here, before the field does anything.
        if (host_window_quit_requested(window)) throw RunLoopQuit{};
        vi_hand_over_frame(vi, window);
    } else {
        vi_print_rate(vi);
    }
    mi_raise_interrupt(&vi->device->vr4300, MiInterruptBit::VI);
    vi->field_countdown = kViFieldCountdown;
    machine_fp_state_restore(&fp);
}

int vi_reg_read(void* record, u32 address, u32* word) {
    auto* vi = static_cast<ViDevice*>(record);
    const u32 index = (address - kViRegionStart) >> 2;
    if (index >= ViReg::Count) return 0;
    // The line is recomputed on every read of it; only such a read can see it.
    if (index == ViReg::V_CURRENT)
        vi->registers[ViReg::V_CURRENT] = vi_current_line(vi->registers[ViReg::V_SYNC], vi->field_countdown);
    *word = vi->registers[index];
    return 0;
}

int vi_reg_write(void* record, u32 address, u32 data, u32 mask) {
    auto* vi = static_cast<ViDevice*>(record);
    const u32 index = (address - kViRegionStart) >> 2;
    if (index >= ViReg::Count) return 0;
    if (index == ViReg::V_CURRENT) {
        mi_clear_interrupt(&vi->device->vr4300, MiInterruptBit::VI);
        return 0;
    }
    u32& reg = vi->registers[index];
    reg = data | (reg & ~mask);
    return 0;
}
