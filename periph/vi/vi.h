// VI: the video interface and its field timing.
//
// The VI keeps its 14 registers, times a field every 1041668 RCP cycles (60 a second at 62.5 MHz), raises
// the VI interrupt at every field and answers VI_V_CURRENT from the elapsed part of the field. At every
// field it derives the picture's size and format from the registers and hands the field over to the
// window through the host link; without a window it prints the field rate every 60 fields instead.
//
// In two-thread mode the registers are written by the processor's thread while the field event runs on
// the RCP thread, and a VI_V_CURRENT read takes the countdown the RCP thread keeps: both are whole-word
// accesses with no ordering of their own.
#pragma once

#include <atomic>

#include "core/types.h"

struct HostWindow;

constexpr u32 kViFieldCountdown = 1041667;  // a field lasts 1041668 RCP cycles
constexpr u32 kViRegionStart = 0x04400000;
constexpr u32 kViRateFields = 60;  // fields per "VI/s" line

// VI register word indices (region 0x04400000).
namespace ViReg {
constexpr u32 STATUS = 0;  // bits 1-0: pixel format
constexpr u32 ORIGIN = 1;  // bits 23-0: RDRAM address of the frame
constexpr u32 WIDTH = 2;   // pixels per line in RDRAM
constexpr u32 V_INTR = 3;
constexpr u32 V_CURRENT = 4;  // computed on every read; a write clears the VI interrupt
constexpr u32 BURST = 5;
constexpr u32 V_SYNC = 6;  // lines per field
constexpr u32 H_SYNC = 7;
constexpr u32 LEAP = 8;
constexpr u32 H_START = 9;   // bits 25-16 hstart, bits 9-0 hend
constexpr u32 V_START = 10;  // bits 25-16 vstart, bits 9-0 vend
constexpr u32 V_BURST = 11;
constexpr u32 X_SCALE = 12;  // bits 11-0: horizontal scale in 1/1024
constexpr u32 Y_SCALE = 13;  // bits 11-0: vertical scale in 1/1024
constexpr u32 Count = 14;
}  // namespace ViReg

struct ViDevice {
    Device* device;
    u32 registers[ViReg::Count];
    u32 field_countdown;             // RCP cycles left in the field
    HostWindow* window;              // the host's, opaque here; none when running without video
    u32 hstart, hend, vstart, vend;  // the picture's edges at the last field
    u32 height, width, hskip;        // the picture's size at the last field (window only)
    u32 last_time;                   // millisecond clock at the last rate line (no window)
    u32 vi_count;                    // fields since the last rate line (no window)
};

// periph/vi/vi.cpp
// With novideo there is no window; otherwise the given one is used, or else the host opens one.
bool vi_init(ViDevice* vi, Device* device, HostWindow* window, bool novideo);
void vi_field_work(ViDevice* vi);
int vi_reg_read(void* record, u32 address, u32* word);
int vi_reg_write(void* record, u32 address, u32 data, u32 mask);
// The line being scanned, from VI_V_SYNC and the field's countdown: even, 0 to VI_V_SYNC.
u32 vi_current_line(u32 v_sync, u32 countdown);
// The field rate that the rate line and the window title show: `blocks` blocks of 60 fields in `elapsed`
// milliseconds, a zero time taken as one millisecond, in single precision.
float vi_fields_per_second(u64 blocks, u32 elapsed);

inline u32 vi_word_load(const u32& word) { return std::atomic_ref<const u32>(word).load(std::memory_order_relaxed); }
inline void vi_word_store(u32& word, u32 value) { std::atomic_ref<u32>(word).store(value, std::memory_order_relaxed); }

inline void vi_field_event(ViDevice* vi) {
    const u32 countdown = vi_word_load(vi->field_countdown);
    vi_word_store(vi->field_countdown, countdown - 1);
    if (countdown == 0) vi_field_work(vi);
}
