// PI: the parallel interface, the cartridge ROM window and the cartridge saves.
#pragma once

#include "core/types.h"

struct MappedFile;

struct PiDevice {
    Device* device;
    u64 dma_countdown;  // RCP cycles until the pending DMA is carried out
    const u8* cart_rom;
    u64 cart_size;
    MappedFile* sram;
    MappedFile* flash;
};

// periph/pi/pi.cpp
void pi_init(PiDevice* pi, Device* device, const u8* cart_rom, u64 cart_size, MappedFile* sram,
             MappedFile* flash);
void pi_dma_work(PiDevice* pi);
int pi_reg_read(void* record, u32 address, u32* word);
int pi_reg_write(void* record, u32 address, u32 data, u32 mask);
int cart_rom_read_word(void* record, u32 address, u32* word);
int cart_rom_write_ignored(void* record, u32 address, u32 data, u32 mask);
int cart_flash_status_read(void* record, u32 address, u32* word);
int cart_flash_command_write(void* record, u32 address, u32 data, u32 mask);
int cart_sram_read_stub(void* record, u32 address, u32* word);
int cart_sram_write_stub(void* record, u32 address, u32 data, u32 mask);

inline void pi_dma_event(PiDevice* pi) {
    if (pi->dma_countdown-- == 0) pi_dma_work(pi);
}
