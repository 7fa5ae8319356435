#include "periph/vi/vi.h"

#include <cstdio>

#include "core/clock.h"
#include "core/device.h"
#include "core/host_link.h"
#include "core/mi.h"
#include "core/run_loop.h"

namespace {

// The line counter's constants, kept as the single-precision values the scan-out timing uses.
const float kLinePerCycle = std::bit_cast<float>(0x3580D951u);  // 9.5999906e-7, about 1 / 1041667
const float kFieldCycles = std::bit_cast<float>(0x497E503Bu);   // 1041667.6875
// 60 fields in milliseconds scaled by 10^6: the single-precision value nearest to 6.0e10.
constexpr float kSixtyFieldsNumerator = 60000002048.0f;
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
    const u32 now = platform_milliseconds();
    const u32 elapsed = now - vi->last_time;
    vi->last_time = now;
    vi->vi_count = 0;
    std::printf("VI/s: %.2f\n", static_cast<double>(vi_fields_per_second(1, elapsed)));
    std::fflush(stdout);  // the line is the run's only sign of life; it must not wait in a buffer
}

// What the field shows: the geometry from the registers, the pixels at the origin in RDRAM.
u32 reg(const ViDevice* vi, u32 index) { return vi_word_load(vi->registers[index]); }

VideoField vi_field_picture(ViDevice* vi) {
    const float xs = static_cast<float>(reg(vi, ViReg::X_SCALE) & 0xFFF);
    const float ys = static_cast<float>(reg(vi, ViReg::Y_SCALE) & 0xFFF) * kScaleUnit;
    vi->height = float_to_u32(ys * static_cast<float>((vi->vend - vi->vstart) >> 1));
    vi->width = float_to_u32(xs * (static_cast<float>(vi->hend - vi->hstart) * kScaleUnit));
    vi->hskip = reg(vi, ViReg::WIDTH) - vi->width;
    const u32 format = (vi->width != 0 && vi->height != 0) ? (reg(vi, ViReg::STATUS) & 3) : FrameFormat::NONE;
    return {
        vi->device->ri.rdram, kRdramSize, reg(vi, ViReg::ORIGIN) & 0xFFFFFF, vi->width, vi->height, vi->hskip, format};
}

}  // namespace

float vi_fields_per_second(u64 blocks, u32 elapsed) {
    // Fields within one tick of the clock still give a finite rate.
    const u32 ms = elapsed ? elapsed : 1;
    return (kSixtyFieldsNumerator * static_cast<float>(blocks)) / static_cast<float>(u64{ms} * 1000000u);
}

bool vi_init(ViDevice* vi, Device* device, HostWindow* window, bool novideo) {
    vi->device = device;
    vi->field_countdown = kViFieldCountdown;
    vi->last_time = platform_milliseconds();  // the first rate line measures from construction
    if (novideo) return true;
    if (window) {
        vi->window = window;
        return true;
    }
    return video_window_open(&vi->window);
}

u32 vi_current_line(u32 v_sync, u32 countdown) {
    if (v_sync == 0) return 0;
    const float v = (static_cast<float>(v_sync) * kLinePerCycle) * (kFieldCycles - static_cast<float>(countdown));
    return float_to_u32(v) & ~1u;
}

// A field begins: the field goes to the window, the VI interrupt is raised and the next field is timed.
// The host's floating-point state is kept as the emulation left it.
void vi_field_work(ViDevice* vi) {
    HostFpState fp;
    machine_fp_state_save(&fp);
    const u32 h_start = reg(vi, ViReg::H_START), v_start = reg(vi, ViReg::V_START);
    vi->hstart = (h_start >> 16) & 0x3FF;
    vi->hend = h_start & 0x3FF;
    vi->vstart = (v_start >> 16) & 0x3FF;
    vi->vend = v_start & 0x3FF;
    if (HostWindow* window = vi->window) {
        // A closed window ends the run here, before the field does anything more.
        if (video_field_hand_over(window, vi_field_picture(vi))) throw RunLoopQuit{};
    } else {
        vi_print_rate(vi);
    }
    mi_raise_interrupt(&vi->device->vr4300, MiInterruptBit::VI);
    vi_word_store(vi->field_countdown, kViFieldCountdown);
    machine_fp_state_restore(&fp);
}

int vi_reg_read(void* record, u32 address, u32* word) {
    auto* vi = static_cast<ViDevice*>(record);
    const u32 index = (address - kViRegionStart) >> 2;
    if (index >= ViReg::Count) return 0;
    // The line is recomputed on every read of it; only such a read can see it.
    if (index == ViReg::V_CURRENT)
        vi_word_store(vi->registers[ViReg::V_CURRENT],
                      vi_current_line(reg(vi, ViReg::V_SYNC), vi_word_load(vi->field_countdown)));
    *word = reg(vi, index);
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
    vi_word_store(vi->registers[index], data | (reg(vi, index) & ~mask));
    return 0;
}
