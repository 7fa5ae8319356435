// VR4300: the console's main processor.
#pragma once

#include "core/mi.h"
#include "core/types.h"

constexpr u32 kCp0Cause = 13;

struct Vr4300Device {
    Device* device;
    u64 cp0[32];     // CP0 register file; Cause (13) changes only through atomic read-modify-writes
    MiRegisters mi;  // the MI registers live next to the Cause word they drive
};

// The Cause word. Other components change it only through cause_set_bits / cause_clear_bits (core/mi.h).
inline u64& vr4300_cause(Vr4300Device* vr4300) { return vr4300->cp0[kCp0Cause]; }

// vr4300/vr4300.cpp
void vr4300_init(Vr4300Device* vr4300, Device* device);
void vr4300_advance_cycle(Vr4300Device* vr4300);
