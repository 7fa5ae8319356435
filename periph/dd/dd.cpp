// The 64DD's record, its ASIC register handlers (the command and buffer-manager control writes, the
// status read) and its IPL ROM window.
#include "periph/dd/dd.h"

#include <algorithm>

#include "core/device.h"
#include "core/mi.h"
#include "periph/si/si.h"

void dd_init(DdDevice* dd, Device* device, const u8* ipl_rom, u64 ipl_size, const u8* disk, u64 disk_size) {
    dd->device = device;
    dd->ipl_rom = ipl_rom;
    dd->ipl_size = ipl_rom ? std::min<u64>(ipl_size, kDdIplSize) : 0;
    dd->disk = disk;
    dd->disk_size = disk ? disk_size : 0;
    dd->regs[DdReg::ASIC_ID] = kDdAsicIdReset;
}

namespace {

void dd_raise_line(DdDevice* dd) { cause_set_bits(&dd->device->vr4300, kCauseDdLine); }
void dd_lower_line(DdDevice* dd) { cause_clear_bits(&dd->device->vr4300, kCauseDdLine); }

// Two clock fields in BCD in the data register's upper half.
u32 clock_pair(int high, int low) {
    return u32{util_bcd(static_cast<u32>(high))} << 24 | u32{util_bcd(static_cast<u32>(low))} << 16;
}

void dd_seek(DdDevice* dd, u8 write_mode) {
    dd->regs[DdReg::TRACK] = dd->regs[DdReg::DATA] >> 16;
    dd_seek_track(dd);
    dd->regs[DdReg::TRACK] |= kDdTrackSeekDone;
    dd->write_mode = write_mode;
}

// Every command, known or not, ends with the mechanical interrupt.
void dd_command(DdDevice* dd, u32 command) {
    u32* regs = dd->regs;
    switch (command) {
        case DdCommand::SEEK_READ: dd_seek(dd, 0); break;
        case DdCommand::SEEK_WRITE: dd_seek(dd, 1); break;
        case DdCommand::CLEAR_DISK_CHANGE: regs[DdReg::ASIC_STATUS] &= ~DdAsicStatus::DISK_CHANGE; break;
        case DdCommand::CLEAR_RESET: regs[DdReg::ASIC_STATUS] &= ~DdAsicStatus::RESET; break;
        case DdCommand::READ_CLOCK_YEAR_MONTH: {
            const std::tm now = si_rtc_time(&dd->device->si);
            regs[DdReg::DATA] = clock_pair(now.tm_year + 1900, now.tm_mon + 1);
            break;
        }
        case DdCommand::READ_CLOCK_DAY_HOUR: {
            const std::tm now = si_rtc_time(&dd->device->si);
            regs[DdReg::DATA] = clock_pair(now.tm_mday, now.tm_hour);
            break;
        }
        case DdCommand::READ_CLOCK_MINUTE_SECOND: {
            const std::tm now = si_rtc_time(&dd->device->si);
            regs[DdReg::DATA] = clock_pair(now.tm_min, now.tm_sec);
            break;
        }
        default: break;
    }
    regs[DdReg::ASIC_STATUS] |= DdAsicStatus::MECHANICAL_INTERRUPT;
    dd_raise_line(dd);
}

// The buffer-manager control write, in the order the drive applies it.
void dd_bm_control(DdDevice* dd, u32 value) {
    u32* regs = dd->regs;
    u32& status = regs[DdReg::ASIC_STATUS];
    u32& bm = regs[DdReg::BM_CONTROL];
    const u32 select = value & DdBmControl::BLOCK_SELECT;
    if (select == DdBmControl::SELECT_BLOCK_0 || select == DdBmControl::SELECT_BLOCK_1) {
        dd->block = select == DdBmControl::SELECT_BLOCK_1 ? 1 : 0;
        regs[DdReg::SECTOR_COUNTER] = 0;
    }
    if (value & DdBmControl::TWO_BLOCK) bm |= DdBmStatus::TWO_BLOCK;
    if (value & DdBmControl::ACK_MECHANICAL) status &= ~DdAsicStatus::MECHANICAL_INTERRUPT;
    if (value & DdBmControl::RESET) {
        dd->bm_reset_pending = 1;
    } else if (dd->bm_reset_pending) {
        dd->bm_reset_pending = 0;
        bm = 0;
        status &= DdAsicStatus::KEPT_BY_BM_RESET;
        regs[DdReg::SECTOR_COUNTER] = 0;
        dd->block = 0;
    }
    if ((status & DdAsicStatus::INTERRUPTS) == 0) dd_lower_line(dd);
    if (value & DdBmControl::START) {
        bm |= DdBmStatus::RUNNING;
        dd_bm_sector_step(dd);
    }
}

bool in_asic_registers(u32 address) { return address >= kDdAsicStart && address <= kDdAsicLast; }

}  // namespace

int dd_reg_read(void* record, u32 address, u32* word) {
    auto* dd = static_cast<DdDevice*>(record);
    if (!in_asic_registers(address)) return 0;
    const u32 index = (address - kDdAsicStart) >> 2;
    if (index != DdReg::ASIC_STATUS) {
        *word = dd->regs[index];
        return 0;
    }
    // The status read answers first, then lets the buffer manager go on through the C2 sectors and the
    // end of the block: past the data sectors nothing else asks for the next step.
    u32& status = dd->regs[DdReg::ASIC_STATUS];
    if (dd->disk)
        status |= DdAsicStatus::DISK_PRESENT;
    else
        status &= ~DdAsicStatus::DISK_PRESENT;
    *word = status;
    if ((status & DdAsicStatus::BM_INTERRUPT) && dd->regs[DdReg::SECTOR_COUNTER] > kDdDataSectors) {
        status &= ~DdAsicStatus::BM_INTERRUPT;
        dd_lower_line(dd);
        dd_bm_sector_step(dd);
    }
    return 0;
}

int dd_reg_write(void* record, u32 address, u32 data, u32 mask) {
    auto* dd = static_cast<DdDevice*>(record);
    if (!in_asic_registers(address)) return 0;
    const u32 index = (address - kDdAsicStart) >> 2;
    switch (index) {
        case DdReg::ASIC_COMMAND: dd_command(dd, data); break;
        case DdReg::BM_CONTROL: dd_bm_control(dd, data); break;
        case DdReg::HARD_RESET: dd->regs[DdReg::ASIC_STATUS] = DdAsicStatus::RESET; break;
        default: dd->regs[index] = data | (dd->regs[index] & ~mask); break;
    }
    return 0;
}

int dd_ipl_read_word(void* record, u32 address, u32* word) {
    auto* dd = static_cast<DdDevice*>(record);
    const u64 o = (address - kDdIplStart) & ~3u;
    if (o + 4 <= dd->ipl_size) {
        *word = load_be32(dd->ipl_rom + o);
        return 0;
    }
    // The last, partial word of a short image and everything past it read as zero-padded ROM.
    u32 value = 0;
    for (u64 i = 0; i < 4; ++i) value = value << 8 | (o + i < dd->ipl_size ? dd->ipl_rom[o + i] : 0u);
    *word = value;
    return 0;
}

int dd_ipl_write_ignored(void*, u32, u32, u32) { return 0; }
