// The console's physical memory map above RDRAM: 17 regions, inserted into the region tree in this
// order, none overlapping. Between them the map is open: reads give 0, writes are dropped.
#include "core/bus.h"
#include "core/mi.h"
#include "core/ri.h"
#include "periph/ai/ai.h"
#include "periph/dd/dd.h"
#include "periph/pi/pi.h"
#include "periph/si/si.h"
#include "periph/vi/vi.h"
#include "rdp/rdp.h"
#include "rsp/rsp.h"

const MemoryMapRow MemoryMapTable[kMemoryMapRows] = {
    {{ai_reg_read, ai_reg_write, 0x04500000, 0x18}, RegionOwner::Ai},                            // AI registers
    {{dp_reg_read, dp_reg_write, 0x04100000, 0x20}, RegionOwner::Rdp},                           // DP command registers
    {{mi_reg_read, mi_reg_write, 0x04300000, 0x10}, RegionOwner::Vr4300},                        // MI registers
    {{pi_reg_read, pi_reg_write, 0x04600000, 0x100000}, RegionOwner::Pi},                        // PI registers
    {{ri_reg_read, ri_reg_write, 0x04700000, 0x20}, RegionOwner::Ri},                            // RI registers
    {{si_reg_read, si_reg_write, 0x04800000, 0x1C}, RegionOwner::Si},                            // SI registers
    {{sp_reg_read, sp_reg_write, 0x04040000, 0x20}, RegionOwner::Rsp},                           // SP registers
    {{vi_reg_read, vi_reg_write, 0x04400000, 0x38}, RegionOwner::Vi},                            // VI registers
    {{cart_rom_read_word, cart_rom_write_ignored, 0x10000000, 0x0FC00000}, RegionOwner::Pi},     // cartridge ROM
    {{cart_flash_status_read, cart_flash_command_write, 0x08000000, 0x10004}, RegionOwner::Pi},  // FlashRAM
    {{dd_reg_read, dd_reg_write, 0x05000000, 0x5C0}, RegionOwner::Dd},                           // 64DD registers
    {{dd_ipl_read_word, dd_ipl_write_ignored, 0x06000000, 0x400000}, RegionOwner::Dd},           // 64DD IPL ROM
    {{pif_mem_read, pif_ram_write, 0x1FC00000, 0x800}, RegionOwner::Si},                         // PIF ROM and RAM
    {{rdram_reg_read, rdram_reg_write, 0x03F00000, 0x28}, RegionOwner::Ri},                      // RDRAM registers
    {{sp_pc_read, sp_pc_write, 0x04080000, 0x8}, RegionOwner::Rsp},                              // SP program counter
    {{sp_mem_read, sp_mem_write, 0x04000000, 0x2000}, RegionOwner::Rsp},                         // SP DMEM and IMEM
    {{cart_sram_read_stub, cart_sram_write_stub, 0x08010004, 0x07FEFFFC}, RegionOwner::None},    // rest of domain 2
};
