// 64DD: the disk drive add-on's registers and IPL ROM window.
#pragma once

#include "core/types.h"

struct DdDevice {
    Device* device;
    const u8* ipl_rom;
    const u8* disk;
    u64 disk_size;
};

// periph/dd/dd.cpp
void dd_init(DdDevice* dd, Device* device, const u8* ipl_rom, const u8* disk, u64 disk_size);
int dd_reg_read(void* record, u32 address, u32* word);
int dd_reg_write(void* record, u32 address, u32 data, u32 mask);
int dd_ipl_read_word(void* record, u32 address, u32* word);
int dd_ipl_write_ignored(void* record, u32 address, u32 data, u32 mask);
