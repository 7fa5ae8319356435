// RI and RDRAM registers: plain register files with no side effects, followed by RDRAM itself.
#pragma once

#include "core/bus.h"
#include "core/types.h"

constexpr u32 kRdramRegionStart = 0x03F00000;
constexpr u32 kRdramRegisterCount = 10;
constexpr u32 kRiRegionStart = 0x04700000;
constexpr u32 kRiRegisterCount = 8;

namespace RiReg {
constexpr u32 MODE = 0;
constexpr u32 CONFIG = 1;
constexpr u32 CURRENT_LOAD = 2;
constexpr u32 SELECT = 3;
constexpr u32 REFRESH = 4;
constexpr u32 LATENCY = 5;
constexpr u32 RERROR = 6;
constexpr u32 WERROR = 7;
}  // namespace RiReg

struct RiDevice {
    Device* device;
    u32 rdram_regs[kRdramRegisterCount];
    u32 ri_regs[kRiRegisterCount];
    alignas(16) u8 rdram[kRdramSize];  // `Rdram`, big-endian
};

// core/ri.cpp
void ri_init(RiDevice* ri, Device* device);
int ri_reg_read(void* record, u32 address, u32* word);
int ri_reg_write(void* record, u32 address, u32 data, u32 mask);
int rdram_reg_read(void* record, u32 address, u32* word);
int rdram_reg_write(void* record, u32 address, u32 data, u32 mask);
