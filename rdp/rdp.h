// RDP: the rasteriser's command registers.
#pragma once

#include "core/types.h"

struct RdpDevice {
    u32 regs[8];  // DP_START .. DP_TMEM; the back pointer follows them
    Device* device;
};

// rdp/rdp.cpp
void rdp_init(RdpDevice* rdp, Device* device);
int dp_reg_read(void* record, u32 address, u32* word);
int dp_reg_write(void* record, u32 address, u32 data, u32 mask);
