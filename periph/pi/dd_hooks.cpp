// The 64DD's side of the PI. The drive's registers, sector buffer and transfer step belong to periph/dd;
// until they exist these stubs stand in for them.
#include <algorithm>

#include "core/device.h"
#include "periph/pi/pi.h"

// A CART_ADDR write of 0x05000400 or 0x05000000 with a disk present acknowledges the drive's interrupt.
// Todo: clear the ASIC status bits and Cause bit 0x800 once the drive keeps its status.
void pi_dd_stub_cart_addr_written(PiDevice*, u32) {}

// A DMA from the drive's buffers: 0x05000400 is the sector buffer, 0x05000000 the C2 area, which reads as
// zeros. Todo: copy the sector buffer and run the drive's transfer step once the drive exists; until
// then only the C2 area moves bytes.
void pi_dd_stub_buffer_dma(PiDevice* pi, u32 cart_offset, u32 dram_offset, u32 length) {
    if (cart_offset != 0x05000000 || dram_offset >= kRdramSize) return;
    const u32 n = std::min(length, kRdramSize - dram_offset);
    std::memset(pi->device->ri.rdram + dram_offset, 0, n);
}
