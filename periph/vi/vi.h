// VI: the video interface and its field timing.
#pragma once

#include "core/types.h"

struct HostWindow;

constexpr u32 kViFieldCountdown = 1041667;  // a field lasts 1041668 RCP cycles

struct ViDevice {
    Device* device;
    u32 field_countdown;
    HostWindow* window;  // none when running without video
};

// periph/vi/vi.cpp
void vi_init(ViDevice* vi, Device* device, HostWindow* window);
void vi_field_work(ViDevice* vi);
int vi_reg_read(void* record, u32 address, u32* word);
int vi_reg_write(void* record, u32 address, u32 data, u32 mask);

inline void vi_field_event(ViDevice* vi) {
    if (vi->field_countdown-- == 0) vi_field_work(vi);
}
