/*
 * Sets the RI's starting register values and serves bus reads and writes of the RI and RDRAM
 * registers, which have no side effects.
 */
#include "core/ri.h"

// Registers not set here keep the zero they were allocated with.
void ri_init(RiDevice* ri, Device* device) {
    ri->device = device;
    ri->ri_regs[RiReg::MODE] = 0x0000000E;
    ri->ri_regs[RiReg::CONFIG] = 0x00000040;
    ri->ri_regs[RiReg::SELECT] = 0x00000014;
    ri->ri_regs[RiReg::REFRESH] = 0x00063634;
}

// Both register files are plain storage; the region lengths keep every index inside its array.
int ri_reg_read(void* record, u32 address, u32* word) {
    *word = static_cast<RiDevice*>(record)->ri_regs[(address - kRiRegionStart) >> 2];
    return 0;
}

int ri_reg_write(void* record, u32 address, u32 data, u32 mask) {
    u32& reg = static_cast<RiDevice*>(record)->ri_regs[(address - kRiRegionStart) >> 2];
    // With 0x11223344 held, mask 0x0000FF00 and data 0x0000AB00 leave 0x1122AB44.
    reg = data | (reg & ~mask);
    return 0;
}

int rdram_reg_read(void* record, u32 address, u32* word) {
    *word = static_cast<RiDevice*>(record)->rdram_regs[(address - kRdramRegionStart) >> 2];
    return 0;
}

int rdram_reg_write(void* record, u32 address, u32 data, u32 mask) {
    // The region is 0x28 bytes long, so its last word, at offset 0x24, is index 9.
    u32& reg = static_cast<RiDevice*>(record)->rdram_regs[(address - kRdramRegionStart) >> 2];
    reg = data | (reg & ~mask);
    return 0;
}
