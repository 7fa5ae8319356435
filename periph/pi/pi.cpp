#include "periph/pi/pi.h"

void pi_init(PiDevice* pi, Device* device, const u8* cart_rom, u64 cart_size, MappedFile* sram,
             MappedFile* flash) {
    pi->device = device;
    pi->cart_rom = cart_rom;
    pi->cart_size = cart_size;
    pi->sram = sram;
    pi->flash = flash;
}

void pi_dma_work(PiDevice*) {}
int pi_reg_read(void*, u32, u32*) { return 0; }
int pi_reg_write(void*, u32, u32, u32) { return 0; }
int cart_rom_read_word(void*, u32, u32*) { return 0; }
int cart_rom_write_ignored(void*, u32, u32, u32) { return 0; }
int cart_flash_status_read(void*, u32, u32*) { return 0; }
int cart_flash_command_write(void*, u32, u32, u32) { return 0; }
int cart_sram_read_stub(void*, u32, u32*) { return 0; }
int cart_sram_write_stub(void*, u32, u32, u32) { return 0; }
