// SI and PIF: the serial interface, PIF ROM and RAM, and the controller ports.
#pragma once

#include "core/types.h"

struct MappedFile;

// One controller port as start-up describes it.
struct ControllerPort {
    u32 pak_type;
    MappedFile* mempak;
    MappedFile* tpak_rom;
    MappedFile* tpak_save;
    u8 present;
};

// Controller 1 as the keyboard drives it; read by the controller protocol under the window's input mutex.
struct ControllerInputState {
    u8 buttons_0;
    u8 buttons_1;
    i8 stick_x;
    i8 stick_y;
};

struct SiDevice {
    Device* device;
    const u8* pif_rom;
    u8 pif_ram[64];
    u8* eeprom;
    u32 eeprom_size;
    ControllerPort ports[4];
    ControllerInputState input;
};

// periph/si/si.cpp
void si_init(SiDevice* si, Device* device, const u8* pif_rom, u8* eeprom, u32 eeprom_size,
             const ControllerPort ports[4]);
int si_reg_read(void* record, u32 address, u32* word);
int si_reg_write(void* record, u32 address, u32 data, u32 mask);
int pif_mem_read(void* record, u32 address, u32* word);
int pif_ram_write(void* record, u32 address, u32 data, u32 mask);
