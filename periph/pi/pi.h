// PI: the parallel interface, the cartridge ROM window and the cartridge saves.
//
// The processor reads cartridge ROM words through the ROM window and moves blocks between RDRAM and the
// cartridge side (ROM, SRAM, FlashRAM, the 64DD) by DMA. A write of RD_LEN or WR_LEN arms the DMA; it is
// carried out whole when `pi_dma_event`'s countdown runs out, (P >> 1) + 101 RCP cycles after the write.
// Domain 2 holds the battery-backed save: 32 KB of SRAM (moved only by DMA) or 128 KB of FlashRAM, driven
// by command words and DMA (periph/pi/flash.cpp).
#pragma once

#include "core/types.h"
#include "periph/dd/dd.h"

struct MappedFile;

// PI register word indices (region 0x04600000).
namespace PiReg {
constexpr u32 DRAM_ADDR = 0;
constexpr u32 CART_ADDR = 1;
constexpr u32 RD_LEN = 2;  // RDRAM to cartridge
constexpr u32 WR_LEN = 3;  // cartridge to RDRAM
constexpr u32 STATUS = 4;
constexpr u32 BSD_DOM1_LAT = 5;
constexpr u32 BSD_DOM1_PWD = 6;
constexpr u32 BSD_DOM1_PGS = 7;
constexpr u32 BSD_DOM1_RLS = 8;
constexpr u32 BSD_DOM2_LAT = 9;
constexpr u32 BSD_DOM2_PWD = 10;
constexpr u32 BSD_DOM2_PGS = 11;
constexpr u32 BSD_DOM2_RLS = 12;
constexpr u32 Count = 13;
}  // namespace PiReg

namespace PiStatus {
constexpr u32 DMA_BUSY = 0x1;
constexpr u32 INTERRUPT = 0x8;
}  // namespace PiStatus

// Bits of a STATUS write.
namespace PiStatusWrite {
constexpr u32 RESET = 0x1;            // STATUS becomes 0; a pending DMA still completes
constexpr u32 CLEAR_INTERRUPT = 0x2;  // the PI interrupt and STATUS 0x8 are cleared
}  // namespace PiStatusWrite

enum class PiDmaDirection : u8 { CartToRdram = 0, RdramToCart = 1 };

enum class FlashRamMode : u32 { None = 0, Erase = 1, PageWrite = 2, Read = 3, Status = 4 };

constexpr u32 kPiRegionStart = 0x04600000;
constexpr u32 kCartRomStart = 0x10000000;
constexpr u32 kCartDom2Start = 0x08000000;
constexpr u32 kCartDom2SaveEnd = 0x0800FFFF;  // last cartridge address the save DMA serves
constexpr u32 kSramSize = 0x8000;
constexpr u32 kFlashRamSize = 0x20000;
constexpr u32 kFlashRamPageBytes = 128;

struct PiDevice {
    Device* device;
    const u8* cart_rom;  // console byte order; null without a cartridge
    u64 cart_size;
    MappedFile* sram;   // data null without an SRAM image
    MappedFile* flash;  // data null without a FlashRAM image
    u8* flash_data;     // the 128 KB FlashRAM image, null without one
    u64 flash_status;
    FlashRamMode flash_mode;
    u64 flash_offset;        // byte offset of the selected 128-byte page
    u64 flash_rdram_source;  // RDRAM byte offset of the page to program
    u64 dma_countdown;       // RCP cycles until the pending DMA is carried out
    u32 dma_pending_length;  // 0 when no DMA is pending
    PiDmaDirection dma_direction;
    u32 registers[PiReg::Count];
};

// periph/pi/pi.cpp
void pi_init(PiDevice* pi, Device* device, const u8* cart_rom, u64 cart_size, MappedFile* sram, MappedFile* flash);
void pi_dma_work(PiDevice* pi);
int pi_reg_read(void* record, u32 address, u32* word);
int pi_reg_write(void* record, u32 address, u32 data, u32 mask);
int cart_rom_read_word(void* record, u32 address, u32* word);
int cart_rom_write_ignored(void* record, u32 address, u32 data, u32 mask);

// periph/pi/flash.cpp
int cart_flash_status_read(void* record, u32 address, u32* word);
int cart_flash_command_write(void* record, u32 address, u32 data, u32 mask);
int cart_sram_read_stub(void* record, u32 address, u32* word);
int cart_sram_write_stub(void* record, u32 address, u32 data, u32 mask);
// The save side of a DMA at cartridge addresses 0x08000000-0x0800FFFF: SRAM first, then FlashRAM.
void cart_save_dma_from_rdram(PiDevice* pi, u32 cart_addr, u32 dram_offset, u32 length);
void cart_save_dma_to_rdram(PiDevice* pi, u32 cart_addr, u32 dram_offset, u32 length);

// Copies between RDRAM and a host buffer, clipped to the end of RDRAM. Return the bytes moved.
u32 pi_copy_to_rdram(PiDevice* pi, u32 dram_offset, const u8* source, u32 length);
u32 pi_copy_from_rdram(PiDevice* pi, u8* destination, u32 dram_offset, u32 length);
u32 pi_zero_rdram(PiDevice* pi, u32 dram_offset, u32 length);

// Called on every RCP cycle: tests the countdown, then decrements it (wrapping while nothing is pending).
inline void pi_dma_event(PiDevice* pi) {
    if (pi->dma_countdown-- == 0) pi_dma_work(pi);
}
