// The 64DD drive. Todo: the drive's registers, IPL ROM window, disk zones and sector transfer; until they
// exist the drive's regions read 0 and ignore writes.
#include "periph/dd/dd.h"

void dd_init(DdDevice* dd, Device* device, const u8* ipl_rom, const u8* disk, u64 disk_size) {
    dd->device = device;
    dd->ipl_rom = ipl_rom;
    dd->disk = disk;
    dd->disk_size = disk_size;
}

int dd_reg_read(void*, u32, u32*) { return 0; }
int dd_reg_write(void*, u32, u32, u32) { return 0; }
int dd_ipl_read_word(void*, u32, u32*) { return 0; }
int dd_ipl_write_ignored(void*, u32, u32, u32) { return 0; }
