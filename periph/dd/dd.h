// 64DD: the disk drive add-on.
//
// The drive's ASIC registers sit at 0x05000500-0x0500057F and its IPL ROM at 0x06000000. A command write
// seeks a track (which the zone geometry turns into a byte offset of the disk image), clears status bits
// or reads the clock; a buffer-manager control write starts the transfer of a block, one half of a track:
// 85 data sectors, then 4 C2 sectors. Each step of the buffer manager buffers the next sector, which the
// game takes by PI DMA from 0x05000400 (the C2 sectors from 0x05000000, which reads as zeros). The drive
// raises its interrupt directly as Cause bit 0x800 (IP3), not through the MI. The disk image is
// read-only: what the game writes to the disk is dropped.
//
// The drive never reads outside its images: sector bytes past the end of the disk image (or with no disk
// image at all) read as 0, and an IPL image shorter than the 4 MB window reads as if padded with zeros.
#pragma once

#include "core/types.h"

constexpr u32 kDdRegionStart = 0x05000000;
constexpr u32 kDdAsicStart = 0x05000500;  // the 32 ASIC registers; the rest of the region reads 0
constexpr u32 kDdAsicLast = 0x0500057F;
constexpr u32 kDdAsicRegisterCount = 32;
constexpr u32 kDdIplStart = 0x06000000;
constexpr u32 kDdIplSize = 0x400000;
constexpr u32 kDdSectorBufferAddress = 0x05000400;  // PI DMA source of the buffered sector
constexpr u32 kDdC2Address = 0x05000000;            // PI DMA source of the C2 sectors, read as zeros
constexpr u32 kDdSectorBufferSize = 232;            // the largest sector (zone 0)
constexpr u32 kDdAsicIdReset = 0x00030000;          // the ASIC id register from construction

// ASIC register word indices (0x05000500 + 4 x index). Index 2 reads the status and takes commands.
namespace DdReg {
constexpr u32 DATA = 0;            // 0x05000500: seek argument, clock reply
constexpr u32 ASIC_STATUS = 2;     // 0x05000508 read: DdAsicStatus
constexpr u32 ASIC_COMMAND = 2;    // 0x05000508 write: DdCommand
constexpr u32 TRACK = 3;           // 0x0500050C: track bits 0-11, head bit 12
constexpr u32 BM_CONTROL = 4;      // 0x05000510: DdBmStatus read and kept, DdBmControl written
constexpr u32 SECTOR_COUNTER = 7;  // 0x0500051C: 0-84 data, 85-88 C2, 89 the end of the block
constexpr u32 HARD_RESET = 8;      // 0x05000520
constexpr u32 ASIC_ID = 16;        // 0x05000540
}  // namespace DdReg

constexpr u32 kDdTrackSeekDone = 0x60000000;  // a seek leaves these bits over the track it took

namespace DdAsicStatus {
constexpr u32 DISK_CHANGE = 0x00010000;           // cleared by DdCommand::CLEAR_DISK_CHANGE
constexpr u32 RESET = 0x00400000;                 // the hard reset leaves only this bit
constexpr u32 DISK_PRESENT = 0x01000000;          // recomputed on every status read
constexpr u32 MECHANICAL_INTERRUPT = 0x02000000;  // every command raises it
constexpr u32 BM_INTERRUPT = 0x04000000;          // every buffer-manager step raises it
constexpr u32 C2_TRANSFER = 0x10000000;
constexpr u32 DATA_REQUEST = 0x40000000;
constexpr u32 KEPT_BY_BM_RESET = 0xA3FFFFFF;  // a buffer-manager reset clears the rest
constexpr u32 INTERRUPTS = MECHANICAL_INTERRUPT | BM_INTERRUPT;
}  // namespace DdAsicStatus

// The buffer manager's status bits in register 4.
namespace DdBmStatus {
constexpr u32 RUNNING = 0x80000000;
constexpr u32 ERROR = 0x02000000;      // track 6 of block 0 cannot be read
constexpr u32 TWO_BLOCK = 0x01000000;  // the transfer goes on into the other half of the track
}  // namespace DdBmStatus

