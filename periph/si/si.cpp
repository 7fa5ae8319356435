#include "periph/si/si.h"

void si_init(SiDevice* si, Device* device, const u8* pif_rom, u8* eeprom, u32 eeprom_size,
             const ControllerPort ports[4]) {
    si->device = device;
    si->pif_rom = pif_rom;
    si->eeprom = eeprom;
    si->eeprom_size = eeprom_size;
    for (int i = 0; i < 4; ++i) si->ports[i] = ports[i];
}

int si_reg_read(void*, u32, u32*) { return 0; }
int si_reg_write(void*, u32, u32, u32) { return 0; }
int pif_mem_read(void*, u32, u32*) { return 0; }
int pif_ram_write(void*, u32, u32, u32) { return 0; }
