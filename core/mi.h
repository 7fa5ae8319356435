// MI: the interrupt concentrator. Six co-processor-side sources set bits in MI_INTR, the processor enables
// them in MI_INTR_MASK, and the VR4300 sees one line, Cause bit 0x400 (IP2), set exactly while
// MI_INTR & MI_INTR_MASK is non-zero. Raises and clears are atomic because in two-thread mode both
// threads raise and clear interrupts.
#pragma once

#include "core/types.h"

struct Vr4300Device;

namespace MiInterruptBit {
constexpr u32 SP = 0x01;
constexpr u32 SI = 0x02;
constexpr u32 AI = 0x04;
constexpr u32 VI = 0x08;
constexpr u32 PI = 0x10;
constexpr u32 DP = 0x20;
}  // namespace MiInterruptBit

// MI register word indices (region 0x04300000).
namespace MiReg {
constexpr u32 MODE = 0;
constexpr u32 VERSION = 1;
constexpr u32 INTR = 2;  // changed atomically
constexpr u32 INTR_MASK = 3;
constexpr u32 Count = 4;
}  // namespace MiReg

struct MiRegisters {
    u32 mode;       // MI_MODE       0x04300000
    u32 version;    // MI_VERSION    0x04300004
    u32 intr;       // MI_INTR       0x04300008, changed atomically
    u32 intr_mask;  // MI_INTR_MASK  0x0430000C
};

constexpr u32 kMiRegionStart = 0x04300000;
constexpr u32 kMiModeReset = 0x00000080;
constexpr u32 kMiVersionReset = 0x01010101;

// Cause bits driven from outside the processor.
constexpr u64 kCauseMiLine = 0x400;  // IP2
constexpr u64 kCauseDdLine = 0x800;  // IP3

// core/mi.cpp
void mi_raise_interrupt(Vr4300Device* vr4300, u32 bits);
void mi_clear_interrupt(Vr4300Device* vr4300, u32 bits);
int mi_reg_read(void* record, u32 address, u32* word);
int mi_reg_write(void* record, u32 address, u32 data, u32 mask);

// Atomic read-modify-writes of the Cause word, the only way any component changes it.
void cause_set_bits(Vr4300Device* vr4300, u64 bits);
void cause_clear_bits(Vr4300Device* vr4300, u64 bits);