// Bits of a write to register 4.
namespace DdBmControl {
constexpr u32 START = 0x80000000;
constexpr u32 RESET = 0x10000000;  // set, then written clear: the buffer manager resets
constexpr u32 TWO_BLOCK = 0x02000000;
constexpr u32 ACK_MECHANICAL = 0x01000000;
constexpr u32 BLOCK_SELECT = 0x00FF0000;  // 0x00: block 0, 0x5A: block 1, counter 0; else unchanged
constexpr u32 SELECT_BLOCK_0 = 0x00000000;
constexpr u32 SELECT_BLOCK_1 = 0x005A0000;
}  // namespace DdBmControl

namespace DdCommand {
constexpr u32 SEEK_READ = 0x00010001;
constexpr u32 SEEK_WRITE = 0x00020001;
constexpr u32 CLEAR_DISK_CHANGE = 0x00080000;
constexpr u32 CLEAR_RESET = 0x00090000;
constexpr u32 READ_CLOCK_YEAR_MONTH = 0x00120000;
constexpr u32 READ_CLOCK_DAY_HOUR = 0x00130000;
constexpr u32 READ_CLOCK_MINUTE_SECOND = 0x00140000;
}  // namespace DdCommand

// The sector counter's landmarks within a block.
constexpr u32 kDdDataSectors = 85;   // counters 0-84 buffer data sectors
constexpr u32 kDdLastC2Sector = 88;  // the step from 88 sets the C2 transfer bit
constexpr u32 kDdBlockEnd = 89;
constexpr u32 kDdErrorTrack = 6;  // block 0 of this track reports an error instead of data

// The disk's 16 zones: head 0 holds zones 0-7, head 1 zones 8-15, and the image holds head 0's zones
// first. Every track has 2 blocks of 85 sectors; within a head the inner zones have fewer, smaller
// sectors. `first_track` is the first track of each zone step of a head.
struct DdZoneTables {
    u32 sector_size[16];
    u32 start[16];  // byte offset of the zone's first track in the disk image
    u32 first_track[8];
};
extern const DdZoneTables DdZones;
constexpr u64 kDdDiskImageSize = 0x435B0C0;  // a whole disk: where the last zone ends

struct DdDevice {
    Device* device;
    const u8* ipl_rom;  // console byte order; null without an IPL image
    u64 ipl_size;       // at most kDdIplSize
    const u8* disk;     // null without a disk image
    u64 disk_size;
    u8 write_mode;     // 1 after a seek for write
    u32 track_offset;  // byte offset of the current track in the disk image
    u32 zone;          // 0-15
    u8 block;          // 0 or 1: the half of the track being transferred
    u8 bm_reset_pending;
    u32 regs[kDdAsicRegisterCount];
    u8 sector_buffer[kDdSectorBufferSize];
};

// periph/dd/dd.cpp: construction and the register and IPL ROM regions
void dd_init(DdDevice* dd, Device* device, const u8* ipl_rom, u64 ipl_size, const u8* disk, u64 disk_size);
int dd_reg_read(void* record, u32 address, u32* word);
int dd_reg_write(void* record, u32 address, u32 data, u32 mask);
int dd_ipl_read_word(void* record, u32 address, u32* word);
int dd_ipl_write_ignored(void* record, u32 address, u32 data, u32 mask);

// periph/dd/transfer.cpp: the zones, seeks and the buffer manager's step, and the PI's side of the drive
void dd_seek_track(DdDevice* dd);
void dd_bm_sector_step(DdDevice* dd);
// A CART_ADDR write: 0x05000400 or 0x05000000, with a disk present, acknowledges the buffer manager.
void dd_cart_addr_written(DdDevice* dd, u32 cart_addr);
// A DMA to RDRAM from the drive's buffers (cartridge address `cart_offset` = CART_ADDR & 0x0FFFFFFF,
// `length` bytes rounded as the PI rounds them).
void dd_buffer_dma(DdDevice* dd, u32 cart_offset, u32 dram_offset, u32 length);
// A DMA to RDRAM from the IPL ROM at offset `offset` (below 4 MB): at most to the end of the window.
void dd_ipl_dma(DdDevice* dd, u32 offset, u32 dram_offset, u32 length);
