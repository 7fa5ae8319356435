#include "periph/si/si.h"

#include <cstring>

#include "core/device.h"
#include "core/mi.h"

namespace {

// The RDRAM side of a 64-byte SI transfer: the part of [address, address + 64) that lies inside RDRAM.
// Bytes beyond its end are not transferred.
u32 rdram_span(u32 address) {
    if (address >= kRdramSize) return 0;
    u32 room = kRdramSize - address;
    return room < kPifRamSize ? room : kPifRamSize;
}

void si_signal_done(SiDevice* si) {
    si->regs[SiReg::STATUS] |= kSiStatusInterrupt;
    mi_raise_interrupt(&si->device->vr4300, MiInterruptBit::SI);
}

// PIF_ADDR_RD64B: the PIF answers the commands the copy asks it to run, then PIF RAM goes to RDRAM.
void si_dma_pif_to_rdram(SiDevice* si) {
    if (si->command_copy[kPifControlByte] == 0x01) pif_run_commands(si);
    u32 address = si->regs[SiReg::DRAM_ADDR] & 0x1FFFFFFF;
    if (const u32 span = rdram_span(address)) std::memcpy(si->device->ri.rdram + address, si->pif_ram, span);
    si_signal_done(si);
}

// PIF_ADDR_WR64B: RDRAM goes to PIF RAM, and PIF RAM as it then stands becomes the command copy.
void si_dma_rdram_to_pif(SiDevice* si) {
    u32 address = si->regs[SiReg::DRAM_ADDR] & 0x1FFFFFFF;
    if (const u32 span = rdram_span(address)) std::memcpy(si->pif_ram, si->device->ri.rdram + address, span);
    std::memcpy(si->command_copy, si->pif_ram, kPifRamSize);
    si_signal_done(si);
}

}  // namespace

void si_init(SiDevice* si, Device* device, const MappedFile* pif_rom, u8* eeprom, u64 eeprom_size,
             const ControllerPort ports[4]) {
    si->device = device;
    si->pif_rom = pif_rom ? pif_rom->data : nullptr;
    si->pif_rom_size = pif_rom ? pif_rom->size : 0;
    si->eeprom = eeprom;
    si->eeprom_size = eeprom ? eeprom_size : 0;
    for (int i = 0; i < 4; ++i) si->ports[i] = ports[i];
}

void pif_ram_store_seed(SiDevice* si, u32 seed) { store_be32(si->pif_ram + kPifSeedOffset, seed & 0x00FFFFFF); }

int si_reg_read(void* record, u32 address, u32* word) {
    auto* si = static_cast<SiDevice*>(record);
    u32 index = (address - kSiRegionStart) >> 2;
    *word = index < kSiRegisterCount ? si->regs[index] : 0;
    return 0;
}

int si_reg_write(void* record, u32 address, u32 data, u32 mask) {
    auto* si = static_cast<SiDevice*>(record);
    u32 index = (address - kSiRegionStart) >> 2;
    switch (index) {
        case SiReg::STATUS:  // any write acknowledges the interrupt
            mi_clear_interrupt(&si->device->vr4300, MiInterruptBit::SI);
            si->regs[SiReg::STATUS] &= ~kSiStatusInterrupt;
            break;
        case SiReg::PIF_ADDR_RD64B: si_dma_pif_to_rdram(si); break;
        case SiReg::PIF_ADDR_WR64B: si_dma_rdram_to_pif(si); break;
        default:
            if (index < kSiRegisterCount) si->regs[index] = data | (si->regs[index] & ~mask);
            break;
    }
    return 0;
}

int pif_mem_read(void* record, u32 address, u32* word) {
    auto* si = static_cast<SiDevice*>(record);
    if (address <= kPifRomLast) {
        u64 offset = address - kPifRegionStart;
        // An image shorter than the window reads as zeros past its end.
        u8 bytes[4] = {};
        for (u64 k = 0; k < 4; ++k)
            if (si->pif_rom && offset + k < si->pif_rom_size) bytes[k] = si->pif_rom[offset + k];
        *word = load_be32(bytes);
        return 0;
    }
    u32 offset = address & (kPifRamSize - 1) & ~3u;
    if (offset == kPifStatusOffset) {
        *word = si->pif_status_word;
    } else {
        *word = load_be32(si->pif_ram + offset);
        // The boot ROM reads the seed once the PIF has answered; from then on the status word shows it.
        if (offset == kPifSeedOffset) si->pif_status_word = 0x00000080;
    }
    return 0;
}

int pif_ram_write(void* record, u32 address, u32 data, u32 mask) {
    auto* si = static_cast<SiDevice*>(record);
    if (address <= kPifRomLast) return 0;
    u8* ram_word = si->pif_ram + (address & (kPifRamSize - 1) & ~3u);
    store_be32(ram_word, data | (load_be32(ram_word) & ~mask));
    si_signal_done(si);
    return 0;
}
