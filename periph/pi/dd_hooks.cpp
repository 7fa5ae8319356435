// The 64DD's side of the PI. The drive's registers, sector buffer and transfer step belong to periph/dd;
// until they exist these stubs stand in for them.
#include <algorithm>

#include "core/device.h"
#include "core/mi.h"
#include "periph/pi/pi.h"

// A CART_ADDR write of exactly 0x05000400 (sector buffer) or 0x05000000 (C2 area) with a disk present
// acknowledges the drive's interrupt line, Cause bit 0x800. Todo: clear the ASIC status bits as well
// (0x40000000 | 0x04000000 and 0x10000000 | 0x04000000) once the drive keeps its status.
void pi_dd_stub_cart_addr_written(PiDevice* pi, u32 value) {
    if (!pi->device->dd.disk) return;
    if (value == 0x05000400 || value == 0x05000000) cause_clear_bits(&pi->device->vr4300, kCauseDdLine);
}

// A DMA from the drive's buffers: 0x05000400 is the sector buffer, 0x05000000 the C2 area, which reads as
// zeros. Todo: copy the sector buffer and run the drive's transfer step once the drive exists; until
// then only the C2 area moves bytes.
void pi_dd_stub_buffer_dma(PiDevice* pi, u32 cart_offset, u32 dram_offset, u32 length) {
    if (cart_offset != 0x05000000 || dram_offset >= kRdramSize) return;
    const u32 n = std::min(length, kRdramSize - dram_offset);
    std::memset(pi->device->ri.rdram + dram_offset, 0, n);
}
